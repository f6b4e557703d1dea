// The preview and printing over the report page engine's own pages, composed
// for a 600 ppi A4 printer: the go-to-page groups, the page-fit zoom with the
// resolution in it, the outline, a grabbed page against the player's picture,
// and printed ranges read back with pdfinfo.

#include "FileDialogTyping.h"
#include "OutsideTool.h"

#include "pdf/PellmarReport.h"
#include "pdf/ReportPreviewPages.h"
#include "pdf/gui/GDIPagesPreview.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qpdf;

namespace {

// Produces `count` pages, each opened by a title in the outline and a few lines.
void Produce(TGDIPages& pages, int count)
{
    // BeginDoc starts the document over, so calling Produce again on the same engine replaces its
    // pages; the second test goes from 6 to 3 to 2 pages this way.
    pages.BeginDoc();
    for (int n = 1; n <= count; ++n) {
        // No NewPage before the first section, because the test expects 25 pages from 25 sections,
        // so BeginDoc has already opened page one.
        if (n > 1)
            pages.NewPage();
        // Each title becomes one outline entry, which is why the outline of 25 sections has 25
        // entries naming "Section N" on page N.
        pages.DrawTitle(QStringLiteral("Section %1").arg(n), true, 1);
        for (int line = 1; line <= 12; ++line)
            pages.DrawText(QStringLiteral("Line %1 of section %2: temperatures at the output times.").arg(line).arg(n));
    }
    pages.EndDoc();
}

// Builds an engine whose printer metrics are fixed, so the page sizes and zoom figures in the
// tests do not depend on the machine's printers.
std::unique_ptr<TGDIPages> EngineReport(int count)
{
    auto pages = std::make_unique<TGDIPages>();
    // The orientation argument is ignored, so every page gets the same 600 ppi metrics with a 4960
    // x 7016 px sheet.
    pages->SetPrinterMetricsSource([](TPrinterOrientation) {
        return TPrinterMetrics{QStringLiteral("Office"), {600, 600}, {4960, 7016}, {100, 100}};
    });
    pages->Caption = QStringLiteral("Engine report");
    // Pages are composed only after the metrics source is set, so they are laid out for it.
    Produce(*pages, count);
    return pages;
}

QString PdfPages(const QString& file)
{
    // The capture is empty when pdfinfo fails or prints no Pages line, so a failed run shows up as
    // a mismatch instead of a crash.
    const OutsideToolResult r = RunOutsideTool(QStringLiteral("pdfinfo"), {file});
    return QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption)
        .match(QString::fromStdString(r.Out))
        .captured(1);
}

} // namespace

TEST(GDIPagesSource, PreviewOfTheEnginesPages)
{
    // Twenty-five pages are enough for the go-to-page menu to split into groups of ten.
    const auto engine = EngineReport(25);
    ASSERT_EQ(engine->PageCount(), 25);
    TGDIPagesPreviewSource source(*engine);
    // The resolution comes from the printer metrics, not from the screen.
    EXPECT_EQ(source.PagePxPerInch(0), QSize(600, 600));
    TGDIPagesPreview view;
    view.resize(834, 1163);
    view.show();
    view.SetPages(&source);

    // Emitted by hand, as a real popup would emit it, before the go-to-page submenu is read.
    emit view.PopupMenu()->aboutToShow();
    QStringList groups;
    for (const QAction* a : view.findChild<QAction*>(QStringLiteral("rGotoPage"))->menu()->actions())
        groups << a->text();
    // The last group holds only the five pages that remain after two full groups of ten.
    EXPECT_EQ(groups, QStringList({"Pages 1 to 10", "Pages 11 to 20", "Pages 21 to 25"}));

    // (834 - 20) x 600 x 100 / 4960 / 96 = 102.5; (1163 - 20) x 600 x 100 / 7016 / 96 = 101.8.
    view.SetZoom(-2);
    // Of the two fits the smaller one, 101.8, wins so the whole page fits, and it is truncated to
    // 101.
    EXPECT_EQ(view.Zoom(), 101);
    const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(gallery);
    // The grab is saved for inspection only; nothing compares it.
    view.grab().save(gallery + QStringLiteral("/preview-engine-page-fit.png"));

    // The outline lists the section titles; one of them turns to its page.
    const QVector<TReportOutlineEntry> outline = source.Outline();
    ASSERT_EQ(outline.size(), 25);
    EXPECT_EQ(outline[16].Title, QStringLiteral("Section 17"));
    EXPECT_EQ(outline[16].Page, 17);
    // Outline items are tagged counting down from PreviewTag::Outline, so entry 16, Section 17, is
    // Outline - 16.
    view.PopupMenuItemClick(PreviewTag::Outline - 16);
    EXPECT_EQ(view.CurrentPreviewPage(), 17);

    // The page as shown equals the player's smoothed picture of its recording.
    view.SetZoom(50);
    const QSize page = view.PageSizeInPreview();
    // At zoom 50 the width is 2480 x 96 / 600 = 396 and the height 3508 x 96 / 600 = 561, with
    // integer division dropping the fractions.
    ASSERT_EQ(page, QSize(4960 / 2 * 96 / 600, 7016 / 2 * 96 / 600));
    // The page is taken to start at (10, 10) on the surface; cropping from (11, 11) and dropping
    // two pixels of size leaves out a one-pixel rim on every edge.
    const QImage shown = view.findChild<QWidget*>(QStringLiteral("PreviewSurface"))
                             ->grab()
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(QRect(QPoint(11, 11), page - QSize(2, 2)));
    QImage expected(page, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Index 16 is zero-based, so this is the recording of page 17, the page the outline click
        // turned to.
        ASSERT_TRUE(emf::EmfPlayer().play(emf::EmfReader(engine->GetMetaFileForPage(16)), p,
                                          QRectF(QPointF(0, 0), QSizeF(page))));
    }
    // The same one-pixel trim, so both images are 394 x 559 and line up pixel for pixel.
    expected = expected.copy(QRect(QPoint(1, 1), page - QSize(2, 2)));
    long differing = 0, inked = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            // A pixel counts as different only when the gray levels are more than 24 of 255 apart,
            // which tolerates small smoothing differences.
            differing += std::abs(qGray(a) - qGray(b)) > 24;
            inked += qGray(b) < 200;
        }
    // 394 x 559 / 500 = 440, so at most 439 differing pixels are allowed.
    EXPECT_LT(differing, shown.width() * shown.height() / 500);
    // Requires real ink, since two blank pages would also pass the comparison.
    EXPECT_GT(inked, 500);
}

// Producing the report again while the window shows page 5 shows page 1 of
// the new pages, with the label, the buttons and the menu made for them.
TEST(GDIPagesSource, ProducedAgainShowsPageOne)
{
    const auto engine = EngineReport(6);
    TGDIPagesPreviewSource source(*engine);
    TGDIPagesPreview view;
    view.resize(600, 800);
    view.show();
    view.SetPages(&source);
    int changes = 0;
    // The count is reset after the move to page 5, so only the changes caused by producing the
    // report again are counted.
    QObject::connect(&view, &TGDIPagesPreview::PreviewPageChanged, [&] { ++changes; });
    int page = 0;
    QString label;
    bool next = false, previous = true;
    QStringList gotoItems;
    // ShowPreviewForm blocks until its form closes, so the checks run from a zero-delay timer
    // inside that form's event loop.
    QTimer::singleShot(0, [&] {
        view.SetCurrentPreviewPage(5);
        changes = 0;
        // Three pages replace six while page 5 is shown, and page 5 no longer exists.
        Produce(*engine, 3);
        page = view.CurrentPreviewPage();
        QDialog* form = view.PreviewForm();
        label = form->findChild<QLabel*>(QStringLiteral("PreviewPageCountLabel"))->text();
        next = form->findChild<QPushButton*>(QStringLiteral("rNextPage"))->isEnabled();
        previous = form->findChild<QPushButton*>(QStringLiteral("rPreviousPage"))->isEnabled();
        for (const QAction* a : view.findChild<QAction*>(QStringLiteral("rGotoPage"))->menu()->actions())
            gotoItems << a->text();
        // Closing the form lets ShowPreviewForm return to the checks below.
        form->close();
    });
    view.ShowPreviewForm({TGdiPagePreviewButton::rNextPage, TGdiPagePreviewButton::rPreviousPage,
                          TGdiPagePreviewButton::rGotoPage, TGdiPagePreviewButton::rClose});
    EXPECT_EQ(page, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(label, QStringLiteral("Page 1 / 3"));
    EXPECT_TRUE(next);
    EXPECT_FALSE(previous);
    // With only three pages the go-to menu lists single pages rather than groups.
    EXPECT_EQ(gotoItems, QStringList({"Page 1", "Page 2", "Page 3"}));

    // A source gone tells nothing; the engine goes on.
    {
        TGDIPagesPreviewSource shortLived(*engine);
    }
    // Producing again after the short-lived source is destroyed must still work, while `source`
    // and `view` stay attached.
    Produce(*engine, 2);
    EXPECT_EQ(engine->PageCount(), 2);
}

TEST(GDIPagesSource, PrintedRangesOfTheEnginesPages)
{
    if (!HasProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const auto engine = EngineReport(5);
    TGDIPagesPreviewSource source(*engine);
    QTemporaryDir dir;
    const struct {
        int from, to;
        const char* pages;
    } cases[] = {{2, 0, "4"}, {0, 9, "5"}};
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("engine-%1-%2.pdf").arg(c.from).arg(c.to));
        TGDIPagesPreview view;
        view.SetPages(&source);
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        // The view takes ownership of the printer.
        view.SetPrinter(std::move(printer));
        ASSERT_TRUE(view.PrintPages(c.from, c.to));
        EXPECT_EQ(PdfPages(file), QLatin1String(c.pages)) << c.from << ".." << c.to;
    }
}

// The preview's "PDF Export" asks with a save dialog of PDF files; a name that
// cannot be written is said so in an error box and the dialog comes back.
TEST(GDIPagesSource, PdfExportAsksForTheFile)
{
    if (!HasProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const auto engine = EngineReport(2);
    TGDIPagesPreviewSource source(*engine);
    TGDIPagesPreview view;
    view.SetPages(&source);
    QTemporaryDir dir;
    // a read-only file: the dialog asks before it is replaced, the export refuses it
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString file = dir.filePath(QStringLiteral("exported.pdf"));
    QStringList opened;
    // Only the third service is supplied; it records every path it is handed and reports success.
    // The old services are kept so they can be put back.
    const TReportExportServices previous = SetReportExportServices({{}, {}, [&opened](const QString& path) {
                                                                        opened << path;
                                                                        return true;
                                                                    }});
    // The locked file is tried first so that the export fails, and the dialog comes back for the
    // writable name.
    QStringList filters, titles, errors, answers{locked, file};
    int replaceQuestions = 0;
    QString suffix;
    // Answers each dialog and error box once as it comes up.
    QList<QPointer<QWidget>> handled;
    QTimer answering;
    answering.setInterval(20);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || std::any_of(handled.begin(), handled.end(), [w](const auto& h) { return h == w; }))
                continue;
            handled << w;
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "ExportPdfError") {
                errors << box->text() + (box->windowTitle().isEmpty() ? "" : " [" + box->windowTitle() + "]");
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                box->accept();
            } else if (auto* question = qobject_cast<QMessageBox*>(w); question && question->button(QMessageBox::Yes)) {
                ++replaceQuestions;
                QMetaObject::invokeMethod(question->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(w);
                       dialog && dialog->objectName() == "ExportPdfDialog") {
                // These lists grow once per appearance of the dialog, so the checks expect two of
                // each.
                filters << dialog->nameFilters();
                titles << dialog->windowTitle();
                suffix = dialog->defaultSuffix();
                if (answers.isEmpty()) {
                    // Rejecting once the answers run out keeps a returning dialog from hanging the
                    // test.
                    dialog->reject();
                    continue;
                }
                // pressed after this event: it asks about the existing file in a loop of its own
                const QString answer = answers.takeFirst();
                if (!TypeFileName(*dialog, answer) || !PressAcceptButton(*dialog)) {
                    ADD_FAILURE() << "could not type " << answer.toStdString();
                    // Rejecting on a typing failure ends the dialog instead of leaving it open.
                    dialog->reject();
                }
            }
        }
    });
    answering.start();
    // Blocks inside the dialogs while the polling timer answers them.
    view.PopupMenuItemClick(PreviewTag::ExportPDF);
    answering.stop();
    SetReportExportServices(previous);
    EXPECT_EQ(filters, QStringList({"Acrobat File (*.pdf)", "Acrobat File (*.pdf)"}));
    EXPECT_EQ(titles, QStringList({"Engine report", "Engine report"}));
    EXPECT_EQ(suffix, QStringLiteral("pdf"));
    // Only the locked file already existed, so only it brings the replace question.
    EXPECT_EQ(replaceQuestions, 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unable to write to ") + locked});
    // Only the successful second export reaches the recording service.
    EXPECT_EQ(opened, QStringList{file});
    EXPECT_EQ(PdfPages(file), QStringLiteral("2"));
}
