/*
 * Shows a report's header fields and sections as tabs and rebuilds only the page on show.
 * UpdateException stores the report and calls CheckTabs, which reads the pages, removes tabs whose
 * title is gone and inserts missing ones in order. CheckCurrentTab then puts a table or a
 * read-only text view into the current tab's placeholder widget. fCurrentTab and
 * fCurrentTabContent remember what is on show, so an unchanged page is not rebuilt. Copy in the
 * tab widget or in the page view copies report text to the clipboard.
 */
#include "crash/gui/KrlDetailsView.h"

#include "crash/gui/KrlExceptionBox.h"

#include "crash/gui/KrlQtText.h"
#include "crash/KrlWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QVBoxLayout>
#include <QTableWidget>

namespace krl {

namespace {

// The packed colour has red in the low byte. For example, 0xFFF8F0 gives red 0xF0, green 0xF8,
// blue 0xFF.
QColor Bgr(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Background of a cell that no row colour overrides: bands of light blue and light red.
QColor BandColour(int column, int columns)
{
    // Single-column tables and odd columns stay white. Even columns alternate: columns 0, 4, 8
    // take one tint and columns 2, 6 the other.
    if (columns == 1 || column % 2)
        return Qt::white;
    return column % 4 == 0 ? Bgr(0xFFF8F0) : Bgr(0xF4F4FF);
}

// Keeps the fields in their item order, each paired with the content looked up by its name.
std::vector<std::pair<WideString, WideString>> FieldsOf(TIKXFields& fields)
{
    std::vector<std::pair<WideString, WideString>> out;
    for (int i = 0; i < fields.GetItemCount(); ++i) {
        const WideString name = fields.GetItem(i);
        out.emplace_back(name, fields.GetContent(name));
    }
    return out;
}

} // namespace

TReportPages ReportPagesOf(const IKXException& report)
{
    TReportPages pages;
    // A null report gives an empty header and empty sections.
    if (!report)
        return pages;
    if (IKXFields header = report->GetBugReportHeader())
        pages.header = FieldsOf(*header);
    if (IKXFields sections = report->GetBugReportSections())
        pages.sections = FieldsOf(*sections);
    return pages;
}

TDetailsView::TDetailsView(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("FTabs"));
    setDocumentMode(false);
    // Tab changes made by CheckTabs itself are ignored through fUpdating. The page is rebuilt
    // once, after the tabs have settled.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!fUpdating)
            CheckCurrentTab();
    });
}

void TDetailsView::UpdateException(const IKXException& report)
{
    fReport = report;
    // The index from before the tabs change lets the view fall back to the nearest tab when
    // nothing is on show. For example, index 4 with three tabs left becomes 2.
    const int remembered = currentIndex();
    CheckTabs();
    if (fCurrentTab < 0 && remembered >= 0 && count() > 0)
        setCurrentIndex(std::min(remembered, count() - 1));
    CheckCurrentTab();
}

void TDetailsView::CheckTabs()
{
    fPages = ReportPagesOf(fReport);
    const std::vector<WideString> titles = DetailsTabTitles(fPages);
    fUpdating = true;
    // Removal runs backwards, so removing a tab never shifts tabs still to be checked. Insertion
    // then walks the titles in order and puts a fresh placeholder wherever the title at that
    // position differs.
    for (int i = count() - 1; i >= 0; --i) {
        const WideString t = tabText(i).toStdU16String();
        if (std::find(titles.begin(), titles.end(), t) == titles.end())
            removeTab(i);
    }
    for (int i = 0; i < int(titles.size()); ++i)
        if (i >= count() || tabText(i).toStdU16String() != titles[std::size_t(i)])
            insertTab(i, new QWidget, Q(titles[std::size_t(i)]));
    fUpdating = false;
}

void TDetailsView::CheckCurrentTab()
{
    // While shutting down the page is -1, which removes the view and shows nothing.
    int page = fShuttingDown ? -1 : currentIndex();
    // When the header starts with an "allocation number" field, tab indexes shift by one, so tab 0
    // shows page 1.
    if (page >= 0 && !fPages.header.empty() && fPages.header.front().first == u"allocation number")
        ++page;
    WideString name;
    const WideString text = page >= 0 ? DetailsPageText(fPages, page, &name) : WideString();
    // Nothing is rebuilt when the same page with the same text is already shown. Page -1 without a
    // view also counts as unchanged.
    if (page == fCurrentTab && text == fCurrentTabContent && (page < 0 || fView))
        return;
    if (fView) {
        // Deletion waits for the event loop; clearing the parent takes the view out of its tab at
        // once.
        fView->deleteLater();
        fView->setParent(nullptr);
        fView = nullptr;
    }
    if (page >= 0) {
        const TDetailsPage table = BuildDetailsPage(name, text, page);
        fView = table.IsTable() ? MakeTable(table) : MakeText(text, table.mono);
        fView->setObjectName(QStringLiteral("FEdit"));
        // The filter sends Copy pressed in the page view to CopyReport.
        fView->installEventFilter(this);
        if (QWidget* host = currentWidget()) {
            // Each placeholder gets its layout the first time it shows a page, and later pages
            // reuse it.
            if (!host->layout()) {
                auto* l = new QVBoxLayout(host);
                l->setContentsMargins(3, 3, 3, 3);
            }
            host->layout()->addWidget(fView);
        }
    }
    fCurrentTab = page;
    fCurrentTabContent = text;
}

QWidget* TDetailsView::MakeTable(const TDetailsPage& page)
{
    // Made inside the view, so that rows and columns are measured in its font.
    auto* t = new QTableWidget(int(page.items.size()), int(page.columns.size()), this);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    // Row height follows the font but is at least 18. For example, a 14-pixel font gives 18 and a
    // 16-pixel font gives 20.
    t->verticalHeader()->setDefaultSectionSize(std::max(18, t->fontMetrics().height() + 4));
    t->setShowGrid(false);
    t->setWordWrap(false);
    if (!page.showHeaders)
        t->horizontalHeader()->hide();
    if (page.mono)
        t->setFont(BoxFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    QStringList captions;
    for (const TColumn& c : page.columns)
        captions << Q(c.caption);
    t->setHorizontalHeaderLabels(captions);
    const int columns = int(page.columns.size());
    for (int r = 0; r < int(page.items.size()); ++r) {
        const TItem& item = page.items[std::size_t(r)];
        const std::vector<WideString> cells = RowCells(item, page.columns);
        // A row whose first cell is ">>" is a heading. Its captions minus their first three
        // characters go in column 0 and, with more than one column, span the whole row. A heading
        // that is not a title is drawn grey and not bold.
        const bool heading = !cells.empty() && cells.front() == u">>";
        for (int c = 0; c < columns; ++c) {
            QString text = heading ? (c == 0 ? Q(item.captions.substr(std::min<std::size_t>(3, item.captions.size()))) : QString())
                                   : Q(cells[std::size_t(c)]);
            auto* cell = new QTableWidgetItem(text);
            // A nonzero forceColor overrides the column banding.
            cell->setBackground(item.forceColor ? Bgr(item.forceColor) : BandColour(c, columns));
            if (page.columns[std::size_t(c)].rightAlign)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (heading) {
                QFont f = t->font();
                f.setBold(item.title);
                cell->setFont(f);
                if (!item.title)
                    cell->setForeground(QColor(0x60, 0x60, 0x60));
            }
            t->setItem(r, c, cell);
        }
        if (heading && columns > 1)
            t->setSpan(r, 0, 1, columns);
    }
    // Columns are sized to their contents first, then the last one stretches over the leftover
    // width.
    t->resizeColumnsToContents();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QWidget* TDetailsView::MakeText(const WideString& text, bool mono)
{
    auto* e = new QPlainTextEdit(Q(text), this);
    e->setReadOnly(true);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (mono)
        e->setFont(BoxFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    return e;
}

void TDetailsView::CopyReport()
{
    if (!fReport)
        return;
    // An auto-shown report copies the full report text, waiting as long as that takes; otherwise
    // only the exception message is copied.
    const WideString text =
        fReport->GetAutoShowBugReport() ? fReport->GetBugReport(false, InfiniteWait) : fReport->GetExceptMessage();
    QApplication::clipboard()->setText(Q(text));
}

void TDetailsView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopyReport();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

bool TDetailsView::eventFilter(QObject* watched, QEvent* event)
{
    // Copy is consumed here, so the text edit's own copy of a selection never runs.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyReport();
        return true;
    }
    return QTabWidget::eventFilter(watched, event);
}

} // namespace krl
