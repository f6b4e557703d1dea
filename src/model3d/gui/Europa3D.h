#pragma once
// Concrete properties to EN 1992-1-2 for the material category that the
// geometry window shows: the conductivity table, or the specific-heat table
// with the density. The geometry window chooses which (CodeEurocode) before it
// opens this window; the values reach the category as if they had been typed.

#include "app/gui/DialogSupport.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TLabelEffect;

class TVolgensEurocode3D : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TVolgensEurocode3D(QWidget* parent = nullptr);
    ~TVolgensEurocode3D() override;
    void RetranslateTexts() override;

    bool EditsJob() const override { return true; }

    void BitBtn1Click(); // apply

    int Code() const { return fCode; }

    TLabelEffect* LabelEffect1; // which property
    TRadioGroup* RadioGroup1;   // aggregate
    QFrame* Panel1;             // moisture content (specific heat only)
    TLabelEffect* LabelEffect2;
    QLabel* Label1;             // unit of the moisture content
    QLineEdit* Edit1;           // moisture content, weight %
    QPushButton *BitBtn1, *BitBtn2, *BitBtn11; // apply, close, help

private:
    int fCode = 1; // 1 conductivity, 2 specific heat
};
