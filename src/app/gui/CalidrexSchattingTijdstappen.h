#pragma once
// The advised minimum number of time steps, shown for the control-quantities
// dialog that asked for it.

#include "DialogSupport.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TStuurgrootheden;

class TSchattingTijdstappen : public TCalidrexForm {
    Q_OBJECT
public:
    // Closes with `owner`.
    explicit TSchattingTijdstappen(TStuurgrootheden& owner, QWidget* parent = nullptr);
    ~TSchattingTijdstappen() override;

    void FormActivate() override;
    void SetTexts();

    QLabel* Label1;
    QFrame* Panel3;
    QLabel* Label3;
    QLineEdit* Edit1;
    QLabel* Label2;
    QFrame* Panel2;
    QPushButton* BitBtn1;

private:
    TStuurgrootheden& fOwner;
};

extern TSchattingTijdstappen* SchattingTijdstappen;
