// The plot-options dialog: construction, captions and the values it starts with.
#include "views3d/gui/CalidrexZichtKnopen.h"

#include "app/gui/Named.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile3D.h"
#include "app/JobView3D.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/WindowTexts.h"
#include "controls/RealSpin.h"
#include "views3d/PlotOptions3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Help context given to SetHelpContext in the constructor, so the dialog's help opens on its own
// topic.
constexpr int HelpTopicPlotOptions = 510;
// Indexes of interface texts used in more than one place; the text sources built from them are
// kept by Texts and evaluated again by Texts.Apply when the language changes.
constexpr int TextApply = 673;
constexpr int TextApplyHint = 897;
constexpr int TextTypeHint = 896;
constexpr int TextCoordinate = 887;

// Each apply button gets its caption and hint through Texts, so both follow a language switch; the
// caller connects its click.
QPushButton* ApplyButton(TWindowTexts& texts, QWidget* parent, const char* name)
{
    auto* b = Named(new QPushButton(parent), name);
    texts.Caption(b, UIText(TextApply));
    texts.Hint(b, UIText(TextApplyHint));
    return b;
}

// A label of the dialog with its object name and text.
QLabel* NewLabel(TWindowTexts& texts, QWidget* parent, const char* name, TTextSource text)
{
    // The text source is moved into Texts, which sets the caption now and again on every
    // Texts.Apply.
    auto* l = Named(new QLabel(parent), name);
    texts.Caption(l, std::move(text));
    return l;
}

// The example under a list: "e.g.:  3,4,7-10,2 = nodes 3,4,7,8,9,10,2".
TTextSource ListExample(int kind)
{
    // Kind is captured by value and the text is composed on each call, so the example is rebuilt
    // in the current language whenever Texts asks for it; the text of `kind` stands just before
    // the expanded list.
    return [kind] {
        return LoadUIText(147) + QStringLiteral(":  3,4,7-10,2 = ") + LoadUIText(kind) + QStringLiteral("3,4,7,8,9,10,2");
    };
}

QTableWidget* NewGrid(QWidget* parent, const char* name, int rows, int columns)
{
    // Both headers are hidden, so row 0 of each grid serves as its header row, written by
    // ShowModelExtent.
    auto* g = Named(new QTableWidget(rows, columns, parent), name);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    // The fixed height holds every row without scrolling: with a font 14 pixels high and 2 rows it
    // is 2 × (14 + 6) + 4 = 44 pixels.
    g->setFixedHeight(rows * (g->fontMetrics().height() + 6) + 4);
    // Every cell gets an item up front, so item(row, column) in SetCell and changeEvent finds one.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            g->setItem(r, c, new QTableWidgetItem);
    return g;
}

// The flags replace the item's own: a cell not marked editable is only enabled, so it can be
// neither selected nor typed in.
void SetCell(QTableWidget* grid, int row, int column, const QString& text, bool editable = false)
{
    QTableWidgetItem* item = grid->item(row, column);
    item->setText(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (editable)
        flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
    item->setFlags(flags);
}

// Callers keep axis in 0..2: axis 1 gives "Y-".
QString AxisLetter(int axis)
{
    return QString(QChar(u"XYZ"[axis])) + QLatin1Char('-');
}

} // namespace

TCalidrexZichtBareKnopen::TCalidrexZichtBareKnopen(QWidget* parent)
    : TCalidrexForm(QStringLiteral("CalidrexZichtBareKnopen"), parent)
{
    // While Loading is set, the handlers of the diameter list and the printing radios return at
    // once, so the values LoadOptions puts in do not count as user changes.
    Loading = true;
    // The mode is taken once at creation; LoadOptions uses it to enable, disable and hide
    // controls.
    TemperatureMode = PlotTemperatures3D;
    setWindowTitle(LoadUIText(882));
    SetHelpContext(this, HelpTopicPlotOptions);
    // What the dialog sets up to show is no change of the job's view.
    KeepJobView3D();
    ReadGraphicSettings();

    // The setups scroll where the workspace is smaller than they need (a scaled
    // screen); the buttons stay below them.
    auto* outer = new QVBoxLayout(this);
    // Resizable, so the setups widget takes the scroll area's width and only its height can exceed
    // the view.
    auto* scroll = Named(new QScrollArea(this), "ScrollBox1");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = Named(new QWidget, "Setups");
    auto* top = new QVBoxLayout(content);
    top->setContentsMargins(0, 0, 0, 0);
    // The job's setups beside the general ones, or above them in a narrow window.
    fHalves = new QBoxLayout(QBoxLayout::LeftToRight);
    top->addLayout(fHalves);
    auto* job = Named(new QGroupBox(this), "GroupBox1");
    auto* general = Named(new QGroupBox(this), "GroupBox2");
    fHalves->addWidget(job, 1);
    fHalves->addWidget(general, 1);
    BuildJobSetups(job);
    BuildGeneralSetups(general);
    // Installed only after both group boxes exist, because eventFilter looks them up by name and
    // uses them without checking for null.
    scroll->installEventFilter(this);

    auto* help = NewHelpButton(this, "BitBtn3");
    // The help button is given two texts at once, so it goes through a custom text setter rather
    // than a caption.
    Texts.Custom(help, [help] { SetButtonTexts(help, LoadUIText(33), LoadUIText(1223)); });
    auto* close = Named(new QPushButton(this), "BitBtn2");
    Texts.Caption(close, UIText(153));
    connect(close, &QPushButton::clicked, this, [this] { CloseWindow(this); });
    SetDialogButtons(nullptr, close);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addLayout(RightAlignedButtons({help, close}));

    // Order matters: captions first, then LoadOptions with Loading still set, then one
    // ApplyPlotOptions with the loaded values; StoredJob is composed last, after those values are
    // in place.
    SetDialogCaptions();
    LoadOptions();
    Loading = false;
    ApplyPlotOptions();
    Texts.Caption(this, UIText(804));
    StoredJob = Compose3DJobFile();
}

void TCalidrexZichtBareKnopen::showEvent(QShowEvent* e)
{
    // std::exchange returns the old flag, so the sizing below runs on the first show only.
    TCalidrexForm::showEvent(e);
    // Once, after the frame's first size: it grows to hold the window's minimum.
    if (std::exchange(fSized, true))
        return;
    // Deferred to the event loop, so the workspace frame already has its first size when the need
    // is measured.
    QTimer::singleShot(0, this, [this] {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (!frame)
            return;
        // The frame holds the setups whole where the workspace has the room,
        // else it fills the workspace's room and the setups scroll.
        const QWidget* setups = findChild<QWidget*>(QStringLiteral("Setups"));
        const auto* close = findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        if (!setups || !close || !layout())
            return;
        const QMargins m = layout()->contentsMargins();
        const QSize inside = setups->minimumSizeHint();
        QSize need(inside.width() + m.left() + m.right(),
                   inside.height() + m.top() + m.bottom() + layout()->spacing() + close->sizeHint().height());
        need += frame->size() - size();
        QSize room = need;
        // Outside a workspace the room equals the need, so the frame is only grown, never bounded.
        if (const QMdiArea* area = frame->mdiArea())
            room = area->viewport()->size();
        // When the height does not fit, the setups will scroll vertically, so the scroll bar's
        // width is added to keep them from being scrolled sideways as well.
        if (need.height() > room.height())
            need.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Never shrunk, only grown and then capped: a 400×300 frame needing 620×900 in a 1000×700
        // room, with a 16-pixel bar, becomes 636×900 and then 636×700.
        frame->resize(frame->size().expandedTo(need).boundedTo(room));
        if (QMdiArea* area = frame->mdiArea()) {
            const QSize room = area->viewport()->size();
            // The lower bound 0 also covers a frame wider or higher than the room, where the upper
            // bound would fall below zero and std::clamp would have no valid range.
            frame->move(std::clamp(frame->x(), 0, std::max(0, room.width() - frame->width())),
                        std::clamp(frame->y(), 0, std::max(0, room.height() - frame->height())));
        }
        // Beside the picture whose view it sets, where there is room, its
        // setups then one above the other where that is narrower.
        if (PlotGeometrie3D)
            PlaceBeside(frame, PlotGeometrie3D, {}, {}, QSize(std::min(frame->width(), 500), 300));
    });
}

bool TCalidrexZichtBareKnopen::eventFilter(QObject* watched, QEvent* e)
{
    // Never scrolled sideways: as narrow as one group of setups, the two one
    // above the other where the window is narrow for both side by side.
    if (e->type() == QEvent::Resize && watched->objectName() == QLatin1String("ScrollBox1")) {
        auto* scroll = static_cast<QScrollArea*>(watched);
        const QWidget* job = findChild<QWidget*>(QStringLiteral("GroupBox1"));
        const QWidget* general = findChild<QWidget*>(QStringLiteral("GroupBox2"));
        const int first = job->minimumSizeHint().width(), second = general->minimumSizeHint().width();
        const int bar = scroll->verticalScrollBar()->sizeHint().width();
        const bool narrow = scroll->width() - bar < first + fHalves->spacing() + second;
        fHalves->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // The minimum width holds the wider box and the bar, so the stacked layout still never
        // needs a horizontal scroll.
        scroll->setMinimumWidth(std::max(first, second) + bar);
    }
    // The event always goes on to the base filter; this one only reacts to resizes of ScrollBox1.
    return TCalidrexForm::eventFilter(watched, e);
}

void TCalidrexZichtBareKnopen::changeEvent(QEvent* e)
{
    TCalidrexForm::changeEvent(e);
    if (e->type() != QEvent::LanguageChange)
        return;
    // Captions, hints, lists and the captions of the two tables in the new
    // language; what the user typed stays.
    Texts.Apply();
    // The model-extent cells are not registered with Texts, so they are rewritten here in the new
    // language.
    ShowModelExtent();
    const int axis = ComboBox1->currentIndex();
    const int planes[4] = {893, 894, 895, 1106};
    // A list with no selection (index -1) is clamped to the first plane text.
    Label12->setText(LoadUIText(planes[std::clamp(axis, 0, 3)]));
    // Blocked so rewriting the cell does not reach StringGrid1Edited as if the user had typed it.
    const QSignalBlocker quiet(StringGrid1);
    StringGrid1->item(1, 0)->setText(axis >= 0 && axis <= 2 ? AxisLetter(axis) + LoadUIText(TextCoordinate)
                                                            : LoadUIText(1106));
}

TCalidrexZichtBareKnopen::~TCalidrexZichtBareKnopen()
{
    // Cleared only when the global still points here, so a newer instance that replaced this one
    // stays registered.
    if (CalidrexZichtBareKnopen == this)
        CalidrexZichtBareKnopen = nullptr;
}

void TCalidrexZichtBareKnopen::BuildJobSetups(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    int row = 0;
    grid->addWidget(NewLabel(Texts, box, "Label1", UIText(805)), row, 0, 1, 2);
    grid->addWidget(NewLabel(Texts, box, "Label5", UIText(809)), row, 2);
    // Label4 receives the node count in LoadOptions.
    grid->addWidget(Label4 = Named(new QLabel(box), "Label4"), row++, 3);
    grid->addWidget(Edit1 = Named(new QLineEdit(box), "Edit1"), row, 0, 1, 3);
    auto* apply1 = ApplyButton(Texts, box, "BitBtn1");
    connect(apply1, &QPushButton::clicked, this, &TCalidrexZichtBareKnopen::BitBtn1Click);
    grid->addWidget(apply1, row++, 3);
    grid->addWidget(NewLabel(Texts, box, "Label2", ListExample(806)), row++, 0, 1, 4);

    // The category setups share a panel, so LoadOptions can disable or hide them together.
    CategoryPanel = Named(new QWidget(box), "Panel1");
    auto* cat = new QGridLayout(CategoryPanel);
    cat->setContentsMargins(0, 0, 0, 0);
    cat->addWidget(NewLabel(Texts, CategoryPanel, "Label3", UIText(808)), 0, 0, 1, 2);
    cat->addWidget(NewLabel(Texts, CategoryPanel, "Label6", UIText(810)), 0, 2);
    cat->addWidget(Label7 = Named(new QLabel(CategoryPanel), "Label7"), 0, 3);
    cat->addWidget(Edit2 = Named(new QLineEdit(CategoryPanel), "Edit2"), 1, 0, 1, 3);
    auto* apply4 = ApplyButton(Texts, CategoryPanel, "BitBtn4");
    connect(apply4, &QPushButton::clicked, this, &TCalidrexZichtBareKnopen::BitBtn4Click);
    cat->addWidget(apply4, 1, 3);
    cat->addWidget(NewLabel(Texts, CategoryPanel, "Label8", ListExample(807)), 2, 0, 1, 4);
    auto* spin = new QHBoxLayout;
    SpinButton1 = Named(new TSpinButton(CategoryPanel), "SpinButton1");
    SpinButton1->setFixedSize(18, 26);
    // Up and down step the category by one; entering the button steps by 0, which only shows the
    // current category again.
    SpinButton1->OnUpClick = [this](QObject*) { SpinButtonStep(1); };
    SpinButton1->OnDownClick = [this](QObject*) { SpinButtonStep(-1); };
    SpinButton1->OnEnter = [this](QObject*) { SpinButtonStep(0); };
    Shape1 = Named(new QFrame(CategoryPanel), "Shape1");
    Shape1->setFixedSize(26, 18);
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label17 = Named(new QLabel(CategoryPanel), "Label17");
    spin->addWidget(SpinButton1);
    spin->addWidget(Shape1);
    spin->addWidget(Label17);
    spin->addStretch(1);
    cat->addLayout(spin, 3, 0, 1, 4);
    grid->addWidget(CategoryPanel, row++, 0, 1, 4);

    // The section rows continue the same four-column grid and return the next free row.
    row = BuildSectionRows(box, grid, row);
    grid->addWidget(NewLabel(Texts, box, "Label13", UIText(919)), row, 0);
    ComboBox2 = Named(new QComboBox(box), "ComboBox2");
    // Seven items, filled by the custom setter so they follow the language: six faces and one last
    // entry, matching the range 0..6 that LoadOptions clamps the stored face to.
    for (int face = 0; face <= 6; ++face)
        ComboBox2->addItem(QString());
    Texts.Custom(ComboBox2, [this] {
        const char* faces[6] = {"X-Y %1; Z=Zmin", "X-Y %1; Z=Zmax", "X-Z %1; Y=Ymin",
                                "X-Z %1; Y=Ymax", "Y-Z %1; X=Xmin", "Y-Z %1; X=Xmax"};
        for (int face = 0; face < 6; ++face)
            ComboBox2->setItemText(face, QString::fromLatin1(faces[face]).arg(LoadUIText(749)));
        ComboBox2->setItemText(6, LoadUIText(907));
    });
    grid->addWidget(ComboBox2, row, 1, 1, 2);
    auto* apply6 = ApplyButton(Texts, box, "BitBtn6");
    connect(apply6, &QPushButton::clicked, this, &TCalidrexZichtBareKnopen::BitBtn6Click);
    grid->addWidget(apply6, row++, 3);
    // The stretch on the row after the last takes any extra height, so the rows stay packed at the
    // top.
    grid->setRowStretch(row, 1);
}

int TCalidrexZichtBareKnopen::BuildSectionRows(QGroupBox* box, QGridLayout* grid, int row)
{
    grid->addWidget(NewLabel(Texts, box, "Label9", UIText(889)), row++, 0, 1, 4);
    ComboBox1 = Named(new QComboBox(box), "ComboBox1");
    for (int axis = 0; axis <= 3; ++axis)
        ComboBox1->addItem(QString());
    Texts.Custom(ComboBox1, [this] {
        for (int axis = 0; axis < 3; ++axis)
            ComboBox1->setItemText(axis, LoadUIText(898) + QLatin1Char(' ') + AxisLetter(axis) + LoadUIText(892));
        ComboBox1->setItemText(3, LoadUIText(1106));
    });
    // Both signals are connected: activated also fires when the user picks the item already
    // selected, which currentIndexChanged does not.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TCalidrexZichtBareKnopen::ComboBox1Change);
    connect(ComboBox1, &QComboBox::activated, this, &TCalidrexZichtBareKnopen::ComboBox1Click);
    grid->addWidget(ComboBox1, row, 0, 1, 2);
    CheckBox[14] = NewOption(box, "CheckBox14", 1165);
    grid->addWidget(CheckBox[14], row, 2);
    auto* apply5 = ApplyButton(Texts, box, "BitBtn5");
    connect(apply5, &QPushButton::clicked, this, &TCalidrexZichtBareKnopen::BitBtn5Click);
    grid->addWidget(apply5, row++, 3);
    grid->addWidget(NewLabel(Texts, box, "Label11", UIText(890)), row++, 0, 1, 4);
    // Row 0 holds headers and row 1 the editable limits; code that writes these cells blocks the
    // grid's signals, so itemChanged reaches StringGrid1Edited only for typed values.
    StringGrid1 = NewGrid(box, "StringGrid1", 2, 3);
    Texts.Hint(StringGrid1, UIText(TextTypeHint));
    connect(StringGrid1, &QTableWidget::itemChanged, this, &TCalidrexZichtBareKnopen::StringGrid1Edited);
    grid->addWidget(StringGrid1, row++, 0, 1, 4);
    grid->addWidget(Label12 = Named(new QLabel(box), "Label12"), row++, 0, 1, 4);
    grid->addWidget(NewLabel(Texts, box, "Label14", UIText(926)), row++, 0, 1, 4);
    grid->addWidget(NewLabel(Texts, box, "Label10", UIText(891)), row++, 0, 1, 4);
    // A header row and one row per axis with its minimum, maximum and spacing; cells are written
    // without the editable flag.
    StringGrid2 = NewGrid(box, "StringGrid2", 4, 4);
    StringGrid2->setToolTip(QStringLiteral("Read only"));
    grid->addWidget(StringGrid2, row++, 0, 1, 4);

    return row;
}

void TCalidrexZichtBareKnopen::BuildGeneralSetups(QGroupBox* box)
{
    auto* column = new QVBoxLayout(box);
    auto* options = Named(new QGroupBox(box), "GroupBox3");
    Texts.Caption(options, UIText(864));
    auto* list = new QVBoxLayout(options);
    // Each pair is a checkbox number and its text; the list's order, not the numbers, sets the
    // order on screen.
    const std::pair<int, int> boxes[] = {{1, 865}, {2, 866}, {4, 874}, {5, 867}, {6, 868}, {13, 993},
                                         {10, 906}, {11, 968}, {12, 970}, {8, 869}, {9, 870}, {7, 871},
                                         {3, 872}, {15, 873}, {16, 876}};
    for (const auto& [n, text] : boxes) {
        const QByteArray name = "CheckBox" + QByteArray::number(n);
        CheckBox[n] = NewOption(options, name.constData(), text);
        list->addWidget(CheckBox[n]);
    }
    // Text 0 gives no caption; this box is hidden and only carries the state LoadOptions gives it.
    CheckBox[17] = NewOption(options, "CheckBox17", 0);
    CheckBox[17]->hide();
    column->addWidget(options);

    auto* font = new QHBoxLayout;
    font->addWidget(NewLabel(Texts, box, "Label18", UIText(1105)));
    auto* fontButton = Named(new QPushButton(QStringLiteral("Aa"), box), "BitBtn9");
    connect(fontButton, &QPushButton::clicked, this, &TCalidrexZichtBareKnopen::FontClick);
    font->addWidget(fontButton);
    CheckBox[21] = NewOption(box, "CheckBox21", 880);
    font->addWidget(CheckBox[21]);
    font->addStretch(1);
    column->addLayout(font);

    auto* diameter = new QHBoxLayout;
    diameter->addWidget(NewLabel(Texts, box, "Label15", UIText(1096, {}, QStringLiteral("(pixels)"))));
    ComboBox3 = Named(new QComboBox(box), "ComboBox3");
    for (int d = 1; d <= 5; ++d)
        ComboBox3->addItem(QString::number(d));
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Loading)
            return;
        KeepJobView3D(); // a general setup: the job keeps its view
        // Item index 0..4 stands for a diameter of 1..5 pixels, the inverse of the index
        // LoadOptions sets.
        Model3D.DiameterKnopen = index + 1;
        ApplyPlotOptions();
    });
    diameter->addWidget(ComboBox3);
    diameter->addStretch(1);
    column->addLayout(diameter);

    auto* printing = Named(new QGroupBox(box), "GroupBox4");
    Texts.Caption(printing, UIText(877));
    auto* radios = new QHBoxLayout(printing);
    RadioButton1 = Named(new QRadioButton(printing), "RadioButton1");
    RadioButton2 = Named(new QRadioButton(printing), "RadioButton2");
    Texts.Caption(RadioButton1, UIText(878));
    Texts.Caption(RadioButton2, UIText(879));
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    // Both radio buttons take the same handler: a click applies the options again unless the
    // dialog is still loading.
    for (QRadioButton* r : {RadioButton1, RadioButton2})
        connect(r, &QRadioButton::clicked, this, [this] {
            if (Loading)
                return;
            KeepJobView3D();
            ApplyPlotOptions();
        });
    column->addWidget(printing);
    column->addStretch(1);
}

QCheckBox* TCalidrexZichtBareKnopen::NewOption(QWidget* parent, const char* name, int text)
{
    // With text 0 no caption is registered; every box sends its clicks to OptionClicked with
    // itself.
    auto* box = Named(new QCheckBox(parent), name);
    if (text)
        Texts.Caption(box, UIText(text));
    connect(box, &QCheckBox::clicked, this, [this, box] { OptionClicked(box); });
    return box;
}

void TCalidrexZichtBareKnopen::SetDialogCaptions()
{
    // The two group boxes are not kept as members, so they are found by the object names given at
    // construction.
    auto* job = findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
    auto* general = findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
    Texts.Caption(job, UIText(908));
    Texts.Hint(job, UIText(911));
    Texts.Caption(general, UIText(909));
    Texts.Hint(general, UIText(910));
    Texts.Hint(Edit1, UIText(TextTypeHint));
    Texts.Hint(Edit2, UIText(TextTypeHint));
}

void TCalidrexZichtBareKnopen::LoadOptions()
{
    const TData3D& m = Model3D;
    // With fewer than two categories the category setups are disabled and Edit2 shows a fixed text
    // set through Texts; otherwise it lists all of them, 5 categories giving "1-5".
    if (m.NCategorien < 2) {
        CategoryPanel->setEnabled(false);
        Edit2->setReadOnly(true);
        Texts.Custom(Edit2, [this] { Edit2->setText(LoadUIText(916)); });
    } else {
        Edit2->setText(QStringLiteral("1-") + QString::number(m.NCategorien));
    }
    Label7->setText(QString::number(m.NCategorien));
    Rasterlijn = m.Rasterlijnen;

    // Boxes 10, 8, 9 and 7 show the negation of their setting; box 12 always starts unchecked.
    const std::pair<int, bool> states[] = {
        {1, m.KnoopnummersPlotten}, {2, m.KnoopnummersIndicatie}, {4, m.Rasterlijnen},
        {5, m.AlleenBuitenOmtrek}, {6, m.VolumeEntiteitenTonen}, {13, m.OvergangSymbolenTonen},
        {10, !m.OverallesSchalen}, {11, m.ContourLijnenTonen}, {12, false},
        {8, !AxisNormals3D[1]}, {9, !AxisNormals3D[2]}, {7, !AxisNormals3D[3]},
        {3, DrawAxes3D}, {15, AxisDivisions3D}, {16, ClipboardAsMetafile}, {17, FullScreen3D},
        {21, FontWasReset}};
    for (const auto& [n, checked] : states)
        CheckBox[n]->setChecked(checked);
    // Node indications and grid lines exclude each other; the indications win.
    if (m.KnoopnummersIndicatie && m.Rasterlijnen) {
        CheckBox[4]->setChecked(false);
        // The model is changed as well, so the picture agrees with the unchecked box.
        Model3D.Rasterlijnen = false;
    }
    CheckBox[13]->setVisible(Method3D == 1);
    CheckBox[10]->setEnabled(TemperatureMode);
    CheckBox[11]->setEnabled(TemperatureMode);
    CheckBox[4]->setEnabled(!TemperatureMode);
    CheckBox[12]->setEnabled(m.ContourLijnenTonen);
    // Box 12 was just unchecked, so whenever contour lines are on this sets the showing of their
    // values to false.
    if (m.ContourLijnenTonen)
        Model3D.WaardenContLijnTonen = CheckBox[12]->isChecked();
    CheckBox[15]->setEnabled(DrawAxes3D);
    (PrinterPortrait ? RadioButton1 : RadioButton2)->setChecked(true);

    // Clamped in the model first, so the list's index and the stored face agree even for a value
    // outside 0..6.
    Model3D.WelkVlakKnopenZichtbaar = std::clamp(m.WelkVlakKnopenZichtbaar, 0, 6);
    ComboBox2->setCurrentIndex(m.WelkVlakKnopenZichtbaar);
    // Negative counts count as 0 and the product is taken in 64 bits, so large grids do not
    // overflow an int: 10 × 20 × 5 gives 1000 and Edit1 reads "1-1000".
    const std::uint64_t nodes = std::uint64_t(std::max(m.NX, 0)) * std::uint64_t(std::max(m.NY, 0))
        * std::uint64_t(std::max(m.NZ, 0));
    Label4->setText(QString::number(nodes));
    Edit1->setText(QStringLiteral("1-") + QString::number(nodes));

    ResetSectionLimits3D();
    ShowModelExtent();
    // The list already stands at 0 since its first item was added, so no change is signalled; the
    // plane choice is set directly to match before the limits are shown.
    ComboBox1->setCurrentIndex(0);
    Model3D.KeuzePlotVlak = 0;
    ShowSectionLimits();

    // A stored diameter outside 1..5 is clamped first: 7 selects index 4.
    ComboBox3->setCurrentIndex(std::clamp(m.DiameterKnopen, 1, 5) - 1);
    SpinButtonIndex = 0;
    ShowSpinCategory();
    Model3D.VlakBuitenOmtrek = false;
    // The category setups are shown in grid mode only.
    CategoryPanel->setVisible(!TemperatureMode);
}

void TCalidrexZichtBareKnopen::ShowModelExtent()
{
    // Blocked so writing the header row does not reach StringGrid1Edited.
    const QSignalBlocker quiet(StringGrid1);
    const QString header[4] = {LoadUIText(TextCoordinate), LoadUIText(885) + QStringLiteral(" [m]"),
                               LoadUIText(886) + QStringLiteral(" [m]"), QStringLiteral("Δ [m]")};
    for (int c = 0; c < 4; ++c) {
        SetCell(StringGrid2, 0, c, header[c]);
        // StringGrid1 has three columns, so it takes the first three headers; StringGrid2 takes
        // all four.
        if (c < 3)
            SetCell(StringGrid1, 0, c, header[c]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        SetCell(StringGrid2, axis + 1, 0, AxisLetter(axis) + LoadUIText(TextCoordinate));
        // Minimum and maximum are shown with three decimals, the spacing with four.
        SetCell(StringGrid2, axis + 1, 1, QString::number(ModelMin3D(axis), 'f', 3));
        SetCell(StringGrid2, axis + 1, 2, QString::number(ModelMax3D(axis), 'f', 3));
        SetCell(StringGrid2, axis + 1, 3, QString::number(ModelSpacing3D(axis), 'f', 4));
    }
}

TCalidrexZichtBareKnopen* OpenCalidrexZichtBareKnopen()
{
    // The new dialog takes the place of any open one in the global pointer, which the destructor
    // clears again.
    return ReplaceInstance(CalidrexZichtBareKnopen, [] { return new TCalidrexZichtBareKnopen; });
}
