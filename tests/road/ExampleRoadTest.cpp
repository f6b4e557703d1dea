// The example job on the user's road: open, calculate, preview, figures, zoom.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "charts/Calidrexgrafisch.h"
#include "charts/Calidrexsgr_sprint.h"
#include "charts/sgr_def.h"
#include "controls/arrowbtn.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"
#include "editors/CalidrexLagenInvoer.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/EditorExports.h"
#include "report_editor/RichPrint.h"
#include "report_editor/RichPreview.h"
#include "TestEnvironment.h"
#include "NoFileGrowth.h"
#include "OutsideTool.h"
#include "TableEdgesOnPage.h"

#include <QDir>
#include <QFontDatabase>
#include <QTabWidget>
#include <QTabBar>
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStatusTipEvent>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

class ExampleRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        job = dir.filePath(QStringLiteral("Example.Calidrex"));
        ASSERT_TRUE(CopyExampleJob(job));
    }
    // Starts the program with the example job on its command line and calculates it.
    void StartAndCalculate()
    {
        StartProgram({job});
        ASSERT_EQ(JobFileName, job);
        Trigger(QStringLiteral("Berekening1"));
        ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 120000));
        Settle();
    }

    // Opens the print preview of the results editor and waits until all its pages are there.
    TRichPreviewForm* OpenPreview()
    {
        if (!EditForm)
            return nullptr;
        EditForm->Printpreview1->trigger();
        WaitFor([] { return RichPreviewForm && RichPreviewForm->windowTitle() == LoadUIText(1640); },
                120000);
        Settle();
        return RichPreviewForm;
    }

    QTemporaryDir dir;
    QString job;
};

} // namespace

TEST_F(ExampleRoad, CalculatesTheExampleInTheMaximizedMainWindow)
{
    StartAndCalculate();
    EXPECT_EQ(form->size(), form->screen()->availableGeometry().size());
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(EditForm->isVisible());
    SaveShot(Screen(), QStringLiteral("example-calculated"));
    // The graph window at its default size: no control outside it or over another.
    QWidget* graph = Find<QWidget>(QStringLiteral("Form2"));
    ASSERT_TRUE(graph);
    SaveShot(OnScreen(graph), QStringLiteral("graph-window"));
    EXPECT_EQ(LayoutFaults(graph).join(QStringLiteral("; ")).toStdString(), "");
    auto* frame = qobject_cast<QMdiSubWindow*>(graph->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_LE(graph->geometry().right(), frame->width()) << "the window is wider than its frame";
    EXPECT_TRUE(form->Workspace->viewport()->rect().contains(frame->geometry())) << "the window leaves the workspace";
}

// The result graph open, the layer form looked through: the job is not marked
// changed and the graph stays. A changed layer leaves the graph as it is
// (not opened again empty), and its next picture says why it is empty; the
// next calculation shows the results again.
TEST_F(ExampleRoad, LayersLookedAtChangeNothingAndOldResultsSaySo)
{
    StartAndCalculate();
    ASSERT_FALSE(JobModified);
    TForm2* graph = Form2;
    ASSERT_TRUE(graph);
    const QByteArray saved = FileBytes(job);
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    Settle();
    for (int tab = 1; tab < Form4->TabControl1->count(); ++tab) {
        ClickTab(Form4->TabControl1, tab);
        Settle();
    }
    ClickTab(Form4->TabbedNotebook1->tabBar(), 1);
    Settle();
    EXPECT_FALSE(JobModified) << "looking marked the job changed";
    EXPECT_TRUE(ResultsUpToDate);
    Form4->BitBtn2->click(); // Cancel
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(FileBytes(job), saved);

    // A real change: the graph stays as it was until it draws again.
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && ResultsUpToDate; }, 120000));
    graph = Form2;
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    Settle();
    Form4->MaskEdit4->setFocus();
    TypeKeys(Form4->MaskEdit4, QStringLiteral("0.015"));
    ClickTab(Form4->TabControl1, 1);
    Settle();
    EXPECT_TRUE(JobModified);
    EXPECT_EQ(Form2, graph) << "the result graph was opened again";
    auto* notice = graph->findChild<QLabel*>(QStringLiteral("LabelNoResults"));
    ASSERT_TRUE(notice);
    ClickTab(graph->TabControl1, 1);
    Settle();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), LoadUIText(1594));
    SaveShot(Screen(), QStringLiteral("graph-of-old-results"));
    Form4->BitBtn1->click(); // OK
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));
    files.choices.push_back(job);
    messages->Answer(mrYes);
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && ResultsUpToDate; }, 120000));
    Settle();
    notice = Form2->findChild<QLabel*>(QStringLiteral("LabelNoResults"));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_GT(Form2->sp_XYLine1->Count(), 0);
}

// A value read off the result graph, then the description changed and
// confirmed: the graph says at once that its results are old, with no curve and
// no value; a place typed now reads nothing off either.
TEST_F(ExampleRoad, JobEditMakesTheOpenGraphSayItsResultsAreOld)
{
    StartAndCalculate();
    TForm2* graph = Form2;
    ASSERT_TRUE(graph);
    auto* notice = graph->findChild<QLabel*>(QStringLiteral("LabelNoResults"));
    ASSERT_TRUE(notice);
    graph->MaskEdit1->setFocus();
    TypeKeys(graph->MaskEdit1, QStringLiteral("0.01"));
    Settle();
    ASSERT_FALSE(graph->Label10->text().trimmed().isEmpty());
    ASSERT_EQ(graph->sp_XYLine2->Count(), 1); // the read-off point

    Trigger(QStringLiteral("Beschrijvingprobleem1"));
    ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
    Form3->Memo1->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(Form3->Memo1, &typed);
    Form3->OKButton->click();
    ASSERT_TRUE(WaitFor([] { return Form3 == nullptr || !Form3->isVisible(); }));
    Settle();
    ASSERT_EQ(Form2, graph);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(graph->Label10->text().isEmpty());
    EXPECT_EQ(graph->sp_XYLine1->Count(), 0);
    EXPECT_EQ(graph->sp_XYLine2->Count(), 0);
    graph->MaskEdit1->setFocus();
    TypeKeys(graph->MaskEdit1, QStringLiteral("0.02"));
    Settle();
    EXPECT_TRUE(graph->Label10->text().isEmpty());
    EXPECT_EQ(graph->sp_XYLine2->Count(), 0);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(graph->parentWidget()))
        form->Workspace->setActiveSubWindow(frame);
    Settle();
    SaveShot(OnScreen(graph), QStringLiteral("graph-after-a-job-edit"));
}

// The preview of the calculated report: its buttons lie within their panel, and
// its captions follow the language switch of the main window while it is open.
TEST_F(ExampleRoad, PrintPreviewFollowsTheLanguageWithItsButtonsInTheirPanel)
{
    StartAndCalculate();
    TRichPreviewForm* preview = OpenPreview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->Preview2);
    const auto buttonsInPanel = [&] {
        const QRect panel(QPoint(0, 0), preview->Panel->size());
        for (QWidget* w : preview->Panel->findChildren<QWidget*>()) {
            if (w->isVisible()) {
                EXPECT_TRUE(panel.contains(w->geometry())) << w->objectName().toStdString() << " lies outside its panel";
            }
        }
        EXPECT_TRUE(preview->rect().contains(preview->Panel->geometry()));
        EXPECT_EQ(LayoutFaults(preview->Panel).join(QStringLiteral("; ")).toStdString(), "");
        // No caption is cut.
        for (QWidget* w : preview->Panel->findChildren<QWidget*>()) {
            if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            }
        }
    };
    const auto captionsIn = [&](int offset) {
        const std::pair<QString, int> shown[] = {
            {preview->windowTitle(), 1640},       {preview->BitBtn1->text(), 1662},
            {preview->SpeedButton2->toolTip(), 1653}, {preview->Label4->text(), 1647},
            {preview->CheckBox1->text(), 1660},   {preview->Preview2->windowTitle(), 1668},
        };
        for (const auto& [text, n] : shown)
            EXPECT_EQ(text, LoadUITextById(offset + n)) << "text " << n;
    };
    captionsIn(20000);
    buttonsInPanel();
    SaveShot(Screen(), QStringLiteral("print-preview"));

    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    Settle();
    ASSERT_TRUE(DutchTexts);
    captionsIn(10000);
    buttonsInPanel();
    SaveShot(Screen(), QStringLiteral("print-preview-dutch"));
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    Settle();
    captionsIn(20000);

    preview->BitBtn1->click();
    EXPECT_TRUE(WaitFor([] { return !RichPreviewForm; }));
}

namespace {

// The texts a recorded page writes, in the order written.
QStringList PageTexts(const QByteArray& page)
{
    QStringList texts;
    const emf::EmfReader reader(page);
    for (std::size_t i = 0; reader.ok() && i < reader.recordCount(); ++i)
        if (reader.record(i).type() == emf::EMR_EXTTEXTOUTW)
            if (const auto t = emf::ReadText(reader.record(i)))
                texts << t->text;
    return texts;
}

// Pixels in colour (not grey, black or white): the curves of a figure.
int ColourPixels(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80;
        }
    return count;
}

} // namespace

// The preview of the calculated report with all its figures: page 1 shows the
// report's text below the header, and a page further on shows a figure.
TEST_F(ExampleRoad, PrintPreviewShowsTheReportAndItsFigures)
{
    StartAndCalculate();
    ASSERT_TRUE(EditForm);
    EditForm->SpeedButton6->click();
    ASSERT_TRUE(WaitFor([] { return !EditForm->FiguresRunning(); }, 120000));
    TRichPreviewForm* preview = OpenPreview();
    ASSERT_TRUE(preview);
    const QImage page = OnScreen(preview->Image1);
    SaveShot(page, QStringLiteral("print-preview-page1"));
    ASSERT_GT(page.height(), 200);
    // Below the header band (the top margin) down to the footer band.
    const QRect body(0, page.height() * 40 / 297, page.width(), page.height() * 230 / 297);
    EXPECT_GT(InkPixels(page, body), page.width() * page.height() / 400) << "page 1 holds no report text";
    const std::optional<QByteArray> first = preview->LoadPage(0);
    ASSERT_TRUE(first.has_value());
    // The header cell is cut to its 90 mm column: the title's start, not a blank or stray text.
    const QString header = PageTexts(*first).value(0).trimmed();
    EXPECT_GE(header.size(), 20) << header.toStdString();
    EXPECT_TRUE(LoadUIText(59).trimmed().startsWith(header)) << header.toStdString();
    // On page 1 there is no page before: that arrow is greyed, the other in colour.
    const auto tealPixels = [](const QImage& arrow) {
        int n = 0;
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                n += arrow.pixelColor(x, y).rgb() == qRgb(0x00, 0x80, 0x80);
        return n;
    };
    SaveShot(OnScreen(preview->Panel), QStringLiteral("print-preview-arrows-page1"));
    EXPECT_FALSE(preview->ArrowButton1->isEnabled());
    EXPECT_EQ(tealPixels(OnScreen(preview->ArrowButton1)), 0) << "the disabled arrow looks enabled";
    ASSERT_TRUE(preview->ArrowButton2->isEnabled());
    EXPECT_GT(tealPixels(OnScreen(preview->ArrowButton2)), 100);

    const QSize small(210, 297);
    int figure = -1;
    for (int k = 1; k < preview->PageCount() && figure < 0; ++k)
        if (ColourPixels(preview->RenderPage(k, small)) > 200)
            figure = k;
    ASSERT_GE(figure, 0) << "no page shows a figure";
    preview->TypePage(QString::number(figure + 1));
    Settle();
    // Even pages stand in the facing window when there is one.
    const bool facing = preview->ShownFacing().contains(figure) && preview->Preview2;
    ASSERT_TRUE(facing || preview->ShownMain().contains(figure));
    const QImage shown = OnScreen(facing ? preview->Preview2->Image1 : preview->Image1);
    SaveShot(shown, QStringLiteral("print-preview-figure"));
    EXPECT_GT(ColourPixels(shown), 1000) << "page " << figure + 1 << " is not shown";
    if (preview->ArrowButton1->isEnabled()) {
        EXPECT_GT(tealPixels(OnScreen(preview->ArrowButton1)), 100);
    }
}

// The report with all its figures, saved with Save As under a name without an
// extension: rich text with every figure, and closing the editor asks nothing.
TEST_F(ExampleRoad, SaveAsKeepsTheFiguresOfTheReport)
{
    StartAndCalculate();
    QPointer<TEditForm> editor = EditForm;
    ASSERT_TRUE(editor);
    editor->SpeedButton6->click();
    ASSERT_TRUE(WaitFor([&editor] { return !editor->FiguresRunning(); }, 120000));
    Settle();
    const QTextDocument* doc = editor->RichEdit1->document();
    int figures = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            figures += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    ASSERT_GT(figures, 3);
    const QString saved = dir.filePath(QStringLiteral("Report with figures"));
    files.choices = {saved};
    messages->Clear();
    editor->SaveButton->click();
    Settle();
    EXPECT_EQ(messages->Count(), 0);
    const QByteArray bytes = FileBytes(saved);
    EXPECT_TRUE(bytes.startsWith("{\\rtf1")) << bytes.left(40).toStdString();
    EXPECT_EQ(bytes.count("{\\pict"), figures);
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Report with figures"));
    SaveShot(Screen(), QStringLiteral("editor-saved-with-figures"));
    editor->close();
    Settle();
    EXPECT_EQ(messages->Count(), 0) << "closing asked about a saved text";
    EXPECT_TRUE(editor.isNull());
}

// Ctrl+P to a PDF file that the disk cannot take part-way: the message names
// the file and the system's reason and the old file stays; with room again the
// same printer prints the report over it.
TEST_F(ExampleRoad, FailedPrintToAFileKeepsTheOldFile)
{
    StartAndCalculate();
    TEditForm* editor = EditForm;
    ASSERT_TRUE(editor);
    const QString pdf = dir.filePath(QStringLiteral("Example-print.pdf"));
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old print") == 9);
    old.close();
    QPrinter* printer = SystemPrinter();
    ASSERT_TRUE(printer);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    editor->RunPrintDialog = [](QPrinter*) { return true; };
    // The shortcut reaches only the active window.
    editor->activateWindow();
    ASSERT_TRUE(WaitFor([editor] { return editor->isActiveWindow(); }));
    editor->RichEdit1->setFocus();
    Settle();
    messages->Clear();
    {
        NoFileGrowth full(8000);
        QTest::keyClick(editor->RichEdit1, Qt::Key_P, Qt::ControlModifier);
        Settle();
    }
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(4072) + QLatin1Char('\n') + pdf + QStringLiteral(": ") +
                                              QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(FileBytes(pdf), "old print");
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
    SaveShot(Screen(), QStringLiteral("print-to-full-disk"));
    messages->Clear();
    ASSERT_TRUE(WaitFor([editor] { return editor->isActiveWindow(); }));
    QTest::keyClick(editor->RichEdit1, Qt::Key_P, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF-"));
    printer->setOutputFileName(QString()); // later roads choose their own file
}

// The default page header is printed whole on every page of the report (it is
// wider than its column): Ctrl+P to a PDF file, read back with pdftotext; the
// print preview shows it too.
TEST_F(ExampleRoad, EveryPrintedPageCarriesTheWholeHeader)
{
    if (!HasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils, scripts/setup)";
    StartAndCalculate();
    TEditForm* editor = EditForm;
    ASSERT_TRUE(editor);
    const QString header = LoadUIText(59).trimmed();
    ASSERT_GT(header.size(), 42) << "a header that fits its column shows nothing";
    const QString pdf = dir.filePath(QStringLiteral("Example-print.pdf"));
    QPrinter* printer = SystemPrinter();
    ASSERT_TRUE(printer);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    editor->RunPrintDialog = [](QPrinter*) { return true; };
    editor->activateWindow();
    ASSERT_TRUE(WaitFor([editor] { return editor->isActiveWindow(); }));
    editor->RichEdit1->setFocus();
    Settle();
    messages->Clear();
    QTest::keyClick(editor->RichEdit1, Qt::Key_P, Qt::ControlModifier);
    Settle();
    printer->setOutputFileName(QString()); // later roads choose their own file
    EXPECT_EQ(messages->Count(), 0);
    const OutsideToolResult text = RunOutsideTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList pages = QString::fromStdString(text.Out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i].trimmed().isEmpty())
            continue;
        EXPECT_TRUE(pages[i].contains(header)) << "page " << i + 1 << ":\n" << pages[i].left(400).toStdString();
    }
    // On A6 portrait the header wraps to rows above the text of every page, and
    // the page number stands whole below it.
    const QString narrow = dir.filePath(QStringLiteral("Example-A6.pdf"));
    printer->setOutputFileName(narrow);
    printer->setPageSize(QPageSize(QPageSize::A6));
    QTest::keyClick(editor->RichEdit1, Qt::Key_P, Qt::ControlModifier);
    Settle();
    printer->setOutputFileName(QString());
    printer->setPageSize(QPageSize(QPageSize::A4));
    EXPECT_EQ(messages->Count(), 0);
    const OutsideToolResult a6 = RunOutsideTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), narrow, QStringLiteral("-")});
    const QStringList a6Pages = QString::fromStdString(a6.Out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(a6Pages.size(), 2);
    const QStringList headerWords = header.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < a6Pages.size(); ++i) {
        const QStringList lines = a6Pages[i].trimmed().split(QLatin1Char('\n'));
        const QStringList words = a6Pages[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        EXPECT_EQ(words.mid(0, headerWords.size()), headerWords) << "page " << i + 1 << ":\n" << a6Pages[i].left(400).toStdString();
        EXPECT_EQ(lines.last().trimmed(), LoadUIText(649).replace(QStringLiteral("{$PAGE}"), QString::number(i + 1)))
            << "page " << i + 1;
    }
    TRichPreviewForm* preview = OpenPreview();
    ASSERT_TRUE(preview);
    SaveShot(Screen(), QStringLiteral("preview-whole-header"));
}

// A Shift-drag zooms the result graph; every tick label then reads the value
// at which its tick stands, and the status bar says how zooming works.
TEST_F(ExampleRoad, ZoomedGraphLabelsItsTicksWithTheirValues)
{
    StartAndCalculate();
    auto* plot = Find<Tsp_XYPlot>(QStringLiteral("XYPlot"));
    ASSERT_TRUE(plot);
    Tsp_Axis* axis = plot->BottomAxis();
    const QRect field = plot->FieldRect();
    const int from = axis->V2P(0.0023), to = axis->V2P(0.0897);
    ASSERT_GT(to - from, 20);
    SaveShot(OnScreen(plot), QStringLiteral("graph-before-zoom"));
    Drag(plot, QPoint(from, field.top() + 2), QPoint(to, field.bottom() - 2), Qt::ShiftModifier);
    Settle();
    SaveShot(Screen(), QStringLiteral("graph-window-zoomed"));
    ASSERT_LT(axis->Max() - axis->Min(), 0.2) << "the drag zoomed nothing";
    EXPECT_LE(axis->Min(), 0.0023);
    EXPECT_GE(axis->Max(), 0.0897);
    ASSERT_GE(axis->TicksCount(), 2);
    const double pixel = (axis->Max() - axis->Min()) / field.width();
    for (int i = 0; i < axis->TicksCount(); ++i) {
        QString label;
        axis->GetTickLabel(i, label);
        bool ok = false;
        const double shown = QString(label).replace(DecimalSeparator, QLatin1Char('.')).toDouble(&ok);
        ASSERT_TRUE(ok) << label.toStdString();
        SCOPED_TRACE(label.toStdString());
        EXPECT_GE(shown, axis->Min() - 1e-12);
        EXPECT_LE(shown, axis->Max() + 1e-12);
        EXPECT_NEAR(shown, axis->TickValue(i), pixel / 4) << "label differs from its tick's value";
        EXPECT_NEAR(axis->P2V(axis->TickPos(i)), shown, 1.5 * pixel) << "label stands at another value";
    }
    EXPECT_EQ(plot->statusTip(), LoadUIText(229));
    QStatusTipEvent tip(plot->statusTip());
    QCoreApplication::sendEvent(plot, &tip);
    EXPECT_EQ(form->StatusHint->text(), LoadUIText(229));
}

namespace {

// Blocks of the document that hold a picture, by block number.
std::vector<int> PictureBlocks(const QTextDocument* doc)
{
    std::vector<int> blocks;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                blocks.push_back(b.blockNumber());
                break;
            }
    return blocks;
}

// True when a picture stands in the block of `heading` or the one before it.
bool PictureAtHeading(const QTextDocument* doc, const QString& heading)
{
    const QTextCursor found = doc->find(heading.trimmed());
    if (found.isNull())
        return false;
    const int at = found.block().blockNumber();
    for (int b : PictureBlocks(doc))
        if (b == at || b == at - 1)
            return true;
    return false;
}

} // namespace

// "All pictures" after a calculation inserts the result figures with the input
// ones, also after the graph window and an input window were used in between.
TEST_F(ExampleRoad, AllPicturesInsertsTheResultFigures)
{
    StartAndCalculate();
    ASSERT_TRUE(EditForm);
    const QTextDocument* doc = EditForm->RichEdit1->document();
    ASSERT_TRUE(PictureBlocks(doc).empty());
    // A look at the layers, left with Cancel, changes nothing of the job.
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr; }));
    Settle();
    Form4->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));
    EXPECT_TRUE(ResultsUpToDate);
    EditForm->activateWindow();
    EditForm->SpeedButton6->click();
    ASSERT_TRUE(WaitFor([] { return !EditForm->FiguresRunning(); }, 120000));
    Settle();
    const std::vector<int> pictures = PictureBlocks(doc);
    EXPECT_GT(pictures.size(), 3u);
    EXPECT_TRUE(PictureAtHeading(doc, LoadUIText(75))) << "no result figure at the first place table";
    SaveShot(Screen(), QStringLiteral("editor-all-pictures"));
}

// The report's PDF and HTML exports ask before they replace a file, and No keeps
// it; printing to a file offers a name of its own, apart from the PDF export's.
TEST_F(ExampleRoad, ExportsAskBeforeTheyReplaceAFile)
{
    StartAndCalculate();
    TEditForm* editor = EditForm;
    ASSERT_TRUE(editor);
    QStringList shown;
    const TReportFileOpener previous = SetReportFileOpener([&shown](const QString& path) {
        shown << path;
        return true;
    });
    struct Export {
        QToolButton* button;
        QString file;
    };
    for (const Export& e : {Export{editor->PDFKnop, dir.filePath(QStringLiteral("Example.pdf"))},
                            Export{editor->SpeedButton17, dir.filePath(QStringLiteral("Example.html"))}}) {
        SCOPED_TRACE(e.file.toStdString());
        messages->Clear();
        shown.clear();
        e.button->click();
        Settle();
        ASSERT_EQ(shown, QStringList{e.file});
        EXPECT_EQ(messages->Count(), 0);
        const QByteArray first = FileBytes(e.file);
        ASSERT_FALSE(first.isEmpty());
        QFile mine(e.file);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
        mine.close();
        messages->Answer(mrNo);
        e.button->click();
        Settle();
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, LoadUIText(1592).arg(e.file));
        EXPECT_EQ(FileBytes(e.file), "mine");
        EXPECT_EQ(shown.size(), 1);
    }
    // Yes replaces the file.
    messages->Answer(mrYes);
    editor->SpeedButton17->click();
    Settle();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_NE(FileBytes(dir.filePath(QStringLiteral("Example.html"))), "mine");
    SetReportFileOpener(previous);

    // Print: the dialog offers its own file when there is no printer (the
    // program's printer keeps a file chosen before: earlier roads leave theirs).
    if (QPrinter* printer = SystemPrinter())
        printer->setOutputFileName(QString());
    QString offered;
    editor->RunPrintDialog = [&offered](QPrinter* printer) {
        offered = printer->outputFileName();
        return false;
    };
    editor->PrintButton->click();
    Settle();
    if (!PrintersInstalled()) {
        EXPECT_EQ(offered, dir.filePath(QStringLiteral("Example-print.pdf")));
    }
    SaveShot(Screen(), QStringLiteral("exports-asked"));
}

// A bordered table read into the results editor and exported with the PDF button:
// on the first page its grid ends with the page's text, above the footer's rule
// and page number, as on the page the program recorded. Short bordered tables
// between paragraphs: their edges keep off those paragraphs' lines, and their
// rows are equally tall, as the editor shows them.
TEST_F(ExampleRoad, ExportedTableGridEndsWithThePageText)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    StartAndCalculate();
    TEditForm* editor = EditForm;
    ASSERT_TRUE(editor);
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n";
    for (int i = 0; i < 40; ++i)
        rtf += "text line " + QByteArray::number(i) + "\\par\n";
    const QByteArray edges = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
    for (int i = 0; i < 60; ++i)
        rtf += "\\trowd" + edges + "\\cellx1500" + edges + "\\cellx3000\\pard\\intbl row" +
               QByteArray::number(i) + "\\cell cell\\cell\\row\n";
    rtf += "\\pard after table\\par}";
    const QString table = dir.filePath(QStringLiteral("table.rtf"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(rtf) == rtf.size());
    file.close();
    ASSERT_TRUE(editor->Open(table));
    Settle();
    QStringList shown;
    const TReportFileOpener previous = SetReportFileOpener([&shown](const QString& path) {
        shown << path;
        return true;
    });
    editor->PDFKnop->click();
    Settle();
    SetReportFileOpener(previous);
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    ASSERT_EQ(shown, QStringList{pdf});
    QProcess p;
    p.start(pdftoppm,
            {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-gray"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
             QStringLiteral("1"), pdf, dir.filePath(QStringLiteral("page1"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage page =
        QImage(dir.filePath(QStringLiteral("page1.png"))).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(page.isNull());
    SaveShot(page, QStringLiteral("table-exported-page1"));
    // the sheet's last 4 mm, below the page number, stay blank
    const int band = int(4 / 25.4 * 60);
    int marked = 0;
    for (int y = page.height() - band; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            marked += qGray(page.pixel(x, y)) < 250;
    EXPECT_EQ(marked, 0);
    SaveShot(Screen(), QStringLiteral("table-exported"));

    if (!HasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    QByteArray three = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n";
    for (int t = 0; t < 3; ++t) {
        three += "before" + QByteArray::number(t) + " table\\par\n";
        for (int r = 0; r < 3; ++r)
            three += "\\trowd" + edges + "\\cellx1500" + edges + "\\cellx4000\\pard\\intbl T" +
                     QByteArray::number(t) + " row" + QByteArray::number(r) + "\\cell gy\\cell\\row\n";
        three += "\\pard after" + QByteArray::number(t) + " gjpq\\par\n";
    }
    three += "}";
    const QString tables = dir.filePath(QStringLiteral("tables.rtf"));
    QFile tablesFile(tables);
    ASSERT_TRUE(tablesFile.open(QIODevice::WriteOnly) && tablesFile.write(three) == three.size());
    tablesFile.close();
    ASSERT_TRUE(editor->Open(tables));
    Settle();
    SaveShot(Screen(), QStringLiteral("tables-in-editor"));
    SetReportFileOpener([&shown](const QString& path) {
        shown << path;
        return true;
    });
    editor->PDFKnop->click();
    Settle();
    SetReportFileOpener(previous);
    const QString tablesPdf = dir.filePath(QStringLiteral("tables.pdf"));
    ASSERT_EQ(shown.last(), tablesPdf);
    EXPECT_EQ(TableEdgeFaults(tablesPdf, dir.path(), 3, 3, QStringLiteral("(before|after)\\d"))
                  .join(u'\n')
                  .toStdString(),
              "");
}

// Chinese and an emoji typed into the results editor reach the exported PDF as
// text (from an installed face that has them, as on screen), not as empty boxes;
// the print preview shows them from such a face too, not from the selected font
// alone.
TEST_F(ExampleRoad, ChineseTypedInTheEditorReachesThePdf)
{
    if (!HasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils, scripts/setup)";
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        GTEST_SKIP() << "no installed face has Chinese characters (fonts-droid-fallback, scripts/setup)";
    StartAndCalculate();
    TEditForm* editor = EditForm;
    ASSERT_TRUE(editor);
    const QString chinese = QStringLiteral("\u4E2D\u6587");
    const QString emoji = QStringLiteral("\U0001F600");
    editor->RichEdit1->setFocus();
    QTextCursor cursor = editor->RichEdit1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    editor->RichEdit1->setTextCursor(cursor);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, chinese + emoji + QLatin1Char(' '));
    QCoreApplication::sendEvent(editor->RichEdit1, &typed);
    Settle();
    ASSERT_TRUE(editor->RichEdit1->toPlainText().startsWith(chinese));
    QStringList shown;
    const TReportFileOpener previous = SetReportFileOpener([&shown](const QString& path) {
        shown << path;
        return true;
    });
    editor->PDFKnop->click();
    Settle();
    SetReportFileOpener(previous);
    ASSERT_EQ(shown.size(), 1);
    const OutsideToolResult text = RunOutsideTool(QStringLiteral("pdftotext"), {shown[0], QStringLiteral("-")});
    EXPECT_NE(QString::fromStdString(text.Out).indexOf(chinese + emoji), -1) << text.Out.substr(0, 400);
    SaveShot(Screen(), QStringLiteral("chinese-in-editor"));

    TRichPreviewForm* preview = OpenPreview();
    ASSERT_TRUE(preview);
    const std::optional<QByteArray> page = preview->LoadPage(0);
    ASSERT_TRUE(page.has_value());
    const QSize size(827, 1169); // A4 at 100 pixels per inch
    const QImage previewed = preview->RenderPage(0, size);
    QImage alone(size, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        emf::EmfPlayer player;
        player.setTextFallback(emf::EmfPlayer::TextFallback::None);
        EXPECT_TRUE(player.play(emf::EmfReader(*page), p, QRectF(QPointF(0, 0), QSizeF(size))));
    }
    SaveShot(previewed, QStringLiteral("chinese-in-preview"));
    SaveShot(alone, QStringLiteral("chinese-selected-font-alone"));
    int differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            differing += std::abs(qGray(previewed.pixel(x, y)) - qGray(alone.pixel(x, y))) > 64;
    EXPECT_GT(differing, 50) << "the preview shows the selected font's boxes";
    SaveShot(Screen(), QStringLiteral("chinese-preview-window"));
    preview->close();
}
