// The 3D picture window: track bars, plane buttons, wheel, blinking, markers,
// the category dialog, the face editor's drag, printing through the dialog, the
// metafile copy, the layout and the hooks other windows use.

#include "Model3DFixture.h"

#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/GraphWindowHooks.h"
#include "app/gui/HelpContext.h"
#include "app/gui/Picture3DHooks.h"
#include "app/gui/ScreenScaling.h"
#include "charts/Calidrexgrafisch.h"
#include "charts/Calidrexsgr_sprint.h"
#include "controls/ERombBtn.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "model3d/Grid3D.h"
#include "model3d/gui/CalidrexMateriaalCatg.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QSize>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

class PlotWindowControlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetView3D();
        Method3D = 5;
        FontWasReset = false;
        ClipboardAsMetafile = false;
        MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2);
        SetTemperatures3D(3, [](double x, double, double, int row) { return 20 + row * 100 * x; });
        OutputTimes[1] = 15;
        OutputTimes[2] = 30;
        previousHooks = GraphWindowHooks();
        GraphWindowHooks().Open = [this](QWidget*) { graphKinds.push_back(GraphKind); };
        GraphWindowHooks().IsOpen = [] { return false; };
    }
    void TearDown() override
    {
        delete CalidrexMateriaalCategorie;
        delete PlotGeometrie3D;
        GraphWindowHooks() = previousHooks;
        Picture3DHooks() = {};
    }
    TPlotGeometrie3D& Open(bool temperatures)
    {
        PlotTemperatures3D = temperatures;
        TPlotGeometrie3D* w = OpenPlotGeometrie3D();
        w->resize(1000, 720);
        QApplication::processEvents();
        w->Timer1Timer();
        QApplication::processEvents();
        return *w;
    }
    template <class T>
    static T* Find(const QWidget& w, const char* name)
    {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    static QWidget* Picture(const TPlotGeometrie3D& w) { return Find<QLabel>(w, "Image1"); }
    static void Mouse(QWidget* image, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e(type, QPointF(at), image->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(image, &e);
    }
    // A node that a pick at its own drawn position finds (no lower node within 4 pixels).
    static int PickableNode(TPlotGeometrie3D& w, const std::function<bool(int)>& wanted = {})
    {
        const auto& P = NodeValuePositions;
        for (size_t k = 0; k < P.X.size(); ++k) {
            if (!Model3D.TekenenKnopen[k] || P.X[k] < 0.15 * w.Picture().width() || (wanted && !wanted(int(k))))
                continue;
            w.PickAt(P.X[k], P.Y[k]);
            if (w.NodeFound() && w.KnoopNr == k)
                return int(k);
        }
        return -1;
    }
    std::vector<int> graphKinds;
    TGraphWindowHooks previousHooks;
};

TEST_F(PlotWindowControlsTest, TrackBarsSetTheirFields)
{
    TPlotGeometrie3D& w = Open(false);
    const VectorType look = SavedLookAtPoint3D, eye = SavedEyePoint3D;
    ASSERT_NE(eye.x, 0);
    struct Case { int bar, position, field; double value; } cases[] = {
        {6, 2, 1, 3 * look.x}, {7, -1, 2, 0 * look.y}, {11, -5, 6, -4 * eye.z}, {9, 5, 4, 6 * eye.x},
        {3, 0, 7, -1}, {4, 6, 8, 0.2}, {5, 10, 9, 1}};
    for (const Case& c : cases) {
        w.TrackBar[c.bar]->setValue(c.position);
        EXPECT_EQ(w.Edit[c.field]->text(), Fixed(c.value, 3)) << "TrackBar" << c.bar;
    }
    EXPECT_NEAR(LookAtPoint3D.x, 3 * look.x, 5e-4);
    EXPECT_NEAR(EyePoint3D.z, -4 * eye.z, 5e-4);
    EXPECT_TRUE(ViewFlags3D[12]);
    // The rotation set by the bars stays in force, also through a later redraw.
    w.Redraw();
    EXPECT_EQ(RotationVector3D, (VectorType{-1, 0.2, 1}));
}

TEST_F(PlotWindowControlsTest, PlaneButtonsGiveFrontViews)
{
    TPlotGeometrie3D& w = Open(false);
    QApplication::processEvents();
    w.Timer4Timer(); // the snapshot of the eye point and angle
    const QString eyeX = w.Edit[4]->text(), eyeY = w.Edit[5]->text(), eyeZ = w.Edit[6]->text();
    const double angle = w.Edit[10]->text().toDouble();
    struct Case { const char* button; QString eye[3]; } cases[] = {
        {"BitBtn4", {QStringLiteral("0.0000"), QStringLiteral("0.0000"), eyeZ}},
        {"BitBtn5", {QStringLiteral("0.00001"), eyeY, QStringLiteral("0.00001")}},
        {"BitBtn6", {eyeX, QStringLiteral("0.00001"), QStringLiteral("0.00001")}}};
    for (const Case& c : cases) {
        Find<QPushButton>(w, c.button)->click();
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(w.Edit[4 + a]->text(), c.eye[a]) << c.button << " eye " << a;
            // The field shows its text whole, from the first digit on.
            EXPECT_EQ(w.Edit[4 + a]->cursorPosition(), 0) << c.button << " eye " << a;
            EXPECT_LE(w.Edit[4 + a]->fontMetrics().horizontalAdvance(c.eye[a]),
                      w.Edit[4 + a]->contentsRect().width() - 4)
                << c.button << " eye " << a;
        }
        EXPECT_DOUBLE_EQ(EyePoint3D.z, c.eye[2].toDouble()) << c.button;
        EXPECT_EQ(w.Edit[10]->text(), Fixed(angle * 1.8, 3)) << c.button;
        EXPECT_NEAR(ViewAngle3D, Fixed(angle * 1.8, 3).toDouble() * M_PI / 180, 1e-12);
        EXPECT_TRUE(ViewFlags3D[12]);
    }
    // The X-Y view also looks along the rotation vector (0, -1, 1) at Z = 0.00001,
    // the one its fields show, in this redraw and the next (a resize, say).
    Find<QPushButton>(w, "BitBtn4")->click();
    EXPECT_EQ(w.Edit[3]->text(), QStringLiteral("0.00001"));
    w.Redraw();
    EXPECT_EQ(RotationVector3D, (VectorType{0, -1, 1}));
    EXPECT_EQ(w.Edit[7]->text(), QStringLiteral("0"));
}

// Rescale shows the automatic view in the fields again, so a plane button
// after it builds its front view from that view, not from the one before.
TEST_F(PlotWindowControlsTest, RescaleShowsTheAutomaticViewInTheFields)
{
    TPlotGeometrie3D& w = Open(false);
    QApplication::processEvents();
    std::array<QString, 11> automatic;
    for (int f = 1; f <= 10; ++f)
        automatic[size_t(f)] = w.Edit[f]->text();
    w.Timer4Timer();
    Find<QPushButton>(w, "BitBtn4")->click(); // X-Y
    w.Timer4Timer();                          // a second later
    ASSERT_NE(w.Edit[10]->text(), automatic[10]);
    Find<QPushButton>(w, "BitBtn3")->click(); // Rescale
    QApplication::processEvents();
    for (int f = 1; f <= 10; ++f)
        EXPECT_EQ(w.Edit[f]->text(), automatic[size_t(f)]) << "field " << f;
    EXPECT_EQ(RotationVector3D, (VectorType{1, -1, 1}));
    Find<QPushButton>(w, "BitBtn5")->click(); // X-Z, at once
    EXPECT_EQ(w.Edit[5]->text(), automatic[5]);
    EXPECT_EQ(w.Edit[10]->text(), Fixed(automatic[10].toDouble() * 1.8, 3));
    EXPECT_DOUBLE_EQ(EyePoint3D.y, automatic[5].toDouble());
}

TEST_F(PlotWindowControlsTest, WheelStepsTheEyeAngleAndRescalesAtTheEnds)
{
    TPlotGeometrie3D& w = Open(false);
    QWidget* viewport = Find<QScrollArea>(w, "ScrollBox1")->viewport();
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };
    wheel(-120);
    EXPECT_EQ(w.TrackBar12->value(), 14);
    wheel(120);
    wheel(120);
    EXPECT_EQ(w.TrackBar12->value(), 16);
    w.TrackBar12->setValue(0);
    w.ZoomIn();
    w.DirectionClick(0);
    wheel(-120);
    EXPECT_EQ(w.TrackBar12->value(), 15);
    EXPECT_EQ(ZoomFactor3D, 1.0);
    EXPECT_FALSE(ViewFlags3D[12]);
    EXPECT_DOUBLE_EQ(PanY3D, 0);
}

TEST_F(PlotWindowControlsTest, VisibilityButtonBlinksAndOpensTheOptions)
{
    TPlotGeometrie3D& w = Open(false);
    auto* button = Find<QToolButton>(w, "SpeedButton7");
    const Qt::LayoutDirection first = button->layoutDirection();
    w.Timer4Timer();
    EXPECT_NE(button->layoutDirection(), first);
    w.Timer4Timer();
    EXPECT_EQ(button->layoutDirection(), first);
    std::vector<std::string> calls;
    PlotOptionsHooks3D().Close = [&] { calls.push_back("close"); };
    PlotOptionsHooks3D().Open = [&] { calls.push_back("open"); };
    button->click();
    w.findChild<QAction*>(QStringLiteral("Zichtbaar1"))->trigger();
    PlotOptionsHooks3D() = {};
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "open", "close", "open"}));
}

TEST_F(PlotWindowControlsTest, CoordinateMarkerFindsTheNodeAtDistances)
{
    TPlotGeometrie3D& w = Open(false);
    // Spacings 0.2, 0.15, 0.1 on a 3 x 3 x 3 grid; node number ((i*3)+j)*3+k+1.
    struct Case { double x, y, z; std::uint32_t node; } cases[] = {
        {0, 0, 0, 1}, {0.2, 0, 0, 10}, {0, 0.15, 0.1, 5}, {0.3, 0.2, 0.05, 26}, {0.4, 0.3, 0.2, 27},
        {9, 9, 9, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(w.NodeAtDistances(c.x, c.y, c.z), c.node) << c.x << " " << c.y << " " << c.z;
}

// On a generated grid the nodes lie at running sums of the steps (0.1 m steps
// put the ninth node at 0.7999999999999999, the last at 0.9999999999999999):
// the place of a node, and the body's length, still find that node.
TEST_F(PlotWindowControlsTest, CoordinateMarkerFindsNodesOfAGeneratedGridAtTheirPlaces)
{
    MakeBoxModel3D(11, 3, 3, 1.0, 0.3, 0.2);
    const std::vector<double> xs = AxisCoordinates3D({1.0}, {10}, 1);
    ASSERT_EQ(xs.size(), 11u);
    for (int i = 0; i < 11; ++i)
        for (auto& line : Model3D.RasterCoordinaten[size_t(i)])
            for (VectorType& p : line)
                p.x = xs[size_t(i)];
    TPlotGeometrie3D& w = Open(false);
    for (const int i : {3, 8, 10}) {
        const double place = i / 10.0;
        EXPECT_EQ(w.NodeAtDistances(place, 0, 0), std::uint32_t(i * 9 + 1)) << place;
    }
}

TEST_F(PlotWindowControlsTest, GridPointMarkerShowsCoordinatesAndDrawsTheSquare)
{
    TPlotGeometrie3D& w = Open(false);
    w.Edit[14]->setText(QStringLiteral("14"));
    Find<QPushButton>(w, "BitBtn9")->click();
    // Node 14 is the middle of the 3 x 3 x 3 box.
    EXPECT_EQ(w.Edit[11]->text(), QStringLiteral("0.200"));
    EXPECT_EQ(w.Edit[12]->text(), QStringLiteral("0.150"));
    EXPECT_EQ(w.Edit[13]->text(), QStringLiteral("0.100"));
    EXPECT_TRUE(w.Label15->isVisibleTo(&w));
    EXPECT_TRUE(w.Label15->text().endsWith(QStringLiteral("14")));
    const QPoint at(NodeValuePositions.X[13], NodeValuePositions.Y[13]);
    EXPECT_EQ(w.Picture().pixelColor(at + QPoint(3, 3)), QColor(Qt::blue));
    EXPECT_EQ(w.Picture().pixelColor(at + QPoint(-4, 0)), QColor(Qt::blue));
    // No number: nothing marked, the coordinates stay.
    for (const char* typed : {"abc", "0", "28"}) {
        w.Edit[14]->setText(QString::fromLatin1(typed));
        Find<QPushButton>(w, "BitBtn9")->click();
        EXPECT_EQ(w.Edit[11]->text(), QStringLiteral("0.200")) << typed;
    }
}

TEST_F(PlotWindowControlsTest, CoordinateMarkerOpensTheHistoryInTemperatureMode)
{
    TPlotGeometrie3D& w = Open(true);
    w.Edit[11]->setText(QStringLiteral("0.4"));
    w.Edit[12]->setText(QStringLiteral("0"));
    w.Edit[13]->setText(QStringLiteral("0"));
    Find<QPushButton>(w, "BitBtn7")->click();
    EXPECT_EQ(w.Edit[14]->text(), QStringLiteral("19"));
    ASSERT_EQ(graphKinds, std::vector<int>{12});
    ASSERT_EQ(w.TemperatuurPerKnoop.size(), 3u);
    // Node 19 lies at x = 0.4: 20, 60, 100 degrees.
    EXPECT_DOUBLE_EQ(w.TemperatuurPerKnoop[2].Time, 30);
    EXPECT_NEAR(w.TemperatuurPerKnoop[1].Temperature, 60, 1e-9);
    EXPECT_NEAR(w.TemperatuurPerKnoop[2].Temperature, 100, 1e-9);
}

// The history of a node has the times of the tabs, those its temperatures were
// calculated for, also when the output times were changed since; where a time
// has no temperature of the node it has no point, and the hint no 0 °C.
TEST_F(PlotWindowControlsTest, NodeHistoryHasTheTabsTimesAndNoMadeUpTemperatures)
{
    TPlotGeometrie3D& w = Open(true);
    OutputTimes[1] = 20; // the control quantities changed while the picture is open
    OutputTimes[2] = 40;
    w.TabSet1->setCurrentIndex(2);
    Model3D.TN3D[2].resize(10); // no temperatures of nodes 10 and on for the last tab
    const int k = PickableNode(w, [](int n) { return n >= 10; });
    ASSERT_GE(k, 0);
    EXPECT_FALSE(w.PictureHint().contains(QStringLiteral("°C"))) << w.PictureHint().toStdString();
    w.Edit[11]->setText(QStringLiteral("0.4"));
    w.Edit[12]->setText(QStringLiteral("0"));
    w.Edit[13]->setText(QStringLiteral("0"));
    Find<QPushButton>(w, "BitBtn7")->click();
    ASSERT_EQ(w.Edit[14]->text(), QStringLiteral("19"));
    ASSERT_EQ(w.TemperatuurPerKnoop.size(), 2u);
    EXPECT_DOUBLE_EQ(w.TemperatuurPerKnoop[1].Time, 15);
    EXPECT_NEAR(w.TemperatuurPerKnoop[1].Temperature, 60, 1e-9);
}

TEST_F(PlotWindowControlsTest, DoubleClickInGridModeOpensTheCategoryDialog)
{
    MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2, 3);
    TPlotGeometrie3D& w = Open(false);
    RegisterPlotGeometrie3D();
    const int k = PickableNode(w, [](int n) { return n > 0; }); // a pick of nothing leaves index 0
    ASSERT_GE(k, 0);
    Model3D.CategorieNummer[size_t(k) + 1] = 2;
    Mouse(Picture(w), QEvent::MouseButtonDblClick, QPoint(NodeValuePositions.X[size_t(k)], NodeValuePositions.Y[size_t(k)]));
    ASSERT_TRUE(CalidrexMateriaalCategorie);
    EXPECT_TRUE(CalidrexMateriaalCategorie->Label2->text().endsWith(QStringLiteral("2")));
    // The choice starts at the node's own category: OK alone changes nothing.
    EXPECT_EQ(CalidrexMateriaalCategorie->ComboBox1->currentText(), QStringLiteral("2"));
    // As large as its contents and its caption, no larger.
    TCalidrexMateriaalCategorie& d = *CalidrexMateriaalCategorie;
    QFont bold = d.font();
    bold.setBold(true);
    const int caption = QFontMetrics(bold).horizontalAdvance(d.windowTitle());
    const QSize size = d.size(), wanted = d.sizeHint();
    EXPECT_LE(size.width(), std::max(wanted.width(), d.minimumWidth()) + 8) << size.width() << " x " << size.height();
    EXPECT_LE(size.height(), wanted.height() + 8) << size.width() << " x " << size.height();
    EXPECT_GE(size.width(), d.minimumSizeHint().width());
    EXPECT_GE(size.width(), caption + 4 * QFontMetrics(bold).height()) << "caption " << caption;
    EXPECT_TRUE(graphKinds.empty());
    // The mouse goes on over the picture to where no node is: OK still changes
    // the node the dialog was opened for, and no other.
    QPoint empty(-1, -1);
    for (int x = 10; x < w.Picture().width() && empty.x() < 0; x += 10)
        for (int y = 10; y < w.Picture().height() && empty.x() < 0; y += 10)
            if (w.PickAt(x, y); !w.NodeFound())
                empty = QPoint(x, y);
    ASSERT_GE(empty.x(), 0) << "no empty place in the picture";
    Mouse(Picture(w), QEvent::MouseMove, empty);
    ASSERT_FALSE(w.NodeFound());
    auto expected = Model3D.CategorieNummer;
    expected[size_t(k) + 1] = 3;
    d.ComboBox1->setCurrentIndex(2);
    d.BitBtn1Click();
    EXPECT_EQ(Model3D.CategorieNummer, expected);
}

TEST_F(PlotWindowControlsTest, TransitionNodesNameTheirDirection)
{
    // Method 1: six nodes along x, the first three category 1, the rest 2; where it
    // changes, nodes are flagged.
    MakeBoxModel3D(6, 2, 2, 0.5, 0.2, 0.2, 2);
    for (int n = 13; n <= 24; ++n)
        Model3D.CategorieNummer[size_t(n)] = 2;
    Method3D = 1;
    TPlotGeometrie3D& w = Open(false);
    auto flaggedX = [](int k) {
        const int i = k / 4, j = k / 2 % 2, kk = k % 2;
        const auto& f = Model3D.RandKnoopXr;
        return size_t(i) < f.size() && f[size_t(i)][size_t(j)][size_t(kk)];
    };
    const int k = PickableNode(w, flaggedX);
    ASSERT_GE(k, 0) << "no transition node to pick";
    const QString suffix = QStringLiteral(" - ") + LoadUIText(994) + QStringLiteral("X-") + LoadUIText(770);
    EXPECT_TRUE(w.PictureHint().endsWith(suffix)) << w.PictureHint().toStdString();
    EXPECT_FALSE(w.PictureHint().contains(LoadUIText(773)));
}

TEST_F(PlotWindowControlsTest, ReleasingADragOutlinesTheEditedFace)
{
    Mode3D = true;
    SetDefaultBoundaryConditions(true);
    TPlotGeometrie3D& w = Open(false);
    RegisterPlotGeometrie3D();
    auto* editor = new TRandvoorwaarden;
    Randvoorwaarden = editor;
    editor->show();
    editor->TabControl1->setCurrentIndex(2);
    // Face 2 loaded over a part.
    const double alpha[5] = {0, 0.2, 0.2, 0.8, 0.8}, beta[5] = {0, 0.1, 0.9, 0.9, 0.1};
    for (int c = 1; c <= 4; ++c) {
        Model3D.α[size_t(c)][2] = alpha[c];
        Model3D.β[size_t(c)][2] = beta[c];
    }
    Model3D.KeuzePlotVlak = -1;
    QWidget* image = Picture(w);
    const QPoint start(image->width() / 2, image->height() - 5), end = start + QPoint(-30, -10);
    w.PickAt(start.x(), start.y());
    ASSERT_FALSE(w.NodeFound());
    Mouse(image, QEvent::MouseButtonPress, start);
    Mouse(image, QEvent::MouseMove, end);
    EXPECT_TRUE(Dragging3D);
    Mouse(image, QEvent::MouseButtonRelease, end);
    EXPECT_FALSE(Dragging3D);
    EXPECT_EQ(Model3D.KeuzePlotVlak, 2);
    EXPECT_FALSE(Model3D.TekenDeelOppervl);
    Randvoorwaarden = nullptr;
    delete editor;
    Mode3D = false;
}

// Without a printer the dialog offers a PDF file beside the job.
TEST_F(PlotWindowControlsTest, PrintButtonGoesThroughTheDialog)
{
    TPlotGeometrie3D& w = Open(true);
    QTemporaryDir dir;
    SetPrinterCheck([] { return false; });
    JobFileName = dir.filePath(QStringLiteral("column.Calidrex3D"));
    for (bool accept : {false, true}) {
        const QString file = dir.filePath(accept ? QStringLiteral("yes.pdf") : QStringLiteral("no.pdf"));
        QString offered;
        w.RunPrintDialog = [&](QPrinter& printer) {
            offered = printer.outputFileName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            return accept;
        };
        w.ZoomIn();
        w.DirectionClick(1);
        Find<QToolButton>(w, "SpeedButton12")->click();
        EXPECT_EQ(offered, dir.filePath(QStringLiteral("column 3D.pdf")));
        EXPECT_EQ(QFileInfo(file).size() > 0, accept);
        // After a printout the view is the automatic one at zoom 1.
        EXPECT_EQ(ZoomFactor3D == 1, accept);
        EXPECT_EQ(!ViewFlags3D[12], accept);
        EXPECT_FALSE(w.Printing);
    }
    SetPrinterCheck({});
}

TEST_F(PlotWindowControlsTest, MetafileCopyRecordsAnEmf)
{
    TPlotGeometrie3D& w = Open(true);
    ClipboardAsMetafile = true;
    w.CopyToClipboard();
    EXPECT_FALSE(InsertedFigureIsMetafile);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QByteArray emf = data->data(QStringLiteral("image/x-emf"));
    ASSERT_GT(emf.size(), 88);
    // EMR_HEADER first, the " EMF" signature at byte 40, EMR_EOF (14) last.
    auto u32 = [&](qsizetype at) {
        return quint32(quint8(emf[at])) | quint32(quint8(emf[at + 1])) << 8 | quint32(quint8(emf[at + 2])) << 16
            | quint32(quint8(emf[at + 3])) << 24;
    };
    EXPECT_EQ(u32(0), 1u);
    EXPECT_EQ(u32(40), 0x464D4520u);
    EXPECT_EQ(u32(48), quint32(emf.size()));
    EXPECT_EQ(u32(emf.size() - 20), 14u);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), w.Picture().size());
    // The picture was shown from the metafile: not blank.
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            coloured += image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(coloured, 100);
}

TEST_F(PlotWindowControlsTest, ColumnFollowsTheRightEdgeAndTheFontTheSize)
{
    TPlotGeometrie3D& w = Open(true);
    double f = GetScreenScaleFactor();
    if (!(f > 0))
        f = 1;
    // Sizes tall enough for the whole column (a lower window scrolls it).
    for (QSize size : {QSize(1000, 800), QSize(1200, 820)}) {
        w.resize(size);
        QApplication::processEvents();
        const int menu = w.findChild<QWidget*>(QStringLiteral("MainMenu1"))->height();
        const int W = w.width(), H = w.height() - menu;
        // In the window's coordinates (the column's panels lie in a scrolling column).
        const auto left = [&w](const char* name) { return Find<QFrame>(w, name)->mapTo(&w, QPoint(0, 0)).x(); };
        EXPECT_EQ(left("Panel1"), W - int(std::lrint(190 * f)) - 2);
        EXPECT_EQ(Find<QFrame>(w, "Panel7")->y(), menu + H - int(std::lrint(128 * f)));
        EXPECT_EQ(left("Panel6"), W - 180);
        auto* box = Find<QScrollArea>(w, "ScrollBox1");
        EXPECT_EQ(box->width(), W - 200);
        EXPECT_EQ(box->height(), H - 60 - 30);
        EXPECT_EQ(w.TabSet1->y() + w.TabSet1->height(), menu + H - 24);
        // Resized once more at the same size, the picture has its final size: the font follows it.
        w.resize(size - QSize(1, 0));
        w.resize(size);
        QApplication::processEvents();
        const QSize picture = Picture(w)->size();
        EXPECT_EQ(FigureFontSize, int(std::lrint((picture.width() + picture.height()) / 300.0)) + 5);
    }
    FontWasReset = true;
    FigureFontSize = 13;
    w.resize(900, 700);
    EXPECT_EQ(FigureFontSize, 13);
}

TEST_F(PlotWindowControlsTest, DirectionButtonsAreSmallWithMaroonArrows)
{
    TPlotGeometrie3D& w = Open(false);
    auto* rhombus = Find<TEnhRombButtons>(w, "EnhRombButtons1");
    EXPECT_EQ(rhombus->size(), QSize(60, 60));
    EXPECT_EQ(rhombus->ButtonUpColor(), QColor(0x80, 0, 0));
    EXPECT_EQ(rhombus->toolTip(), LoadUIText(759));
}

TEST_F(PlotWindowControlsTest, HooksReachTheWindow)
{
    RegisterPlotGeometrie3D();
    EXPECT_FALSE(Picture3DOpen());
    PlotTemperatures3D = false;
    OpenPicture3D(nullptr);
    ASSERT_TRUE(PlotGeometrie3D);
    EXPECT_TRUE(Picture3DOpen());
    EXPECT_EQ(Model3D.KeuzePlotVlak, -1);
    EXPECT_FALSE(Model3D.SelectieKnopen);
    PlotGeometrie3D->Timer1Timer();
    const QImage before = PlotGeometrie3D->Picture();
    Model3D.KnoopnummersPlotten = !Model3D.KnoopnummersPlotten;
    RedrawPicture3D();
    EXPECT_NE(PlotGeometrie3D->Picture(), before);
}

} // namespace

namespace {

TEST_F(PlotWindowControlsTest, DoubleClickOpensTheGraphWindowOfTheNode)
{
    MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2, 2);
    SetTemperatures3D(3, [](double x, double, double, int row) { return 20 + row * 100 * x; });
    RegisterGraphWindow();
    TPlotGeometrie3D& w = Open(true);
    const int k = PickableNode(w, [](int k) { return Model3D.Points[size_t(k) + 1].x > 0.1; });
    ASSERT_GE(k, 0);
    Model3D.CategorieNummer[size_t(k) + 1] = 2;
    Mouse(Picture(w), QEvent::MouseButtonDblClick, QPoint(NodeValuePositions.X[size_t(k)], NodeValuePositions.Y[size_t(k)]));
    ASSERT_TRUE(Form2);
    EXPECT_EQ(GraphKind, 12);
    const VectorType p = Model3D.Points[size_t(k) + 1];
    EXPECT_EQ(Form2->Label4->text(), LoadUIText(936) + QString::number(k + 1) + QStringLiteral("; ") + LoadUIText(937)
                                         + QStringLiteral(": (%1,%2,%3)").arg(p.x, 0, 'f', 4).arg(p.y, 0, 'f', 4).arg(p.z, 0, 'f', 4));
    EXPECT_EQ(Form2->Label5->text(), LoadUIText(773) + QStringLiteral("2"));
    EXPECT_EQ(Form2->Label5->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // The curve: the node's temperature at 0, 15 and 30 minutes.
    const Tsp_XYLine* line = Form2->sp_XYLine1;
    ASSERT_EQ(line->Count(), 3);
    const double times[] = {0, 15, 30};
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(line->GetX(r), times[r]);
        EXPECT_NEAR(line->GetY(r), 20 + r * 100 * p.x, 1e-9);
    }
    // The graph window belongs to the picture window and closes with it.
    w.close();
    QApplication::processEvents();
    EXPECT_EQ(Form2, nullptr);
}

TEST_F(PlotWindowControlsTest, GalleryOfTheLaterOutputTimeAndTheMarker)
{
    const QString folder = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(folder);
    TPlotGeometrie3D& w = Open(true);
    w.show();
    w.TabSet1->setCurrentIndex(2);
    w.Edit[14]->setText(QStringLiteral("19"));
    w.findChild<QPushButton*>(QStringLiteral("BitBtn9"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/window-30min-marked.png")));
}

} // namespace

namespace {

TEST_F(PlotWindowControlsTest, MenuKeysAndHelp)
{
    TPlotGeometrie3D& w = Open(false);
    QAction* in = w.findChild<QAction*>(QStringLiteral("ZoomIN1"));
    QAction* out = w.findChild<QAction*>(QStringLiteral("ZoomOUT1"));
    ASSERT_TRUE(in && out);
    EXPECT_FALSE(out->isEnabled());
    in->trigger();
    EXPECT_DOUBLE_EQ(ZoomFactor3D, 1.25);
    EXPECT_TRUE(out->isEnabled());
    out->trigger();
    EXPECT_DOUBLE_EQ(ZoomFactor3D, 1.0);
    EXPECT_FALSE(out->isEnabled());
    // Ctrl+P and the menu item run the print dialog.
    int dialogs = 0;
    w.RunPrintDialog = [&](QPrinter&) { ++dialogs; return false; };
    QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QApplication::sendEvent(&w, &ctrlP);
    w.findChild<QAction*>(QStringLiteral("NaarPrinter1"))->trigger();
    EXPECT_EQ(dialogs, 2);
    // Help asks for the window's help context.
    std::vector<std::pair<int, int>> requests;
    SetHelpHandler([&](int command, int data) { requests.emplace_back(command, data); return true; });
    Find<QPushButton>(w, "BitBtn2")->click();
    SetHelpHandler(nullptr);
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{HelpCommandContext, 520}}));
}

} // namespace
