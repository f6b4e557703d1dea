// The 3D picture window: view controls, picking, printing, copying, gallery.

#include "FrameTextCheck.h"
#include "Model3DFixture.h"
#include "NoFileGrowth.h"
#include "RecordingDevice.h"

#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/GraphWindowHooks.h"
#include "charts/GraphCurves.h"
#include "controls/ERombBtn.h"
#include "views3d/CalidrexTeken3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Each test starts from a fresh 3×3×3 box model with three output rows, at times 0, 15 and 30. The
// graph-window hooks are replaced so that opening a graph only records GraphKind in graphKinds,
// and TearDown puts the saved hooks back.
class PlotWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetView3D();
        MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2);
        // Temperature grows with x and with the output row. For example, at x = 0.4 row 2 gives 20
        // + 2·100·0.4 = 100, while row 0 stays at 20 everywhere.
        SetTemperatures3D(3, [](double x, double, double, int row) { return 20 + row * 100 * x; });
        OutputTimes[1] = 15;
        OutputTimes[2] = 30;
        // The hooks are saved before the Open hook captures this. TearDown restores them, so later
        // code never calls into a destroyed fixture.
        previousHooks = GraphWindowHooks();
        GraphWindowHooks().Open = [this](QWidget*) { graphKinds.push_back(GraphKind); };
        GraphWindowHooks().IsOpen = [] { return false; };
    }
    void TearDown() override
    {
        delete PlotGeometrie3D;
        GraphWindowHooks() = previousHooks;
    }
    // Opens the window at a fixed 900×680 size. Timer1Timer is fired once by hand, so the first
    // picture exists before the method returns. The events posted before and after it are
    // processed so the layout and the redraw have both run.
    TPlotGeometrie3D& Open(bool temperatures)
    {
        PlotTemperatures3D = temperatures;
        TPlotGeometrie3D* w = OpenPlotGeometrie3D();
        w->resize(900, 680);
        QApplication::processEvents();
        w->Timer1Timer();
        QApplication::processEvents();
        return *w;
    }
    // A drawn node well inside the picture: its 0-based index.
    static int DrawnNode(const TPlotGeometrie3D& w)
    {
        for (size_t k = 0; k < NodeValuePositions.X.size(); ++k)
            if (Model3D.TekenenKnopen[k] && NodeValuePositions.X[k] > 0.3 * w.Picture().width()
                && NodeValuePositions.Y[k] > 10)
                return int(k);
        return -1;
    }
    // Sends a button-less move with both local and global positions. sendEvent delivers it
    // synchronously, so NodeFound and PictureHint reflect the new position as soon as the call
    // returns.
    static void MoveTo(QWidget* image, int x, int y)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), image->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(image, &move);
    }
    // The GraphKind seen at each open request, in order.
    std::vector<int> graphKinds;
    TGraphWindowHooks previousHooks;
};

TEST_F(PlotWindowTest, FirstPictureFillsTheViewFields)
{
    TPlotGeometrie3D& w = Open(true);
    EXPECT_TRUE(w.Opened());
    // The first picture sets the view flag 12, and Edit[10] shows the view angle in degrees.
    EXPECT_TRUE(ViewFlags3D[12]);
    EXPECT_NEAR(w.Edit[10]->text().toDouble(), ViewAngle3D * 180 / M_PI, 1e-3);
    // One tab per output row; tab 1 is labelled from OutputTimes[1] = 15.
    ASSERT_EQ(w.TabSet1->count(), 3);
    EXPECT_EQ(w.TabSet1->tabText(1), QStringLiteral("  15 min."));
}

// The geometry window's picture of one category chooses the category right
// after opening the window: the first picture keeps that choice.
TEST_F(PlotWindowTest, FirstPictureKeepsTheChosenCategories)
{
    // Every category list set in this test has three entries, matching this model.
    MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2, 3);
    Model3D.TekenenCategorie.assign(3, true);
    // Reference picture with all three categories drawn.
    const QImage all = Open(false).Picture();
    delete PlotGeometrie3D;
    Model3D.TekenenCategorie = {false, true, false};
    TPlotGeometrie3D& w = Open(false);
    EXPECT_EQ(Model3D.TekenenCategorie, (std::vector<bool>{false, true, false}));
    // A differing picture shows that the one-category choice was drawn and not reset to all.
    EXPECT_NE(w.Picture(), all);
    delete PlotGeometrie3D;
    // A list of another model's size shows every category.
    Model3D.TekenenCategorie = {true};
    Open(false);
    // A one-entry list does not fit three categories, so it is replaced by all true.
    EXPECT_EQ(Model3D.TekenenCategorie, (std::vector<bool>{true, true, true}));
}

// The notice of the categories shown is read whole, in either language and
// however narrow the picture: beside the tool buttons when it fits there,
// else on rows of its own above the picture.
TEST_F(PlotWindowTest, HiddenCategoriesNoticeIsReadWhole)
{
    MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2, 12);
    // Entries 0, 2, 4, 6, 8, 10 and 11 are true, so the shown categories are 1, 3, 5, 7, 9, 11 and
    // 12, with the consecutive pair written as "11-12".
    Model3D.TekenenCategorie = {true, false, true, false, true, false, true, false, true, false, true, true};
    for (int language : {20000, 10000}) {
        LanguageOffset = language;
        // From wide to narrow, so the notice is checked both on the tool bar's row and wrapped
        // onto rows of its own.
        for (int width : {1500, 900, 560}) {
            SCOPED_TRACE(testing::Message() << language << " " << width);
            TPlotGeometrie3D& w = Open(false);
            w.resize(width, 680);
            QApplication::processEvents();
            auto* notice = w.findChild<QLabel*>(QStringLiteral("LabelCategories"));
            auto* bar = w.findChild<QWidget*>(QStringLiteral("ToolBar1"));
            ASSERT_TRUE(notice && bar);
            ASSERT_TRUE(notice->isVisible());
            EXPECT_TRUE(notice->text().startsWith(LoadUIText(808)));
            EXPECT_TRUE(notice->text().endsWith(QStringLiteral("1,3,5,7,9,11-12")));
            // The notice's geometry must lie wholly inside the bar's rectangle, or part of its
            // text is clipped.
            EXPECT_TRUE(QRect(QPoint(0, 0), bar->size()).contains(notice->geometry()))
                << "cut by the tool bar";
            const QFontMetrics metrics = notice->fontMetrics();
            // One line suffices when the width covers the text's advance. Otherwise the height
            // must reach heightForWidth, meaning every wrapped row is visible.
            const bool oneLine = notice->width() >= metrics.horizontalAdvance(notice->text());
            EXPECT_TRUE(oneLine || notice->height() >= notice->heightForWidth(notice->width()))
                << "cut: " << notice->width() << " x " << notice->height();
            EXPECT_GE(notice->height(), metrics.height());
            // The scroll area holding the picture must start below the bar's bottom edge.
            EXPECT_GT(w.findChild<QWidget*>(QStringLiteral("ScrollBox1"))->y(), bar->geometry().bottom())
                << "the picture covers the notice";
            delete PlotGeometrie3D;
        }
    }
    // LanguageOffset is global, so it is put back for the tests that follow.
    LanguageOffset = 20000;
}

TEST_F(PlotWindowTest, EyeAngleBar)
{
    TPlotGeometrie3D& w = Open(true);
    // The automatic angle, which the bar scales by (position + 1)/16. Position 0 gives 1/16 of it,
    // 15 gives all of it, and 30 gives 31/16.
    const double automatic = PreviousViewAngle3D;
    ASSERT_GT(automatic, 0);
    struct Case { int position; double sixteenths; } cases[] = {{0, 1}, {30, 31}, {15, 16}, {20, 21}};
    for (const Case& c : cases) {
        w.TrackBar12->setValue(c.position);
        // The field shows degrees with 3 decimals and is read back.
        const double expected = automatic * c.sixteenths / 16;
        // The tolerance of 0.0006° (in radians) covers rounding to the field's 3 decimals, which
        // is at most 0.0005°.
        EXPECT_NEAR(ViewAngle3D, expected, 0.0006 * M_PI / 180) << c.position;
        EXPECT_EQ(w.Edit[10]->text(), QString::number(expected * 180 / M_PI, 'f', 3));
    }
}

// Typed components are clamped to [-1, 1] and shown with 3 decimals. Once all three are zero, the
// last field edited is set to 0.001, so the direction never vanishes.
TEST_F(PlotWindowTest, RotationFieldsAreClampedAndNeverAllZero)
{
    TPlotGeometrie3D& w = Open(false);
    struct Case { int field; const char* typed; const char* shown; } cases[] = {
        {7, "2", "1.000"}, {8, "-7", "-1.000"}, {9, "0.5", "0.500"}};
    for (const Case& c : cases) {
        w.Edit[c.field]->setText(QString::fromLatin1(c.typed));
        w.RotationEditExit(c.field);
        EXPECT_EQ(w.Edit[c.field]->text(), QString::fromLatin1(c.shown));
    }
    for (int f : {7, 8, 9}) {
        w.Edit[f]->setText(QStringLiteral("0"));
        w.RotationEditExit(f);
    }
    EXPECT_EQ(w.Edit[9]->text(), QStringLiteral("0.001"));
}

TEST_F(PlotWindowTest, DirectionClicksAccumulate)
{
    // Each further click in the same direction moves farther: 0.25, then 0.5, then 0.75. Three
    // clicks therefore total 6·0.25 = 1.5.
    TPlotGeometrie3D& w = Open(false);
    const double start = PanX3D;
    for (int i = 0; i < 3; ++i)
        w.DirectionClick(rbLeft);
    EXPECT_DOUBLE_EQ(PanX3D, start - 6 * 0.25);
    // A click in another direction restarts the count.
    w.DirectionClick(rbRight);
    w.DirectionClick(rbLeft);
    EXPECT_DOUBLE_EQ(PanX3D, start - 6 * 0.25 + 0.25 - 0.25);
    // Rescale restores the pan from before the clicks.
    w.Rescale();
    EXPECT_DOUBLE_EQ(PanX3D, start);
}

TEST_F(PlotWindowTest, ZoomReturnsAndStopsAtItsCap)
{
    TPlotGeometrie3D& w = Open(false);
    const QSize base = w.Picture().size();
    // One step zooms to 1.25, enables SpeedButton9 and writes the factor in ZoomLabel.
    w.ZoomIn();
    EXPECT_TRUE(w.SpeedButton9->isEnabled());
    EXPECT_TRUE(w.ZoomLabel->text().endsWith(QStringLiteral("1.250")));
    // Zooming back lands exactly on 1.0, which disables the button and empties the label.
    w.ZoomOut();
    EXPECT_EQ(ZoomFactor3D, 1.0);
    EXPECT_FALSE(w.SpeedButton9->isEnabled());
    EXPECT_TRUE(w.ZoomLabel->text().isEmpty());
    // Thirty steps are more than enough to reach the cap. Zoom and picture size must stop there,
    // with +1 allowing for the rounding of the pixel size.
    for (int i = 0; i < 30; ++i)
        w.ZoomIn();
    EXPECT_LE(ZoomFactor3D, MaxZoomFactor3D);
    EXPECT_LE(w.Picture().width(), std::lround(base.width() * MaxZoomFactor3D) + 1);
    EXPECT_LE(w.Picture().height(), std::lround(base.height() * MaxZoomFactor3D) + 1);
}

TEST_F(PlotWindowTest, HintNamesTheNodeUnderTheMouse)
{
    TPlotGeometrie3D& w = Open(false);
    const int k = DrawnNode(w);
    ASSERT_GE(k, 0);
    QWidget* image = w.findChild<QLabel*>(QStringLiteral("Image1"));
    // Two pixels right of and one below the node still pick it, so picking has a tolerance around
    // the drawn position.
    MoveTo(image, NodeValuePositions.X[size_t(k)] + 2, NodeValuePositions.Y[size_t(k)] + 1);
    ASSERT_TRUE(w.NodeFound());
    const VectorType p = Model3D.Points[size_t(k) + 1];
    const QString coordinates = QStringLiteral("(X=%1, Y=%2, Z=%3) [m]")
                                    .arg(p.x, 0, 'f', 4).arg(p.y, 0, 'f', 4).arg(p.z, 0, 'f', 4);
    EXPECT_TRUE(w.PictureHint().contains(coordinates)) << w.PictureHint().toStdString();
    // The hint numbers nodes from 1, hence k + 1 before the arrow.
    EXPECT_TRUE(w.PictureHint().contains(QString::number(k + 1) + QStringLiteral("-->")));
    // Far from every node: no node.
    MoveTo(image, image->width() - 2, image->height() - 2);
    EXPECT_FALSE(w.NodeFound());
}

TEST_F(PlotWindowTest, DoubleClickOpensTheNodeHistory)
{
    TPlotGeometrie3D& w = Open(true);
    const int k = DrawnNode(w);
    ASSERT_GE(k, 0);
    QWidget* image = w.findChild<QLabel*>(QStringLiteral("Image1"));
    const QPointF at(NodeValuePositions.X[size_t(k)], NodeValuePositions.Y[size_t(k)]);
    MoveTo(image, int(at.x()), int(at.y()));
    ASSERT_TRUE(w.NodeFound());
    // The move above has already found the node, and the double click acts on it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, image->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(image, &dbl);
    // Exactly one graph is opened, of kind 12.
    ASSERT_EQ(graphKinds, std::vector<int>{12});
    const double x = Model3D.Points[size_t(k) + 1].x;
    const auto& history = NodeHistory3D().Points;
    // One history point per output row: time on X, and the fixture's temperature at the node's x
    // on Y.
    ASSERT_EQ(history.size(), 3u);
    const double times[] = {0, 15, 30};
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(history[size_t(r)].X, times[r]);
        EXPECT_NEAR(history[size_t(r)].Y, 20 + r * 100 * x, 1e-9);
    }
}

TEST_F(PlotWindowTest, PrintGivesOnePage)
{
    // The page count is read from pdfinfo's output, so the test is skipped where the tool is
    // missing.
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    TPlotGeometrie3D& w = Open(true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    w.PrintOn(printer);
    QProcess p;
    p.start(pdfinfo, {file});
    ASSERT_TRUE(p.waitForFinished(20000));
    // pdfinfo prints a "Pages:" line. Exactly one page is expected.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
}

// A print to a file the disk cannot take keeps the old file and leaves no
// other; the failure names the file and the system's reason.
TEST_F(PlotWindowTest, FailedPrintToAFileKeepsTheOldFile)
{
    TPlotGeometrie3D& w = Open(true);
    QTemporaryDir dir;
    // The name contains a space, so it also has to survive the printing path unchanged.
    const QString file = dir.filePath(QStringLiteral("Example 3D.pdf"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The block closes the file, so this content is on disk before printing.
        old.write("old picture");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QString failure;
    {
        // While full is in scope, the print is expected to fail with EFBIG, the error for
        // exceeding a file size limit.
        NoFileGrowth full(2000);
        EXPECT_FALSE(w.PrintOn(printer, &failure));
    }
    // The message is UI text 4072, then a new line, then the file, ": " and the system's text for
    // EFBIG.
    EXPECT_EQ(failure, LoadUIText(4072) + QLatin1Char('\n') + file + QStringLiteral(": ") +
                           QString::fromLocal8Bit(std::strerror(EFBIG)));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old picture"));
    // The folder holds only the original file, so a failed print leaves nothing else behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Example 3D.pdf")});
    // The printer still points at the requested file after the failure.
    EXPECT_EQ(printer.outputFileName(), file);
}

TEST_F(PlotWindowTest, CopyPutsTheImageAndAnSvg)
{
    TPlotGeometrie3D& w = Open(true);
    w.CopyToClipboard();
    // The clipboard is expected to carry both a raster image the size of the picture and SVG
    // markup.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), w.Picture().size());
    const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("</svg>"));
}

// Grid lines asked for in the options: the temperature picture on the screen
// shows none, and neither does any output of it.
class PlotWindowOutputTest : public PlotWindowTest {
protected:
    // The picture printed to a PDF file, rendered back to pixels.
    static QImage Printed(TPlotGeometrie3D& w, const QString& pdftoppm, const QString& folder, const QString& name)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        // At 50 dpi with -singlefile, pdftoppm writes exactly one PNG named after the given
        // prefix. That PNG is loaded back; a missing file gives a null image.
        EXPECT_TRUE(w.PrintOn(printer));
        QProcess p;
        p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), printer.outputFileName(), folder + QLatin1Char('/') + name});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QImage(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // An empty array when the clipboard has no MIME data.
    static QByteArray CopiedSvg(TPlotGeometrie3D& w)
    {
        w.CopyToClipboard();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data ? data->data(QStringLiteral("image/svg+xml")) : QByteArray();
    }
};

TEST_F(PlotWindowOutputTest, ClipboardShowsNoGridLinesOverTemperatures)
{
    // The reference copies are taken with grid lines off.
    Model3D.Rasterlijnen = false;
    TPlotGeometrie3D& w = Open(true);
    const QImage screen = w.Picture();
    const QByteArray without = CopiedSvg(w);
    ASSERT_FALSE(without.isEmpty());
    Model3D.Rasterlijnen = true;
    // With the option switched on, the temperature picture on the screen and its SVG copy must be
    // unchanged.
    w.Redraw();
    EXPECT_EQ(w.Picture(), screen);
    EXPECT_TRUE(CopiedSvg(w) == without) << "the copy differs from the screen's picture";
    EXPECT_TRUE(Model3D.Rasterlijnen); // the option itself is kept
    // The grid picture draws them, on the screen and in the copy alike.
    delete PlotGeometrie3D;
    Model3D.Rasterlijnen = false;
    // The grid picture is the counter-case: there the option must change the copy.
    const QByteArray gridWithout = CopiedSvg(Open(false));
    delete PlotGeometrie3D;
    Model3D.Rasterlijnen = true;
    EXPECT_FALSE(CopiedSvg(Open(false)) == gridWithout) << "the grid picture's copy has no grid lines";
}

TEST_F(PlotWindowOutputTest, PrintShowsNoGridLinesOverTemperatures)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTemporaryDir dir;
    Model3D.Rasterlijnen = false;
    TPlotGeometrie3D& w = Open(true);
    // Both prints start from this view, so any pixel difference can only come from the grid-line
    // option.
    w.Rescale(); // the view a printout leaves behind
    const QImage without = Printed(w, pdftoppm, dir.path(), QStringLiteral("without"));
    ASSERT_FALSE(without.isNull());
    Model3D.Rasterlijnen = true;
    const QImage with = Printed(w, pdftoppm, dir.path(), QStringLiteral("with"));
    ASSERT_EQ(with.size(), without.size());
    // Counts every pixel that differs between the two renders; none may differ.
    int differing = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            differing += with.pixel(x, y) != without.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(Model3D.Rasterlijnen);
}

// Shrunk as far as it goes, the window keeps a picture in which the texts
// around the model are shown, apart and inside their boxes, in both languages
// and both kinds of picture.
TEST_F(PlotWindowTest, SmallestWindowKeepsRoomForTheFrameTexts)
{
    MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2, 4);
    // Row 2 at x = 0.4 gives 16 + 2·2000·0.4 = 1616, the expected maximum. x = 0 gives the minimum
    // of 16.
    SetTemperatures3D(3, [](double x, double, double, int row) { return 16 + row * 2000 * x; });
    Model3D.OverallesSchalen = true;
    // Only the last path component, "column.Calidrex3D", is expected among the frame texts.
    JobFileName = QStringLiteral("/tmp/jobs/column.Calidrex3D");
    for (const int language : {20000, 10000})
        for (const bool temperatures : {true, false}) {
            SCOPED_TRACE(testing::Message() << language << (temperatures ? " temperatures" : " grid"));
            LanguageOffset = language;
            TPlotGeometrie3D& w = Open(temperatures);
            // Asks for far less than the window allows; the picture keeps whatever size the window
            // enforces.
            w.resize(100, 100);
            QApplication::processEvents();
            const QSize size = w.Picture().size();
            // The picture is drawn again at the same size onto a recording device, so every text's
            // position, font and box can be checked.
            TRecordingDevice dev(size.width(), size.height());
            TPicture3DWindow window;
            // The temperature picture shows the last output row with its tab's text, and the grid
            // picture shows row 0 without a time.
            window.TimeIndex = temperatures ? 2 : 0;
            window.TimeText = temperatures ? w.TabSet1->tabText(2) : QString();
            {
                QPainter painter(&dev);
                Draw3DPicture(painter, size.width(), size.height(), window);
            }
            TFrameTexts3D expected;
            expected.TimeText = window.TimeText;
            expected.Min = 16;
            expected.Max = 16 + 2 * 2000 * 0.4;
            expected.FileName = QStringLiteral("column.Calidrex3D");
            std::string faults;
            // Collects every fault, so one failure lists all the misplaced texts.
            for (const std::string& f : FrameTextFaults3D(dev, size.width(), size.height(), expected))
                faults += "\n  " + f;
            EXPECT_EQ(faults, "") << "picture " << size.width() << " x " << size.height();
            delete PlotGeometrie3D;
        }
    // Both globals are reset for later tests.
    JobFileName.clear();
    LanguageOffset = 20000;
}

TEST_F(PlotWindowTest, Gallery)
{
    const QString folder = QStringLiteral(CALIDREX_GALLERY_DIR);
    // Creates the folder, with any missing parents, before the screenshots are saved.
    QDir().mkpath(folder);
    for (bool temperatures : {false, true}) {
        TPlotGeometrie3D& w = Open(temperatures);
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + (temperatures ? QStringLiteral("/window-temperatures.png")
                                                         : QStringLiteral("/window-grid.png"))));
        delete PlotGeometrie3D;
    }
}

} // namespace
