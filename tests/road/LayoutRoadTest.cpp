// Window layouts in the real program at their default sizes: the result graph,
// the input-curve graph, an open graph through a language switch and forms
// opened over the results editor.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "charts/CalidrexAxisLmtsDlg.h"
#include "charts/Calidrexgrafisch.h"
#include "charts/sgr_def.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/Settings.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "views3d/gui/CalidrexZichtKnopen.h"
#include "TestEnvironment.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "app/gui/WerkbladInstellingen.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/CalidrexPrRp.h"
#include "report_editor/RichPreview.h"
#include "controls/arrowbtn.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QToolButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QScrollBar>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QPixmap>
#include <QLabel>

#include <functional>

namespace {

class LayoutRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        job = dir.filePath(QStringLiteral("Example.Calidrex"));
        ASSERT_TRUE(CopyExampleJob(job));
    }

    void StartAndCalculate()
    {
        StartProgram({job});
        ASSERT_EQ(JobFileName, job);
        Trigger(QStringLiteral("Berekening1"));
        ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate && Form2 != nullptr; }, 120000));
        Settle();
    }

    // The graph window's frame lies within the workspace and the window within its frame.
    void ExpectWithinWorkspace(const QWidget* window)
    {
        const auto* frame = qobject_cast<const QMdiSubWindow*>(window->parentWidget());
        ASSERT_TRUE(frame) << "not a workspace window";
        EXPECT_TRUE(form->Workspace->viewport()->rect().contains(frame->geometry())) << "the window leaves the workspace";
        EXPECT_TRUE(frame->rect().contains(window->geometry())) << "the window is larger than its frame";
    }

    // A form as the user meets it: inside the workspace, every text whole, OK
    // and Cancel within reach. The picture goes to the gallery under `name`.
    void ExpectUsable(QWidget* window, std::initializer_list<const QWidget*> buttons, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(window && window->isVisible());
        const QString language = DutchTexts ? QStringLiteral("-nl") : QString();
        SaveShot(OnScreen(window->isWindow() ? window : window->parentWidget()), name + language);
        if (window->isWindow()) {
            EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()))
                << "the window leaves the screen";
        } else {
            ExpectWithinWorkspace(window);
        }
        EXPECT_EQ(ClippedTexts(window).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(UnreachableButtons(window, buttons).join(QStringLiteral("; ")).toStdString(), "");
    }

    // The controls that the workspace window `over` covers, by name.
    static QStringList CoveredBy(const QWidget* over, std::initializer_list<const QWidget*> controls)
    {
        QStringList covered;
        const QWidget* frame = over->parentWidget();
        const QWidget* viewport = frame ? frame->parentWidget() : nullptr;
        for (const QWidget* c : controls) {
            if (!viewport || !c || !c->isVisible() || !viewport->isAncestorOf(c))
                continue;
            if (QRect(c->mapTo(viewport, QPoint(0, 0)), c->size()).intersects(frame->geometry()))
                covered << c->objectName() + QStringLiteral(" under ") + over->objectName();
        }
        return covered;
    }

    QTemporaryDir dir;
    QString job;
};

// The plot as its window shows it, and as it is drawn afresh without its buffer,
// both in the screen's device pixels.
QImage Shown(Tsp_XYPlot* plot)
{
    return plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Fresh(Tsp_XYPlot* plot)
{
    const qreal ratio = plot->devicePixelRatioF();
    QImage image(plot->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(plot->Color());
    QPainter painter(&image);
    plot->DrawPlot(&painter, plot->width(), plot->height());
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

std::string Joined(const QStringList& faults)
{
    return faults.join(QStringLiteral("; ")).toStdString();
}

} // namespace

// The result graph as the calculation opens it: every control within its
// parent and clear of the others, every text whole.
TEST_F(LayoutRoad, ResultGraphWindowKeepsItsControlsApart)
{
    StartAndCalculate();
    TForm2* graph = Form2;
    ASSERT_TRUE(graph && graph->isVisible());
    SaveShot(OnScreen(graph->parentWidget()), QStringLiteral("layout-graph-window"));
    EXPECT_EQ(Joined(TreeLayoutFaults(graph)), "");
    ExpectWithinWorkspace(graph);
}

// The result graph closed while maximised and opened again from the menu comes
// back at the rectangle it had before it was maximised.
TEST_F(LayoutRoad, ResultGraphClosedMaximisedComesBackAtItsRectangle)
{
    StartAndCalculate();
    auto* frame = qobject_cast<QMdiSubWindow*>(Form2->parentWidget());
    ASSERT_TRUE(frame);
    const QRect normal = frame->geometry();
    frame->showMaximized();
    Settle();
    ASSERT_TRUE(frame->isMaximized());
    Form2->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Form2 == nullptr; }));
    Trigger(QStringLiteral("GrafischeWeergaveRekenresultaten"));
    ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && Form2->isVisible(); }));
    Settle();
    frame = qobject_cast<QMdiSubWindow*>(Form2->parentWidget());
    ASSERT_TRUE(frame);
    SaveShot(Screen(), QStringLiteral("layout-graph-reopened-after-maximised"));
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), normal);
}

// The conductivity table's picture from the layer form: the plot takes the
// window's room and its axis captions are written whole inside it.
TEST_F(LayoutRoad, InputCurveGraphUsesItsWindowAndShowsItsCaptionsWhole)
{
    StartProgram({job});
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr; }));
    Settle();
    Form4->BitBtn4->click();
    ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && Form2->isVisible(); }));
    Settle();
    TForm2* graph = Form2;
    ASSERT_EQ(GraphKind, 5);
    SaveShot(OnScreen(graph->isWindow() ? graph : graph->parentWidget()), QStringLiteral("layout-input-curve-graph"));
    EXPECT_EQ(Joined(TreeLayoutFaults(graph)), "");

    Tsp_XYPlot* plot = graph->VisiblePlot();
    const QRect field = plot->FieldRect();
    EXPECT_GE(field.width(), graph->width() / 2) << "the plot is narrow in its window";
    EXPECT_GE(field.height(), graph->height() / 3) << "the plot is low in its window";
    const QFontMetrics fm(plot->PlotFont());
    for (Tsp_Axis* axis : {plot->LeftAxis(), plot->BottomAxis()}) {
        SCOPED_TRACE(axis->Caption().toStdString());
        const QRect caption = plot->CaptionRect(axis);
        ASSERT_FALSE(caption.isEmpty());
        EXPECT_TRUE(plot->rect().contains(caption)) << "the caption is cut by the plot's edge";
        EXPECT_FALSE(caption.intersects(field));
        for (int i = 0; i < axis->TicksCount(); ++i)
            EXPECT_FALSE(caption.intersects(axis->TickLabelRect(i, fm))) << "over tick label " << i;
    }
    Form4->BitBtn2->click();
}

namespace {

// The pictures of the document in their order.
std::vector<QImage> Pictures(const QTextDocument* doc)
{
    std::vector<QImage> pictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                const QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(name));
                pictures.push_back(v.canConvert<QImage>() ? v.value<QImage>() : v.value<QPixmap>().toImage());
            }
    return pictures;
}

int RedPixels(const QImage& picture, const QRect& area)
{
    int count = 0;
    const QRect r = area & picture.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return count;
}

// A red line down the field: a column red over a third of the picture's height.
// Curves of other figures are red too, and their point symbols may reach over
// the field's edge.
bool HasRedPlaneLine(const QImage& picture)
{
    for (int x = 0; x < picture.width(); ++x)
        if (RedPixels(picture, QRect(x, 0, 1, picture.height())) > picture.height() / 3)
            return true;
    return false;
}

} // namespace

// "All pictures" in the results editor: in the figures of the temperatures
// over the place the red plane numbers stand inside the field, none among the
// tick labels and the caption below it.
TEST_F(LayoutRoad, InsertedFiguresKeepThePlaneNumbersOffTheTickLabels)
{
    StartAndCalculate();
    EditForm->activateWindow();
    EditForm->SpeedButton6->click();
    ASSERT_TRUE(WaitFor([] { return !EditForm->FiguresRunning(); }, 120000));
    Settle();
    int withPlanes = 0, resultShot = 0;
    for (const QImage& picture : Pictures(EditForm->RichEdit1->document())) {
        // The figures of kind 1 have red plane lines down to the field's bottom.
        if (!HasRedPlaneLine(picture))
            continue;
        ++withPlanes;
        // The result figures are 475 by 420 design pixels; the first shows the first output time.
        const double shape = double(picture.width()) / picture.height();
        if (shape > 1.11 && shape < 1.16 && !resultShot++)
            SaveShot(picture, QStringLiteral("inserted-figure-planes"));
        // The bottom axis: the lowest row that is dark over most of the width,
        // above the picture's own border.
        int axis = picture.height() - 4;
        while (axis > picture.height() / 2 && InkPixels(picture, QRect(0, axis, picture.width(), 1)) < picture.width() * 3 / 5)
            --axis;
        ASSERT_GT(axis, picture.height() / 2) << "no axis line";
        const QRect belowField(0, axis + 1, picture.width(), picture.height() - 4 - axis);
        EXPECT_EQ(RedPixels(picture, belowField), 0)
            << "red among the tick labels: " << SaveShot(picture, QStringLiteral("inserted-figure-%1").arg(withPlanes)).toStdString();
    }
    EXPECT_GT(withPlanes, 0) << "no figure with plane lines";
}

// The language switch from the menu while the result graph is open: the plot
// shows the new title and captions alone, as the same plot drawn afresh does.
TEST_F(LayoutRoad, LanguageSwitchRedrawsTheOpenGraph)
{
    StartAndCalculate();
    Tsp_XYPlot* plot = Form2->VisiblePlot();
    const QString caption = plot->LeftAxis()->Caption();
    const QImage english = Shown(plot);
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    ASSERT_TRUE(DutchTexts);
    Settle();
    SaveShot(OnScreen(Form2->parentWidget()), QStringLiteral("layout-graph-after-language-switch"));
    const QImage dutch = Shown(plot);
    EXPECT_NE(plot->LeftAxis()->Caption(), caption);
    EXPECT_NE(dutch, english) << "the plot still shows the first language";
    EXPECT_TRUE(Form2->TabControl1->tabText(0).startsWith(LoadUIText(160))) << "the tabs keep the first language";
    // The title above the field and the caption left of it, in device pixels.
    const QImage fresh = Fresh(plot);
    const QRect field = plot->FieldRect();
    const qreal ratio = plot->devicePixelRatioF();
    for (const QRect& band : {QRect(0, 0, plot->width(), field.top() - 1), QRect(0, 0, field.left() - 1, plot->height())}) {
        const QRect pixels(band.topLeft() * ratio, band.size() * ratio);
        EXPECT_EQ(dutch.copy(pixels), fresh.copy(pixels))
            << "the open plot differs from the plot drawn afresh: "
            << SaveShot(dutch, QStringLiteral("language-switch-shown")).toStdString() << ", "
            << SaveShot(fresh, QStringLiteral("language-switch-fresh")).toStdString();
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    EXPECT_FALSE(DutchTexts);
}

// With the results editor active, maximized or not, a form opened from the
// menus comes up in front of it and is the active window of the workspace.
TEST_F(LayoutRoad, FormsFromTheMenusOpenInFrontOfTheResultsEditor)
{
    StartAndCalculate();
    CloseWindow(Form2);
    Settle();
    auto* editorFrame = qobject_cast<QMdiSubWindow*>(EditForm->parentWidget());
    ASSERT_TRUE(editorFrame);
    struct {
        bool maximized;
        const char* action;
        std::function<QWidget*()> form;
    } const cases[] = {
        {false, "Stuurgrootheden1", [] { return static_cast<QWidget*>(Stuurgrootheden); }},
        {true, "GroothedenLagen", [] { return static_cast<QWidget*>(Form4); }},
        {true, "RandvoorwaardenLinkerzijde", [] { return static_cast<QWidget*>(Randvoorwaarden); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.maximized ? ", editor maximized" : ", editor in a frame"));
        form->Workspace->setActiveSubWindow(editorFrame);
        c.maximized ? editorFrame->showMaximized() : editorFrame->showNormal();
        Settle();
        ASSERT_EQ(form->Workspace->activeSubWindow(), editorFrame);
        ASSERT_EQ(editorFrame->isMaximized(), c.maximized);
        Trigger(QString::fromLatin1(c.action));
        ASSERT_TRUE(WaitFor([&] { return c.form() && c.form()->isVisible(); })) << "no window opened";
        Settle();
        SaveShot(Screen(), QStringLiteral("front-of-editor-%1").arg(QString::fromLatin1(c.action)));
        auto* opened = qobject_cast<QMdiSubWindow*>(c.form()->parentWidget());
        ASSERT_TRUE(opened) << "not a workspace window";
        EXPECT_EQ(form->Workspace->activeSubWindow(), opened);
        EXPECT_EQ(form->Workspace->subWindowList(QMdiArea::StackingOrder).last(), opened);
        // The middle of the part of the form's frame that the workspace shows.
        QWidget* viewport = form->Workspace->viewport();
        const QPoint middle = (opened->geometry() & viewport->rect()).center();
        const QWidget* shown = QApplication::widgetAt(viewport->mapToGlobal(middle));
        EXPECT_TRUE(shown && (shown == opened || opened->isAncestorOf(shown))) << "the form is covered by "
                                                                     << (shown ? shown->metaObject()->className() : "nothing") << " "
                                                                     << (shown ? shown->objectName().toStdString() : "");
        CloseWindow(c.form());
        Settle();
    }
}

// The windows a one-dimensional calculation opens, the report and the graph:
// each keeps its title bar and its buttons within reach.
TEST_F(LayoutRoad, WindowsOfACalculationKeepTheirTitleBarsAndButtonsInReach)
{
    StartAndCalculate();
    Settle();
    SaveShot(Screen(), QStringLiteral("calculated-1d-windows"));
    TEditForm* report = EditForm;
    TForm2* graph = Form2;
    ASSERT_TRUE(report && graph);
    EXPECT_EQ(Joined(UnreachableTitleBar(report) + UnreachableTitleBar(graph)), "");
    EXPECT_EQ(Joined(UnreachableButtons(report, {report->BitBtn3, report->BitBtn1})), "");
    EXPECT_EQ(Joined(UnreachableButtons(graph, {graph->BitBtn1, graph->BitBtn2})), "");
    // The report's text scrolls: the graph leaves its scroll bars free, their
    // arrows at both ends too.
    for (const QScrollBar* bar : {report->RichEdit1->verticalScrollBar(), report->RichEdit1->horizontalScrollBar()}) {
        if (!bar->isVisible())
            continue;
        const QRect r = bar->rect().adjusted(2, 2, -3, -3);
        for (const QPoint p : {r.topLeft(), r.center(), r.bottomRight()}) {
            const QWidget* hit = QApplication::widgetAt(bar->mapToGlobal(p));
            EXPECT_TRUE(hit == bar || bar->isAncestorOf(hit))
                << (bar->orientation() == Qt::Vertical ? "vertical" : "horizontal") << " scroll bar covered at "
                << p.x() << "," << p.y() << " by " << (hit ? hit->metaObject()->className() : "nothing");
        }
    }
    ExpectWithinWorkspace(report);
    ExpectWithinWorkspace(graph);
}

// The windows a three-dimensional calculation opens, the picture, its plot
// options and the report: each keeps its title bar and its buttons within
// reach, and the picture is not hidden behind the others.
TEST_F(LayoutRoad, WindowsOfA3DCalculationKeepTheirTitleBarsAndButtonsInReach)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    WriteDimensionSetting(true);
    StartProgram({column});
    ASSERT_EQ(JobFileName, column);
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened() && EditForm && CalidrexZichtBareKnopen; },
                        180000));
    Settle();
    SaveShot(Screen(), QStringLiteral("calculated-3d-windows"));
    TPlotGeometrie3D* picture = PlotGeometrie3D;
    TCalidrexZichtBareKnopen* options = CalidrexZichtBareKnopen;
    TEditForm* report = EditForm;
    EXPECT_EQ(Joined(UnreachableTitleBar(picture) + UnreachableTitleBar(options) + UnreachableTitleBar(report)), "");
    const auto button = [](QWidget* w, const char* name) {
        return static_cast<const QWidget*>(w->findChild<QAbstractButton*>(QString::fromLatin1(name)));
    };
    EXPECT_EQ(Joined(UnreachableButtons(picture, {button(picture, "BitBtn1"), button(picture, "BitBtn8"),
                                                  button(picture, "BitBtn3"), button(picture, "BitBtn2")})),
              "");
    EXPECT_EQ(Joined(UnreachableButtons(options, {button(options, "BitBtn2"), button(options, "BitBtn3")})), "");
    EXPECT_EQ(Joined(UnreachableButtons(report, {report->BitBtn3, report->BitBtn1})), "");
    // The middle of the picture shows the picture.
    const QLabel* image = picture->findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_TRUE(image);
    EXPECT_EQ(Joined(UnreachableButtons(picture, {image})), "");
    for (QWidget* w : {static_cast<QWidget*>(picture), static_cast<QWidget*>(options), static_cast<QWidget*>(report)})
        ExpectWithinWorkspace(w);
}

// The forms of the one-dimensional job in both languages: the layer form twice
// (the second time at the same size), the axis-limit dialog of its graph
// (centred on the screen, clear of the menu) and the boundary-condition editor.
TEST_F(LayoutRoad, JobFormsFitTheWorkspaceInBothLanguages)
{
    StartProgram({job});
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (DutchTexts != dutch)
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
        ASSERT_EQ(DutchTexts, dutch);

        QSize first;
        for (int time = 1; time <= 2; ++time) {
            Trigger(QStringLiteral("GroothedenLagen"));
            ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
            Settle();
            TForm4* layers = Form4;
            ExpectUsable(layers, {layers->BitBtn1, layers->BitBtn2}, QStringLiteral("layout-layer-form-%1").arg(time));
            const QSize frame = layers->parentWidget()->size();
            if (time == 1)
                first = frame;
            else
                EXPECT_EQ(frame, first) << "the layer form changed its size";
            if (time == 2) {
                layers->BitBtn4->click(); // the conductivity curve
                ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && Form2->isVisible(); }));
                Settle();
                bool checked = false;
                OnNextModal([this, &checked](QWidget* modal) {
                    auto* limits = qobject_cast<TFAxisLmtsDlg*>(modal);
                    ASSERT_TRUE(limits);
                    ExpectUsable(limits, {limits->OKBtn, limits->CancelBtn}, QStringLiteral("layout-axis-limits"));
                    const QRect screen = limits->screen()->availableGeometry();
                    EXPECT_LE((limits->frameGeometry().center() - screen.center()).manhattanLength(), 4)
                        << "not centred on the screen";
                    EXPECT_FALSE(limits->frameGeometry().intersects(
                        QRect(form->menuBar()->mapToGlobal(QPoint(0, 0)), form->menuBar()->size())))
                        << "over the menu";
                    checked = true;
                    limits->CancelBtn->click();
                });
                Form2->Xas1Click();
                EXPECT_TRUE(checked);
                CloseWindow(Form2);
            }
            layers->BitBtn2->click();
            ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));
        }

        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
        Settle();
        TRandvoorwaarden* editor = Randvoorwaarden;
        ExpectUsable(editor, {editor->BitBtn1, editor->BitBtn2}, QStringLiteral("layout-boundary-editor"));
        // Every curve's panel, then both loads at once with each radiation curve.
        for (QRadioButton* curve : {editor->RadioButton1, editor->RadioButton2, editor->RadioButton11,
                                    editor->RadioButton12, editor->RadioButton15, editor->RadioButton4,
                                    editor->RadioButton5, editor->RadioButton14, editor->RadioButton3}) {
            curve->click();
            Settle();
            SCOPED_TRACE(curve->text().toStdString());
            EXPECT_EQ(ClippedTexts(editor).join(QStringLiteral("; ")).toStdString(), "");
            ExpectWithinWorkspace(editor);
        }
        editor->RadioGroup2->Item(2)->click();
        for (QRadioButton* curve : {editor->RadioButton6, editor->RadioButton7, editor->RadioButton8}) {
            curve->click();
            Settle();
            SCOPED_TRACE(curve->text().toStdString());
            EXPECT_EQ(ClippedTexts(editor).join(QStringLiteral("; ")).toStdString(), "");
            ExpectWithinWorkspace(editor);
        }
        ExpectUsable(editor, {editor->BitBtn1, editor->BitBtn2}, QStringLiteral("layout-boundary-editor-both-loads"));
        editor->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}

// The three-dimensional input in both languages: the geometry window and the
// picture of the grid it generates.
TEST_F(LayoutRoad, ThreeDimensionalWindowsFitTheWorkspaceInBothLanguages)
{
    ASSERT_TRUE(Features3DEnabled);
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (DutchTexts != dutch)
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
        ASSERT_EQ(DutchTexts, dutch);
        Trigger(QStringLiteral("GroothedenLagen"));
        ASSERT_TRUE(WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }));
        Settle();
        TGeometrie3D* geometry = Geometrie3D;
        // Generate grid and the base material in sight, the columns scrolled up and down at most.
        ExpectUsable(geometry, {geometry->BitBtn1, geometry->BitBtn2, geometry->BitBtn4, geometry->ComboBox1},
                     QStringLiteral("layout-geometry-3d"));
        EXPECT_FALSE(geometry->ScrollBox1->horizontalScrollBar()->isVisible()) << "the columns scroll sideways";
        EXPECT_EQ(Joined(UnreachableTitleBar(geometry)), "");

        geometry->BitBtn4->click(); // generate the grid and show it
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
        Settle();
        TPlotGeometrie3D* picture = PlotGeometrie3D;
        ExpectUsable(picture,
                     {picture->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                      picture->findChild<QPushButton*>(QStringLiteral("BitBtn8"))},
                     QStringLiteral("layout-picture-3d-grid"));
        // The picture opened beside the geometry window leaves its title bar and buttons free.
        EXPECT_EQ(Joined(CoveredBy(picture, {geometry->BitBtn4, geometry->BitBtn1, geometry->BitBtn2, geometry->BitBtn3})),
                  "");
        EXPECT_EQ(Joined(UnreachableTitleBar(geometry)), "");
        // The two stand side by side: the geometry window gives up width (its
        // bottom row wraps) and keeps every control whole and within reach.
        SaveShot(Screen(), QStringLiteral("layout-geometry-3d-beside-picture") +
                               (dutch ? QStringLiteral("-nl") : QString()));
        const QRect pictureFrame = picture->parentWidget()->geometry();
        const QRect geometryFrame = geometry->parentWidget()->geometry();
        EXPECT_FALSE(pictureFrame.intersects(geometryFrame))
            << "the picture " << pictureFrame.x() << "," << pictureFrame.width()
            << " covers the geometry window " << geometryFrame.x() << "," << geometryFrame.width();
        ExpectUsable(geometry,
                     {geometry->BitBtn4, geometry->BitBtn1, geometry->BitBtn2, geometry->BitBtn3,
                      geometry->ComboBox1, geometry->Label26, geometry->StringGrid1},
                     QStringLiteral("layout-geometry-3d-beside-picture-window"));
        CloseWindow(picture);
        geometry->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr && PlotGeometrie3D == nullptr; }));

        // The boundary conditions of the faces (the command shows the grid beside them).
        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
        WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000);
        Settle();
        TRandvoorwaarden* faces = Randvoorwaarden;
        // The picture opened beside the editor leaves its buttons free.
        ASSERT_TRUE(PlotGeometrie3D);
        EXPECT_EQ(Joined(CoveredBy(PlotGeometrie3D, {faces->BitBtn1, faces->BitBtn2, faces->BitBtn3, faces->BitBtn4,
                                                     faces->BitBtn5})),
                  "");
        EXPECT_EQ(Joined(UnreachableTitleBar(faces)), "");
        faces->parentWidget()->raise();
        Settle();
        ExpectUsable(faces, {faces->BitBtn1, faces->BitBtn2}, QStringLiteral("layout-boundary-editor-3d"));
        EXPECT_EQ(faces->windowTitle(), LoadUIText(917)) << "faces, not two sides";
        faces->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
        CloseInstance(PlotGeometrie3D);
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}

// Files > Clear list: the clean-up window opens centred on the screen, clear of
// the main window's menu, every text whole and its buttons within reach.
TEST_F(LayoutRoad, RecentFilesCleanUpOpensCentredClearOfTheMenu)
{
    StartProgram();
    files.choices = {job};
    Trigger(QStringLiteral("OpenItem"));
    ASSERT_EQ(JobFileName, job);
    ASSERT_TRUE(Action(QStringLiteral("Wissenlijst1"))->isVisible());
    Trigger(QStringLiteral("Wissenlijst1"));
    ASSERT_TRUE(WaitFor([] { return VerwijderenBestandenLijst && VerwijderenBestandenLijst->isVisible(); }));
    Settle();
    TVerwijderenBestandenLijst* cleanUp = VerwijderenBestandenLijst;
    ExpectUsable(cleanUp, {cleanUp->OKButton, cleanUp->CancelButton}, QStringLiteral("layout-recent-files-clean-up"));
    SaveShot(Screen(), QStringLiteral("recent-files-clean-up-on-screen"));
    const QRect screen = cleanUp->screen()->availableGeometry();
    EXPECT_LE((cleanUp->frameGeometry().center() - screen.center()).manhattanLength(), 4) << "not centred on the screen";
    EXPECT_FALSE(cleanUp->frameGeometry().intersects(
        QRect(form->menuBar()->mapToGlobal(QPoint(0, 0)), form->menuBar()->size())))
        << "over the menu";
    cleanUp->CancelButton->click();
    ASSERT_TRUE(WaitFor([] { return VerwijderenBestandenLijst == nullptr; }));
}

// Options > Background work space: the dialog opens centred on the screen,
// clear of the main window's menu, its texts whole and its buttons in reach.
TEST_F(LayoutRoad, BackgroundDialogOpensCentredClearOfTheMenu)
{
    StartProgram({job});
    Trigger(QStringLiteral("Achtergrondwerkblad1"));
    ASSERT_TRUE(WaitFor([] { return Werkblad && Werkblad->isVisible(); }));
    Settle();
    TWerkblad* background = Werkblad;
    ExpectUsable(background, {background->OKButton, background->HelpButton}, QStringLiteral("layout-background"));
    SaveShot(Screen(), QStringLiteral("background-on-screen"));
    const QRect screen = background->screen()->availableGeometry();
    EXPECT_LE((background->frameGeometry().center() - screen.center()).manhattanLength(), 4) << "not centred";
    EXPECT_FALSE(background->frameGeometry().intersects(
        QRect(form->menuBar()->mapToGlobal(QPoint(0, 0)), form->menuBar()->size())))
        << "over the menu";
    background->close();
    ASSERT_TRUE(WaitFor([] { return Werkblad == nullptr; }));
}

// The report's "Setups for printing", then its Header output and Load BITMAP
// logo: each window opened from it keeps the setup window's OK, Cancel and
// Help within reach, and its own buttons too.
TEST_F(LayoutRoad, PrintLayoutWindowsKeepTheSetupButtonsInReach)
{
    StartProgram({job});
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (DutchTexts != dutch)
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
        Trigger(QStringLiteral("Echoinvoergegevens1"));
        ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && EditForm->isVisible(); }));
        Settle();
        EditForm->SpeedButton1->click();
        ASSERT_TRUE(WaitFor([] { return Form81 != nullptr && Form81->isVisible(); }));
        Settle();
        TForm81* setup = Form81;
        // Where the user left it last time: the middle of the workspace.
        auto* setupFrame = qobject_cast<QMdiSubWindow*>(setup->parentWidget());
        ASSERT_NE(setupFrame, nullptr);
        QRect middle = setupFrame->geometry();
        middle.moveCenter(form->Workspace->viewport()->rect().center());
        setupFrame->move(middle.topLeft());
        Settle();
        const QString language = dutch ? QStringLiteral("-nl") : QString();
        const auto setupButtons = {static_cast<const QWidget*>(setup->BitBtn2),
                                   static_cast<const QWidget*>(setup->BitBtn1),
                                   static_cast<const QWidget*>(setup->BitBtn4)};
        setup->BitBtn3->click();
        ASSERT_TRUE(WaitFor([] { return Form77 != nullptr && Form77->isVisible(); }));
        Settle();
        SaveShot(Screen(), QStringLiteral("print-layout-header-beside-setup") + language);
        EXPECT_EQ(Joined(UnreachableButtons(setup, setupButtons)), "") << "under the header window";
        EXPECT_EQ(Joined(UnreachableButtons(Form77, {Form77->BitBtn1, Form77->BitBtn2, Form77->BitBtn3})), "");
        setup->BitBtn6->click();
        ASSERT_TRUE(WaitFor([] { return Form85 != nullptr && Form85->isVisible(); }));
        Settle();
        SaveShot(Screen(), QStringLiteral("print-layout-logo-beside-setup") + language);
        EXPECT_EQ(Joined(UnreachableButtons(setup, setupButtons)), "") << "under the logo window";
        EXPECT_EQ(Joined(UnreachableButtons(Form85, {Form85->BitBtn1, Form85->BitBtn2, Form85->BitBtn4})), "");
        setup->BitBtn1->click();
        ASSERT_TRUE(WaitFor([] { return Form81 == nullptr && Form77 == nullptr && Form85 == nullptr; }));
        CloseWindow(EditForm);
        Settle();
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}

// The print preview of the calculated report in both languages (and, in the
// scaled run, on a screen of 150 %): the page arrows, Print, Larger, Smaller,
// Compact and Close within the window and clear of the facing window, every
// caption whole.
TEST_F(LayoutRoad, PrintPreviewKeepsItsControlsInReachInBothLanguages)
{
    StartAndCalculate();
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (DutchTexts != dutch)
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
        ASSERT_EQ(DutchTexts, dutch);
        ASSERT_TRUE(EditForm);
        EditForm->Printpreview1->trigger();
        ASSERT_TRUE(WaitFor([] { return RichPreviewForm && RichPreviewForm->windowTitle() == LoadUIText(1640); },
                            120000));
        Settle();
        TRichPreviewForm* preview = RichPreviewForm;
        SaveShot(Screen(), QStringLiteral("layout-print-preview") + (dutch ? QStringLiteral("-nl") : QString()));
        ExpectUsable(preview,
                     {preview->ArrowButton2, preview->ArrowButton1, preview->SpeedButton1, preview->SpeedButton2,
                      preview->SpeedButton3, preview->CheckBox1, preview->BitBtn1},
                     QStringLiteral("layout-print-preview-window"));
        EXPECT_EQ(Joined(TreeLayoutFaults(preview)), "");
        if (preview->Preview2) {
            EXPECT_EQ(Joined(ClippedTexts(preview->Preview2)), "");
            EXPECT_FALSE(preview->frameGeometry().intersects(preview->Preview2->frameGeometry()))
                << "the facing window covers the preview";
        }
        preview->BitBtn1->click();
        ASSERT_TRUE(WaitFor([] { return !RichPreviewForm; }));
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}

// The clean-up list shows a long name whole: the window widens to the longest
// name the screen has room for, and a name longer than the screen scrolls
// sideways to its end.
TEST_F(LayoutRoad, RecentFilesCleanUpShowsLongNamesWhole)
{
    StartProgram();
    const QString folder = QStringLiteral("/home/engineer/projects/2026 tunnel linings/Westerschelde second tube/"
                                          "fire resistance/variants with polypropylene fibres/");
    const QString longName = folder + QStringLiteral("lining 400 mm RWS 120 min C35-45 siliceous.Calidrex");
    const QString longerThanTheScreen = folder.repeated(3) + QStringLiteral("end of the name.Calidrex");
    for (const QString& name : {longName, longerThanTheScreen}) {
        SCOPED_TRACE(name.size());
        form->RecentFiles[0] = job;
        form->RecentFiles[1] = name;
        form->MRUGDisplay();
        Trigger(QStringLiteral("Wissenlijst1"));
        ASSERT_TRUE(WaitFor([] { return VerwijderenBestandenLijst && VerwijderenBestandenLijst->isVisible(); }));
        Settle();
        TVerwijderenBestandenLijst* cleanUp = VerwijderenBestandenLijst;
        QListWidget* list = cleanUp->CheckListBox1;
        ASSERT_EQ(list->count(), 2);
        QListWidgetItem* item = list->item(1);
        ASSERT_EQ(item->text(), name);
        const QRect screen = cleanUp->screen()->availableGeometry();
        const QRect frame = cleanUp->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << "beyond the screen: " << frame.x() << "," << frame.y() << " "
                                            << frame.width() << "x" << frame.height();
        const int textWidth = list->fontMetrics().horizontalAdvance(name);
        // Room for the name on the screen (on a screen scaled to 150 % even the
        // first name is too long).
        const bool room = textWidth + 100 < screen.width() * 9 / 10;
        if (name == longerThanTheScreen) {
            ASSERT_FALSE(room);
        }
        if (room) {
            ExpectUsable(cleanUp, {cleanUp->OKButton, cleanUp->CancelButton},
                         QStringLiteral("layout-recent-files-long-name"));
            EXPECT_GE(list->visualItemRect(item).width(), textWidth);
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(item))) << "the name is cut";
        } else {
            // Scrolled to the far right, the end of the name shows.
            list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
            Settle();
            EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
            EXPECT_LE(list->visualItemRect(item).left() + textWidth, list->viewport()->width())
                << "the end of the name cannot be reached";
            SaveShot(Screen(), name == longName ? QStringLiteral("recent-files-long-name-scrolled")
                                                : QStringLiteral("recent-files-longer-than-the-screen"));
        }
        cleanUp->CancelButton->click();
        ASSERT_TRUE(WaitFor([] { return VerwijderenBestandenLijst == nullptr; }));
    }
}

// Files menu: a job opened from a deep folder heads the recent list; its item
// stays on the screen, shortened in the middle, and shows the whole path as its tip.
TEST_F(LayoutRoad, RecentFilesMenuKeepsALongNameOnTheScreen)
{
    const QString deep = dir.filePath(QStringLiteral("tunnel linings of the second tube/").repeated(4) +
                                      QStringLiteral("fire resistance with polypropylene fibres"));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString name = deep + QStringLiteral("/Example.Calidrex");
    ASSERT_TRUE(CopyExampleJob(name));
    StartProgram();
    files.choices = {name};
    Trigger(QStringLiteral("OpenItem"));
    ASSERT_EQ(JobFileName, name);
    ASSERT_EQ(form->RecentFiles.value(0), name);

    form->menuBar()->setActiveAction(form->FileMenu->menuAction());
    ASSERT_TRUE(WaitFor([this] { return form->FileMenu->isVisible(); }));
    Settle();
    QMenu* menu = form->FileMenu;
    QAction* item = form->MRUG[0];
    SaveShot(Screen(), QStringLiteral("recent-files-menu-long-name"));
    const QRect screen = menu->screen()->availableGeometry();
    const QRect row = menu->actionGeometry(item);
    ASSERT_GT(menu->fontMetrics().horizontalAdvance(name), screen.width() / 2) << "the name is not long";
    EXPECT_TRUE(screen.contains(menu->geometry())) << "the menu leaves the screen";
    EXPECT_TRUE(menu->rect().contains(row)) << "the item is wider than its menu: " << row.width();
    EXPECT_LE(menu->width(), screen.width() * 3 / 4);
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_EQ(item->toolTip(), name);
    menu->hide();
    Settle();
}

// The graph window minimised, closed from its icon and opened again comes back
// at the size it had before it was minimised, not at its icon's.
TEST_F(LayoutRoad, GraphClosedFromItsIconComesBackAtItsOwnSize)
{
    StartAndCalculate();
    auto* frame = qobject_cast<QMdiSubWindow*>(Form2->parentWidget());
    ASSERT_NE(frame, nullptr);
    const QRect normal(frame->pos(), frame->size());
    const QSize plot = Form2->size();
    frame->showMinimized();
    Settle();
    ASSERT_TRUE(frame->isMinimized());
    ASSERT_LT(frame->height(), normal.height() / 2) << "an icon";
    SaveShot(Screen(), QStringLiteral("layout-graph-minimised"));
    frame->close();
    ASSERT_TRUE(WaitFor([] { return Form2 == nullptr; }));

    auto* button = form->findChild<QToolButton*>(QStringLiteral("SpeedButton8"));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(WaitFor([] { return Form2 && Form2->isVisible(); }));
    Settle();
    SaveShot(Screen(), QStringLiteral("layout-graph-reopened"));
    frame = qobject_cast<QMdiSubWindow*>(Form2->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(QRect(frame->pos(), frame->size()), normal);
    EXPECT_EQ(Form2->size(), plot);
}
