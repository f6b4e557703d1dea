#pragma once
// The size of the program's windows: automatic (by the screen height) or a
// percentage of the design size (80 to 150 %).

#include "app/gui/DialogSupport.h"

class QCheckBox;
class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TLabelEffect;

inline constexpr int MinWindowPercentage = 80;
inline constexpr int MaxWindowPercentage = 150;

class TAanpassenFormaatSchermen : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TAanpassenFormaatSchermen(QWidget* parent = nullptr);
    ~TAanpassenFormaatSchermen() override;
    void RetranslateTexts() override;

    void CheckBox1Click();
    void CheckBox2Click();
    void OKButtonClick();

    TLabelEffect* LabelEffect1;
    QCheckBox* CheckBox1;
    QFrame* Panel2;
    QLabel* Label1;
    QLineEdit* Edit1;
    QCheckBox* CheckBox2;
    QPushButton *OKButton, *CancelButton, *HelpButton;
    int Percentage = 100;

protected:
    // Closed without an accepted OK: the automatic scaling stored is in
    // force again, whatever CheckBox1 was given.
    void closeEvent(QCloseEvent* event) override;

private:
    void RescaleMainWindow();

    bool fStoredAutomatic = true;
    bool fAccepted = false;
    bool fRescaled = false;
};

extern TAanpassenFormaatSchermen* AanpassenFormaatSchermen;
