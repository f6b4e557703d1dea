// The geometry window: construction, captions and wiring.
#include "model3d/gui/CalidrexGeometrie3D.h"

#include "app/gui/ChildWindows.h"
#include "app/gui/JobTextMemo.h"
#include "app/gui/Named.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/SpinEdit.h"
#include "controls/LBLEFFCT.h"
#include "controls/RealSpin.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/gui/NodeTables3D.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <initializer_list>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSizePolicy>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Creates a label carrying an object name; its text comes later from SetCaptions.
QLabel* NewNamedLabel(QWidget* parent, const char* name)
{
    return Named(new QLabel(parent), name);
}

// A small boxed frame of fixed size 22 by 16. PaintCategoryColour fills such a frame with a
// category colour.
QFrame* NewShape(QWidget* parent, const char* name)
{
    auto* f = Named(new QFrame(parent), name);
    f->setFixedSize(22, 16);
    f->setFrameStyle(QFrame::Box | QFrame::Plain);
    return f;
}

// Node tables get no row header, rows four pixels taller than the font, and a last column that
// takes the spare width.
QTableView* NewNodeView(QWidget* parent, const char* name)
{
    auto* v = Named(new QTableView(parent), name);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

} // namespace

// One hook set for the process. The function-local static is built on the first call and the same
// object is returned on every later call.
TGeometry3DHooks& Geometry3DHooks()
{
    static TGeometry3DHooks hooks;
    return hooks;
}

void PaintCategoryColour(QFrame* shape, int category)
{
    // Categories count from 1. Zero, a negative number, or one beyond the colour list gives colour
    // 0, painted as black.
    const auto& colours = Model3D.CategorieKleuren;
    const TColor c = category >= 1 && size_t(category) <= colours.size() ? colours[size_t(category - 1)] : 0;
    // TColor holds red in its lowest byte, green in the next and blue in the third, so 0x00FF8000
    // gives rgb(0, 128, 255).
    shape->setStyleSheet(QStringLiteral("QFrame { background-color: rgb(%1, %2, %3); }")
                             .arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
}

TGeometrie3D::TGeometrie3D(QWidget* parent)
    : TCalidrexForm(QStringLiteral("Geometrie3D"), parent)
{
    // The models come first because BuildNodeColumn hands them to the node views.
    fNodes = new TNodeTableModel3D(this);
    fCategoryNodes = new TNodeListModel3D(this);
    // Every widget exists before LayOut places it and before ConnectHandlers wires it.
    BuildGridColumn();
    BuildCategoryColumn();
    BuildNodeColumn();
    BitBtn1 = NewButton(this, "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn3 = NewHelpButton(this, "BitBtn3");
    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(500);
    Timer2 = Named(new QTimer(this), "Timer2");
    Timer2->setInterval(750);
    LayOut();
    ConnectHandlers();

    RasterGrafischWeergeven = true;
    SetCaptions();
    FillBaseChoice();
    {
        const bool filling = std::exchange(fFilling, true); // shown, not typed
        Edit1->setText(QString::number(Model3D.AantalBlokkenXRichting));
        fFilling = filling;
    }
    fNodes->Refill(false);
    // A first size before scaling; on the first show the frame is refitted to the three columns.
    resize(1180, 720);
    ScaleFormToScreen(this);
    // Blinking starts here, and each tick of either timer runs Blink.
    Timer1->start();
    Timer2->start();
}

TGeometrie3D::~TGeometrie3D()
{
    // The global pointer is cleared only while it still names this window, so a different window
    // registered there is left alone.
    if (Geometrie3D == this)
        Geometrie3D = nullptr;
}

void TGeometrie3D::BuildGridColumn()
{
    LabelEffect2 = NewHeadline(this, "LabelEffect2");
    LabelEffect1 = NewHeadline(this, "LabelEffect1");
    TabControl2 = Named(new QTabBar(this), "TabControl2");
    // Three tabs, one per axis in the order of fAxis (0, 1, 2); their texts come from SetCaptions.
    for (int axis = 0; axis < 3; ++axis)
        TabControl2->addTab(QString());
    Label21 = NewNamedLabel(this, "Label21");
    Edit1 = Named(new QLineEdit(this), "Edit1");
    Edit1->setFixedWidth(50);
    SpinButton1 = Named(new TSpinButton(this), "SpinButton1");
    SpinButton1->setFixedWidth(16);
    SpinButton1->SetFocusControl(Edit1);
    StringGrid1 = Named(new QTableWidget(this), "StringGrid1");
    // Five columns, as ShowAxis fills them: caption, length, intervals, step and running total.
    StringGrid1->setColumnCount(5);
    StringGrid1->verticalHeader()->hide();
    // Rows six pixels taller than the font.
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StringGrid1->setMinimumWidth(420);
    BitBtn4 = NewButton(this, "BitBtn4");
    Label26 = NewNamedLabel(this, "Label26");
    // Label26 sits beside the grid command in the bottom row but starts hidden.
    Label26->hide();
}

void TGeometrie3D::BuildCategoryColumn()
{
    LabelEffect3 = NewHeadline(this, "LabelEffect3");
    Panel2 = Named(new QFrame(this), "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setAutoFillBackground(true);
    Label1 = NewNamedLabel(Panel2, "Label1");
    Label2 = NewNamedLabel(Panel2, "Label2");
    SpinEdit1 = Named(new TSpinEdit(Panel2), "SpinEdit1");
    // The number of categories runs from 1 to MaxCategories.
    SpinEdit1->MinValue = 1;
    SpinEdit1->MaxValue = MaxCategories;
    SpinEdit1->setFixedWidth(60);
    TabControl1 = Named(new QTabBar(this), "TabControl1");
    TabControl1->setExpanding(false);
    TabControl1->setUsesScrollButtons(true);
    Label6 = NewNamedLabel(this, "Label6");
    Label15 = NewNamedLabel(this, "Label15");
    Label3 = NewNamedLabel(this, "Label3");
    Label4 = NewNamedLabel(this, "Label4");
    SpinEdit2 = Named(new TSpinEdit(this), "SpinEdit2");
    SpinEdit3 = Named(new TSpinEdit(this), "SpinEdit3");
    for (TSpinEdit* s : {SpinEdit2, SpinEdit3}) {
        s->MinValue = 1;
        // The point counts of the two property tables, each 1 to 25.
        s->MaxValue = 25;
        s->setFixedWidth(60);
    }
    HyperGrid1 = new TPropertyGrid(this, "HyperGrid1", 3);
    HyperGrid2 = new TPropertyGrid(this, "HyperGrid2", 3);
    BitBtn6 = NewButton(this, "BitBtn6");
    BitBtn5 = NewButton(this, "BitBtn5");
    BitBtn14 = NewButton(this, "BitBtn14");
    BitBtn15 = NewButton(this, "BitBtn15");
    Label8 = NewNamedLabel(this, "Label8");
    Label9 = NewNamedLabel(this, "Label9");
    MaskEdit3 = new TRealEdit(this, "MaskEdit3");
    MaskEdit5 = new TRealEdit(this, "MaskEdit5");
    MaskEdit3->setMinimumWidth(100);
    MaskEdit5->setMinimumWidth(100);
    Label10 = NewNamedLabel(this, "Label10");
    Label11 = NewNamedLabel(this, "Label11");
    Memo1 = Named(new TJobTextMemo(this), "Memo1");
    Memo1->setMaximumHeight(90);
    Label20 = NewNamedLabel(this, "Label20");
    Shape3 = NewShape(this, "Shape3");
    Panel6 = Named(new QFrame(this), "Panel6");
    Panel6->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label7 = NewNamedLabel(Panel6, "Label7");
    Label13 = NewNamedLabel(Panel6, "Label13");
    Label12 = NewNamedLabel(Panel6, "Label12");
    MaskEdit6 = Named(new QLineEdit(Panel6), "MaskEdit6");
    // The mask admits two digits.
    MaskEdit6->setInputMask(QStringLiteral("99"));
    MaskEdit6->setFixedWidth(36);
    Button2 = NewButton(Panel6, "Button2");
    BitBtn16 = NewButton(this, "BitBtn16");
    BitBtn16->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    BitBtn17 = NewButton(this, "BitBtn17");
    BitBtn17->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    LabelEffect4 = NewHeadline(this, "LabelEffect4");
    Label14 = NewNamedLabel(this, "Label14");
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    Label24 = NewNamedLabel(this, "Label24");
    Shape2 = NewShape(this, "Shape2");
}

void TGeometrie3D::BuildNodeColumn()
{
    LabelEffect5 = NewHeadline(this, "LabelEffect5");
    StringGrid2 = NewNodeView(this, "StringGrid2");
    StringGrid2->setModel(fNodes);
    StringGrid2->horizontalHeader()->setStretchLastSection(false);
    StringGrid2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    StringGrid2->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    StringGrid2->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Room for a node number, its coordinates and its category side by side.
    const QFontMetrics metrics(StringGrid2->font());
    // A sample of the widest expected coordinates: negative numbers of the longest formatted form,
    // joined by commas.
    const QString widest = RealToStr(8, 8, 3, -888.888).trimmed() + QLatin1Char(',') +
                           RealToStr(8, 8, 1, -888.8).trimmed() + QLatin1Char(',') + RealToStr(8, 8, 1, -888.8).trimmed();
    // The minimum width is that sample after a node number and a category word, plus a vertical
    // scroll bar and 48 pixels of padding, but never less than 320.
    StringGrid2->setMinimumWidth(std::max(320, metrics.horizontalAdvance(QStringLiteral("88888 Category ") + widest) +
                                                   StringGrid2->verticalScrollBar()->sizeHint().width() + 48));
    Label5 = NewNamedLabel(this, "Label5");
    Button1 = NewButton(this, "Button1");
    Label19 = NewNamedLabel(this, "Label19");
    Label22 = NewNamedLabel(this, "Label22");
    ComboBox2 = Named(new QComboBox(this), "ComboBox2");
    Shape1 = NewShape(this, "Shape1");
    StringGrid3 = NewNodeView(this, "StringGrid3");
    StringGrid3->setModel(fCategoryNodes);
    // The category node table is for display only: it has no selection, no keyboard focus, and a
    // fixed width of 90 pixels.
    StringGrid3->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid3->setFocusPolicy(Qt::NoFocus);
    StringGrid3->horizontalHeader()->setStretchLastSection(false);
    StringGrid3->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid3->setFixedWidth(90);
    SpeedButton10 = Named(new QToolButton(this), "SpeedButton10");
    SpeedButton10->setText(QStringLiteral("3D"));
    Label25 = NewNamedLabel(this, "Label25");
    BitBtn7 = NewButton(this, "BitBtn7");
    Label16 = NewNamedLabel(this, "Label16");
    Label23 = NewNamedLabel(this, "Label23");
}

void TGeometrie3D::LayOut()
{
    auto* grid = new QVBoxLayout;
    grid->addWidget(LabelEffect2);
    grid->addWidget(LabelEffect1);
    grid->addWidget(TabControl2);
    auto* count = new QHBoxLayout;
    count->addWidget(Label21);
    count->addWidget(Edit1);
    count->addWidget(SpinButton1);
    count->addStretch(1);
    grid->addLayout(count);
    // The block table takes the column's spare height.
    grid->addWidget(StringGrid1, 1);

    auto* panel2 = new QGridLayout(Panel2);
    panel2->addWidget(Label1, 0, 0);
    panel2->addWidget(Label2, 1, 0);
    // The category count spans both caption rows.
    panel2->addWidget(SpinEdit1, 0, 1, 2, 1);
    auto* copy = new QGridLayout(Panel6);
    copy->addWidget(Label7, 0, 0, 1, 3);
    copy->addWidget(Label13, 1, 0);
    copy->addWidget(MaskEdit6, 1, 1);
    copy->addWidget(Label12, 1, 2);
    copy->addWidget(Button2, 1, 3);

    // The conductivity and the specific heat side by side, or one below the
    // other where the column is narrow for both.
    const auto half = [this](const char* name, QWidget* title, QWidget* count, std::initializer_list<QWidget*> row,
                             QWidget* table) {
        auto* w = Named(new QWidget(this), name);
        auto* g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        // The title goes on row 0, the count caption on row 1, the three controls on row 2, and
        // the table on row 3, which takes the spare height.
        g->addWidget(title, 0, 0, 1, 3);
        g->addWidget(count, 1, 0, 1, 3);
        int c = 0;
        for (QWidget* x : row)
            g->addWidget(x, 2, c++);
        g->addWidget(table, 3, 0, 1, 3);
        g->setRowStretch(3, 1);
        return w;
    };
    fHalves[0] = half("ConductivityPart", Label6, Label3, {SpinEdit2, BitBtn6, BitBtn14}, HyperGrid1);
    fHalves[1] = half("SpecificHeatPart", Label15, Label4, {SpinEdit3, BitBtn5, BitBtn15}, HyperGrid2);
    // A box layout rather than a fixed row, so FitCategoryColumn can turn it from left-to-right to
    // top-to-bottom.
    fPropertyHalves = new QBoxLayout(QBoxLayout::LeftToRight);
    fPropertyHalves->addWidget(fHalves[0]);
    fPropertyHalves->addWidget(fHalves[1]);
    auto* colour = Named(new QWidget(this), "CategoryColour");
    auto* colourRow = new QHBoxLayout(colour);
    colourRow->setContentsMargins(0, 0, 0, 0);
    colourRow->addWidget(Label20);
    colourRow->addWidget(Shape3);
    colourRow->addStretch(1);
    // The property-file buttons below the start temperature and its caption.
    auto* files = Named(new QWidget(this), "PropertyFiles");
    auto* filesRow = new QHBoxLayout(files);
    filesRow->setContentsMargins(0, 0, 0, 0);
    filesRow->addWidget(BitBtn16);
    filesRow->addWidget(BitBtn17);
    filesRow->addStretch(1);
    // MaskEdit3 and MaskEdit5 go on rows 0 and 1 with the colour swatch beside the first, the file
    // buttons on row 2, and the memo spanning rows 3 and 4 beside its two captions. Column 2 takes
    // the spare width.
    auto* fields = new QGridLayout;
    fields->addWidget(Label8, 0, 0);
    fields->addWidget(MaskEdit3, 0, 1);
    fields->addWidget(colour, 0, 2);
    fields->addWidget(Label9, 1, 0);
    fields->addWidget(MaskEdit5, 1, 1);
    fields->addWidget(files, 2, 0, 1, 3);
    fields->addWidget(Label10, 3, 0);
    fields->addWidget(Label11, 4, 0, Qt::AlignTop);
    fields->addWidget(Memo1, 3, 1, 2, 2);
    fields->setColumnStretch(2, 1);

    auto* categories = new QVBoxLayout;
    categories->addWidget(LabelEffect3);
    categories->addWidget(Panel2, 0, Qt::AlignLeft);
    categories->addWidget(TabControl1);
    categories->addLayout(fPropertyHalves, 1);
    categories->addLayout(fields);
    categories->addWidget(Panel6);

    auto* listHead = new QHBoxLayout;
    listHead->addWidget(Label19);
    listHead->addWidget(ComboBox2);
    listHead->addWidget(Label22);
    listHead->addWidget(Shape1);
    listHead->addWidget(SpeedButton10);
    listHead->addStretch(1);
    auto* nodeTables = new QHBoxLayout;
    nodeTables->addWidget(StringGrid2, 1);
    nodeTables->addWidget(StringGrid3);
    auto* equal = new QHBoxLayout;
    equal->addWidget(Label5, 1);
    equal->addWidget(Button1);
    auto* generator = new QGridLayout;
    generator->addWidget(Label25, 0, 0, 1, 2);
    generator->addWidget(BitBtn7, 1, 0, 2, 1);
    generator->addWidget(Label16, 1, 1);
    generator->addWidget(Label23, 2, 1);
    auto* nodes = new QVBoxLayout;
    nodes->addWidget(LabelEffect5);
    nodes->addLayout(listHead);
    nodes->addLayout(nodeTables, 1);
    nodes->addLayout(equal);
    nodes->addLayout(generator);

    // The holder has no parent until ScrollBox1->setWidget takes it. The three columns are its
    // children, and ArrangeColumns places them.
    auto* holder = Named(new QWidget, "Columns");
    fColumnGrid = new QGridLayout(holder);
    fColumnGrid->setContentsMargins(0, 0, 0, 0);
    const char* names[3] = {"ColumnGrid", "ColumnCategories", "ColumnNodes"};
    QLayout* contents[3] = {grid, categories, nodes};
    for (int c = 0; c < 3; ++c) {
        fColumn[c] = Named(new QWidget(holder), names[c]);
        contents[c]->setContentsMargins(0, 0, 0, 0);
        fColumn[c]->setLayout(contents[c]);
    }
    // Resizes of the category column decide how its two tables stand; eventFilter handles the
    // scroll area and the holder below.
    fColumn[1]->installEventFilter(this);
    // Starts side by side; the first resize of ScrollBox1 picks the count that fits.
    ArrangeColumns(3);
    // A workspace narrower than the three columns shows them in two or one;
    // one lower than they are scrolls them; the buttons stay in view.
    ScrollBox1 = Named(new QScrollArea(this), "ScrollBox1");
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->setWidget(holder);
    ScrollBox1->installEventFilter(this);
    holder->installEventFilter(this);
    // Below the columns, always in view: the base material, the grid command
    // and the window's buttons, in one row where there is room, else wrapped.
    const auto part = [this](const char* name, std::initializer_list<QWidget*> widgets) {
        auto* w = Named(new QWidget(this), name);
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); // the stretch beside it takes the room
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget* c : widgets)
            row->addWidget(c);
        return w;
    };
    fBottomPart[0] = part("BaseMaterialRow", {LabelEffect4, Label14, ComboBox1, Label24, Shape2});
    fBottomPart[1] = part("GridCommandRow", {BitBtn4, Label26});
    fBottomPart[2] = part("ButtonRow", {BitBtn1, BitBtn2, BitBtn3});
    fBottom = Named(new QWidget(this), "BottomRow");
    auto* lines = new QVBoxLayout(fBottom);
    lines->setContentsMargins(0, 0, 0, 0);
    // Three empty lines, each with a horizontal layout, into which ArrangeBottomRow puts the three
    // parts.
    for (QWidget*& line : fBottomLine) {
        line = new QWidget(fBottom);
        (new QHBoxLayout(line))->setContentsMargins(0, 0, 0, 0);
        lines->addWidget(line);
    }
    // Starts as one row; FitBottomRow changes it whenever fBottom is resized or laid out again.
    ArrangeBottomRow(1);
    fBottom->installEventFilter(this);
    auto* form = new QVBoxLayout(this);
    // The scroll area takes all spare height and the bottom row only what it needs, so the buttons
    // stay in view.
    form->addWidget(ScrollBox1, 1);
    form->addWidget(fBottom);
}

void TGeometrie3D::FitBottomRow()
{
    // A spacing of zero or less, meaning none is set, counts as 6 pixels.
    const int gap = fBottomLine[0]->layout()->spacing() > 0 ? fBottomLine[0]->layout()->spacing() : 6;
    int width[3];
    // The left margin is left out because it is the BottomIndent that only the one-row arrangement
    // gives part 1.
    for (int p = 0; p < 3; ++p)
        width[p] = fBottomPart[p]->sizeHint().width() - fBottomPart[p]->layout()->contentsMargins().left();
    // It may become as narrow as its widest part: a narrow window keeps room
    // for a window beside it.
    fBottom->setMinimumWidth(std::max({width[0], width[1], width[2]}));
    const int room = fBottom->width();
    // With widths 300, 120 and 250 and a gap of 6, one row needs 682 plus BottomIndent and two
    // rows need max(300, 376) = 376. A row 500 wide therefore gets two lines.
    if (width[0] + BottomIndent + width[1] + width[2] + 2 * gap <= room)
        ArrangeBottomRow(1);
    else if (std::max(width[0], width[1] + width[2] + gap) <= room)
        ArrangeBottomRow(2);
    else
        ArrangeBottomRow(3);
}

void TGeometrie3D::ArrangeBottomRow(int rows)
{
    // An unchanged row count rebuilds nothing, so repeated resizes cost little.
    if (rows == fBottomRows)
        return;
    fBottomRows = rows;
    // Taking an item out of a line leaves its part alive (stretches go).
    for (QWidget* line : fBottomLine)
        while (QLayoutItem* item = line->layout()->takeAt(0))
            delete item;
    const auto line = [this](int l) { return static_cast<QHBoxLayout*>(fBottomLine[l]->layout()); };
    // One row: the base material, the grid command a little apart, the buttons
    // at the right. Two: the buttons beside the grid command. Three: one each.
    fBottomPart[1]->layout()->setContentsMargins(rows == 1 ? BottomIndent : 0, 0, 0, 0);
    // One row gives part 0, part 1, a stretch and part 2. Two rows give part 0 and a stretch, then
    // part 1, a stretch and part 2. Three rows give each part its own line, with the buttons after
    // a stretch at the right.
    line(0)->addWidget(fBottomPart[0]);
    line(rows == 1 ? 0 : 1)->addWidget(fBottomPart[1]);
    for (int l = 0; l < rows; ++l)
        line(l)->addStretch(1);
    line(rows - 1)->addWidget(fBottomPart[2]);
    // Only a line hidden before is shown (showing one lays out the row at once,
    // before its controls are filled).
    for (int l = 0; l < 3; ++l)
        if (l >= rows)
            fBottomLine[l]->hide();
        else if (fBottomLine[l]->isHidden() && fBottomLine[l]->testAttribute(Qt::WA_WState_ExplicitShowHide))
            fBottomLine[l]->show();
}

int TGeometrie3D::ColumnsThatFit() const
{
    // The room leaves out a vertical scroll bar, so the choice holds whether or not one appears.
    const int room = ScrollBox1->width() - ScrollBox1->verticalScrollBar()->sizeHint().width();
    const int gap = fColumnGrid->horizontalSpacing() > 0 ? fColumnGrid->horizontalSpacing() : 6;
    // Columns side by side show the material properties' tables side by side.
    const int width[3] = {fColumn[0]->minimumSizeHint().width(), CategoryColumnLeast(false),
                          fColumn[2]->minimumSizeHint().width()};
    // With least widths 400, 500 and 350 and a gap of 6, three columns need 1262. Two need only
    // 500 + 400 + 6 = 906, because the grid and node columns share one column.
    if (width[0] + width[1] + width[2] + 2 * gap <= room)
        return 3;
    if (std::max(width[0], width[2]) + width[1] + gap <= room)
        return 2;
    return 1;
}

void TGeometrie3D::ArrangeColumns(int count)
{
    if (count == fColumnCount)
        return;
    fColumnCount = count;
    for (QWidget* column : fColumn)
        fColumnGrid->removeWidget(column);
    // Stretches left from the previous arrangement are first reset on all three rows and columns.
    for (int c = 0; c < 3; ++c) {
        fColumnGrid->setColumnStretch(c, 0);
        fColumnGrid->setRowStretch(c, 0);
    }
    if (count == 3) {
        // Side by side: the grid, the material properties, the grid points.
        fColumnGrid->addWidget(fColumn[0], 0, 0);
        fColumnGrid->addWidget(fColumn[1], 0, 1);
        fColumnGrid->addWidget(fColumn[2], 0, 2);
        fColumnGrid->setColumnStretch(0, 5);
        fColumnGrid->setColumnStretch(1, 5);
        fColumnGrid->setColumnStretch(2, 4);
    } else if (count == 2) {
        // The grid points under the grid, the material properties beside both.
        fColumnGrid->addWidget(fColumn[0], 0, 0);
        fColumnGrid->addWidget(fColumn[2], 1, 0);
        // The category column spans both rows beside the stacked grid and node columns.
        fColumnGrid->addWidget(fColumn[1], 0, 1, 2, 1);
        fColumnGrid->setColumnStretch(0, 1);
        fColumnGrid->setColumnStretch(1, 1);
        fColumnGrid->setRowStretch(1, 1);
    } else {
        for (int c = 0; c < 3; ++c)
            fColumnGrid->addWidget(fColumn[c], c, 0);
        // In one column, the node column on row 2 takes the spare height.
        fColumnGrid->setRowStretch(2, 1);
    }
}

int TGeometrie3D::CategoryColumnLeast(bool narrowTables) const
{
    // The least width of each part of the column, the tables side by side or
    // one below the other.
    const int first = fHalves[0]->minimumSizeHint().width(), second = fHalves[1]->minimumSizeHint().width();
    // Halves of 250 and 270 with a spacing of 6 give 526 side by side and 270 stacked. Empty items
    // are skipped, and a wider other part of the column wins.
    const int tables = narrowTables ? std::max(first, second) : first + fPropertyHalves->spacing() + second;
    QLayout* column = fColumn[1]->layout();
    int least = 0;
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        if (!item->isEmpty())
            least = std::max(least, item->layout() == fPropertyHalves ? tables : item->minimumSize().width());
    }
    return least + column->contentsMargins().left() + column->contentsMargins().right();
}

void TGeometrie3D::FitCategoryColumn()
{
    // The tables stack as soon as the column is narrower than they need side by side.
    const bool narrow = fColumn[1]->width() < CategoryColumnLeast(false);
    // The direction is set only when it changes, not on every resize.
    if (narrow != fNarrowTables) {
        fNarrowTables = narrow;
        fPropertyHalves->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

void TGeometrie3D::KeepAColumnWhole()
{
    // The window may become as narrow as its widest column, never narrower: its
    // columns scroll up and down, not sideways.
    const int categories = CategoryColumnLeast(true);
    // The category column may not shrink below the width its tables need stacked.
    if (fColumn[1]->minimumWidth() != categories)
        fColumn[1]->setMinimumWidth(categories);
    int widest = 0;
    // A column without an explicit minimum counts with its minimum size hint.
    for (const QWidget* column : fColumn)
        widest = std::max(widest, column->minimumWidth() > 0 ? column->minimumWidth() : column->minimumSizeHint().width());
    // A scroll bar and both frame sides are added, so the widest column fits while the columns
    // scroll.
    const int least = widest + ScrollBox1->verticalScrollBar()->sizeHint().width() + 2 * ScrollBox1->frameWidth();
    // Set only when different, because each new minimum asks for a layout and the holder's layout
    // requests come back to eventFilter.
    if (ScrollBox1->minimumWidth() != least)
        ScrollBox1->setMinimumWidth(least);
}

bool TGeometrie3D::eventFilter(QObject* watched, QEvent* event)
{
    // A resize of the scroll area first picks the column count, then fixes the minimum widths for
    // that arrangement.
    if (watched == ScrollBox1 && event->type() == QEvent::Resize)
        ArrangeColumns(ColumnsThatFit());
    if ((watched == ScrollBox1 && event->type() == QEvent::Resize) ||
        (ScrollBox1 && watched == ScrollBox1->widget() && event->type() == QEvent::LayoutRequest))
        KeepAColumnWhole();
    if (watched == fColumn[1] && event->type() == QEvent::Resize)
        FitCategoryColumn();
    // Resized, or its texts changed (the language, the number of grid points).
    if (watched == fBottom && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        FitBottomRow();
    // Events always pass on; this filter consumes none.
    return TCalidrexForm::eventFilter(watched, event);
}

void TGeometrie3D::showEvent(QShowEvent* event)
{
    TCalidrexForm::showEvent(event);
    // Only the first show sizes the window; std::exchange returns the former flag and sets it.
    if (std::exchange(fSizedToColumns, true))
        return;
    // The window widens to its three columns rather than scrolling them, as far
    // as the workspace allows (once the frame has its first size and place).
    QTimer::singleShot(0, this, [this] {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (!frame)
            return;
        QSize margins = frame->size() - size();
        if (margins.width() < 0 || margins.height() < 0 || margins.height() > 100)
            margins = QSize(8, 30); // the frame has not laid its window out yet
        // Measured side by side; where the workspace is too narrow for that,
        // the window's resize puts them in two or one.
        ArrangeColumns(3);
        // How much the side-by-side columns want beyond the visible area, never negative in either
        // direction.
        const QSize more = (ScrollBox1->widget()->sizeHint() - ScrollBox1->viewport()->size()).expandedTo(QSize(0, 0));
        // The wanted frame is the window's size, at least 1180 by 720, plus that excess and the
        // frame's margins.
        FitFrameIntoWorkspace(frame, size().expandedTo(QSize(1180, 720)) + more + margins);
        // Then back to the count that the resulting width allows.
        ArrangeColumns(ColumnsThatFit());
    });
}

void TGeometrie3D::RetranslateTexts()
{
    SetCaptions();
    RetranslateNodeCounts();
    ShowAxisTexts();
    RetranslateBlockRows();
    RebuildCategoryTabs();
    ShowCategoryNumbers();
    // The node tables' headers and words in the new language, the table wide
    // enough for them beside the whole coordinates.
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{fNodes, fCategoryNodes}) {
        // Empty models are skipped, since for them the indexes built from rowCount() - 1 or
        // columnCount() - 1 would be invalid.
        if (model->columnCount() > 0)
            emit model->headerDataChanged(Qt::Horizontal, 0, model->columnCount() - 1);
        if (model->rowCount() > 0 && model->columnCount() > 0)
            emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
    }
    FitNodeTableWidth();
}

void TGeometrie3D::SetCaptions()
{
    // t is a short name for LoadUIText.
    const auto t = [](int n) { return LoadUIText(n); };
    setWindowTitle(t(767));
    const QString direction = QStringLiteral(" - ") + t(770);
    TabControl2->setTabText(0, QStringLiteral("X") + direction);
    TabControl2->setTabText(1, QStringLiteral("Y") + direction);
    // The third tab has a text before its Z.
    TabControl2->setTabText(2, t(1101) + QStringLiteral(" Z") + direction);
    // In the intervals header every space becomes a line break, so its words stack. Most other
    // headers put their unit on a second line.
    StringGrid1->setHorizontalHeaderLabels({t(959), t(768) + QStringLiteral("\n[m]"), QString(t(960)).replace(QLatin1Char(' '), QLatin1Char('\n')), QStringLiteral("Δn\n[m]"),
                                            t(961) + QStringLiteral("\n[m]")});
    StringGrid1->horizontalHeaderItem(1)->setToolTip(t(797));
    StringGrid1->horizontalHeaderItem(2)->setToolTip(t(797));
    StringGrid1->horizontalHeaderItem(3)->setToolTip(t(963));
    StringGrid1->horizontalHeaderItem(4)->setToolTip(t(963));
    LabelEffect2->SetCaption(t(964));
    LabelEffect3->SetCaption(t(1098));
    LabelEffect4->SetCaption(t(974));
    LabelEffect5->SetCaption(t(1097));
    StringGrid2->setToolTip(t(796));
    Label1->setText(t(780));
    Label2->setText(t(781));
    SpinEdit1->setToolTip(t(798));
    TabControl1->setToolTip(t(795));
    HyperGrid1->SetHeaders(t(242), t(158) + QStringLiteral(" [°C]"), t(776));
    HyperGrid2->SetHeaders(t(242), t(158) + QStringLiteral(" [°C]"), t(168));
    Label3->setText(t(247));
    Label4->setText(t(247));
    HyperGrid1->setToolTip(t(262) + QStringLiteral(" [W/m°C]"));
    HyperGrid2->setToolTip(t(168) + QStringLiteral(" [J/kg°C]"));
    // The same tooltip serves both EC buttons.
    const QString ec = t(715) + QStringLiteral("Eurocode EN 1992-1-2");
    SetButtonTexts(BitBtn14, QStringLiteral("EC"), ec);
    SetButtonTexts(BitBtn15, QStringLiteral("EC"), ec);
    SetButtonTexts(BitBtn6, t(260), t(261));
    SetButtonTexts(BitBtn5, t(260), t(261));
    Label8->setText(t(286) + QStringLiteral(" [kg/m3]"));
    Label9->setText(t(282) + QStringLiteral(" [°C]"));
    MaskEdit3->setToolTip(t(287));
    MaskEdit5->setToolTip(t(283));
    Label10->setText(t(775));
    Label11->setText(t(774));
    Label20->setText(t(818));
    Label7->setText(t(783));
    Label13->setText(t(784));
    SetButtonTexts(Button2, t(786));
    SetButtonTexts(BitBtn16, t(721), t(716));
    SetButtonTexts(BitBtn17, t(721), t(717));
    Label14->setText(t(772));
    Label24->setText(t(818));
    ComboBox1->setToolTip(t(800));
    SetButtonTexts(BitBtn4, t(771), t(799));
    SetButtonTexts(Button1, t(777), t(801));
    Label19->setText(t(924));
    Label22->setText(t(818));
    StringGrid3->setToolTip(t(822));
    SpeedButton10->setToolTip(t(925));
    Label25->setText(t(1102));
    SetButtonTexts(BitBtn7, t(779), t(794));
    Label16->setText(t(912));
    Label23->setText(t(975));
    SetButtonTexts(BitBtn1, t(1179));
    SetButtonTexts(BitBtn2, t(290));
    SetButtonTexts(BitBtn3, t(33), t(1223));
}

void TGeometrie3D::ConnectHandlers()
{
    connect(TabControl2, &QTabBar::currentChanged, this, &TGeometrie3D::TabControl2Change);
    // Code that sets Edit1 under fFilling does not run Edit1Change.
    connect(Edit1, &QLineEdit::textChanged, this, [this] {
        if (!fFilling)
            Edit1Change();
    });
    // textEdited comes only from the user. Writing back the filtered text raises textChanged, so
    // Edit1Change sees the filtered count.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& typed) {
        QString s = typed;
        FilterIntegerText(s);
        if (s != typed)
            Edit1->setText(s);
    });
    // The spin buttons step the block count up or down by one.
    SpinButton1->OnUpClick = [this](QObject*) { SpinButton1Click(1); };
    SpinButton1->OnDownClick = [this](QObject*) { SpinButton1Click(-1); };
    connect(StringGrid1, &QTableWidget::cellChanged, this, &TGeometrie3D::StringGrid1CellChanged);
    // The typed blocks are stored and checked when the table or the window is left.
    connect(qApp, &QApplication::focusChanged, this, &TGeometrie3D::FocusMoved);
    // Moving the current cell refreshes the step and total columns.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this] { ShowBlockTotals(); });

    // The number of categories applies when it is committed (Enter, leaving the
    // field, the spin buttons), not at every keystroke: a count passing through 1
    // on the way to 12 would move every node to the base material.
    SpinEdit1->OnExit = [this] { SpinEdit1Exit(); };
    connect(SpinEdit1->Edit(), &QLineEdit::returnPressed, this, [this] { SpinEdit1Exit(); });
    TSpinButton* steps = SpinEdit1->Button();
    // Each step handler already in place is wrapped, so the spin edit changes its value first and
    // the count is committed after.
    for (auto* handler : {&steps->OnUpClick, &steps->OnDownClick}) {
        auto step = *handler;
        *handler = [this, step](QObject* sender) {
            step(sender);
            SpinEdit1Exit();
        };
    }
    // tabBarClicked comes on the click, before the tab changes, so TabControl1Changing runs before
    // TabControl1Change.
    connect(TabControl1, &QTabBar::tabBarClicked, this, [this] { TabControl1Changing(); });
    connect(TabControl1, &QTabBar::currentChanged, this, &TGeometrie3D::TabControl1Change);
    // 1 stands for the conductivity table and 2 for the specific heat table, matching the two
    // halves built in LayOut.
    SpinEdit2->OnChange = [this] { PointCountChange(1); };
    SpinEdit3->OnChange = [this] { PointCountChange(2); };
    HyperGrid1->OnEdited = [this] { HyperGrid1Exit(); };
    HyperGrid2->OnEdited = [this] { HyperGrid2Exit(); };
    MaskEdit3->OnExit = [this] { MaskEdit3Exit(); };
    MaskEdit5->OnExit = [this] { MaskEdit5Exit(); };
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TGeometrie3D::Memo1Change);
    connect(ComboBox1, &QComboBox::activated, this, &TGeometrie3D::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TGeometrie3D::ComboBox2Change);

    connect(Button1, &QPushButton::clicked, this, &TGeometrie3D::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TGeometrie3D::Button2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TGeometrie3D::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TGeometrie3D::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TGeometrie3D::BitBtn2Click);
    SetDialogButtons(BitBtn1, BitBtn2);
    KeepReturn(SpinEdit1); // Return commits the number of categories
    connect(BitBtn6, &QPushButton::clicked, this, [this] { PictureClick(1); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { PictureClick(2); });
    connect(BitBtn14, &QPushButton::clicked, this, [this] { ConcreteClick(1); });
    connect(BitBtn15, &QPushButton::clicked, this, [this] { ConcreteClick(2); });
    connect(BitBtn7, &QPushButton::clicked, this, &TGeometrie3D::GeneratorClick);
    connect(SpeedButton10, &QToolButton::clicked, this, &TGeometrie3D::CategoryPictureClick);
    connect(BitBtn16, &QPushButton::clicked, this, &TGeometrie3D::BitBtn16Click);
    connect(BitBtn17, &QPushButton::clicked, this, &TGeometrie3D::BitBtn17Click);
    // Two blink flags toggle at different rates, and a tick of either timer refreshes both effects
    // through Blink.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Schakelaar = !Schakelaar;
        Blink();
    });
    connect(Timer2, &QTimer::timeout, this, [this] {
        SchakelaarPanel2 = !SchakelaarPanel2;
        Blink();
    });
}

void TGeometrie3D::Blink()
{
    // Only an enabled generator button blinks; a disabled one looks disabled.
    if (BitBtn7->isEnabled()) {
        // The generator button's text alternates blue and red, and its contents swap sides through
        // the layout direction, following Schakelaar.
        BitBtn7->setStyleSheet(Schakelaar ? QStringLiteral("QPushButton:enabled { color: blue; }")
                                          : QStringLiteral("QPushButton:enabled { color: red; }"));
        BitBtn7->setLayoutDirection(Schakelaar ? Qt::RightToLeft : Qt::LeftToRight);
    } else if (!BitBtn7->styleSheet().isEmpty()) {
        BitBtn7->setStyleSheet(QString());
        BitBtn7->setLayoutDirection(Qt::LeftToRight);
    }
    // Panel2 fills its own background, so its Window colour alternates between green and this
    // window's Base colour as SchakelaarPanel2 toggles.
    QPalette p = Panel2->palette();
    p.setColor(QPalette::Window, SchakelaarPanel2 ? QColor(Qt::green) : palette().color(QPalette::Base));
    Panel2->setPalette(p);
}
