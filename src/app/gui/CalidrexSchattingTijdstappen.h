#pragma once
// The advised minimum number of time steps, shown for the control-quantities
// dialog that asked for it.

#include "app/ControlQuantities.h"
#include "app/gui/DialogSupport.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TSchattingTijdstappen : public TCalidrexForm {
    Q_OBJECT
public:
    // Shows `advice`; closes with `owner`.
    TSchattingTijdstappen(const TTimeStepAdvice& advice, QObject& owner, QWidget* parent = nullptr);
    ~TSchattingTijdstappen() override;

    void FormActivate() override;
    void RetranslateTexts() override;
    void SetTexts();

    QLabel* Label1;
    QFrame* Panel3;
    QLabel* Label3;
    QLineEdit* Edit1;
    QLabel* Label2;
    QFrame* Panel2;
    QPushButton* BitBtn1;

    TTimeStepAdvice Advice;
};

extern TSchattingTijdstappen* SchattingTijdstappen;
