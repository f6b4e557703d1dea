#pragma once
// The concrete-property dialog: fills one table of the layer form's shown layer
// with the properties of normal-weight concrete to EN 1992-1-2. The layer form
// chooses the table (CodeEurocode) before it opens the dialog.

#include "app/gui/DialogSupport.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TLabelEffect;

class TVolgensEurocode : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TVolgensEurocode(QWidget* parent = nullptr);
    ~TVolgensEurocode() override;
    void RetranslateTexts() override;

    bool EditsJob() const override { return true; }

    void CheckBox1Click();
    void BitBtn1Click(); // Apply

    int Code() const { return fCode; }

    TLabelEffect* LabelEffect1; // which property
    TRadioGroup* RadioGroup1;   // aggregate
    QFrame* Panel1;             // the numeric input
    TLabelEffect* LabelEffect2;
    QLabel* Label1;             // unit of the numeric input
    QLineEdit* Edit1;           // moisture content
    QComboBox* ComboBox1;       // fck
    QCheckBox* CheckBox1;       // compatible with EN 1992-1-1
    QPushButton *BitBtn1, *BitBtn2, *BitBtn11; // apply, close, help

private:
    void SetUp();
    int fCode = 1;
    bool VergelijkenMetEN_1992_1_1 = false;
};

extern TVolgensEurocode* VolgensEurocode;
