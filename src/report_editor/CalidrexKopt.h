#pragma once
// The header-text window: the text and font of the printed page header.

#include "app/gui/DialogSupport.h"

#include <QColor>
#include <QFont>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TRichPrinter;

class TForm77 : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TForm77(QWidget* parent = nullptr);
    void RetranslateTexts() override;

    void BitBtn4Click(); // font dialog
    void BitBtn1Click(); // OK: store and close

    // The font dialog; tests replace it. True when confirmed.
    std::function<bool(QFont&, QColor&)> ChooseFont;

    QFont HeaderFont;
    QColor HeaderColor = Qt::black;
    TRichPrinter* RichPrinter1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton *BitBtn4, *BitBtn1, *BitBtn2, *BitBtn3;

private:
    void ShowFont();
};

extern TForm77* Form77;
// A new header-text window in the workspace, in place of an open one.
TForm77* OpenHeaderText();

// Font style codes of the settings: 0 regular, 1 bold, 2 italic, 3 underline,
// 4 strike-out, 5 bold and italic. Another combination is stored as 0.
int HeaderStyleCode(const QFont& font);
// Applies a code; another code keeps the font as it is.
void ApplyHeaderStyleCode(QFont& font, int code);
// Colours are stored as 0x00BBGGRR.
QColor ColorFromSetting(int value);
int ColorToSetting(const QColor& color);
