#pragma once
// The details view of the exception box: one tab for the report header, one
// for the call stacks and one for every further section, each shown as a
// read-only table when its text lines up into columns, else as text.

#include "crash/KrlDetails.h"
#include "crash/KrlReport.h"

#include <QTabWidget>

class QWidget;

namespace krl {

// The header fields and sections of a report, as the view reads them.
TReportPages ReportPagesOf(const IKXException& report);

class TDetailsView : public QTabWidget {
    Q_OBJECT
public:
    explicit TDetailsView(QWidget* parent = nullptr);
    // Attaches a report (first or new) and refreshes the view.
    void UpdateException(const IKXException& report);
    // Brings the tabs in line with the report and rebuilds the page on show when it changed.
    void CheckTabs();
    void CheckCurrentTab();
    // The view of the page on show (a table or a text), null without one.
    QWidget* PageView() const { return fView; }
    void SetShuttingDown() { fShuttingDown = true; CheckCurrentTab(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CopyReport();
    QWidget* MakeTable(const TDetailsPage& page);
    QWidget* MakeText(const WideString& text, bool mono);

    IKXException fReport;
    TReportPages fPages;
    QWidget* fView = nullptr;
    int fCurrentTab = -1;
    WideString fCurrentTabContent;
    bool fShuttingDown = false;
    bool fUpdating = false;
};

} // namespace krl
