#pragma once
// The printer's progress window: a stay-on-top tool window, centred, that
// tells the state, the job title and the page number. It has no buttons.

#include <QLabel>
#include <QString>
#include <QWidget>

class TRichPrntProgDlg : public QWidget {
public:
    TRichPrntProgDlg();
    // Empty `status` keeps the status shown.
    void Update(const QString& status, const QString& title, int page);

    QLabel *lblStatus, *lblTitle, *lblPageNumDesc, *lblPageNumber;
};
