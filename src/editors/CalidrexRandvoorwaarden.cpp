// The boundary-condition editor: creation, layout and captions.
#include "editors/CalidrexRandvoorwaarden.h"

#include "app/gui/ChildWindows.h"
#include "app/gui/Named.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/HelpContext.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/SpinEdit.h"
#include "app/gui/WrappingLayouts.h"
#include "controls/LBLEFFCT.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

// Builds the boundary-condition editor: choices down the left and input panels on the right, both
// placed in one TColumnFlowLayout on Panel13 inside a scroll area. The side tabs, the copy option
// and the OK, Cancel and help buttons sit in a wrapping row below. The constructor runs the Create
// steps, then ArrangeWindow, DefineFields and ConnectHandlers, then sets visibility for the
// 3D-face mode fFaces, takes a backup and sets the texts. For sizing, showEvent fits the window
// once. After that, ColumnsEvent rewraps the columns on each resize of the scroll area and queues
// at most one FitToColumns through a zero-delay timer, guarded by fFitQueued. fFittedOnce lets
// WrapColumns stack the groups.
TRandvoorwaarden* Randvoorwaarden = nullptr;

namespace {

// Every line edit made by NewEdit gets this fixed width, so the fields line up in one column.
constexpr int EditWidth = 92;
// The least widths of a column of choices and of input panels.
constexpr int ColumnWidth = 300, PanelWidth = 320;
// The groups of columns: the choices, the input panels.
constexpr int LeftGroup = 0, RightGroup = 1;

// Little room around and between the buttons of a group.
void Compact(QLayout* layout)
{
    // Margins of 6, 2, 6, 4 and no spacing pack the radio buttons tightly.
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(0);
}

QLabel* NewWrappedLabel(QWidget* parent, const char* name)
{
    auto* l = Named(new QLabel(parent), name);
    // Wrapping lets a long caption take more lines instead of pushing its fixed-width field out of
    // the panel.
    l->setWordWrap(true);
    return l;
}

QLineEdit* NewEdit(QWidget* parent, const char* name)
{
    auto* e = Named(new QLineEdit(parent), name);
    e->setFixedWidth(EditWidth);
    return e;
}

QFrame* NewInputPanel(QWidget* parent, const char* name)
{
    auto* p = Named(new QFrame(parent), name);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return p;
}

// The lettered headline of an input panel.
TLabelEffect* NewPanelHeadline(QWidget* parent, const char* name)
{
    TLabelEffect* l = NewHeadline(parent, name);
    // A 10-point font; the minimum height is the font height plus 6 so the lettered caption is not
    // clipped (for example, 16 px text gives 22 px).
    QFont f = l->font();
    f.setPointSize(10);
    l->setFont(f);
    l->setMinimumHeight(QFontMetrics(f).height() + 6);
    return l;
}

QTableWidget* NewPointGrid(QWidget* parent, const char* name)
{
    // Three columns with no row numbers. The row height is the font height plus 6, and the last
    // column stretches. The widths 40 and 110 match DesignWidths in FitPointGrid.
    auto* g = Named(new QTableWidget(parent), name);
    g->setColumnCount(3);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setColumnWidth(0, 40);
    g->setColumnWidth(1, 110);
    g->setMinimumHeight(240);
    return g;
}

// Every column at least as wide as its caption, and the grid as wide as its
// columns, so that no caption is cut and editing a cell never scrolls the
// captions sideways.
void FitPointGrid(QTableWidget* g)
{
    // Each column becomes the larger of its design width and its header hint plus 4. For example,
    // a hint of 130 widens column 1 from 110 to 134. Columns past the third have no design width.
    // This must run after the header labels are set, since the hints come from them.
    static constexpr int DesignWidths[3] = {40, 110, 110};
    QHeaderView* header = g->horizontalHeader();
    int total = 0;
    for (int c = 0; c < g->columnCount(); ++c) {
        const int width = std::max(c < 3 ? DesignWidths[c] : 0, header->sectionSizeHint(c) + 4);
        g->setColumnWidth(c, width);
        total += width;
    }
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum width adds both frame edges and a scroll bar's extent, so when the vertical bar
    // appears it does not cover the last column.
    g->setMinimumWidth(total + 2 * g->frameWidth() + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g));
}

// Rows of (caption, field) under a headline.
QGridLayout* FieldRows(QFrame* panel, QWidget* headline, std::initializer_list<std::pair<QLabel*, QWidget*>> rows)
{
    // The layout is installed on the panel. Row 0 holds the headline if there is one, and each
    // pair takes the next row. Callers append below the returned grid: Panel4 puts its check box
    // at row 3 after rows 0–2, Panel5 puts its grid at row 2, and Panel12, having no headline,
    // puts its check box at row 1.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setVerticalSpacing(6);
    int r = 0;
    if (headline)
        grid->addWidget(headline, r++, 0, 1, 2);
    for (const auto& [caption, field] : rows) {
        grid->addWidget(caption, r, 0);
        grid->addWidget(field, r++, 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Column 0 takes the spare width, so the captions wrap less and the fields stay at the right
    // edge.
    grid->setColumnStretch(0, 1);
    return grid;
}

// Flames radiating onto a wall.
QPixmap RadiationSketch()
{
    // A 112×64 white pixmap with a grey wall strip from x 86 to the right edge.
    QPixmap p(112, 64);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.fillRect(86, 0, 26, 64, QColor(170, 170, 170));
    g.setPen(QPen(QColor(120, 120, 120), 1));
    // Diagonals 26 px across, 8 px apart; starting at y = -26 lets the lines that begin above the
    // pixmap hatch the strip's top corner too.
    for (int y = -26; y < 64; y += 8)
        g.drawLine(86, y + 26, 112, y);
    g.setPen(Qt::NoPen);
    // Three flames at x 6, 18 and 30; k % 2 makes the middle one 42 px high instead of 34, and
    // orange instead of red.
    for (int k = 0; k < 3; ++k) {
        QPainterPath flame;
        const double x = 6 + 12 * k, h = 34 + 8 * (k % 2);
        flame.moveTo(x, 60);
        flame.cubicTo(x - 6, 60 - h / 2, x + 8, 60 - h / 2, x + 5, 60 - h);
        flame.cubicTo(x + 16, 60 - h / 2, x + 14, 50, x + 12, 60);
        flame.closeSubpath();
        g.setBrush(k == 1 ? QColor(255, 140, 0) : QColor(220, 40, 0));
        g.drawPath(flame);
    }
    g.setPen(QPen(QColor(200, 0, 0), 1.5));
    // Three red waves at y 14, 30 and 46 run from x 44 toward the wall, each ending in a two-line
    // arrowhead at x 80.
    for (int k = 0; k < 3; ++k) {
        QPainterPath wave;
        const double y = 14 + 16 * k;
        wave.moveTo(44, y);
        for (double x = 44; x < 80; x += 6)
            wave.quadTo(x + 1.5, y + (int(x) % 12 ? 4 : -4), x + 3, y);
        g.drawPath(wave);
        g.drawLine(QPointF(80, y), QPointF(75, y - 3));
        g.drawLine(QPointF(80, y), QPointF(75, y + 3));
    }
    return p;
}

// Gas passing heat to a wall by convection only.
QPixmap ConductionSketch()
{
    QPixmap p(112, 64);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The same hatched wall as RadiationSketch, so the two pictures match when swapped in one
    // cell.
    g.fillRect(86, 0, 26, 64, QColor(170, 170, 170));
    g.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y = -26; y < 64; y += 8)
        g.drawLine(86, y + 26, 112, y);
    // Three straight blue arrows at y 14, 30 and 46 from x 10 to the wall at x 80.
    g.setPen(QPen(QColor(0, 90, 200), 2));
    for (int k = 0; k < 3; ++k) {
        const double y = 14 + 16 * k;
        g.drawLine(QPointF(10, y), QPointF(80, y));
        g.drawLine(QPointF(80, y), QPointF(73, y - 4));
        g.drawLine(QPointF(80, y), QPointF(73, y + 4));
    }
    return p;
}

} // namespace

TRandvoorwaarden::TRandvoorwaarden(QWidget* parent)
    : TCalidrexForm(QStringLiteral("Randvoorwaarden"), parent)
{
    CreateLeftColumn();
    CreateTemperaturePanels();
    CreateRadiationPanels();
    CreateSurfacePanels();
    // fFaces is set before CreateFacePanels runs; everything after this line reads it.
    fFaces = Mode3D;
    CreateFacePanels();
    // Runs after all the Create steps, because it places the panels they made.
    ArrangeWindow();
    DefineFields();
    ConnectHandlers();

    ScaleFormToScreen(this);
    const double f = GetScreenScaleFactor();
    // Width 660 and height 742 − 100, each scaled and rounded separately; at f = 1.25 that gives
    // 825 × (928 − 125) = 825 × 803.
    resize(int(std::lround(660 * f)), int(std::lround(742 * f) - std::lround(100 * f)));
    LabelEffect13->SetCaption(LoadUIText(844));
    Zijde->setText(fFaces ? QString() : LoadUIText(1028));
    // The face widgets show only in 3D-face mode.
    for (QWidget* w : std::initializer_list<QWidget*>{TabControl1, Panel14, CheckBox3, LabelEffect12, Panel20, Panel21})
        w->setVisible(fFaces);
    // In 3D-face mode the load-type choice, the side tabs, the copy option and their row are
    // hidden.
    if (fFaces) {
        RadioGroup2->hide();
        TabSet1->hide();
        RadioButton13->hide();
        fSideRow->hide();
    }

    // The plot plane and node selection of Model3D are remembered as they stand when the editor
    // opens.
    fShownPlane = Model3D.KeuzePlotVlak;
    fShownSelection = Model3D.SelectieKnopen;
    MakeBackup();
    SetTexts();
    GuardClosing();
    ShowSide();
    if (fFaces) {
        ShowFace(0);
        // The face panel needs a little more room than the design height of 645.
        resize(width(), 700);
    }
    // The form and its help button share one help context, chosen by the mode.
    SetHelpContext(this, fFaces ? 530 : 120);
    SetHelpContext(BitBtn3, fFaces ? 530 : 120);
}

void TRandvoorwaarden::showEvent(QShowEvent* event)
{
    TCalidrexForm::showEvent(event);
    // std::exchange sets the flag and returns its old value, so only the first show fits the
    // window; later shows keep the user's size.
    if (std::exchange(fSizedToColumns, true))
        return;
    FitToColumns(true);
}

void TRandvoorwaarden::FitToColumns(bool Higher)
{
    // Cleared first, so that an event arriving while this runs can queue a new fit.
    fFitQueued = false;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Outside an MDI subwindow there is no frame to resize, and nothing is done.
    if (!frame)
        return;
    // As high as one column of each kind needs, as far as the workspace allows;
    // the columns then wrap to the height the window got.
    if (Higher) {
        // Remembered so that ColumnsEvent can tell whether the columns' needed height has changed
        // since this fit.
        fUnwrappedHeight = fColumns->UnwrappedSize().height();
        // Negative values become 0, so fitting only ever makes the window higher. For example,
        // columns needing 900 px in a 700 px box grow the frame by 200 px, as far as
        // FitFrameIntoWorkspace allows.
        const int more = fUnwrappedHeight - ScrollBox1->height();
        FitFrameIntoWorkspace(frame, frame->size() + QSize(0, std::max(0, more)));
    }
    WrapColumns();
    // The window widens to its columns rather than scrolling them, as far as
    // the workspace allows; made narrower than its groups side by side (by the
    // picture placed beside it, say) it stacks them, and no narrower than that.
    Panel13->layout()->activate();
    const int bar = ScrollBox1->verticalScrollBar()->sizeHint().width();
    // The scroll area never gets narrower than the stacked groups plus a scroll bar, so stacked
    // groups do not scroll sideways.
    ScrollBox1->setMinimumWidth(fColumns->StackedWidth() + bar);
    layout()->activate();
    // The window width minus the box width is the room around the box; adding the columns' least
    // width and a bar gives the width that shows them unscrolled. For example, 660 − 620 + 700 +
    // 16 = 756.
    const int columns = width() - ScrollBox1->width() + Panel13->minimumSizeHint().width() + bar;
    // Continuing that example: with width 660, wider is 96, so the frame widens by 96; a zero or
    // negative value leaves the width alone.
    const int wider = std::max(minimumSizeHint().width(), columns) - width();
    if (wider > 0)
        FitFrameIntoWorkspace(frame, frame->size() + QSize(wider, 0));
    // From now on WrapColumns may stack the groups.
    fFittedOnce = true;
}

void TRandvoorwaarden::WrapColumns()
{
    // The columns take the window's height; where the workspace is too narrow
    // for them at that height they grow higher (and scroll), never wider.
    int width = QWIDGETSIZE_MAX;
    // The usable width is the workspace viewport width minus what the frame adds around the scroll
    // box and minus a scroll bar; without an MDI area the width is unlimited.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea())
        width = frame->mdiArea()->viewport()->width() - (frame->width() - ScrollBox1->width()) -
                ScrollBox1->verticalScrollBar()->sizeHint().width();
    fColumns->SetRoom(fColumns->LeastRoom(width, ScrollBox1->height()));
    // Once sized to its columns, a window narrower than its groups side by side stacks them.
    const int own = ScrollBox1->width() - ScrollBox1->verticalScrollBar()->sizeHint().width();
    // Before the first fit the groups never stack, so the first fit measures them side by side.
    fColumns->SetStacked(fFittedOnce && own < fColumns->UnwrappedSize().width());
}

void TRandvoorwaarden::ColumnsEvent(QObject* Watched, QEvent* Event)
{
    // The columns wrap to the height they have; what they then need (another
    // panel shown, other texts) makes the window higher where the workspace has
    // room, then wider, once things settle. A window the user made lower stays so.
    const bool resized = Watched == ScrollBox1 && Event->type() == QEvent::Resize;
    // A resize of the scroll box rewraps the columns at once, to its new height.
    if (resized)
        WrapColumns();
    // A layout request from Panel13 (a panel shown, texts changed) also leads to a fit, but only
    // once the window has been sized to its columns. std::exchange lets many events in one pass
    // queue a single timer.
    if ((resized || (Watched == Panel13 && Event->type() == QEvent::LayoutRequest)) && fSizedToColumns &&
        !std::exchange(fFitQueued, true))
        QTimer::singleShot(0, this, [this] { FitToColumns(fColumns->UnwrappedSize().height() != fUnwrappedHeight); });
}

TRandvoorwaarden::~TRandvoorwaarden()
{
    // Clears the global only when it points to this instance.
    if (Randvoorwaarden == this)
        Randvoorwaarden = nullptr;
}

void TRandvoorwaarden::CreateLeftColumn()
{
    // The columns: the choices on the left, the input panels on the right.
    Panel13 = Named(new QWidget(this), "Panel13");
    LabelEffect13 = NewHeadline(Panel13, "LabelEffect13");
    Zijde = NewWrappedLabel(Panel13, "Zijde");
    // The side caption is bold, one point larger than the label font, and navy.
    QFont sideFont = Zijde->font();
    sideFont.setBold(true);
    sideFont.setPointSize(sideFont.pointSize() + 1);
    Zijde->setFont(sideFont);
    Zijde->setStyleSheet(QStringLiteral("color: #000080;"));
    RadioGroup2 = new TRadioGroup(Panel13, "RadioGroup2", 3);

    GroupBox1 = Named(new QGroupBox(Panel13), "GroupBox1");
    auto* curves = new QGridLayout(GroupBox1);
    Compact(curves);
    int row = 0;
    // The nine curve buttons, each spanning both columns, in the order listed; each pointer is
    // written back into its member.
    for (auto [button, name] : {std::pair{&RadioButton1, "RadioButton1"}, {&RadioButton2, "RadioButton2"},
                                {&RadioButton3, "RadioButton3"}, {&RadioButton11, "RadioButton11"},
                                {&RadioButton12, "RadioButton12"}, {&RadioButton15, "RadioButton15"},
                                {&RadioButton4, "RadioButton4"}, {&RadioButton5, "RadioButton5"},
                                {&RadioButton14, "RadioButton14"}}) {
        *button = Named(new QRadioButton(GroupBox1), name);
        curves->addWidget(*button, row++, 0, 1, 2);
    }
    BitBtn4 = NewButton(GroupBox1, "BitBtn4");
    // row − 1 is 8, the row of RadioButton14; the picture button overlaps that row at the right
    // end of column 1.
    curves->addWidget(BitBtn4, row - 1, 1, Qt::AlignRight);

    GroupBox3 = Named(new QGroupBox(Panel13), "GroupBox3");
    auto* transfer = new QVBoxLayout(GroupBox3);
    Compact(transfer);
    RadioButton9 = Named(new QRadioButton(GroupBox3), "RadioButton9");
    RadioButton10 = Named(new QRadioButton(GroupBox3), "RadioButton10");
    transfer->addWidget(RadioButton9);
    transfer->addWidget(RadioButton10);

    Panel9 = Named(new QFrame(Panel13), "Panel9");
    Label18 = NewWrappedLabel(Panel9, "Label18");
    MaskEdit16 = NewEdit(Panel9, "MaskEdit16");
    auto* alfa = new QHBoxLayout(Panel9);
    alfa->setContentsMargins(4, 0, 4, 0);
    // The caption takes the spare width and the fixed-width field stays at the right.
    alfa->addWidget(Label18, 1);
    alfa->addWidget(MaskEdit16);

    GroupBox2 = Named(new QGroupBox(Panel13), "GroupBox2");
    auto* radiation = new QGridLayout(GroupBox2);
    Compact(radiation);
    row = 0;
    for (auto [button, name] : {std::pair{&RadioButton6, "RadioButton6"}, {&RadioButton7, "RadioButton7"},
                                {&RadioButton8, "RadioButton8"}}) {
        *button = Named(new QRadioButton(GroupBox2), name);
        radiation->addWidget(*button, row++, 0, 1, 2);
    }
    BitBtn5 = NewButton(GroupBox2, "BitBtn5");
    // The picture button shares row 1, the row of RadioButton7, aligned right.
    radiation->addWidget(BitBtn5, 1, 1, Qt::AlignRight);

    TabSet1 = Named(new QTabBar(this), "TabSet1");
    TabSet1->setShape(QTabBar::TriangularSouth);
    TabSet1->addTab(QString());
    TabSet1->addTab(QString());
    // A click on a tab takes the focus, so that the field being edited is left first.
    TabSet1->setFocusPolicy(Qt::StrongFocus);
    RadioButton13 = Named(new QRadioButton(this), "RadioButton13");
    // Without auto-exclusivity, this button toggles on its own and is not unchecked by other radio
    // buttons that share the form as parent.
    RadioButton13->setAutoExclusive(false);
    Compact(RadioGroup2->layout());
}

void TRandvoorwaarden::CreateTemperaturePanels()
{
    Panel1 = NewInputPanel(this, "Panel1");
    LabelEffect1 = NewPanelHeadline(Panel1, "LabelEffect1");
    Label19 = NewWrappedLabel(Panel1, "Label19");
    Label1 = NewWrappedLabel(Panel1, "Label1");
    Label2 = NewWrappedLabel(Panel1, "Label2");
    MaskEdit17 = NewEdit(Panel1, "MaskEdit17");
    MaskEdit1 = NewEdit(Panel1, "MaskEdit1");
    MaskEdit2 = NewEdit(Panel1, "MaskEdit2");
    FieldRows(Panel1, LabelEffect1, {{Label19, MaskEdit17}, {Label1, MaskEdit1}, {Label2, MaskEdit2}});

    Panel3 = NewInputPanel(this, "Panel3");
    LabelEffect3 = NewPanelHeadline(Panel3, "LabelEffect3");
    Label5 = NewWrappedLabel(Panel3, "Label5");
    Label6 = NewWrappedLabel(Panel3, "Label6");
    MaskEdit5 = NewEdit(Panel3, "MaskEdit5");
    MaskEdit6 = NewEdit(Panel3, "MaskEdit6");
    FieldRows(Panel3, LabelEffect3, {{Label5, MaskEdit5}, {Label6, MaskEdit6}});

    Panel4 = NewInputPanel(this, "Panel4");
    LabelEffect4 = NewPanelHeadline(Panel4, "LabelEffect4");
    Label7 = NewWrappedLabel(Panel4, "Label7");
    Label8 = NewWrappedLabel(Panel4, "Label8");
    MaskEdit8 = NewEdit(Panel4, "MaskEdit8");
    MaskEdit7 = NewEdit(Panel4, "MaskEdit7");
    CheckBox5 = Named(new QCheckBox(Panel4), "CheckBox5");
    // Headline at row 0 and two rows at 1 and 2, so the check box goes in row 3 across both
    // columns.
    FieldRows(Panel4, LabelEffect4, {{Label7, MaskEdit8}, {Label8, MaskEdit7}})->addWidget(CheckBox5, 3, 0, 1, 2);

    Panel5 = NewInputPanel(this, "Panel5");
    LabelEffect5 = NewPanelHeadline(Panel5, "LabelEffect5");
    Label9 = NewWrappedLabel(Panel5, "Label9");
    SpinEdit2 = Named(new TSpinEdit(Panel5), "SpinEdit2");
    SpinEdit2->MinValue = 1;
    SpinEdit2->MaxValue = MaxTablePoints;
    SpinEdit2->setFixedWidth(70);
    HyperGrid1 = NewPointGrid(Panel5, "HyperGrid1");
    // The point grid goes under the count row at row 2, spanning both columns.
    FieldRows(Panel5, LabelEffect5, {{Label9, SpinEdit2}})->addWidget(HyperGrid1, 2, 0, 1, 2);

    CreateSinePanel();

    Panel10 = NewInputPanel(this, "Panel10");
    LabelEffect9 = NewPanelHeadline(Panel10, "LabelEffect9");
    Label20 = NewWrappedLabel(Panel10, "Label20");
    Label21 = NewWrappedLabel(Panel10, "Label21");
    MaskEdit19 = NewEdit(Panel10, "MaskEdit19");
    MaskEdit18 = NewEdit(Panel10, "MaskEdit18");
    FieldRows(Panel10, LabelEffect9, {{Label20, MaskEdit19}, {Label21, MaskEdit18}});

    Panel11 = NewInputPanel(this, "Panel11");
    LabelEffect10 = NewPanelHeadline(Panel11, "LabelEffect10");
    Label28 = NewWrappedLabel(Panel11, "Label28");
    Label29 = NewWrappedLabel(Panel11, "Label29");
    MaskEdit25 = NewEdit(Panel11, "MaskEdit25");
    MaskEdit24 = NewEdit(Panel11, "MaskEdit24");
    FieldRows(Panel11, LabelEffect10, {{Label28, MaskEdit25}, {Label29, MaskEdit24}});

    Panel15 = NewInputPanel(this, "Panel15");
    LabelEffect14 = NewPanelHeadline(Panel15, "LabelEffect14");
    Label31 = NewWrappedLabel(Panel15, "Label31");
    MaskEdit28 = NewEdit(Panel15, "MaskEdit28");
    FieldRows(Panel15, LabelEffect14, {{Label31, MaskEdit28}});

    Panel18 = NewInputPanel(this, "Panel18");
    RadioGroup1 = new TRadioGroup(Panel18, "RadioGroup1", 2);
    auto* rabt = new QVBoxLayout(Panel18);
    rabt->setContentsMargins(8, 6, 8, 8);
    rabt->addWidget(RadioGroup1);
}

void TRandvoorwaarden::CreateSinePanel()
{
    Panel7 = NewInputPanel(this, "Panel7");
    LabelEffect7 = NewPanelHeadline(Panel7, "LabelEffect7");
    CheckBox2 = Named(new QCheckBox(Panel7), "CheckBox2");
    Label22 = NewWrappedLabel(Panel7, "Label22");
    Label27 = NewWrappedLabel(Panel7, "Label27");
    QFont bold = Label22->font();
    bold.setBold(true);
    Label22->setFont(bold);
    Label27->setFont(bold);
    // The loop writes each new label through a pointer to its member, so the members are set when
    // the layout below reads them.
    for (auto [label, name] : {std::pair{&Label11, "Label11"}, {&Label12, "Label12"}, {&Label13, "Label13"},
                               {&Label14, "Label14"}, {&Label23, "Label23"}, {&Label24, "Label24"},
                               {&Label25, "Label25"}, {&Label26, "Label26"}})
        *label = NewWrappedLabel(Panel7, name);
    for (auto [edit, name] : {std::pair{&MaskEdit9, "MaskEdit9"}, {&MaskEdit10, "MaskEdit10"},
                              {&MaskEdit11, "MaskEdit11"}, {&MaskEdit12, "MaskEdit12"}, {&MaskEdit20, "MaskEdit20"},
                              {&MaskEdit21, "MaskEdit21"}, {&MaskEdit22, "MaskEdit22"}, {&MaskEdit23, "MaskEdit23"}})
        *edit = NewEdit(Panel7, name);
    auto* sine = new QGridLayout(Panel7);
    sine->setContentsMargins(8, 6, 8, 8);
    // Rows: headline 0, check box 1, first heading 2, first block 3–6, second heading 7, second
    // block 8–11.
    sine->addWidget(LabelEffect7, 0, 0, 1, 2);
    sine->addWidget(CheckBox2, 1, 0, 1, 2);
    sine->addWidget(Label22, 2, 0, 1, 2);
    const std::pair<QLabel*, QLineEdit*> first[] = {
        {Label11, MaskEdit9}, {Label12, MaskEdit10}, {Label13, MaskEdit11}, {Label14, MaskEdit12}};
    const std::pair<QLabel*, QLineEdit*> second[] = {
        {Label23, MaskEdit20}, {Label24, MaskEdit21}, {Label25, MaskEdit22}, {Label26, MaskEdit23}};
    int row = 3;
    for (const auto& [l, e] : first) {
        sine->addWidget(l, row, 0);
        sine->addWidget(e, row++, 1, Qt::AlignRight);
    }
    sine->addWidget(Label27, row++, 0, 1, 2);
    for (const auto& [l, e] : second) {
        sine->addWidget(l, row, 0);
        sine->addWidget(e, row++, 1, Qt::AlignRight);
    }
    // The captions take the spare width, as in FieldRows.
    sine->setColumnStretch(0, 1);
}

void TRandvoorwaarden::CreateRadiationPanels()
{
    Panel2 = NewInputPanel(this, "Panel2");
    LabelEffect2 = NewPanelHeadline(Panel2, "LabelEffect2");
    Label3 = NewWrappedLabel(Panel2, "Label3");
    Label4 = NewWrappedLabel(Panel2, "Label4");
    MaskEdit3 = NewEdit(Panel2, "MaskEdit3");
    MaskEdit4 = NewEdit(Panel2, "MaskEdit4");
    // Same headline-and-rows pattern as the temperature panels.
    FieldRows(Panel2, LabelEffect2, {{Label3, MaskEdit3}, {Label4, MaskEdit4}});

    Panel6 = NewInputPanel(this, "Panel6");
    LabelEffect6 = NewPanelHeadline(Panel6, "LabelEffect6");
    Label10 = NewWrappedLabel(Panel6, "Label10");
    SpinEdit1 = Named(new TSpinEdit(Panel6), "SpinEdit1");
    SpinEdit1->MinValue = 1;
    SpinEdit1->MaxValue = MaxTablePoints;
    SpinEdit1->setFixedWidth(70);
    HyperGrid2 = NewPointGrid(Panel6, "HyperGrid2");
    // As in Panel5, the point grid sits in row 2 under the count row.
    FieldRows(Panel6, LabelEffect6, {{Label10, SpinEdit1}})->addWidget(HyperGrid2, 2, 0, 1, 2);

    Panel8 = NewInputPanel(this, "Panel8");
    LabelEffect8 = NewPanelHeadline(Panel8, "LabelEffect8");
    Label15 = NewWrappedLabel(Panel8, "Label15");
    Label16 = NewWrappedLabel(Panel8, "Label16");
    Label17 = NewWrappedLabel(Panel8, "Label17");
    MaskEdit13 = NewEdit(Panel8, "MaskEdit13");
    MaskEdit14 = NewEdit(Panel8, "MaskEdit14");
    MaskEdit15 = NewEdit(Panel8, "MaskEdit15");
    FieldRows(Panel8, LabelEffect8, {{Label15, MaskEdit13}, {Label16, MaskEdit14}, {Label17, MaskEdit15}});
}

void TRandvoorwaarden::CreateSurfacePanels()
{
    Panel16 = NewInputPanel(this, "Panel16");
    CheckBox4 = Named(new QCheckBox(Panel16), "CheckBox4");
    // The first labelled edit and its caption are created but start hidden.
    LabeledEdit1Label = NewWrappedLabel(Panel16, "LabeledEdit1Label");
    LabeledEdit1 = NewEdit(Panel16, "LabeledEdit1");
    LabeledEdit1Label->hide();
    LabeledEdit1->hide();
    LabeledEdit2Label = NewWrappedLabel(Panel16, "LabeledEdit2Label");
    LabeledEdit2 = NewEdit(Panel16, "LabeledEdit2");
    for (auto [label, name] : {std::pair{&Label32, "Label32"}, {&Label33, "Label33"}, {&Label34, "Label34"},
                               {&Label35, "Label35"}, {&Label36, "Label36"}, {&Label37, "Label37"},
                               {&Image4, "Image4"}, {&Image5, "Image5"}})
        *label = Named(new QLabel(Panel16), name);
    // Each pointer is written back into its member by the loop, as in CreateSinePanel.
    Label32->hide(); // belongs to the flame emission
    Image4->setPixmap(RadiationSketch());
    Image5->setPixmap(ConductionSketch());
    auto* surface = new QGridLayout(Panel16);
    surface->setContentsMargins(8, 6, 8, 8);
    surface->addWidget(CheckBox4, 0, 0, 1, 3);
    surface->addWidget(LabeledEdit2Label, 1, 0);
    surface->addWidget(LabeledEdit2, 1, 1);
    surface->addWidget(Label33, 1, 2);
    auto* pictures = new QGridLayout;
    // Both sketches occupy the same cell spanning three rows; Label36 and Label37 also share a
    // cell.
    pictures->addWidget(Image4, 0, 0, 3, 1);
    pictures->addWidget(Image5, 0, 0, 3, 1);
    pictures->addWidget(Label34, 0, 1);
    pictures->addWidget(Label35, 1, 1);
    pictures->addWidget(Label36, 2, 1);
    pictures->addWidget(Label37, 2, 1);
    pictures->setColumnStretch(1, 1);
    surface->addLayout(pictures, 2, 0, 1, 3);
    surface->setColumnStretch(0, 1);

    Panel12 = NewInputPanel(this, "Panel12");
    CheckBox1 = Named(new QCheckBox(Panel12), "CheckBox1");
    Label30 = NewWrappedLabel(Panel12, "Label30");
    MaskEdit26 = NewEdit(Panel12, "MaskEdit26");
    // Without a headline, the one row is 0 and the check box goes in row 1.
    FieldRows(Panel12, nullptr, {{Label30, MaskEdit26}})->addWidget(CheckBox1, 1, 0, 1, 2);
}

void TRandvoorwaarden::ArrangeWindow()
{
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn3 = NewHelpButton(this, "BitBtn3");
    BitBtn1 = NewButton(this, "BitBtn1");

    // The choices down the left, the input panels on the right (at most one
    // temperature and one radiation panel shown); each goes on in a next
    // column where the window is low.
    fColumns = new TColumnFlowLayout(Panel13);
    fColumns->setContentsMargins(0, 0, 0, 0);
    fColumns->SetGroup(LeftGroup, ColumnWidth, false);
    fColumns->SetGroup(RightGroup, PanelWidth, true);
    // The left-group blocks, top to bottom.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelEffect13, Zijde, CheckBox3, RadioGroup2, GroupBox1,
                                                      GroupBox3, Panel9})
        fColumns->AddBlock(w, LeftGroup);
    // The radiation curves above their panel, in one column; the loaded part
    // of a face and the rest of it below the panels.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelEffect12, Panel1, Panel3, Panel4, Panel5, Panel7, Panel10,
                                                      Panel11, Panel15, Panel18, GroupBox2, Panel2, Panel6, Panel8,
                                                      Panel16, Panel12, Panel20, Panel21})
        fColumns->AddBlock(w, RightGroup, w == GroupBox2 || w == Panel20);
    // What still does not fit scrolls; the buttons stay in view.
    ScrollBox1 = Named(new TFormScrollArea(this, Panel13), "ScrollBox1");
    // The filters route resizes of the scroll box and layout requests of Panel13 to this form,
    // which passes them on to ColumnsEvent.
    ScrollBox1->installEventFilter(this);
    Panel13->installEventFilter(this);

    // At the bottom the side tabs and the copy at the left, the buttons at the
    // right, on two lines where the window is narrow for one.
    auto* sides = Named(new QWidget(this), "SideRow");
    auto* sideRow = new QHBoxLayout(sides);
    sideRow->setContentsMargins(0, 0, 0, 0);
    sideRow->addWidget(TabSet1);
    sideRow->addWidget(RadioButton13);
    auto* buttons = Named(new QWidget(this), "ButtonRow");
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn1})
        buttonRow->addWidget(b);
    // Kept so that the constructor can hide the whole side row in 3D-face mode.
    fSideRow = sides;
    auto* bottom = new TWrappingRowLayout;
    bottom->AddPart(sides);
    bottom->AddPart(buttons);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(8, 4, 8, 8);
    // Panel14 at the top; the scroll area takes all spare height, and the face tabs and the bottom
    // row follow.
    form->addWidget(Panel14);
    form->addWidget(ScrollBox1, 1);
    form->addWidget(TabControl1);
    form->addLayout(bottom);
}

void TRandvoorwaarden::RetranslateTexts()
{
    // SetTexts runs first; the texts below override or add to what it set.
    SetTexts();
    LabelEffect13->SetCaption(LoadUIText(844));
    Zijde->setText(fFaces ? QString() : LoadUIText(1028));
    // What the texts show of the side: the type of the load and the chosen curve.
    if (!fFaces && RadioGroup2->ItemIndex() == 0)
        GroupBox1->setTitle(LoadUIText(337));
    if (fFaces) {
        ShowFaceHeadings();
        const QRadioButton* curve = CheckedTemperatureButton();
        // The label stays empty while CheckBox3 is checked or when no curve is checked; otherwise
        // it repeats the checked curve's caption.
        Label45->setText(CheckBox3->isChecked() || !curve ? QString() : curve->text());
    }
}

void TRandvoorwaarden::SetTexts()
{
    const auto t = [](int n) { return LoadUIText(n); };
    setWindowTitle(t(fFaces ? 917 : 348)); // six faces in 3D: the caption of the command that opens it

    RadioGroup2->setTitle(t(349));
    RadioGroup2->SetItems({t(350), t(351), t(352)});
    RadioGroup2->setToolTip(t(353));
    RadioGroup2->Item(0)->setToolTip(t(1148));
    // Only the first load-type item is enlarged to 12 points and coloured red.
    QFont big = RadioGroup2->Item(0)->font();
    big.setPointSize(12);
    RadioGroup2->Item(0)->setFont(big);
    RadioGroup2->Item(0)->setStyleSheet(QStringLiteral("color: red;"));
    RadioGroup2->Item(1)->setToolTip(t(1149));
    RadioGroup2->Item(2)->setToolTip(t(1149));

    GroupBox1->setTitle(t(354));
    RadioButton1->setText(t(355));
    RadioButton2->setText(t(356));
    RadioButton3->setText(t(357));
    RadioButton4->setText(t(358));
    RadioButton5->setText(t(359));
    RadioButton11->setText(t(360));
    RadioButton12->setText(t(388));
    RadioButton14->setText(t(1030));
    RadioButton15->setText(QStringLiteral("RABT-ZTV ") + t(1153));
    RadioGroup1->setTitle(t(1154));
    RadioGroup1->SetItems({t(1155), t(1156)});
    SetButtonTexts(BitBtn4, t(260));
    SetButtonTexts(BitBtn5, t(260));

    GroupBox3->setTitle(t(361));
    RadioButton9->setText(t(362) + QStringLiteral(" (α)"));
    RadioButton10->setText(t(363));
    Label18->setText(t(362) + QStringLiteral(" [W/m2°C]"));
    GroupBox2->setTitle(t(364));
    RadioButton6->setText(t(365));
    RadioButton7->setText(t(366));
    RadioButton8->setText(t(367));
    SetButtonTexts(BitBtn2, t(290));
    SetButtonTexts(BitBtn3, t(33), t(1223));
    SetButtonTexts(BitBtn1, t(1179));

    // Panel captions come after the left column's captions; the face texts come last.
    SetPanelTexts();
    SetFaceTexts();
}

// Captions of the input panels on the right.
void TRandvoorwaarden::SetPanelTexts()
{
    const auto t = [](int n) { return LoadUIText(n); };
    // One shared caption for the starting value of every temperature panel.
    const QString atStart = t(375) + QStringLiteral(" = 0 [°C]");
    const QString degrees = QStringLiteral(" [°C]");
    const QString minutes = QStringLiteral(" [min.]");
    LabelEffect5->SetCaption(t(368));
    Label9->setText(t(247));
    LabelEffect7->SetCaption(t(369));
    QLabel* firstCaptions[] = {Label11, Label12, Label13, Label14};
    const QString sineTexts[] = {t(370) + minutes, t(371) + minutes, t(372) + degrees, t(373) + degrees};
    QLabel* secondCaptions[] = {Label23, Label24, Label25, Label26};
    // Both sine blocks get the same four captions; the bold headings Label22 and Label27 set them
    // apart.
    for (int i = 0; i < 4; ++i) {
        firstCaptions[i]->setText(sineTexts[i]);
        secondCaptions[i]->setText(sineTexts[i]);
    }
    Label22->setText(t(111));
    Label27->setText(t(116));
    CheckBox2->setText(t(387));
    LabelEffect4->SetCaption(t(374));
    Label7->setText(atStart);
    Label8->setText(t(376));
    LabelEffect3->SetCaption(t(377));
    Label5->setText(atStart);
    Label6->setText(t(376));
    LabelEffect1->SetCaption(t(378));
    Label19->setText(atStart);
    Label1->setText(t(379) + degrees);
    Label2->setText(t(376));
    LabelEffect9->SetCaption(t(386));
    Label20->setText(atStart);
    Label21->setText(t(376));
    LabelEffect10->SetCaption(t(388));
    Label28->setText(atStart);
    Label29->setText(t(376));
    LabelEffect6->SetCaption(t(380));
    Label10->setText(t(247));
    LabelEffect8->SetCaption(t(381));
    Label15->setText(t(382));
    Label16->setText(t(383));
    Label17->setText(t(128) + QStringLiteral(" [kW/m2]"));
    LabelEffect2->SetCaption(t(384));
    Label3->setText(t(385) + QStringLiteral(" [kW/m2]"));
    Label4->setText(t(376));
    Label30->setText(t(389) + degrees);
    Label30->setToolTip(t(390));
    CheckBox1->setText(t(735));
    CheckBox5->setText(t(1152));
    Label31->setText(t(1031) + degrees);
    LabelEffect14->SetCaption(t(1031) + degrees);
    RadioButton13->setText(t(1029));
    TabSet1->setTabText(0, t(1028));
    TabSet1->setTabText(1, t(1033));
    Label37->setText(t(1160));
    Label36->setText(t(1161));

    CheckBox4->setText(t(1141));
    CheckBox4->setToolTip(t(1151));
    LabeledEdit1Label->setText(t(1150));
    LabeledEdit2Label->setText(t(86) + QStringLiteral(" (εs)"));
    Label32->setText(QStringLiteral("≥ 0 ≤ 1"));
    Label33->setText(QStringLiteral("≥ 0 ≤ 1"));
    Label34->setText(QStringLiteral("Tf =") + t(1159));
    Label35->setText(QStringLiteral("Ts = ") + t(1158));

    // Units under the captions, so the columns stay narrow.
    const QStringList heads = {t(242), t(160) + QStringLiteral("\n[min.]")};
    HyperGrid1->setHorizontalHeaderLabels(heads + QStringList{t(158) + QStringLiteral("\n[°C]")});
    HyperGrid2->setHorizontalHeaderLabels(heads + QStringList{t(346) + QStringLiteral("\n[kW/m2]")});
    // Run after the header labels are set, since the widths come from the new captions.
    FitPointGrid(HyperGrid1);
    FitPointGrid(HyperGrid2);
}
