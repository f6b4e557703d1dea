#pragma once
// The choice between one- and three-dimensional work (only in a build with the
// three-dimensional side).

#include "app/gui/DialogSupport.h"

class QPushButton;

class TCalidrexRekenDimensie : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TCalidrexRekenDimensie(QWidget* parent = nullptr);
    ~TCalidrexRekenDimensie() override;

    bool EditsJob() const override { return true; }

    void FormActivate() override;
    void RetranslateTexts() override;
    void BitBtn1Click(); // OK
    void BitBtn2Click(); // Cancel

    TRadioGroup* RadioGroup1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
};

extern TCalidrexRekenDimensie* CalidrexRekenDimensie;
