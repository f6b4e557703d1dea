// The controls of the 3D picture window and where they stand: the picture on
// the left, a column of panels that follows the right edge.

#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include "views3d/gui/Animation3D.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/WindowTexts.h"
#include "controls/ERombBtn.h"
#include "views3d/PlotOptions3D.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Widths and heights in unscaled pixels: LayOut passes ColumnWidth, FrameWidth and AnimationHeight
// through the screen factor, while ToolBarHeight and Panel3Height are used as they stand.
constexpr int ColumnWidth = 190;   // marker panels
constexpr int FrameWidth = 195;    // view fields, eye angle, animation and bottom panels
constexpr int ToolBarHeight = 28;
constexpr int AnimationHeight = 106; // five rows: title, axes, output times, speed, GIF
constexpr int Panel3Height = 30;
constexpr int HelpContextPlot3D = 520;
// The smallest picture: as wide as the window can be placed beside the faces
// editor (its texts cut where need be), high enough for the legend's two
// headings one below the other and the title band's two lines.
constexpr int MinimumPictureWidth = 240, MinimumPictureHeight = 330;

// Every label is 16 pixels high. A caption goes through Texts only when a text source is given; an
// empty one, as for Label14, leaves the text to be set by other code.
QLabel* NewLabel(TWindowTexts& texts, QWidget* parent, TTextSource text, int x, int y, int w = 180)
{
    auto* l = new QLabel(parent);
    if (text)
        texts.Caption(l, std::move(text));
    l->setGeometry(x, y, w, 16);
    return l;
}

// A styled frame by default; panels that should show no border set NoFrame after this call.
QFrame* NewPanel(QWidget* parent, const char* name)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

} // namespace

// The panels of the right-hand column are children of Column, so Column must exist before the
// Build calls that fill it. BuildBottom must run before Image2 is made, because Image2 lives in
// Panel7.
void TPlotGeometrie3D::BuildControls()
{
    BuildMenu();
    BuildToolBar();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    // Mouse tracking lets MouseMove reach the event filter without a button held down, which the
    // node hint under the mouse depends on.
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
    ScrollBox1->setWidget(Image1);
    // The viewport is filtered as well, for its Resize and Wheel events; the label itself only
    // gives the mouse events.
    ScrollBox1->viewport()->installEventFilter(this);
    Texts.Hint(ScrollBox1, UIText(1005));

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setVisible(TemperatureMode);
    TabSet1->setExpanding(false);
    // Tab 0 is the start; then there is one tab per output time, while k is below the number of
    // TN3D rows, so tab index i is TN3D row i and TabTimes[i] is its time. For example, five
    // output times but four rows give the tabs 0, t1, t2 and t3.
    if (TemperatureMode) {
        TabSet1->addTab(QStringLiteral("  0 min"));
        TabTimes = {0.0};
        for (int k = 1; k <= OutputTimeCount && k < int(Model3D.TN3D.size()); ++k) {
            // Width 4 with no decimals, so an output time of 30.0 reads "  30 min.".
            TabSet1->addTab(QStringLiteral("%1 min.").arg(OutputTimes[size_t(k)], 4, 'f', 0));
            TabTimes.push_back(OutputTimes[size_t(k)]);
        }
    }
    connect(TabSet1, &QTabBar::currentChanged, this, &TPlotGeometrie3D::TabChange);

    // Below the picture, beside the tabs (the single pass over the tabs).
    Panel3 = NewPanel(this, "Panel3");
    Panel3->setFrameShape(QFrame::NoFrame);
    Panel3->setVisible(TemperatureMode);

    // The column of panels on the right; it scrolls when the window is too low for it.
    ColumnBox = new QScrollArea(this);
    ColumnBox->setObjectName(QStringLiteral("ColumnBox"));
    ColumnBox->setFrameShape(QFrame::NoFrame);
    ColumnBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Column = new QWidget;
    Column->setObjectName(QStringLiteral("Column"));
    ColumnBox->setWidget(Column);

    BuildMarkers();
    BuildViewFields();
    BuildEyeAngle();

    Panel6 = NewPanel(Column, "Panel6");
    Panel6->setFrameShape(QFrame::NoFrame);
    SpeedButton7 = new QToolButton(Panel6);
    SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
    Texts.Caption(SpeedButton7, UIText(883));
    Texts.Hint(SpeedButton7, UIText(884));
    SpeedButton7->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton7->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton7->setGeometry(0, 0, 170, 26);
    connect(SpeedButton7, &QToolButton::clicked, this, &TPlotGeometrie3D::VisibilityClick);

    // The animation controls: rotation and output times in the column, the
    // single pass below the picture, the output-time list beside the tabs.
    PanelAnimatie = NewPanel(Column, "PanelAnimatie");
    PanelAnimatie->hide();
    // The zero-margin layouts make the animation's two panels fill their holders, which LayOut
    // sizes and places.
    Animation = new TAnimation3D(*this, TemperatureMode);
    for (auto [holder, content] : {std::pair<QWidget*, QWidget*>{PanelAnimatie, Animation->Panel},
                                   std::pair<QWidget*, QWidget*>{Panel3, Animation->Panel3}}) {
        auto* fill = new QVBoxLayout(holder);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(content);
    }
    // Moved onto the window itself so LayOut can find it as a direct child named ComboBox1 and set
    // it beside the tabs.
    Animation->ComboBox1->setParent(this);

    BuildBottom();

    // Panel7 has been made by BuildBottom by this point; LayOut later puts the icon in the panel's
    // free corner.
    Image2 = new QLabel(Panel7);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(20, 20));
    SetHelpContext(this, HelpContextPlot3D);
}

void TPlotGeometrie3D::BuildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* menu = MainMenu1->addMenu(QString());
    Texts.Caption(menu, UIText(753));
    menu->setObjectName(QStringLiteral("Plotgeometrie1"));
    // Each action's caption goes through Texts so it follows a change of language; the action is
    // returned so callers can keep or change it.
    auto item = [&](const char* name, TTextSource text, auto slot) {
        QAction* a = menu->addAction(QString());
        Texts.Caption(a, std::move(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item("ZoomIN1", UIText(754), &TPlotGeometrie3D::ZoomIn);
    ZoomOut1 = item("ZoomOUT1", UIText(755), &TPlotGeometrie3D::ZoomOut);
    // Zoom out starts disabled, like its tool button SpeedButton9.
    ZoomOut1->setEnabled(false);
    item("Zichtbaar1", UIText(883, QStringLiteral("&")), &TPlotGeometrie3D::VisibilityClick);
    item("Naarklembord1", UIText(756), &TPlotGeometrie3D::CopyToClipboard);
    item("NaarPrinter1", UIText(758), &TPlotGeometrie3D::PrintClick);
}

void TPlotGeometrie3D::BuildToolBar()
{
    ToolBar1 = NewPanel(this, "ToolBar1");
    ToolBar1->setFrameShape(QFrame::NoFrame);
    // Each button is 26 wide and x moves on by 28, so after the four buttons x is 2 + 4 × 28 =
    // 114.
    int x = 2;
    auto tool = [&](const char* name, QStyle::StandardPixmap icon, const QString& text, int hint, auto slot) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        // SP_CustomBase stands for "no standard icon": such a button shows its text ("+" or "-")
        // instead.
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(icon));
        else
            b->setText(text);
        Texts.Hint(b, UIText(hint));
        b->setGeometry(x, 2, 26, 24);
        x += 28;
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    tool("SpeedButton8", QStyle::SP_CustomBase, QStringLiteral("+"), 900, &TPlotGeometrie3D::ZoomIn);
    SpeedButton9 = tool("SpeedButton9", QStyle::SP_CustomBase, QStringLiteral("-"), 901, &TPlotGeometrie3D::ZoomOut);
    SpeedButton9->setEnabled(false);
    tool("SpeedButton10", QStyle::SP_DialogSaveButton, QString(), 902, &TPlotGeometrie3D::CopyToClipboard);
    // The print button's hint is set again from text 758 with its '&' removed, because that text
    // also serves as a menu caption.
    Texts.Hint(tool("SpeedButton12", QStyle::SP_FileIcon, QString(), 758, &TPlotGeometrie3D::PrintClick),
               [] { return LoadUIText(758).remove(QLatin1Char('&')); });
    ZoomLabel = new QLabel(ToolBar1);
    ZoomLabel->setObjectName(QStringLiteral("LabelZoom"));
    // With x = 114 the zoom label starts at 122, Label15 at 290 and the categories notice at 414
    // (CategoriesLeft).
    ZoomLabel->setGeometry(x + 8, 6, 160, 16);
    Label15 = new QLabel(ToolBar1);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setStyleSheet(QStringLiteral("color: blue"));
    Label15->setGeometry(x + 176, 6, 120, 16);
    Label15->hide();
    // Says which categories the picture shows while it leaves some out.
    CategoriesLabel = new QLabel(ToolBar1);
    CategoriesLabel->setObjectName(QStringLiteral("LabelCategories"));
    CategoriesLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    CategoriesLabel->setWordWrap(true);
    CategoriesLabel->hide();
    CategoriesLeft = x + 300;
}

void TPlotGeometrie3D::ShowHiddenCategories()
{
    // An empty list gives an empty text, which hides the notice.
    const QString shown = ShownCategoryList3D();
    const QString text = shown.isEmpty() ? QString() : LoadUIText(808) + QLatin1Char(' ') + shown;
    // Nothing changes, so the call returns without laying the window out again.
    if (text == CategoriesLabel->text() && CategoriesLabel->isVisibleTo(this) == !text.isEmpty())
        return;
    CategoriesLabel->setText(text);
    CategoriesLabel->setToolTip(text);
    CategoriesLabel->setVisible(!text.isEmpty());
    // The notice can change the height of the tool bar, so the whole window is laid out again.
    LayOut();
}

// Returns the height the tool bar needs: ToolBarHeight while the notice is hidden or fits on the
// bar, more when it wraps below the buttons.
int TPlotGeometrie3D::PlaceCategoriesNotice(int barWidth)
{
    if (!CategoriesLabel->isVisibleTo(this))
        return ToolBarHeight;
    // Beside the tool buttons when the whole notice fits there, else on rows
    // of its own below them, as many as its words need.
    CategoriesLabel->ensurePolished();
    const QFontMetrics metrics = CategoriesLabel->fontMetrics();
    const int lineHeight = metrics.height();
    const int width = metrics.horizontalAdvance(CategoriesLabel->text()) + 4;
    // For example, with a bar 600 wide and CategoriesLeft 414, a notice 150 wide ends at 564 ≤ 598
    // and stays on the bar, centred in its 28-pixel height.
    if (CategoriesLeft + width <= barWidth - 2) {
        CategoriesLabel->setGeometry(CategoriesLeft, std::max(0, (ToolBarHeight - lineHeight) / 2), width,
                                     lineHeight);
        return ToolBarHeight;
    }
    // Otherwise the notice wraps into the full bar width (at least 40). Two lines of 16 pixels
    // give a bar of 28 + 32 + 2 = 62.
    const int rowWidth = std::max(40, barWidth - 8);
    const int height = std::max(lineHeight, CategoriesLabel->heightForWidth(rowWidth));
    CategoriesLabel->setGeometry(4, ToolBarHeight, rowWidth, height);
    return ToolBarHeight + height + 2;
}

void TPlotGeometrie3D::BuildMarkers()
{
    Panel1 = NewPanel(Column, "Panel1");
    NewLabel(Texts, Panel1, UIText(922), 3, 2);
    const char axes[3] = {'X', 'Y', 'Z'};
    // Rows 22 pixels apart: the X, Y and Z fields are Edit[11..13] beside the labels
    // Label11..Label13. SetMarkerHints finds those labels by these names.
    for (int a = 0; a < 3; ++a) {
        auto* l = NewLabel(Texts, Panel1, UIText(813, QString(QLatin1Char(axes[a])) + QStringLiteral("- ")), 3,
                           22 + 22 * a, 92);
        l->setObjectName(QStringLiteral("Label%1").arg(11 + a));
        QLineEdit*& e = Edit[11 + a];
        e = new QLineEdit(Panel1);
        e->setObjectName(QStringLiteral("Edit%1").arg(11 + a));
        e->setGeometry(96, 20 + 22 * a, 60, 20);
    }
    auto* b7 = new QPushButton(QStringLiteral(">"), Panel1);
    b7->setObjectName(QStringLiteral("BitBtn7"));
    // The apply button stands beside the middle (Y) row and serves all three coordinates.
    b7->setGeometry(160, 42, 26, 22);
    connect(b7, &QPushButton::clicked, this, &TPlotGeometrie3D::BitBtn7Click);

    Panel2 = NewPanel(Column, "Panel2");
    NewLabel(Texts, Panel2, UIText(923), 3, 2);
    NewLabel(Texts, Panel2, UIText(1049), 3, 24, 44);
    // Edit[14] holds a node number; BitBtn9 turns it into coordinates and BitBtn7 writes the
    // number found for the coordinates into it.
    Edit[14] = new QLineEdit(Panel2);
    Edit[14]->setObjectName(QStringLiteral("Edit14"));
    Edit[14]->setGeometry(48, 22, 50, 20);
    Label14 = NewLabel(Texts, Panel2, {}, 48, 44, 138);
    Label14->setObjectName(QStringLiteral("Label14"));
    auto* b9 = new QPushButton(QStringLiteral(">"), Panel2);
    b9->setObjectName(QStringLiteral("BitBtn9"));
    b9->setGeometry(160, 21, 26, 22);
    connect(b9, &QPushButton::clicked, this, &TPlotGeometrie3D::BitBtn9Click);
    SetMarkerHints();
}

void TPlotGeometrie3D::SetMarkerHints()
{
    // One hint for all the coordinate-marker controls, chosen by ResultsUpToDate. It looks up
    // BitBtn7 and Label11..13 by the object names given in BuildMarkers.
    const QString hint = LoadUIText(ResultsUpToDate ? 835 : 1051);
    findChild<QPushButton*>(QStringLiteral("BitBtn7"))->setToolTip(hint);
    for (int a = 0; a < 3; ++a) {
        Edit[11 + a]->setToolTip(hint);
        findChild<QLabel*>(QStringLiteral("Label%1").arg(11 + a))->setToolTip(hint);
    }
}

void TPlotGeometrie3D::BuildViewFields()
{
    GroupBox1 = NewPanel(Column, "GroupBox1");
    NewLabel(Texts, GroupBox1, UIText(744, {}, QStringLiteral(" (X,Y,Z)")), 3, 2);
    const int captions[3] = {745, 746, 747};
    const char* units[3] = {" [m]:", " [m]:", " [-1..1]:"};
    // Track bars under the fields: look-at 6..8, eye 9..11, rotation 3..5.
    const int bars[3][3] = {{6, 7, 8}, {9, 10, 11}, {3, 4, 5}};
    const int fieldX[3] = {2, 61, 117}, barX[3] = {3, 60, 119};
    // Row r starts at y = 18 + 62r (18, 80 and 142) and holds fields Edit[3r+1..3r+3]. For
    // example, row 2, column 1 is Edit8 above TrackBar4.
    for (int row = 0; row < 3; ++row) {
        const int y = 18 + 62 * row;
        NewLabel(Texts, GroupBox1, UIText(captions[row], {}, QString::fromLatin1(units[row])), 3, y);
        for (int c = 0; c < 3; ++c) {
            const int f = 3 * row + c + 1;
            Edit[f] = new QLineEdit(GroupBox1);
            Edit[f]->setObjectName(QStringLiteral("Edit%1").arg(f));
            Edit[f]->setGeometry(fieldX[c], y + 16, 55, 20);
            const int b = bars[row][c];
            auto* bar = new QSlider(Qt::Horizontal, GroupBox1);
            bar->setObjectName(QStringLiteral("TrackBar%1").arg(b));
            // The first two rows slide from -5 to 5, starting at 0; the third slides from 0 to 10,
            // starting at 5.
            bar->setRange(row < 2 ? -5 : 0, row < 2 ? 5 : 10);
            bar->setValue(row < 2 ? 0 : 5);
            bar->setGeometry(barX[c], y + 38, 55, 20);
            // Kept by number in TrackBar so TrackBarChange(b) can reach the bar that moved.
            TrackBar[b] = bar;
            connect(bar, &QSlider::valueChanged, this, [this, b] { TrackBarChange(b); });
        }
    }
    // Only Edit1..Edit9 are handled here; Edit10 is the eye-angle field from BuildEyeAngle. The
    // fields 7..9 end their editing through RotationEditExit, the others through EditChange.
    for (int f = 1; f <= 9; ++f) {
        connect(Edit[f], &QLineEdit::textChanged, this, [this, f] { EditChange(f); });
        connect(Edit[f], &QLineEdit::editingFinished, this, [this, f] {
            if (f >= 7)
                RotationEditExit(f);
            else
                EditChange(f);
        });
    }
    // Front views: X-Z, Y-Z, X-Y.
    const struct { const char* name; const char* prefix; int x; int id; } planes[3] = {
        {"BitBtn5", "X-Z ", 2, 5}, {"BitBtn6", "Y-Z ", 61, 6}, {"BitBtn4", "X-Y ", 118, 4}};
    // Three buttons in the width of the column: their captions a point smaller.
    QFont small = GroupBox1->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    for (const auto& p : planes) {
        auto* b = new QPushButton(GroupBox1);
        Texts.Caption(b, UIText(749, QString::fromLatin1(p.prefix)));
        b->setObjectName(QString::fromLatin1(p.name));
        b->setFont(small);
        b->setGeometry(p.x, 204, 56, 22);
        // PlaneClick receives ids 5, 6 and 4, in the order X-Z, Y-Z, X-Y.
        connect(b, &QPushButton::clicked, this, [this, id = p.id] { PlaneClick(id); });
    }
}

void TPlotGeometrie3D::BuildEyeAngle()
{
    Panel4 = NewPanel(Column, "Panel4");
    NewLabel(Texts, Panel4, UIText(748), 3, 2);
    TrackBar12 = new QSlider(Qt::Vertical, Panel4);
    TrackBar12->setObjectName(QStringLiteral("TrackBar12"));
    TrackBar12->setRange(0, 30);
    TrackBar12->setValue(15);
    TrackBar12->setGeometry(6, 20, 22, 76);
    // Also stored as TrackBar[12] so that code working by index reaches the eye-angle bar too.
    TrackBar[12] = TrackBar12;
    connect(TrackBar12, &QSlider::valueChanged, this, &TPlotGeometrie3D::TrackBar12Change);
    NewLabel(Texts, Panel4, UIText(750), 32, 20, 60);
    NewLabel(Texts, Panel4, UIText(751), 32, 80, 60);
    Edit[10] = new QLineEdit(Panel4);
    Edit[10]->setObjectName(QStringLiteral("Edit10"));
    Edit[10]->setGeometry(96, 44, 60, 20);
    NewLabel(Texts, Panel4, UIText(752), 96, 66, 90);
    connect(Edit[10], &QLineEdit::textChanged, this, [this] { EditChange(10); });
    connect(Edit[10], &QLineEdit::editingFinished, this, [this] { EditChange(10); });
}

void TPlotGeometrie3D::BuildBottom()
{
    Panel7 = NewPanel(this, "Panel7");
    EnhRombButtons1 = new TEnhRombButtons(Panel7);
    EnhRombButtons1->setObjectName(QStringLiteral("EnhRombButtons1"));
    Texts.Hint(EnhRombButtons1, UIText(759));
    EnhRombButtons1->setGeometry(3, 3, 60, 60);
    EnhRombButtons1->SetButtonUpColor(QColor(0x80, 0, 0)); // maroon arrows
    EnhRombButtons1->OnUpClick = [this](QObject*) { DirectionClick(rbUp); };
    EnhRombButtons1->OnLeftClick = [this](QObject*) { DirectionClick(rbLeft); };
    EnhRombButtons1->OnDownClick = [this](QObject*) { DirectionClick(rbDown); };
    EnhRombButtons1->OnRightClick = [this](QObject*) { DirectionClick(rbRight); };
    // Entering the arrows sets flag 9 of ViewFlags3D, and nothing else.
    EnhRombButtons1->OnEnter = [](QObject*) { ViewFlags3D[9] = true; };
    auto button = [&](const char* name, TTextSource text, QRect at, auto slot) {
        auto* b = new QPushButton(Panel7);
        Texts.Caption(b, std::move(text));
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(at);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    Texts.Hint(button("BitBtn3", UIText(743), QRect(84, 6, 104, 24), &TPlotGeometrie3D::Rescale), UIText(1104));
    Texts.Hint(button("BitBtn2", UIText(33), QRect(84, 36, 104, 24), &TPlotGeometrie3D::HelpClick), UIText(1223));
    // OK and Cancel only close the window (its workspace frame with it); Escape is Cancel.
    button("BitBtn1", UIText(1179), QRect(3, 92, 88, 26), [this] { CloseWindow(this); });
    // The second argument of SetDialogButtons is the Cancel button.
    SetDialogButtons(nullptr, button("BitBtn8", UIText(290), QRect(97, 92, 88, 26), [this] { CloseWindow(this); }));
}

// All geometry is computed in the client area below the menu bar; place adds the menu height, and
// inColumn turns window x into Column coordinates by subtracting left.
void TPlotGeometrie3D::LayOut()
{
    // LayOut can be reached before BuildControls has made the picture; until then there is nothing
    // to place.
    if (!ScrollBox1)
        return;
    double f = GetScreenScaleFactor();
    // A zero, negative or NaN factor counts as 1; the negated test also catches NaN.
    if (!(f > 0))
        f = 1;
    auto S = [f](double v) { return int(std::lrint(v * f)); };
    const int menu = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, width(), menu);
    const int W = width(), H = height() - menu; // the client area below the menu
    auto place = [menu](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x, menu + y, width, height);
    };
    // The right-hand column follows the right edge; below the grid-point marker,
    // which holds its range under its field, the panels stand 18 lower.
    const int markerLeft = W - S(ColumnWidth) - 2;
    const int frameLeft = W + 5 - S(FrameWidth) - 2;
    // At factor 1 both the marker and the frame edges are W − 192, so left is W − 192; with W =
    // 1000 the column starts at 808.
    const int left = std::min({markerLeft, frameLeft, W - 180});
    const int bottomTop = H - S(128);
    // The animation panel shows exactly when it holds any widget.
    PanelAnimatie->setVisible(!PanelAnimatie->findChildren<QWidget*>().isEmpty());
    const int columnHeight = PanelAnimatie->isVisibleTo(this) ? S(528 + AnimationHeight) : S(524);
    const int room = std::max(1, bottomTop - 4);
    // For example, H = 600 at factor 1 gives bottomTop 472 and room 468. The 634-high column with
    // animation is taller than that, so it scrolls, and its box is 468 high and widened leftward
    // by the scroll bar's width.
    const bool scroll = columnHeight > room;
    const int bar = scroll ? ColumnBox->verticalScrollBar()->sizeHint().width() : 0;
    ColumnBox->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    place(ColumnBox, left - bar, 0, W - left + bar, std::min(columnHeight, room));
    Column->resize(W - left, columnHeight);
    auto inColumn = [left](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x - left, y, width, height);
    };
    inColumn(Panel1, markerLeft, S(2), S(ColumnWidth), S(88));
    inColumn(Panel2, markerLeft, S(92), S(ColumnWidth), S(66));
    inColumn(GroupBox1, frameLeft, S(160), S(FrameWidth) - 5, S(230));
    inColumn(Panel4, frameLeft, S(392), S(FrameWidth) - 5, S(100));
    // Panel6 sits at W − 180, which is 12 pixels into the column when left is W − 192.
    inColumn(Panel6, W - 180, S(496), 175, S(28));
    inColumn(PanelAnimatie, frameLeft, S(528), S(FrameWidth) - 5, S(AnimationHeight));
    // The bottom panel belongs to the window, not to the column, so it stays at the bottom edge
    // while the column scrolls.
    place(Panel7, frameLeft, bottomTop, S(FrameWidth) - 5, S(124));
    // The small icon in the free corner of the bottom panel, under Help and above Cancel.
    Image2->setGeometry(S(FrameWidth) - 5 - 26, S(64), 20, 20);

    const int pictureWidth = W - 200 - bar;
    const int barHeight = PlaceCategoriesNotice(std::max(0, pictureWidth));
    place(ToolBar1, 0, 0, std::max(0, pictureWidth), barHeight);
    // The extra rows of a wrapped notice come out of the picture's height. The picture's top moves
    // down by the same amount, so its bottom stays at H − 32, less Panel3Height when Panel3 shows.
    const int belowPicture =
        60 + (Panel3->isVisibleTo(this) ? Panel3Height : 0) + (barHeight - ToolBarHeight);
    const int boxHeight = H - belowPicture;
    place(ScrollBox1, 0, barHeight, std::max(1, pictureWidth), std::max(1, boxHeight));
    // Below the picture side by side: the tabs, the output-time list and the single pass.
    const bool panel3Shown = Panel3->isVisibleTo(this);
    // Panel3 stands left of the frame column, 90 scaled pixels wide. The tabs then end 4 pixels
    // before it, or at the picture's right edge when it is hidden.
    const int panel3Left = frameLeft - bar - S(90) - 5;
    if (TabSet1->isVisibleTo(this)) {
        const int tabHeight = TabSet1->sizeHint().height();
        auto* combo = findChild<QComboBox*>(QStringLiteral("ComboBox1"), Qt::FindDirectChildrenOnly);
        const bool comboShown = combo && combo->isVisibleTo(this);
        const int comboWidth = comboShown ? combo->width() : 0;
        const int tabTop = H - tabHeight - 24;
        const int rowEnd = panel3Shown ? panel3Left - 4 : pictureWidth;
        // The tabs give up the combo box's width, and the combo box then starts where the tabs
        // end.
        place(TabSet1, 0, tabTop, std::max(1, rowEnd - comboWidth), tabHeight);
        if (comboShown)
            place(combo, TabSet1->width(), tabTop, comboWidth, combo->height());
    }
    if (panel3Shown)
        place(Panel3, panel3Left, H - Panel3Height - 5, S(90), Panel3Height);

    // The picture keeps room for the texts around it; in the workspace never
    // more than it can hold. Lower than the whole column the column scrolls;
    // the window's own height shows the animation panel above the bottom panel.
    const int boxFrame = 2 * ScrollBox1->frameWidth();
    QSize minimum(200 + bar + boxFrame + MinimumPictureWidth,
                  menu + belowPicture + boxFrame + MinimumPictureHeight);
    // The height at which the whole column with animation and the bottom panel fits without
    // scrolling; 0 while the animation panel is hidden.
    fUnscrolledHeight = PanelAnimatie->isVisibleTo(this) ? menu + S(528 + AnimationHeight + 4 + 128) : 0;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea())
        minimum = minimum.boundedTo(frame->mdiArea()->viewport()->size() - (frame->size() - size()));
    // Set only when it differs, since a new minimum can resize the window and so lay it out again.
    if (minimumSize() != minimum)
        setMinimumSize(minimum);
}
