#pragma once
// Removing entries from the recent-files list of the main window.

#include "app/gui/DialogSupport.h"

class QLabel;
class QListWidget;
class QPushButton;

class TVerwijderenBestandenLijst : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TVerwijderenBestandenLijst(QWidget* parent = nullptr);
    ~TVerwijderenBestandenLijst() override;
    void RetranslateTexts() override;

    void BitBtn4Click(); // tick or untick all
    void OKButtonClick();
    // The list's hint for the item under `pos` (viewport coordinates).
    void CheckListBox1MouseMove(const QPoint& pos);

    QLabel* StaticText1;
    QListWidget* CheckListBox1;
    QPushButton *BitBtn4, *OKButton, *CancelButton;
    int Aantal = 0;
    bool CheckAll = false;

private:
    // Widens the window so that the longest name shows whole, up to nine
    // tenths of the screen; a longer name scrolls sideways.
    void FitLongestName();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TVerwijderenBestandenLijst* VerwijderenBestandenLijst;
