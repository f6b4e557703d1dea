// The category generator: its controls, layout and captions.
#include "model3d/gui/CalidrexGeneratieCategorien.h"

#include "app/gui/Named.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/SpinEdit.h"
#include "app/gui/WrappingLayouts.h"
#include "controls/LBLEFFCT.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Every label of the window is made here with an object name, so findChild and style lookups can
// find it.
QLabel* NewLabel(QWidget* parent, const char* name) { return Named(new QLabel(parent), name); }

// A 28 by 18 pixel swatch beside each category box; PaintCategoryColour fills it later.
QFrame* NewSwatch(QWidget* parent, const char* name)
{
    auto* s = Named(new QFrame(parent), name);
    s->setFixedSize(28, 18);
    s->setFrameStyle(QFrame::Box | QFrame::Plain);
    return s;
}

// A raised panel for one section. EnableSections looks up PanelLayers, PanelVolumes and
// PanelCylinders by these names, so renaming them breaks enabling.
QFrame* NewSection(QWidget* parent, const char* name)
{
    auto* f = Named(new QFrame(parent), name);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return f;
}

// Shape count per section, 0 to 25; CountChange also clamps typed text to 25, so both limits must
// change together.
TSpinEdit* NewCount(QWidget* parent, const char* name)
{
    auto* s = Named(new TSpinEdit(parent), name);
    s->MinValue = 0;
    s->MaxValue = 25;
    s->setFixedWidth(70);
    return s;
}

// A three-column coordinate grid. The row height is the font height plus 4, and FitPointGrid sizes
// the grid from this default section size.
QTableWidget* NewPointGrid(QWidget* parent, const char* name, int rows)
{
    auto* g = Named(new QTableWidget(rows, 3, parent), name);
    g->setMinimumWidth(300);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return g;
}

// Once its captions are set, a point grid is as wide as its headers need and
// as high as its header and every row.
void FitPointGrid(QTableWidget* g)
{
    // The columns stretch to equal widths: each as wide as the widest caption.
    const QHeaderView* header = g->horizontalHeader();
    int widest = 0;
    for (int c = 0; c < g->columnCount(); ++c)
        widest = std::max(widest, header->sectionSizeHint(c));
    // Stretched columns share the width equally, so each needs the widest caption. For example,
    // captions asking 70, 90 and 80 pixels need 3 × 90 = 270.
    const int columns = widest * g->columnCount();
    const int frame = 2 * g->frameWidth();
    const QHeaderView* rows = g->verticalHeader();
    // Never narrower than the 300 set in NewPointGrid. The row header's width counts only while
    // that header is visible, plus both frame sides and 2 pixels slack.
    g->setMinimumWidth(std::max(300, columns + (rows->isHidden() ? 0 : rows->sizeHint().width()) + frame + 2));
    // Header, every row at its default height, and the frame; for example, a 40-pixel header, 8
    // rows of 20 and a 1-pixel frame give 40 + 160 + 2 + 2 = 204.
    g->setFixedHeight(header->sizeHint().height() + g->rowCount() * rows->defaultSectionSize() + frame + 2);
}

// A small sketch of the shapes a section describes (the help pictures).
QPixmap HelpSketch(int kind, bool alternate)
{
    // Draws a grey box in oblique view, then in red a narrow upright rectangle for kind 0, a
    // four-sided polygon for kind 1, or an ellipse for any other kind. The alternate flag only
    // makes the fill more opaque.
    QPixmap p(96, 72);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::darkGray, 1));
    g.drawRect(8, 14, 60, 46);
    g.drawLine(8, 14, 28, 4);
    g.drawLine(68, 14, 88, 4);
    g.drawLine(88, 4, 88, 50);
    g.drawLine(68, 60, 88, 50);
    g.drawLine(28, 4, 88, 4);
    g.setPen(QPen(QColor(200, 0, 0), 2));
    g.setBrush(QColor(255, 200, 160, alternate ? 200 : 120));
    if (kind == 0)
        g.drawRect(24, 14, 14, 46);
    else if (kind == 1)
        g.drawPolygon(QPolygon({QPoint(20, 30), QPoint(50, 26), QPoint(58, 52), QPoint(24, 56)}));
    else
        g.drawEllipse(QRect(26, 22, 24, 30));
    return p;
}

} // namespace

TGeneratieCategorien::TGeneratieCategorien(QWidget* parent)
    : TCalidrexForm(QStringLiteral("GeneratieCategorien"), parent)
{
    // Widgets are built and connected before the model is read, so every Show call below finds its
    // controls.
    BuildSections();
    ConnectHandlers();
    ScaleFormToScreen(this);
    SetHelpContext(this, 540);
    SetHelpContext(BitBtn3, 540);

    // The shape arrays are sized to their counts, with negative counts taken as 0, before anything
    // indexes them; Show and Store check their index against these sizes.
    TData3D& m = Model3D;
    // At least one category, so the combo boxes and ValidCategory's range 1..NCategorien are never
    // empty.
    m.NCategorien = std::max(m.NCategorien, 1);
    m.PrismaVorm.resize(size_t(std::max(m.NVolumes8Point, 0)));
    m.PrismaVormCategorie.resize(m.PrismaVorm.size());
    m.CilinderVorm.Coordinaten.resize(size_t(std::max(m.NVolumesCilinder, 0)));
    m.CilinderVorm.Straal.resize(m.CilinderVorm.Coordinaten.size());
    m.CilinderCategorie.resize(m.CilinderVorm.Coordinaten.size());
    const size_t layers = size_t(std::max(m.NVolumesLagen, 0));
    // New layers get direction 2, the third radio item (Z).
    m.LagenVorm.Richting.resize(layers, 2);
    m.LagenVorm.LaagsteWaarde.resize(layers);
    m.LagenVorm.HoogsteWaarde.resize(layers);
    m.LagenVormCategorie.resize(layers);
    // Each section starts at its first shape, matching the first tab built below.
    m.IndexVolumes8Point = m.IndexVolumeCilinder = m.IndexVolumesLagen = 0;

    SetGeneratorCaptions();
    FillCategoryBoxes();
    // fFilling makes CountChange return at once, so setting the spinners neither stores empty
    // grids nor resets the tabs.
    fFilling = true;
    SpinEdit3->SetValue(m.NVolumesLagen);
    SpinEdit1->SetValue(m.NVolumes8Point);
    SpinEdit2->SetValue(m.NVolumesCilinder);
    fFilling = false;
    // Tabs are rebuilt with signals blocked; a TabControl change would otherwise store the
    // still-empty grids into the model before ShowLayer, ShowVolume and ShowCylinder fill them.
    for (auto [spin, tabs, count] : {std::tuple{SpinEdit3, TabControl3, m.NVolumesLagen},
                                     {SpinEdit1, TabControl1, m.NVolumes8Point},
                                     {SpinEdit2, TabControl2, m.NVolumesCilinder}}) {
        const QSignalBlocker quiet(tabs);
        while (tabs->count())
            tabs->removeTab(0);
        for (int t = 1; t <= count; ++t)
            tabs->addTab(QStringLiteral("Volume ") + QString::number(t));
    }
    ShowLayer();
    ShowVolume();
    ShowCylinder();
    // The active category is that of the cylinder shown.
    if (m.NVolumesCilinder > 0 && !m.CilinderCategorie.empty())
        m.KeuzeCatagorie = m.CilinderCategorie[0];
    // Node count NX·NY·NZ, multiplied in 64 bits; for example, 200 × 200 × 100 gives 4 000 000.
    Label2->setText(QString::number(qint64(m.NX) * m.NY * m.NZ));
    // Each opening starts with none of the kinds marked as generated.
    m.LagenGeneren = m.Volume8PuntenGeneren = m.CilinderGeneren = false;
    m.AllesTegelijkGenereren = false;
    ShowSketches();
    Edit1Change();
    FormActivate();
    // Timer1 toggles the sketches every 2 s and Timer2 blinks the generate buttons every 0.5 s;
    // closeEvent stops both.
    Timer1->start(2000);
    Timer2->start(500);
}

TGeneratieCategorien::~TGeneratieCategorien()
{
    if (GeneratieCategorien == this)
        GeneratieCategorien = nullptr;
}

void TGeneratieCategorien::BuildSections()
{
    LabelEffect6 = NewHeadline(this, "LabelEffect6");
    // These labels belong to the heading; LayOut later places them above the sections.
    for (auto [label, name] : {std::pair{&Label4, "Label4"}, {&Label5, "Label5"}, {&Label1, "Label1"},
                               {&Label2, "Label2"}, {&Label26, "Label26"}, {&Label17, "Label17"},
                               {&Label18, "Label18"}, {&Label19, "Label19"}, {&Label20, "Label20"},
                               {&Label21, "Label21"}, {&Label22, "Label22"}})
        *label = NewLabel(this, name);
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    Label2->setFont(bold);
    // Images 1–3 and 5–7 hold the same three sketches, the second set with the denser fill;
    // ShowSketches shows one set. The event filter lets a click on any of them toggle the
    // animation.
    for (auto [image, name, kind, alt] : {std::tuple{&Image1, "Image1", 0, false}, {&Image2, "Image2", 1, false},
                                          {&Image3, "Image3", 2, false}, {&Image5, "Image5", 0, true},
                                          {&Image6, "Image6", 1, true}, {&Image7, "Image7", 2, true}}) {
        *image = NewLabel(this, name);
        (*image)->setPixmap(HelpSketch(kind, alt));
        (*image)->installEventFilter(this);
    }
    Timer1 = Named(new QTimer(this), "Timer1");
    Timer2 = Named(new QTimer(this), "Timer2");
    // Creation order sets the default keyboard order: layers, volumes, node list, cylinders,
    // whatever columns ArrangeSections later uses.
    QWidget* layers = BuildLayerSection();
    QWidget* volumes = BuildVolumeSection();
    QWidget* list = BuildListSection();
    QWidget* cylinders = BuildCylinderSection();
    // The buttons come last in the keyboard's order, as they stand below.
    BitBtn11 = NewButton(this, "BitBtn11");
    BitBtn12 = NewButton(this, "BitBtn12");
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn3 = NewHelpButton(this, "BitBtn3");
    BitBtn1 = NewButton(this, "BitBtn1");
    LayOut(layers, volumes, list, cylinders);
}

// Layer section: count and tabs, direction group, a one-row grid of lowest and highest value, and
// a category box with swatch and generate button.
QWidget* TGeneratieCategorien::BuildLayerSection()
{
    QFrame* s = NewSection(this, "PanelLayers");
    LabelEffect5 = NewHeadline(s, "LabelEffect5");
    Label15 = NewLabel(s, "Label15");
    SpinEdit3 = NewCount(s, "SpinEdit3");
    TabControl3 = Named(new QTabBar(s), "TabControl3");
    RadioGroup1 = new TRadioGroup(s, "RadioGroup1", 3);
    StringGrid3 = NewPointGrid(s, "StringGrid3", 1);
    // A layer has only a lower and an upper bound, so the third column from NewPointGrid is
    // dropped; SetGeneratorCaptions gives it two captions.
    StringGrid3->setColumnCount(2);
    Label16 = NewLabel(s, "Label16");
    ComboBox4 = Named(new QComboBox(s), "ComboBox4");
    Label7 = NewLabel(s, "Label7");
    Shape4 = NewSwatch(s, "Shape4");
    BitBtn10 = NewButton(s, "BitBtn10");
    auto* g = new QGridLayout(s);
    g->addWidget(LabelEffect5, 0, 0, 1, 4);
    g->addWidget(Label15, 1, 0, 1, 3);
    g->addWidget(SpinEdit3, 1, 3);
    g->addWidget(TabControl3, 2, 0, 1, 4);
    g->addWidget(RadioGroup1, 3, 0, 1, 4);
    g->addWidget(StringGrid3, 4, 0, 1, 4);
    g->addWidget(Label16, 5, 0, 1, 2);
    g->addWidget(ComboBox4, 5, 2);
    g->addWidget(Label7, 6, 0, 1, 2);
    g->addWidget(Shape4, 6, 2);
    g->addWidget(BitBtn10, 6, 3);
    // The empty last row takes the spare height, keeping the controls at the top of a tall
    // section.
    g->setRowStretch(7, 1);
    return s;
}

// Volume section: one grid row per corner of the eight-point shape. BitBtn5 and BitBtn6 copy
// coordinates between rows, and BitBtn7 generates.
QWidget* TGeneratieCategorien::BuildVolumeSection()
{
    QFrame* s = NewSection(this, "PanelVolumes");
    LabelEffect2 = NewHeadline(s, "LabelEffect2");
    Label6 = NewLabel(s, "Label6");
    SpinEdit1 = NewCount(s, "SpinEdit1");
    TabControl1 = Named(new QTabBar(s), "TabControl1");
    StringGrid1 = NewPointGrid(s, "StringGrid1", 8);
    Label8 = NewLabel(s, "Label8");
    ComboBox1 = Named(new QComboBox(s), "ComboBox1");
    Label23 = NewLabel(s, "Label23");
    Shape1 = NewSwatch(s, "Shape1");
    BitBtn5 = NewButton(s, "BitBtn5");
    BitBtn6 = NewButton(s, "BitBtn6");
    BitBtn7 = NewButton(s, "BitBtn7");
    auto* g = new QGridLayout(s);
    g->addWidget(LabelEffect2, 0, 0, 1, 4);
    g->addWidget(Label6, 1, 0, 1, 3);
    g->addWidget(SpinEdit1, 1, 3);
    g->addWidget(TabControl1, 2, 0, 1, 4);
    g->addWidget(StringGrid1, 3, 0, 1, 4);
    g->addWidget(BitBtn5, 4, 0, 1, 2);
    g->addWidget(BitBtn6, 4, 2, 1, 2);
    g->addWidget(Label8, 5, 0, 1, 2);
    g->addWidget(ComboBox1, 5, 2);
    g->addWidget(Label23, 6, 0, 1, 2);
    g->addWidget(Shape1, 6, 2);
    g->addWidget(BitBtn7, 6, 3);
    g->setRowStretch(7, 1);
    return s;
}

// Node-list section: Edit1 holds the list text, and BitBtn4 is enabled only while that text is not
// empty (Edit1Change).
QWidget* TGeneratieCategorien::BuildListSection()
{
    QFrame* s = NewSection(this, "PanelNodeList");
    LabelEffect4 = NewHeadline(s, "LabelEffect4");
    Label9 = NewLabel(s, "Label9");
    Label13 = NewLabel(s, "Label13");
    Label14 = NewLabel(s, "Label14");
    Edit1 = Named(new QLineEdit(s), "Edit1");
    Label12 = NewLabel(s, "Label12");
    ComboBox2 = Named(new QComboBox(s), "ComboBox2");
    Label24 = NewLabel(s, "Label24");
    Shape2 = NewSwatch(s, "Shape2");
    BitBtn4 = NewButton(s, "BitBtn4");
    auto* g = new QGridLayout(s);
    g->addWidget(LabelEffect4, 0, 0, 1, 4);
    g->addWidget(Label9, 1, 0, 1, 4);
    g->addWidget(Label13, 2, 0, 1, 2);
    g->addWidget(Edit1, 2, 2, 1, 2);
    g->addWidget(Label14, 3, 0, 1, 4);
    g->addWidget(Label12, 4, 0, 1, 2);
    g->addWidget(ComboBox2, 4, 2);
    g->addWidget(Label24, 5, 0, 1, 2);
    g->addWidget(Shape2, 5, 2);
    g->addWidget(BitBtn4, 5, 3);
    g->setRowStretch(6, 1);
    return s;
}

// Cylinder section: the grid's two rows are the axis end points, and Edit2 is the radius.
QWidget* TGeneratieCategorien::BuildCylinderSection()
{
    QFrame* s = NewSection(this, "PanelCylinders");
    LabelEffect3 = NewHeadline(s, "LabelEffect3");
    Label10 = NewLabel(s, "Label10");
    SpinEdit2 = NewCount(s, "SpinEdit2");
    TabControl2 = Named(new QTabBar(s), "TabControl2");
    StringGrid2 = NewPointGrid(s, "StringGrid2", 2);
    Label3 = NewLabel(s, "Label3");
    Edit2 = Named(new QLineEdit(s), "Edit2");
    Edit2->setFixedWidth(90);
    Label11 = NewLabel(s, "Label11");
    ComboBox3 = Named(new QComboBox(s), "ComboBox3");
    Label25 = NewLabel(s, "Label25");
    Shape3 = NewSwatch(s, "Shape3");
    BitBtn8 = NewButton(s, "BitBtn8");
    auto* g = new QGridLayout(s);
    g->addWidget(LabelEffect3, 0, 0, 1, 4);
    g->addWidget(Label10, 1, 0, 1, 3);
    g->addWidget(SpinEdit2, 1, 3);
    g->addWidget(TabControl2, 2, 0, 1, 4);
    g->addWidget(StringGrid2, 3, 0, 1, 4);
    g->addWidget(Label3, 4, 0, 1, 2);
    g->addWidget(Edit2, 4, 2);
    g->addWidget(Label11, 5, 0, 1, 2);
    g->addWidget(ComboBox3, 5, 2);
    g->addWidget(Label25, 6, 0, 1, 2);
    g->addWidget(Shape3, 6, 2);
    g->addWidget(BitBtn8, 6, 3);
    g->setRowStretch(7, 1);
    return s;
}

void TGeneratieCategorien::LayOut(QWidget* layers, QWidget* volumes, QWidget* list, QWidget* cylinders)
{
    // Heading grid: headline, active category (Label4/Label5) and node count (Label1/Label2), then
    // the axis ranges after a 16-pixel gap column, then the sketches in the stretching column.
    auto* head = new QGridLayout;
    head->addWidget(LabelEffect6, 0, 0, 1, 2);
    head->addWidget(Label4, 1, 0);
    head->addWidget(Label5, 1, 1);
    head->addWidget(Label1, 2, 0);
    head->addWidget(Label2, 2, 1);
    auto* size = new QGridLayout;
    size->addWidget(Label26, 0, 0, 1, 2);
    // One row per axis, minimum on the left and maximum on the right.
    for (int a = 0; a < 3; ++a) {
        QLabel* const low[] = {Label20, Label21, Label22};
        QLabel* const high[] = {Label17, Label18, Label19};
        size->addWidget(low[a], a + 1, 0);
        size->addWidget(high[a], a + 1, 1);
    }
    head->setColumnMinimumWidth(2, 16);
    head->addLayout(size, 0, 3, 3, 1);
    auto* pictures = new QHBoxLayout;
    for (QLabel* image : {Image1, Image2, Image3, Image5, Image6, Image7})
        pictures->addWidget(image);
    pictures->addStretch(1);
    head->addLayout(pictures, 0, 4, 3, 1);
    head->setColumnStretch(4, 1);

    // The sections in as many columns as the window's width holds; a window
    // lower than they are scrolls them, its buttons stay in view below.
    fSection[0] = layers;
    // ArrangeSections and SectionsThatFit index by this order; entries 0 and 1 (layers and node
    // list) share the first column in the two- and three-column layouts.
    fSection[1] = list;
    fSection[2] = volumes;
    fSection[3] = cylinders;
    auto* body = Named(new QWidget, "Sections");
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(head);
    fSectionGrid = new QGridLayout;
    bodyLayout->addLayout(fSectionGrid, 1);
    // Sections were made with the form as parent; they move into the scrolled body here.
    for (QWidget* section : fSection)
        section->setParent(body);
    // Three columns until the window has its real size; showEvent and the resize filter then
    // choose the count that fits.
    ArrangeSections(3);
    ScrollBox1 = Named(new TFormScrollArea(this, body), "ScrollBox1");
    // The filter re-arranges the sections on every resize of the scroll area.
    ScrollBox1->installEventFilter(this);

    // Below, always in view: reset and generate all at the left, the window's
    // buttons at the right; on two lines where the window is narrow for one.
    const auto part = [this](const char* name, std::initializer_list<QPushButton*> buttons) {
        auto* w = Named(new QWidget(this), name);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        for (QPushButton* b : buttons)
            row->addWidget(b);
        return w;
    };
    // The wrapping row keeps the two button groups on one line, or moves the second below when the
    // width is short.
    auto* bottom = new TWrappingRowLayout;
    bottom->AddPart(part("GenerateRow", {BitBtn11, BitBtn12}));
    bottom->AddPart(part("ButtonRow", {BitBtn2, BitBtn3, BitBtn1}));
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(8, 6, 8, 8);
    form->addWidget(ScrollBox1, 1);
    form->addLayout(bottom);
}

void TGeneratieCategorien::showEvent(QShowEvent* event)
{
    TCalidrexForm::showEvent(event);
    // Only the first show sizes the frame; exchange returns the old flag, which is true from the
    // second show on.
    if (std::exchange(fSized, true))
        return;
    // Once the frame has its first size and place: as large as the sections
    // ask, as far as the workspace allows; then as wide as they need in the
    // columns that width holds.
    QTimer::singleShot(0, this, [this] {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (!frame)
            return;
        // Extra room the contents ask beyond the viewport, with negative parts taken as 0. For
        // example, a 900×700 hint in a 700×500 viewport grows the frame by 200×200, as far as the
        // workspace allows.
        const QSize more = ScrollBox1->sizeHint() - ScrollBox1->viewport()->size();
        FitFrameIntoWorkspace(frame, frame->size() + more.expandedTo(QSize(0, 0)));
        // Columns are chosen for the width just reached, and the layout is activated so the
        // minimum size hint reflects that arrangement before any further widening.
        ArrangeSections(SectionsThatFit());
        layout()->activate();
        const int wider = ScrollBox1->widget()->minimumSizeHint().width() - ScrollBox1->viewport()->width();
        if (wider > 0)
            FitFrameIntoWorkspace(frame, frame->size() + QSize(wider, 0));
    });
}

int TGeneratieCategorien::SectionsThatFit() const
{
    // The scroll bar's width is held back, so a scroll bar that appears later does not force fewer
    // columns.
    const int room = ScrollBox1->viewport()->width() - ScrollBox1->verticalScrollBar()->sizeHint().width();
    // A style that reports no spacing (a negative value) gets 6 pixels.
    const int gap = fSectionGrid->horizontalSpacing() > 0 ? fSectionGrid->horizontalSpacing() : 6;
    int width[4];
    for (int s = 0; s < 4; ++s)
        width[s] = fSection[s]->minimumSizeHint().width();
    // For example, widths 320, 300, 340 and 330 with a gap of 6: three columns need 320 + 340 +
    // 330 + 12 = 1002, two need 320 + 340 + 6 = 666, so 900 pixels of room gives two.
    const int first = std::max(width[0], width[1]);
    if (first + width[2] + width[3] + 2 * gap <= room)
        return 3;
    if (first + std::max(width[2], width[3]) + gap <= room)
        return 2;
    return 1;
}

void TGeneratieCategorien::ArrangeSections(int columns)
{
    // An unchanged count returns at once, so frequent resize events do not rebuild the grid.
    if (columns == fSectionColumns)
        return;
    fSectionColumns = columns;
    for (QWidget* section : fSection)
        fSectionGrid->removeWidget(section);
    // Stretch is cleared on all four columns and rows, since an earlier arrangement may have used
    // more of them.
    for (int c = 0; c < 4; ++c) {
        fSectionGrid->setColumnStretch(c, 0);
        fSectionGrid->setRowStretch(c, 0);
    }
    QWidget* const layers = fSection[0];
    QWidget* const list = fSection[1];
    QWidget* const volumes = fSection[2];
    QWidget* const cylinders = fSection[3];
    if (columns == 3) {
        // The layers above the node list, the volumes, the cylinders.
        fSectionGrid->addWidget(layers, 0, 0);
        fSectionGrid->addWidget(list, 1, 0);
        fSectionGrid->addWidget(volumes, 0, 1, 2, 1);
        fSectionGrid->addWidget(cylinders, 0, 2, 2, 1);
        fSectionGrid->setRowStretch(1, 1);
    } else if (columns == 2) {
        // The volumes above the cylinders beside the layers and the node list.
        fSectionGrid->addWidget(layers, 0, 0);
        fSectionGrid->addWidget(list, 1, 0);
        fSectionGrid->addWidget(volumes, 0, 1);
        fSectionGrid->addWidget(cylinders, 1, 1);
        fSectionGrid->setRowStretch(1, 1);
    } else {
        // One column stacks layers, volumes, list and cylinders, each in the row after the grid's
        // last, with a stretch row below.
        for (int s : {0, 2, 1, 3})
            fSectionGrid->addWidget(fSection[s], fSectionGrid->rowCount(), 0);
        fSectionGrid->setRowStretch(fSectionGrid->rowCount(), 1);
    }
    // Only the columns in use stretch, and they stretch equally.
    for (int c = 0; c < columns; ++c)
        fSectionGrid->setColumnStretch(c, 1);
}

void TGeneratieCategorien::RetranslateTexts()
{
    SetGeneratorCaptions();
    // The sketch set depends on DutchTexts, so it is chosen again with the texts.
    ShowSketches();
}

void TGeneratieCategorien::SetGeneratorCaptions()
{
    const auto t = [](int n) { return LoadUIText(n); };
    const QString metres = QStringLiteral(" [m]");
    setWindowTitle(t(816));
    LabelEffect6->SetCaption(t(920));
    Label4->setText(t(817));
    Label1->setText(t(833));
    Label26->setText(t(976));
    const TData3D& m = Model3D;
    // The ranges show 0 up to the model's maximum coordinate with three decimals; they are read
    // from Model3D at each call, including language changes.
    const double maxima[] = {m.MaxXCoord, m.MaxYCoord, m.MaxZCoord};
    QLabel* const high[] = {Label17, Label18, Label19};
    QLabel* const low[] = {Label20, Label21, Label22};
    const char* const axes[] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        high[a]->setText(QString::fromLatin1(axes[a]) + QStringLiteral("Max =") + RealToStr(8, 8, 3, maxima[a]) + metres);
        low[a]->setText(QString::fromLatin1(axes[a]) + QStringLiteral("Min = 0.000 [m]"));
    }
    for (QLabel* l : {Label7, Label23, Label24, Label25})
        l->setText(t(818));

    LabelEffect5->SetCaption(t(819));
    RadioGroup1->setTitle(t(820));
    // Item order X, Y, Z is the direction 0, 1, 2 that StoreLayer writes to LagenVorm.Richting.
    RadioGroup1->SetItems({QStringLiteral("X-") + t(821), QStringLiteral("Y-") + t(821), QStringLiteral("Z-") + t(821)});
    // Units under the captions, so the columns stay narrow.
    const QString metresBelow = QStringLiteral("\n[m]");
    StringGrid3->setHorizontalHeaderLabels({t(814) + metresBelow, t(815) + metresBelow});
    Label16->setText(t(837));
    Label15->setText(t(823));
    SetButtonTexts(BitBtn10, t(826));

    LabelEffect2->SetCaption(t(829));
    Label6->setText(t(823));
    Label8->setText(t(837));
    const QString coordinate = t(813) + metresBelow;
    const QStringList xyz = {QStringLiteral("X-") + coordinate, QStringLiteral("Y-") + coordinate,
                             QStringLiteral("Z-") + coordinate};
    StringGrid1->setHorizontalHeaderLabels(xyz);
    StringGrid2->setHorizontalHeaderLabels(xyz);
    for (int r = 0; r < 8; ++r)
        StringGrid1->setVerticalHeaderItem(r, new QTableWidgetItem(t(812) + QStringLiteral(" ") + QString::number(r + 1)));
    for (int r = 0; r < 2; ++r)
        StringGrid2->setVerticalHeaderItem(r, new QTableWidgetItem(t(812) + QStringLiteral(" ") + QString::number(r + 1)));
    StringGrid1->setCornerButtonEnabled(false);
    StringGrid1->setToolTip(t(811));
    SetButtonTexts(BitBtn5, t(832));
    // BitBtn6 copies the z of point 1 to points 2–4 and the z of point 5 to points 6–8, hence the
    // suffix.
    SetButtonTexts(BitBtn6, t(839) + QStringLiteral(" 1..4/5..8"));
    SetButtonTexts(BitBtn7, t(826));

    LabelEffect4->SetCaption(t(830));
    Label9->setText(t(836));
    Label12->setText(t(837));
    Label13->setText(t(4973));
    Label14->setText(t(4974));
    SetButtonTexts(BitBtn4, t(827));

    LabelEffect3->SetCaption(t(831));
    Label3->setText(t(834) + metres);
    Label10->setText(t(823));
    Label11->setText(t(837));
    SetButtonTexts(BitBtn8, t(828));

    SetButtonTexts(BitBtn11, t(825));
    SetButtonTexts(BitBtn12, t(838));
    SetButtonTexts(BitBtn2, t(290));
    SetButtonTexts(BitBtn3, t(33), t(1223));
    SetButtonTexts(BitBtn1, t(1179));
    for (QLabel* image : {Image1, Image2, Image3, Image5, Image6, Image7})
        image->setToolTip(t(840));
    // Grids are fitted last, as the header size hints depend on the captions just set.
    for (QTableWidget* grid : {StringGrid1, StringGrid2, StringGrid3})
        FitPointGrid(grid);
}
