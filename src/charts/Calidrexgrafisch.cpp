/*
 * A graph window that draws input curves and calculation results on one of two XY plots: XYPlot
 * for most graph kinds, XYPlot2 for kind 2. The constructor builds the widgets, applies the
 * translated texts and the saved size, then Afbeelden rebuilds the tabs and series for the global
 * GraphKind and draws through TekenLijn. Globals such as GraphKind, AllLinesBlack, DrawLegend,
 * GraphPerOutputTime and the Form2 instance pointer are shared with the rest of the program.
 * FormResize lays the controls out on every resize, with LayOutTopStrip sizing the strip above the
 * plot. The free functions at the end register the window with the application hooks and manage
 * the chart dialogs.
 */
#include "charts/Calidrexgrafisch.h"

#include "charts/CalidrexAxisLmtsDlg.h"
#include "charts/CalidrexAxisPrptsDlg.h"
#include "charts/Calidrexsgr_sprint.h"
#include "charts/GraphPalette.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/CalidrexVoortgang.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/GraphWindowHooks.h"
#include "app/gui/MainCommands.h"
#include "app/gui/PJWdwState.h"
#include "app/gui/ScreenScaling.h"
#include "controls/PushBtn.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

// Read by Afbeelden for the check of Allelijneninzwart1, and by the set-up and else branches to
// choose black or coloured series.
bool AllLinesBlack = false;
// The constructor copies it into the legend check box, CheckBox1.
bool DrawLegend = true;

namespace {

// Set as the "HelpContext" property on both the form and BitBtn2.
constexpr int HelpContextGraph = 170;
// Text id of the notice that LabelNoResults shows.
constexpr int TextNoCurrentResults = 1594;

// The object name lets ApplyTexts find labels such as Label6 or Label12 later with findChild,
// because no pointer is kept to them.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The window frame that carries the geometry: the workspace frame when there is one.
QWidget* Frame(QWidget* w)
{
    // qobject_cast yields null for a null parent or a parent that is not an MDI frame, so a
    // top-level window returns itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

// One glyph per tool-bar button. Copy, Print, Limits, Axes and the three display buttons each use
// their own.
enum class TToolGlyph { Copy, Print, Limits, Axes, Black, Points, Lines };

// Small drawn pictures of the tool-bar buttons.
QIcon ToolIcon(TToolGlyph g)
{
    // A 20×20 transparent canvas. The shared curve gives the Black, Points and Lines buttons the
    // same shape, so only the pen, the points or the colour tells them apart.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    const QPointF curve[] = {{2, 16}, {7, 8}, {12, 11}, {18, 3}};
    switch (g) {
    case TToolGlyph::Copy:
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 10, 12);
        p.drawRect(7, 6, 10, 12);
        break;
    case TToolGlyph::Print:
        p.setBrush(Qt::white);
        p.drawRect(5, 2, 10, 7);
        p.setBrush(Qt::lightGray);
        p.drawRect(2, 8, 16, 7);
        p.setBrush(Qt::white);
        p.drawRect(5, 13, 10, 5);
        break;
    case TToolGlyph::Limits:
        p.drawLine(2, 10, 18, 10);
        p.drawPolyline(QPolygonF({{6, 6}, {2, 10}, {6, 14}}));
        p.drawPolyline(QPolygonF({{14, 6}, {18, 10}, {14, 14}}));
        break;
    case TToolGlyph::Axes:
        p.drawPolyline(QPolygonF({{3, 2}, {3, 17}, {18, 17}}));
        // Three ticks on each axis, at t = 6, 11 and 16. For t = 6, the left tick is at y = 13 and
        // the bottom tick at x = 7.
        for (int t = 6; t <= 16; t += 5) {
            p.drawLine(1, 17 - t + 2, 5, 17 - t + 2);
            p.drawLine(t + 1, 15, t + 1, 19);
        }
        break;
    case TToolGlyph::Black:
        p.setPen(QPen(Qt::black, 2));
        p.drawPolyline(curve, 4);
        break;
    case TToolGlyph::Points:
        p.setBrush(Qt::blue);
        for (const QPointF& c : curve)
            p.drawRect(QRectF(c.x() - 2, c.y() - 2, 4, 4));
        break;
    case TToolGlyph::Lines:
        p.setPen(QPen(Qt::red, 1.6));
        p.drawPolyline(curve, 4);
        break;
    }
    return QIcon(pm);
}

// Decimals that every tick value of the axis needs to be shown as it stands.
int TickDecimals(const Tsp_Axis* a)
{
    // With no ticks there is nothing to show, so the result is 0.
    const int n = a->TicksCount();
    if (n < 1)
        return 0;
    // The step is the spacing of the first two ticks, or the whole axis range when there is a
    // single tick.
    const double step = n > 1 ? std::abs(a->TickValue(1) - a->TickValue(0)) : std::abs(a->Max() - a->Min());
    // Remainders up to a thousandth of a step count as exact. The 1e-300 floor keeps the tolerance
    // above zero when the step is 0.
    const double tolerance = std::max(step, 1e-300) * 1e-3;
    // This tries 0 to 7 decimals. Example: ticks 0, 0.25 and 0.5 give a step of 0.25 and a
    // tolerance of 0.00025. With d = 1, 2.5 is off by 0.5/10 = 0.05, which fails. With d = 2, 25
    // is exact, so the result is 2.
    for (int d = 0; d < 8; ++d) {
        const double f = std::pow(10.0, d);
        bool exact = true;
        for (int i = 0; i < n && exact; ++i) {
            const double v = a->TickValue(i) * f;
            exact = std::abs(v - std::round(v)) / f <= tolerance;
        }
        if (exact)
            return d;
    }
    // When no count below 8 fits, 8 is the cap.
    return 8;
}

// Labels keep the axis's format unless it rounds a tick value away (after a
// zoom the ticks fall between its decimals): then as many as the ticks need.
void ExactTickLabel(Tsp_Axis* a, double value, QString& label)
{
    const QString& format = a->LabelFormat();
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    // The shown count is the number of characters after the '.' of the format. For "###0.##", the
    // point is at index 4 of 7, so 2 decimals are shown.
    const int shown = point < 0 ? 0 : int(format.size() - point - 1);
    const int needed = TickDecimals(a);
    // Only a shortfall replaces the label the plot produced. Ticks stepping by 0.125 need 3
    // decimals, more than 2, so the label becomes "###0.###".
    if (needed > shown)
        label = FormatFloatPattern(QStringLiteral("###0.") + QString(needed, QLatin1Char('#')), value);
}

// Zoomed limits on round values of a tenth of the zoomed interval's decade.
void RoundZoomLimits(double& min, double& max)
{
    const double interval = max - min;
    // This leaves the limits as they came when the interval is zero, negative, infinite or NaN.
    // NaN fails the > test as well.
    if (!(interval > 0) || !std::isfinite(interval))
        return;
    // The unit is one tenth of the interval's decade. Example: min 3.27 and max 8.91 give an
    // interval of 5.64, floor(log10) = 0, and so a unit of 0.1.
    const double unit = std::pow(10.0, std::floor(std::log10(interval)) - 1);
    // Min is floored and max is ceiled, so the rounded range still holds the zoomed one:
    // 3.27..8.91 becomes 3.2..9.0. The 1e-9 nudge keeps a limit already on the grid from moving a
    // unit because of float error in the division.
    min = std::floor(min / unit + 1e-9) * unit;
    max = std::ceil(max / unit - 1e-9) * unit;
}

// Used for both plots: Shift+drag zooms and Ctrl+drag pans. The zoom and tick-label callbacks
// installed here apply RoundZoomLimits and ExactTickLabel to every axis of the plot.
void SetUpPlot(Tsp_XYPlot* p)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    p->setFont(f);
    p->SetZoomShiftKeys(Qt::ShiftModifier);
    p->SetPanShiftKeys(Qt::ControlModifier);
    p->SetPanCursor(Qt::PointingHandCursor);
    p->OnAxisZoom = [](Tsp_Axis*, double& min, double& max, bool&) { RoundZoomLimits(min, max); };
    p->OnGetTickLabel = [](Tsp_Axis* a, int, double value, QString& label) { ExactTickLabel(a, value, label); };
    p->SetBorderStyle(bs_BlackRect);
    p->SetFieldColor(Qt::white);
    p->SetBufferedDisplay(true);
    for (Tsp_Axis* a : {p->LeftAxis(), p->BottomAxis()}) {
        a->SetMargin(16);
        a->SetLabelFormat(QStringLiteral("###0.##"));
        a->GridAttr().SetColor(QColor(0xC0, 0xC0, 0xC0));
        a->GridAttr().SetVisible(true);
    }
    // Eleven ticks on the left axis and ten on the bottom axis. Only these two axes get a grid.
    p->LeftAxis()->SetTicksCount(11);
    p->BottomAxis()->SetTicksCount(10);
    p->RightAxis()->GridAttr().SetVisible(false);
    p->TopAxis()->GridAttr().SetVisible(false);
    p->TopAxis()->SetMargin(18);
    p->SetColor(QColor(245, 246, 228));
}

// Diagonal ridges of a size grip, as drawn in a window's corner.
QPixmap SizeGripPicture()
{
    // Three ridges, 4 pixels apart. Each is a white line followed by two grey lines one and two
    // pixels lower. For k = 0 these are white from (1,11) to (11,1), then grey from (2,11) to
    // (11,2) and from (3,11) to (11,3).
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter g(&pixmap);
    for (int k = 0; k < 3; ++k) {
        const int o = 4 * k;
        g.setPen(QColor(Qt::white));
        g.drawLine(o + 1, 11, 11, o + 1);
        g.setPen(QColor(128, 128, 128));
        g.drawLine(o + 2, 11, 11, o + 2);
        g.drawLine(o + 3, 11, 11, o + 3);
    }
    return pixmap;
}

Tsp_XYLine* NewLine(TForm2* owner, Tsp_XYPlot* plot, const char* name, const QColor& colour, Qt::PenStyle style,
                    TPointKind kind)
{
    // The form is passed as the series' owner. The point border takes the line colour, so points
    // and line match until a set-up restyles them.
    auto* s = new Tsp_XYLine(owner);
    s->setObjectName(QString::fromLatin1(name));
    s->LineAttr().SetColor(colour);
    s->LineAttr().SetStyle(style);
    s->PointAttr().SetKind(kind);
    s->PointAttr().SetVisible(true);
    s->PointAttr().SetBorderColor(colour);
    s->SetPlot(plot);
    return s;
}

} // namespace

// With an owner, Qt::Window keeps the form a separate window instead of a child widget of that
// owner.
TForm2::TForm2(QWidget* Owner) : QWidget(Owner, Owner ? Qt::Window : Qt::WindowFlags())
{
    setObjectName(QStringLiteral("Form2"));
    setProperty("HelpContext", HelpContextGraph);
    resize(706, 548);
    // This must come before ApplyTexts, which looks up the labels, menus and actions by the object
    // names given here.
    CreateComponents();
    ScaleFormToScreen(this);
    ApplyTexts();
    // A new window starts with the per-output-time view off. Afbeelden keeps it off unless
    // PushBtn2 is on as well.
    GraphPerOutputTime = false;
    ReadSizeFile();
    KeepUsable();
    SetFigureMode();
    CheckBox1->setChecked(DrawLegend);
    PlaatjeGemaakt = false;
    // The legend check box is hidden while any of these windows exists.
    if (Randvoorwaarden || Form4 || PlotGeometrie3D)
        CheckBox1->hide();
    // The clipboard setting is read first, so CheckBox3 reflects the value just loaded.
    ReadVectorClipboardSetting();
    CheckBox3->setChecked(ClipboardAsMetafile);
    // This builds the tabs and series for the current GraphKind and draws them.
    Afbeelden();
    // The options in force: those that outlive a window as well.
    ShowDisplayOptions();
}

TForm2::~TForm2()
{
    // The series go before the plots they are attached to.
    GraphLines.clear();
    // This flag is reset whenever a graph window is destroyed.
    GraphOpenedFromInput = false;
    // The instance pointer is cleared only if it still names this window, so a newer window's
    // binding survives.
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::CreateComponents()
{
    auto* menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MainMenu1"));
    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    CreateMenuAndToolBar(menu, toolBar);

    // Create may return null. The restore settings and the callback are only set when a state
    // object exists.
    PJRegWdwState1 = TPJRegWdwState::Create(this);
    if (PJRegWdwState1) {
        PJRegWdwState1->AutoSaveRestore = true;
        PJRegWdwState1->Options = woIgnoreState;
        PJRegWdwState1->OnAfterWindowRestored = [this](QObject*) { PJRegWdwState1AfterWindowRestored(); };
    }

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    XYPlot = new Tsp_XYPlot(Panel1);
    XYPlot->setObjectName(QStringLiteral("XYPlot"));
    XYPlot2 = new Tsp_XYPlot(Panel2);
    XYPlot2->setObjectName(QStringLiteral("XYPlot2"));
    // Each panel holds its plot in a zero-margin layout that fills it. Both plots get the same
    // set-up.
    for (auto [panel, plot] : {std::pair{Panel1, XYPlot}, std::pair{Panel2, XYPlot2}}) {
        auto* lay = new QHBoxLayout(panel);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(plot);
        SetUpPlot(plot);
    }
    XYPlot->OnDrawEnd = [this](Tsp_XYPlot*) { XYPlotDrawEnd(); };
    XYPlot2->OnDrawEnd = [this](Tsp_XYPlot*) { XYPlot2DrawEnd(); };

    // Series 1, 2, 4 and 5 belong to XYPlot and series 3 to XYPlot2. SetUpKind13 restyles 1, 2, 4
    // and 5, and the other-kinds branch restyles series 1.
    sp_XYLine1 = NewLine(this, XYPlot, "sp_XYLine1", Qt::black, Qt::SolidLine, ptRectangle);
    sp_XYLine2 = NewLine(this, XYPlot, "sp_XYLine2", Qt::red, Qt::DotLine, ptDiamond);
    sp_XYLine4 = NewLine(this, XYPlot, "sp_XYLine4", Qt::black, Qt::DashLine, ptRectangle);
    sp_XYLine5 = NewLine(this, XYPlot, "sp_XYLine5", Qt::black, Qt::DashLine, ptRectangle);
    sp_XYLine3 = NewLine(this, XYPlot2, "sp_XYLine3", Qt::black, Qt::SolidLine, ptRectangle);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setExpanding(false);
    // Afbeelden and the SetUpKind methods block the bar's signals while they rebuild the tabs, so
    // this handler runs only for tab changes outside those rebuilds.
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });

    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioItems = new QButtonGroup(RadioGroup1);
    auto* rl = new QVBoxLayout(RadioGroup1);
    rl->setContentsMargins(6, 2, 6, 2);
    rl->setSpacing(0);
    // The ids 0 to 2 are what Afbeelden maps GraphKind to: 1 to 0, 2 to 1, and any other result
    // kind to 2.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(RadioGroup1);
        b->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        RadioItems->addButton(b, i);
        rl->addWidget(b);
    }
    // idClicked follows user clicks; setChecked in Afbeelden does not emit it, so the set-up does
    // not re-enter RadioGroup1Click.
    connect(RadioItems, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });

    // Panel3 and Panel4 share one place. Afbeelden hides Panel4 for kind 1 and Panel3 for kind 2,
    // and FormResize hides both in 3D mode.
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(NewLabel(Panel3, "Label6"));
    MaskEdit1 = new QLineEdit(Panel3);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setFixedWidth(70);
    p3->addWidget(MaskEdit1);
    p3->addWidget(NewLabel(Panel3, "Label8", QStringLiteral("[m]")));
    p3->addWidget(NewLabel(Panel3, "Label7"));
    Label10 = NewLabel(Panel3, "Label10");
    Label10->setStyleSheet(QStringLiteral("color: green"));
    p3->addWidget(Label10);
    p3->addWidget(NewLabel(Panel3, "Label9", QStringLiteral("[°C]")));
    // textEdited fires only for typing, not for setText, so filling the field from code does not
    // call MaskEdit1Change.
    connect(MaskEdit1, &QLineEdit::textEdited, this, [this] { MaskEdit1Change(); });

    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* p4 = new QHBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    p4->addWidget(NewLabel(Panel4, "Label11"));
    MaskEdit2 = new QLineEdit(Panel4);
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    MaskEdit2->setFixedWidth(70);
    p4->addWidget(MaskEdit2);
    p4->addWidget(NewLabel(Panel4, "Label13", QStringLiteral("[min]")));
    p4->addWidget(NewLabel(Panel4, "Label12"));
    Label15 = NewLabel(Panel4, "Label15");
    Label15->setStyleSheet(QStringLiteral("color: green"));
    p4->addWidget(Label15);
    p4->addWidget(NewLabel(Panel4, "Label14", QStringLiteral("[°C]")));
    connect(MaskEdit2, &QLineEdit::textEdited, this, [this] { MaskEdit2Change(); });

    // Two yellow lamps. PushBtn1's state picks the title in Title for kind 1, and PushBtn2's state
    // decides whether GraphPerOutputTime survives Afbeelden.
    PushBtn1 = new TPushBtn(this);
    PushBtn1->setObjectName(QStringLiteral("PushBtn1"));
    PushBtn1->SetColor(pbYellow);
    PushBtn1->OnPushBtnChanged = [this](QObject*, bool s) { PushBtn1PushBtnChanged(s); };
    Label2 = NewLabel(this, "Label2");
    PushBtn2 = new TPushBtn(this);
    PushBtn2->setObjectName(QStringLiteral("PushBtn2"));
    PushBtn2->SetColor(pbYellow);
    PushBtn2->OnPushBtnChanged = [this](QObject*, bool s) { PushBtn2PushBtnChanged(s); };
    Label3 = NewLabel(this, "Label3");

    CheckBox3 = new QCheckBox(this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    Label4 = NewLabel(this, "Label4");
    Label5 = NewLabel(this, "Label5");
    // Title for kind 12 joins the texts of these two hidden labels.
    for (QLabel* l : {Label4, Label5}) {
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        l->hide();
    }
    Label16 = NewLabel(this, "Label16");
    // Over the plot of results that do not belong to the input: why it is empty.
    LabelNoResults = NewLabel(this, "LabelNoResults");
    LabelNoResults->setStyleSheet(QStringLiteral("color: red; font-weight: bold; background: white"));
    LabelNoResults->setAlignment(Qt::AlignCenter);
    LabelNoResults->setWordWrap(true);
    LabelNoResults->hide();
    Image5 = NewLabel(this, "Image5");
    // The size is fixed to the picture, so FormResize can place it in the corner from its own
    // width and height.
    Image5->setPixmap(SizeGripPicture());
    Image5->setFixedSize(Image5->pixmap().size());
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Closing the frame rather than the form alone also closes the MDI frame around it.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Frame(this)->close(); });
    BitBtn2 = new QPushButton(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setProperty("HelpContext", HelpContextGraph);

    // Fixed places of the design; FormResize moves the ones that follow the size.
    menu->setGeometry(0, 0, 706, 22);
    // Design-size places. LayOutTopStrip and FormResize recompute the radio group, check boxes,
    // panels, lamps and tabs.
    toolBar->setGeometry(4, 26, 260, 28);
    RadioGroup1->setGeometry(290, 0, 320, 80);
    CheckBox3->setGeometry(610, 4, 180, 20);
    CheckBox1->setGeometry(610, 28, 180, 20);
    Panel3->setGeometry(400, 82, 300, 30);
    Panel4->setGeometry(400, 82, 300, 30);
    PushBtn1->move(8, 460);
    Label2->setGeometry(40, 468, 200, 16);
    PushBtn2->move(250, 460);
    Label3->setGeometry(282, 468, 160, 16);
    BitBtn1->resize(75, 25);
    BitBtn2->resize(75, 25);
    TabControl1->move(8, 0);
    Label16->move(8, 0);
}

void TForm2::CreateMenuAndToolBar(QMenuBar* menu, QWidget* toolBar)
{
    // Actions are created with no text. ApplyTexts fills them in later through their object names.
    const auto action = [this](QMenu* m, const char* name, auto handler) {
        auto* a = m->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* bewerken = menu->addMenu(QString());
    bewerken->setObjectName(QStringLiteral("Bewerken1"));
    action(bewerken, "Copieer1", [this] { SpeedButton3Click(); });
    action(bewerken, "Print1", [this] { SpeedButton5Click(); });
    QMenu* edit = menu->addMenu(QString());
    edit->setObjectName(QStringLiteral("Edit1"));
    // Hidden from the menu, but the Limits tool button calls the same handler.
    action(edit, "Xas1", [this] { Xas1Click(); })->setVisible(false);
    action(edit, "Eigenschappenassen1", [this] { Eigenschappenassen1Click(); });
    // A hidden entry whose handler does nothing.
    action(edit, "Ladenachtergrond1", [] {})->setVisible(false);
    edit->addSeparator()->setObjectName(QStringLiteral("N1"));
    Allelijneninzwart1 = action(edit, "Allelijneninzwart1", [this] { Allelijneninzwart1Click(); });
    Allelijneninzwart1->setCheckable(true);
    Toonpunten1 = action(edit, "Toonpunten1", [this] { Toonpunten1Click(); });
    Toonlijnen1 = action(edit, "Toonlijnen1", [this] { Toonlijnen1Click(); });
    // A press turns the check over before the handler reads it.
    for (QAction* a : {Toonpunten1, Toonlijnen1}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    auto* row = new QHBoxLayout(toolBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The tool buttons call the same handlers as the menu: Copy and Print share theirs with
    // Copieer1 and Print1, Limits with Xas1, and Axes with Eigenschappenassen1.
    const auto button = [&](const char* name, TToolGlyph glyph, auto handler) {
        auto* b = new QToolButton(toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(ToolIcon(glyph));
        b->setFixedSize(26, 26);
        connect(b, &QToolButton::clicked, this, handler);
        row->addWidget(b);
    };
    button("SpeedButton3", TToolGlyph::Copy, [this] { SpeedButton3Click(); });
    button("SpeedButton5", TToolGlyph::Print, [this] { SpeedButton5Click(); });
    row->addSpacing(8);
    button("SpeedButton2", TToolGlyph::Limits, [this] { Xas1Click(); });
    button("SpeedButton4", TToolGlyph::Axes, [this] { Eigenschappenassen1Click(); });
    row->addSpacing(8);
    button("SpeedButton1", TToolGlyph::Black, [this] { SpeedButton1Click(); });
    button("SpeedButton6", TToolGlyph::Points, [this] { SpeedButton6Click(); });
    button("SpeedButton7", TToolGlyph::Lines, [this] { SpeedButton7Click(); });
    row->addStretch();
}

void TForm2::ApplyTexts()
{
    // T takes a text id of the localizer. The numbers here are ids, not values.
    setWindowTitle(T(152));
    setToolTip(T(1005));
    Image5->setToolTip(T(1005));
    BitBtn1->setText(T(153));
    BitBtn2->setText(T(33));
    BitBtn2->setToolTip(T(1223));
    Label2->setText(T(156));
    Label2->setToolTip(T(157));
    PushBtn1->setToolTip(T(157));
    Label3->setText(T(666));
    // These labels are dereferenced without a check, so CreateComponents must already have created
    // them.
    findChild<QLabel*>(QStringLiteral("Label12"))->setText(T(158));
    findChild<QLabel*>(QStringLiteral("Label7"))->setText(T(158));
    findChild<QLabel*>(QStringLiteral("Label6"))->setText(T(1009));
    findChild<QLabel*>(QStringLiteral("Label11"))->setText(T(160));
    CheckBox1->setText(T(1036));
    CheckBox3->setText(T(202));
    CheckBox3->setToolTip(T(203));
    // A name can belong to a menu or to an action. Both lookups are tried, and a missing one is
    // skipped.
    const auto menuText = [this](const char* name, int caption, int hint) {
        if (auto* m = findChild<QMenu*>(QString::fromLatin1(name))) {
            m->setTitle(T(caption));
            m->setToolTip(T(hint));
        }
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name))) {
            a->setText(T(caption));
            a->setToolTip(T(hint));
        }
    };
    menuText("Bewerken1", 204, 205);
    menuText("Copieer1", 206, 207);
    menuText("Print1", 208, 209);
    menuText("Edit1", 210, 211);
    menuText("Xas1", 212, 213);
    menuText("Eigenschappenassen1", 214, 215);
    menuText("Allelijneninzwart1", 216, 217);
    menuText("Toonpunten1", 218, 219);
    menuText("Toonlijnen1", 220, 221);
    // Tooltips for widgets found by name. Names that are not found are skipped.
    const auto hint = [this](const char* name, int n) {
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setToolTip(T(n));
    };
    hint("SpeedButton2", 213);
    hint("SpeedButton4", 215);
    hint("SpeedButton1", 217);
    hint("SpeedButton6", 219);
    hint("SpeedButton7", 221);
    hint("SpeedButton3", 226);
    hint("SpeedButton5", 227);
    hint("TabControl1", 228);
    hint("XYPlot", 229);
    hint("XYPlot2", 229);
    // Zooming is Shift+drag: the status bar says so while the mouse is over a plot.
    for (const char* name : {"XYPlot", "XYPlot2"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setStatusTip(T(229));
    RadioGroup1->setTitle(T(222));
    RadioGroup1->setToolTip(T(223));
    RadioItems->button(0)->setText(T(224));
    RadioItems->button(1)->setText(T(225));
    RadioItems->button(2)->setText(T(1145));
}

void TForm2::closeEvent(QCloseEvent* e)
{
    // The close is always accepted after FormCloseQuery has run.
    FormCloseQuery();
    e->accept();
}

void TForm2::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

void TForm2::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
}

void TForm2::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::LanguageChange)
        return;
    // An open window takes the new language: its controls, axis captions and title.
    ApplyTexts();
    // XYPlot's captions follow the current GraphKind, while XYPlot2 always shows the captions of
    // kind 2.
    XYPlot->LeftAxis()->SetCaption(LeftAxisCaption(GraphKind));
    XYPlot->BottomAxis()->SetCaption(BottomAxisCaption(GraphKind));
    XYPlot2->LeftAxis()->SetCaption(LeftAxisCaption(2));
    XYPlot2->BottomAxis()->SetCaption(BottomAxisCaption(2));
    RetranslateTabsAndLegends();
    // The legends of the series drawn for the tab; the part of the graph shown
    // (a zoom, limits from the dialog) stays as it was.
    const Tsp_XYPlot::TAxesView view = VisiblePlot()->AxesView();
    TekenLijn();
    ShowReadOffFields(); // the read-off point again over the planes drawn
    VisiblePlot()->SetAxesView(view);
    ShowDisplayOptions();
    FormResize();
}

void TForm2::FormPaint()
{
    // The left axes are scaled before the layout is redone.
    AutoScaleLeftAxes();
    FormResize();
}

void TForm2::FormResize()
{
    // r turns design pixels into screen pixels: with a factor of 1.5, r(82) is 123.
    const double F = GetScreenScaleFactor();
    const auto r = [F](double v) { return int(std::lround(v * F)); };
    const int W = width(), H = height();
    const int plotTop = LayOutTopStrip(r(82));
    // Panel1 fills from the top strip down to above the tabs. Panel2 takes the same rectangle, so
    // both plots share one place and Afbeelden shows only one.
    Panel1->setGeometry(r(8), plotTop, W - r(31), H - r(110) - plotTop);
    Panel2->setGeometry(Panel1->geometry());
    BitBtn1->move(W - r(185), H - r(84));
    BitBtn2->move(W - r(106), BitBtn1->y());
    // The tabs end above the buttons.
    TabControl1->setGeometry(r(8), H - r(109), W - r(31),
                             std::min(TabControl1->sizeHint().height(), BitBtn1->y() - 1 - (H - r(109))));
    PushBtn1->move(PushBtn1->x(), BitBtn1->y());
    Label2->move(Label2->x(), H - r(80));
    // Each lamp's caption is as wide as its text needs (the Dutch ones are
    // longer); the second lamp stands after the first one's caption.
    Label2->resize(std::max(200, Label2->sizeHint().width()), Label2->height());
    // A gap of 10: the design distance from Label2's right end (40 + 200) to PushBtn2 at 250. The
    // second lamp is never left of 250.
    const int gap = 250 - (40 + 200);
    PushBtn2->move(std::max(250, Label2->geometry().right() + 1 + gap), BitBtn1->y());
    // Label3 keeps the design offset of 32 pixels from its lamp.
    Label3->setGeometry(PushBtn2->x() + (282 - 250), H - r(80), std::max(160, Label3->sizeHint().width()),
                        Label3->height());
    Label16->adjustSize();
    Label16->move(r(8), H - Label16->height() - r(3));
    PlaceNoResultsNotice();
    Image5->move(W - Image5->width() - r(3), H - Image5->height() - r(3));
    // In 3D mode the read-off panels are always hidden, whatever Afbeelden showed.
    if (Mode3D) {
        Panel3->hide();
        Panel4->hide();
    }
}

void TForm2::ShowNoResultsNotice(bool show)
{
    // The text is set only on showing. Hiding leaves the last text in place.
    if (show)
        LabelNoResults->setText(T(TextNoCurrentResults));
    LabelNoResults->setVisible(show);
    PlaceNoResultsNotice();
}

void TForm2::PlaceNoResultsNotice()
{
    // isVisibleTo checks the label's own state relative to the form, so placing works before the
    // form itself is shown.
    if (!LabelNoResults->isVisibleTo(this))
        return;
    const QRect plot = Panel1->geometry();
    // The notice is two thirds of the plot's width, at least 60 pixels, so a 675-wide plot gives
    // 450. The height comes from word wrap at that width plus 8. The notice is centred on Panel1
    // and raised above the plot.
    const int width = std::max(60, plot.width() * 2 / 3);
    const int height = LabelNoResults->heightForWidth(width) + 8;
    LabelNoResults->setGeometry(plot.center().x() - width / 2, plot.center().y() - height / 2, width, height);
    LabelNoResults->raise();
}

int TForm2::LayOutTopStrip(int designPlotTop)
{
    // Laid out with the sizes the fonts in use ask for: the radio group, then the
    // check boxes in a column right of it, the read-off fields above the plot's
    // right end but below whatever they would cover.
    const int W = width();
    // The group is never made narrower than its present width, even when its hint is smaller.
    const QSize radio = RadioGroup1->sizeHint().expandedTo(QSize(RadioGroup1->width(), 0));
    int checkWidth = 0;
    for (QCheckBox* c : {CheckBox3, CheckBox1})
        checkWidth = std::max(checkWidth, c->sizeHint().width());
    // The check boxes stand 6 pixels right of the radio group. They are pulled left only when they
    // would pass the window's right edge.
    const int checkLeft = std::min(RadioGroup1->x() + radio.width() + 6, W - checkWidth - 4);
    // The radio group is squeezed into the room left of the check boxes, but never below 120
    // pixels.
    const int radioWidth = std::max(120, std::min(radio.width(), checkLeft - 6 - RadioGroup1->x()));
    RadioGroup1->setGeometry(RadioGroup1->x(), 0, radioWidth, radio.height());
    // The window is at least as wide as the strip wants.
    const int wanted = RadioGroup1->x() + radio.width() + 6 + checkWidth + 8;
    // The minimum is reset only when it changes. The frame grows by the shortfall and moves left
    // to stay inside the workspace viewport, but never past its left edge.
    if (minimumWidth() != wanted) {
        setMinimumWidth(wanted);
        // The workspace frame grows with its window.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && W < wanted) {
            frame->resize(frame->width() + wanted - W, frame->height());
            if (QMdiArea* area = frame->mdiArea()) {
                const int right = area->viewport()->width();
                if (frame->x() + frame->width() > right)
                    frame->move(std::max(0, right - frame->width()), frame->y());
            }
        }
    }
    // The menu bar keeps left of the radio group.
    if (auto* menu = findChild<QMenuBar*>(QStringLiteral("MainMenu1")))
        menu->setGeometry(0, 0, RadioGroup1->x() - 2, menu->sizeHint().height());
    int y = 4;
    // The check boxes are stacked from y = 4 with 4 pixels between them. With two 20-pixel boxes,
    // y ends at 52.
    for (QCheckBox* c : {CheckBox3, CheckBox1}) {
        c->setGeometry(checkLeft, y, checkWidth, c->sizeHint().height());
        y += c->sizeHint().height() + 4;
    }
    // The strip's bottom is the lower of the check box column and the radio group, which counts
    // only when visible.
    int bottom = std::max(y, RadioGroup1->isVisibleTo(this) ? RadioGroup1->height() : 0);
    for (QWidget* p : {static_cast<QWidget*>(Panel3), static_cast<QWidget*>(Panel4)}) {
        p->resize(std::max(p->width(), p->sizeHint().width()), std::max(p->height(), p->sizeHint().height()));
        // Each panel grows to at least its hint and is aligned right, 31 pixels from the window's
        // edge, just under the strip.
        p->move(W - 31 - p->width(), bottom + 2);
    }
    const bool fields = !Mode3D && (Panel3->isVisibleTo(this) || Panel4->isVisibleTo(this));
    if (fields)
        bottom = Panel3->y() + std::max(Panel3->height(), Panel4->height());
    // The plot never starts above its design top. Example: with the radio group hidden, no fields
    // and y = 52, the result is max(82, 54) = 82.
    return std::max(designPlotTop, bottom + 2);
}

int TForm2::SelectedTab() const
{
    // This is -1 when the bar has no tabs. Title then falls back to the titles for no tab.
    return TabControl1->currentIndex();
}

Tsp_XYPlot* TForm2::VisiblePlot() const
{
    // Kind 2 draws on XYPlot2, and every other kind on XYPlot.
    return GraphKind == 2 ? XYPlot2 : XYPlot;
}

int TForm2::GraphSideShown() const
{
    // This is the side Afbeelden fixed, so later titles and curves describe that side even if the
    // boundary window changes.
    return fSide;
}

// ---- set-up ------------------------------------------------------------------

void TForm2::Afbeelden()
{
    // Only kinds 1, 2 and 13 are result kinds. The radio group appears only for them, and only
    // when GraphOfResults is set.
    const bool resultKind = GraphKind == 1 || GraphKind == 2 || GraphKind == 13;
    RadioGroup1->setVisible(GraphOfResults && resultKind);
    if (RadioGroup1->isVisibleTo(this))
        RadioItems->button(GraphKind == 1 ? 0 : GraphKind == 2 ? 1 : 2)->setChecked(true);
    Allelijneninzwart1->setChecked(AllLinesBlack);
    for (Tsp_XYLine* s : {sp_XYLine1, sp_XYLine2, sp_XYLine3, sp_XYLine4, sp_XYLine5})
        s->Clear();
    {
        const QSignalBlocker block(TabControl1);
        // With signals blocked, removing the tabs does not run TabControl1Change against
        // half-cleared series.
        while (TabControl1->count() > 0)
            TabControl1->removeTab(0);
    }
    EquivalentLoadView = false;
    // The lamps appear only when the first radio item is chosen and an equivalent load was
    // requested.
    const bool item0 = RadioGroup1->isVisibleTo(this) && RadioItems->checkedId() == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{PushBtn1, Label2, PushBtn2, Label3})
        w->setVisible(item0 && EquivalentLoadRequested);
    // The buttons say which view is drawn: the set-up leaves the equivalent load.
    PushBtn1->SetState(false);
    // The per-output-time view survives a set-up only when it was on and PushBtn2 is still on.
    GraphPerOutputTime = GraphPerOutputTime && PushBtn2->State();
    // Slot 0 stays empty. SetUpKind1 and SetUpKind2 fill from index 1, matching the one-based
    // output times and planes.
    GraphLines.clear();
    GraphLines.resize(1);
    Shape = resultKind ? CurrentResultShape() : TResultShape{};
    // The side of a load curve is taken once, so that title and curve describe one side.
    fSide = Randvoorwaarden && Randvoorwaarden->isVisible() ? Randvoorwaarden->Side() : GraphSide;

    Panel1->setVisible(GraphKind != 2);
    Panel2->setVisible(GraphKind == 2);
    XYPlot->LeftAxis()->SetCaption(LeftAxisCaption(GraphKind));
    XYPlot->BottomAxis()->SetCaption(BottomAxisCaption(GraphKind));
    XYPlot2->LeftAxis()->SetCaption(LeftAxisCaption(2));
    XYPlot2->BottomAxis()->SetCaption(BottomAxisCaption(2));
    if (GraphKind == 1) {
        Panel4->hide();
        SetUpKind1();
    } else if (GraphKind == 2) {
        Panel3->hide();
        SetUpKind2();
    } else if (GraphKind == 13) {
        SetUpKind13();
    } else {
        // All other kinds draw series 1, 2 pixels wide, red or black.
        sp_XYLine1->LineAttr().SetWidth(2);
        sp_XYLine1->LineAttr().SetColor(AllLinesBlack ? QColor(Qt::black) : QColor(Qt::red));
        sp_XYLine1->PointAttr().SetBorderColor(sp_XYLine1->LineAttr().Color());
        const int side = GraphSideShown();
        // Only kind 3 with a double sine curve on the side shown gets these three tabs. The side
        // is bounds-checked first.
        if (GraphKind == 3 && side >= 0 && side < int(BoundaryConditions.size())
            && BoundaryConditions[size_t(side)].TEMPVERLOOP == CurveSine && DoubleSineCurve) {
            const QSignalBlocker block(TabControl1);
            TabControl1->addTab(T(111));
            TabControl1->addTab(T(116));
            TabControl1->addTab(T(165) + QStringLiteral(" (1+2)"));
            TabControl1->setCurrentIndex(-1);
        }
    }
    // The read-off fields are shown after the lines, over what was just drawn.
    TekenLijn();
    ShowReadOffFields();
    SpouwAanwezig = false;
    // Layers are checked from 1 up to LayerCount, capped at MaxLayers. Any cavity layer hides the
    // second lamp and its caption.
    for (int L = 1; L <= std::min(LayerCount, MaxLayers); ++L)
        SpouwAanwezig = SpouwAanwezig || LayerIsCavity[size_t(L)];
    if (SpouwAanwezig) {
        PushBtn2->hide();
        Label3->hide();
    }
    setToolTip(T(1005));
}

void TForm2::SetUpKind1()
{
    const QSignalBlocker block(TabControl1);
    // n output times give n + 1 slots, with series 1..n. The last tab, T(162), has no series of
    // its own.
    GraphLines.resize(size_t(Shape.OutputTimeCount + 1));
    for (int i = 1; i <= Shape.OutputTimeCount; ++i) {
        // Each time is formatted once and used in both the tab text and the legend, so they always
        // agree.
        const QString time = RealToStr(8, 8, 2, Shape.OutputTimes[size_t(i)]);
        TabControl1->addTab(T(160) + QStringLiteral(" [min.] ") + time);
        auto line = std::make_unique<Tsp_XYLine>();
        line->setObjectName(QStringLiteral("GraphLines%1").arg(i));
        line->SetLegend(T(161) + time + QStringLiteral(" [min.]"));
        ApplyPalette(*line, ResultPalette(i), AllLinesBlack);
        line->PointAttr().SetVisible(true);
        line->SetPlot(XYPlot);
        GraphLines[size_t(i)] = std::move(line);
    }
    TabControl1->addTab(T(162));
    TabControl1->setCurrentIndex(0);
}

void TForm2::SetUpKind2()
{
    const QSignalBlocker block(TabControl1);
    // LayerCount layers give LayerCount + 1 planes, including both surfaces, and so LayerCount + 2
    // slots.
    GraphLines.resize(size_t(Shape.LayerCount + 2));
    for (int v = 1; v <= Shape.LayerCount + 1; ++v) {
        TabControl1->addTab(PlaneLabel(v, Shape.PlanePlace[size_t(v)]));
        auto line = std::make_unique<Tsp_XYLine>();
        line->setObjectName(QStringLiteral("GraphLines%1").arg(v));
        // arg(v, 2) pads the plane number to width 2, so plane 3 gives " 3".
        line->SetLegend(T(163) + QStringLiteral("%1").arg(v, 2));
        ApplyPalette(*line, PlanePalette(v), AllLinesBlack);
        line->PointAttr().SetVisible(true);
        line->SetPlot(XYPlot2);
        GraphLines[size_t(v)] = std::move(line);
    }
    TabControl1->addTab(T(164));
    TabControl1->setCurrentIndex(0);
}

void TForm2::SetUpKind13()
{
    // Left-side series are red and right-side ones blue, or all are black when AllLinesBlack is
    // set.
    const QColor left = AllLinesBlack ? QColor(Qt::black) : QColor(Qt::red);
    const QColor right = AllLinesBlack ? QColor(Qt::black) : QColor(Qt::blue);
    struct TRow {
        Tsp_XYLine* Line;
        QColor Colour;
        Qt::PenStyle Style;
        int Width;
        TPointKind Kind;
        int Size;
        QString Legend;
    };
    const TRow rows[] = {
        {sp_XYLine1, left, Qt::SolidLine, 2, ptRectangle, 5, T(1143)},
        {sp_XYLine4, left, Qt::DashLine, 1, ptEllipse, 4, RadiationFlameLeft ? T(1146) : QString()},
        {sp_XYLine2, right, Qt::SolidLine, 2, ptDiamond, 6, T(1144)},
        {sp_XYLine5, right, Qt::DashLine, 1, ptTriangle, 4, RadiationFlameRight ? T(1147) : QString()},
    };
    for (const TRow& r : rows) {
        r.Line->LineAttr().SetColor(r.Colour);
        r.Line->LineAttr().SetStyle(r.Style);
        r.Line->LineAttr().SetWidth(r.Width);
        r.Line->PointAttr().SetKind(r.Kind);
        r.Line->PointAttr().SetHSize(r.Size);
        r.Line->PointAttr().SetVSize(r.Size);
        r.Line->PointAttr().SetVisible(true);
        r.Line->PointAttr().SetColor(r.Colour);
        // Every point has a black border, even on coloured series.
        r.Line->PointAttr().SetBorderColor(Qt::black);
        r.Line->SetLegend(r.Legend);
    }
}

// ---- titles ------------------------------------------------------------------

QString TForm2::Title() const
{
    const int tab = SelectedTab();
    // Side 0 gets T(1028). Every other side gets T(1033).
    const QString sideText = GraphSideShown() == 0 ? QStringLiteral(" (") + T(1028) + QStringLiteral(")")
                                                   : QStringLiteral(" (") + T(1033) + QStringLiteral(")");
    const auto side = [&]() -> const TTempRandvoorwaarden* {
        const int s = GraphSideShown();
        return s >= 0 && s < int(BoundaryConditions.size()) ? &BoundaryConditions[size_t(s)] : nullptr;
    };
    switch (GraphKind) {
    case 1: {
        // Tabs 0..n-1 are the output times, with tab i showing time i + 1. The extra last tab and
        // -1 fall through to the general titles.
        if (tab >= 0 && tab < Shape.OutputTimeCount) {
            const QString t = RealToStr(8, 8, 2, Shape.OutputTimes[size_t(tab + 1)]) + QStringLiteral(" [min.]");
            if (!GraphPerOutputTime)
                return T(177) + t;
            // The per-output-time title names the lamp state. When PushBtn1 is on it uses
            // PushBtn1's caption text, otherwise PushBtn2's.
            return PushBtn1->State() ? T(156) + t : T(666) + t;
        }
        return GraphPerOutputTime ? T(665) : T(178);
    }
    case 2:
        // Every single plane, the right surface included, gets its own title.
        if (tab >= 0 && tab <= Shape.LayerCount)
            return T(200) + QStringLiteral("%1").arg(tab + 1, 2) + QStringLiteral("  (X=")
                 + RealToStr(8, 8, 4, Shape.PlanePlace[size_t(tab + 1)]) + QStringLiteral(" [m])");
        return T(201);
    case 3: {
        const TTempRandvoorwaarden* bc = side();
        // An out-of-range side gives an empty title.
        if (!bc)
            return {};
        static const std::map<int, int> texts = {{1, 179}, {2, 180}, {3, 181}, {4, 182}, {6, 187}, {7, 188},
                                                 {9, 1157}};
        QString title;
        if (bc->TEMPVERLOOP == CurveSine)
            title = !DoubleSineCurve ? T(183) : tab >= 0 && tab <= 2 ? T(184 + tab) : QString();
        else if (texts.contains(bc->TEMPVERLOOP))
            title = T(texts.at(bc->TEMPVERLOOP));
        // Curve codes missing from the map, such as 5 or 8, give only the side text.
        return title + sideText;
    }
    case 4: {
        const TTempRandvoorwaarden* bc = side();
        if (!bc)
            return {};
        const int code = bc->VERLOOPSTRALING;
        // Codes 1 to 3 map to T(189) to T(191). Other codes give only the side text.
        return (code >= 1 && code <= 3 ? T(188 + code) : QString()) + sideText;
    }
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: {
        static const std::map<int, int> texts = {{5, 192}, {6, 193}, {7, 194}, {8, 195},
                                                 {9, 196}, {10, 197}, {11, 667}};
        // The three-dimensional body draws the table of a material category.
        if (Mode3D && (GraphKind == 5 || GraphKind == 6))
            return T(GraphKind == 5 ? 1595 : 1596) + QString::number(CurrentLayer) + QStringLiteral(" **");
        // at cannot miss here, because the case labels are exactly the map's keys.
        return T(texts.at(GraphKind)) + QString::number(CurrentLayer) + QStringLiteral(" **");
    }
    case 12:
        // Kind 12 joins the two hidden labels' texts.
        return Label4->text() + QStringLiteral(" - ") + Label5->text();
    default:
        return {};
    }
}

// ---- registration ------------------------------------------------------------

namespace {

// The workspace frame takes the outer size the window chose, as the size file
// keeps it (the frame otherwise follows the window's empty size hint), kept
// within the workspace.
void FitFrameAround(QWidget* form, QSize wanted)
{
    FitFrameIntoWorkspace(qobject_cast<QMdiSubWindow*>(form->parentWidget()), wanted);
}

} // namespace

TForm2* OpenForm2(QWidget* Owner)
{
    // Any open graph window is closed first, so Form2 names at most one window opened here.
    CloseInstance(Form2);
    auto* form = new TForm2(Owner);
    BindInstance(Form2, form);
    // The size is taken before showing, because the frame would otherwise follow the window's
    // empty size hint.
    const QSize wanted = form->size();
    ShowWindow(form, TWindowKind::MdiChild);
    FitFrameAround(form, wanted);
    return form;
}

void OpenResultGraph()
{
    // Results must be up to date with at least two entries. Otherwise only a warning is shown and
    // nothing opens.
    if (!ResultsUpToDate || TemperatureAtOutputs.size() < 2) {
        PlainMessageDlg(T(723), mtWarning, mbOK);
        return;
    }
    GraphKind = 1;
    GraphShowsInput = false;
    // These globals are read by the constructor's Afbeelden: kind 1 as a result graph shows the
    // radio group.
    GraphOfResults = true;
    OpenForm2(nullptr);
}

void RegisterGraphWindow()
{
    TGraphWindowHooks& hooks = GraphWindowHooks();
    hooks.Open = [](QWidget* owner) { OpenForm2(owner); };
    hooks.Close = [] { CloseInstance(Form2); };
    hooks.IsOpen = [] { return Form2 != nullptr; };
    // Redraw uses Form2 directly, so it is for when IsOpen holds. It rebuilds through Afbeelden,
    // then schedules a repaint.
    hooks.Redraw = [] {
        Form2->Afbeelden();
        Form2->update();
    };
    SetResultsStaleHook([] {
        // Every TForm2 among the application's widgets is told, not only the one bound to Form2.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* graph = qobject_cast<TForm2*>(w))
                graph->ResultsWentStale();
    });
}

void CreateChartDialogs()
{
    // The three chart dialogs are made when the charts start, not when first used.
    AxisLimitsDialog();
    AxisPropertiesDialog();
    PlotPrintDialog();
}

void FreeChartDialogs()
{
    // Each pointer is nulled after delete, so a second call deletes nothing.
    delete FAxisLmtsDlg;
    FAxisLmtsDlg = nullptr;
    delete FAxisPrptsDlg;
    FAxisPrptsDlg = nullptr;
    delete MFPrintDlg;
    MFPrintDlg = nullptr;
}
