#pragma once
// The background picture of the main window's workspace: none, the default
// picture, a picture of the user's choice or the desktop wallpaper.

#include "app/gui/DialogSupport.h"

#include <QImage>

#include <functional>

class QLabel;
class QPushButton;

// Asks for a picture file; false when the user cancels. The default is a file
// dialog; tests replace it (an empty function restores it).
using TPictureChooser = std::function<bool(QString& FileName)>;
void SetPictureChooser(TPictureChooser chooser);

// The name stored for the default picture.
inline const QString DefaultWorkspacePictureName = QStringLiteral("CalidrexBackGround.JPG");

class TWerkblad : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TWerkblad(QWidget* parent = nullptr);
    ~TWerkblad() override;
    void RetranslateTexts() override;

    // `ByUser`: a choice of the user (a missing wallpaper is then reported).
    void RadioGroup1Click(bool ByUser = true);
    void BitBtn1Click();
    void Label1Click();
    void OKButtonClick();

    TRadioGroup* RadioGroup1;
    QPushButton* BitBtn1;
    QLabel* Label1;
    QPushButton *OKButton, *HelpButton;
    QString PictureFileName; // the picture dialog's file name

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPicture(const QImage& picture);
    QImage fPicture; // what the workspace shows unless the choice is none
};

extern TWerkblad* Werkblad;
