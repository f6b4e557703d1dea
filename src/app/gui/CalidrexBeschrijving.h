/*
 * Declares the form that edits ProblemText on a TCalidrexForm base; it reports that it edits the
 * job and whether its memo differs from ProblemText, for the base's closing checks.
 */
#pragma once
// The problem description: free text printed above the report (ProblemText).

#include "app/gui/DialogSupport.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TForm3 : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    void FormActivate() override;
    void RetranslateTexts() override;
    bool HasUnconfirmedChanges() const override;
    bool EditsJob() const override { return true; }
    void OKButtonClick();
    void CancelButtonClick();

    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;
};

extern TForm3* Form3;
