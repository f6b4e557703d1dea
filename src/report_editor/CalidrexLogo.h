#pragma once
// The company-logo window: the logo's position and size in millimetres and its
// bitmap file. Every close stores the settings.

#include "app/gui/DialogSupport.h"

#include <QImage>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The company logo read from its file; a null image, with a warning naming
// the file and the reason, when it cannot be read.
QImage ReadLogoPicture(const QString& file);

class TForm85 : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TForm85(QWidget* parent = nullptr);
    void RetranslateTexts() override;

    void BitBtn1Click(); // load a bitmap
    void BitBtn3Click(); // no logo
    void StoreSettings();

    double TopLogo = 0, LeftLogo = 0, WidthLogo = 25, HeightLogo = 20;
    QString LogoFileName;
    QLabel *Label5, *Label1, *Label2, *Label3, *Label4, *Label6, *Label7, *Image1;
    QLineEdit *MaskEdit1, *MaskEdit2, *MaskEdit3, *MaskEdit4;
    QPushButton *BitBtn1, *BitBtn3, *BitBtn2, *BitBtn4;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPicture(const QString& file);
    bool fHasPicture = false;
    bool fStored = false;
};

extern TForm85* Form85;
// A new company-logo window in the workspace, in place of an open one.
TForm85* OpenCompanyLogo();
