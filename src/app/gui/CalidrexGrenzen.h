#pragma once
// The capabilities box: the largest numbers a job accepts, and the memory of the
// computer and of the program.

#include "app/gui/DialogSupport.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// The lines the box shows, in the current language and number format.
QStringList CapabilityLines();

class TCalidrexMogelijkheden : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TCalidrexMogelijkheden(QWidget* parent = nullptr);
    ~TCalidrexMogelijkheden() override;

    void FormActivate() override;
    void RetranslateTexts() override;

    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
};

extern TCalidrexMogelijkheden* CalidrexMogelijkheden;
