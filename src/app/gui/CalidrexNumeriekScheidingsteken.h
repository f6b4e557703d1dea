#pragma once
// The decimal separator and the output format of real numbers, with examples
// that follow the choices at once.

#include "app/gui/DialogSupport.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TLabelEffect;

class TNumeriekFormaatSetUp : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TNumeriekFormaatSetUp(QWidget* parent = nullptr);
    ~TNumeriekFormaatSetUp() override;
    void RetranslateTexts() override;

    // Its choices change the numbers of a report being written: no clicks while
    // a calculation runs, and the separator chosen holds before a command writes one.
    bool EditsJob() const override { return true; }
    bool StoreTypedInput() override;

    // The separator chosen is in force while the dialog is open; the stored
    // choice (OK stores it) again once it is closed.
    void ApplyChosenSeparator();
    void ShowExamples();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void Timer1Timer();
    void OKButtonClick();

    TRadioGroup* RadioGroup1; // separator: system, point, comma
    TRadioGroup* RadioGroup2; // format: scientific, automatic, fixed
    QFrame* Panel2;
    QRadioButton *RadioButton1, *RadioButton2;
    QFrame* Panel1;
    QLabel *Label3, *Label1, *Label2, *Label4, *Label5;
    TLabelEffect* LabelEffect1;
    QLabel* Image1;
    QTimer* Timer1;
    QPushButton *OKButton, *HelpButton;

    double TestVariableG = 0;
    bool TestVariableGBool = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

extern TNumeriekFormaatSetUp* NumeriekFormaatSetUp;
