#pragma once
// The paper-settings window: the orientation of printed graphs, and the
// buttons to the header-text and company-logo windows and the frame lines.

#include "app/gui/DialogSupport.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TRichPrinter;

enum GrafischOrientationType { poPortraitGraf, poLandscapeGraf };

class TForm81 : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TForm81(QWidget* parent = nullptr);
    void RetranslateTexts() override;

    void FormActivate() override;
    void ReadSettings();
    void BitBtn7Click(); // frame lines on/off, stored at once
    void BitBtn2Click(); // OK
    // A window opened from here stands beside this one, or at least clear of
    // its OK, Cancel and Help.
    void PlaceOpened(QWidget* opened);

    GrafischOrientationType GrafischOrientation = poPortraitGraf;
    TRichPrinter* RichPrinter1;
    QGroupBox* GroupBox2;
    QRadioButton *RadioButton1, *RadioButton2;
    QLabel* Label3;
    QPushButton *BitBtn3 /* header */, *BitBtn6 /* logo */, *BitBtn7 /* frame lines */, *BitBtn2 /* OK */,
        *BitBtn1 /* cancel */, *BitBtn4 /* help */;
    QIcon Image1, Image2; // frame-line glyphs: on, off

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowFrameLines();
    bool fOrientationShown = false;
};

extern TForm81* Form81;
// The editor's paper-settings command: a new window in place of an open one.
TForm81* OpenPaperSettings();
