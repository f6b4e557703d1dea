// The category generator: editing the shapes, the generate and reset commands,
// the picture, OK and Cancel.
#include "model3d/gui/CalidrexGeneratieCategorien.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobView3D.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/FieldExit.h"
#include "app/gui/Picture3DHooks.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/SpinEdit.h"
#include "model3d/Grid3D.h"
#include "model3d/gui/CalidrexGeometrie3D.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

constexpr int TextNothingChosen = TextNo(921);
constexpr int TextResetQuestion = TextNo(824);

// The coordinate a cell stands for: the cell shows it with four decimals, and
// only a cell typed into takes the number of its text.
constexpr int CoordinateRole = Qt::UserRole + 1;

// A cell without an item counts as 0; a cell with a stored coordinate gives that full value, any
// other cell parses its text.
double Number(QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    if (!item)
        return 0;
    const QVariant number = item->data(CoordinateRole);
    return number.isValid() ? number.toDouble() : StrToReal(item->text());
}

void SetCell(QTableWidget* grid, int row, int column, double value)
{
    // The text shows four decimals while the role keeps the full value, so showing and storing
    // back does not round; 1.23456 shows 1.2346 and stays 1.23456.
    auto* item = new QTableWidgetItem(RealToStr(8, 8, 4, value));
    item->setData(CoordinateRole, value);
    grid->setItem(row, column, item);
}

void SetPoint(QTableWidget* grid, int row, const VectorType& p)
{
    SetCell(grid, row, 0, p.x);
    SetCell(grid, row, 1, p.y);
    SetCell(grid, row, 2, p.z);
}

VectorType Point(QTableWidget* grid, int row)
{
    return {Number(grid, row, 0), Number(grid, row, 1), Number(grid, row, 2)};
}

// Assigns a shape's value; true when it differs from the one stored.
template <class T>
bool Store(T& target, const T& value)
{
    // Callers combine results with |=, which, unlike ||, still calls Store for every later field
    // after one has changed.
    if (target == value)
        return false;
    target = value;
    return true;
}

// A category in 1..NCategorien.
std::uint8_t ValidCategory(int category)
{
    // With 5 categories, 0 gives 1 and 7 gives 5; with NCategorien 0 or below, the range is 1..1.
    return std::uint8_t(std::clamp(category, 1, std::max(Model3D.NCategorien, 1)));
}

} // namespace

void TGeneratieCategorien::ConnectHandlers()
{
    SpinEdit3->OnChange = [this] { SpinEdit3Change(); };
    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    SpinEdit2->OnChange = [this] { SpinEdit2Change(); };
    connect(TabControl3, &QTabBar::currentChanged, this, &TGeneratieCategorien::TabControl3Change);
    connect(TabControl1, &QTabBar::currentChanged, this, &TGeneratieCategorien::TabControl1Change);
    connect(TabControl2, &QTabBar::currentChanged, this, &TGeneratieCategorien::TabControl2Change);
    // Each box is paired with its own swatch. activated fires only on a user choice, not on
    // setCurrentIndex, so showing a shape does not store one.
    for (auto pair : {std::pair{ComboBox1, Shape1}, {ComboBox2, Shape2}, {ComboBox3, Shape3}, {ComboBox4, Shape4}})
        connect(pair.first, &QComboBox::activated, this, [this, pair] { CategoryBoxChange(pair.first, pair.second); });
    // The filter makes a box that gets focus set the active category.
    for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        box->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this, &TGeneratieCategorien::Edit1Change);
    connect(BitBtn5, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn6Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn10Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn7Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn4Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn8Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn12Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn11Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TGeneratieCategorien::BitBtn2Click);
    SetDialogButtons(BitBtn1, BitBtn2);
    connect(Timer1, &QTimer::timeout, this, &TGeneratieCategorien::Animate);
    connect(Timer2, &QTimer::timeout, this, &TGeneratieCategorien::Blink);
    // Grids store their shape when edited; the cell typed into takes its text's number.
    const auto edited = [this](void (TGeneratieCategorien::*store)()) {
        return [this, store](QTableWidgetItem* item) {
            if (fFilling)
                return;
            const bool filling = std::exchange(fFilling, true);
            item->setData(CoordinateRole, StrToReal(item->text()));
            fFilling = filling;
            (this->*store)();
        };
    };
    connect(StringGrid3, &QTableWidget::itemChanged, this, edited(&TGeneratieCategorien::StoreLayer));
    connect(StringGrid1, &QTableWidget::itemChanged, this, edited(&TGeneratieCategorien::StoreVolume));
    connect(StringGrid2, &QTableWidget::itemChanged, this, edited(&TGeneratieCategorien::StoreCylinder));
    // The radius is stored once editing ends, not on each keystroke.
    connect(Edit2, &QLineEdit::editingFinished, this, [this] { StoreCylinder(); });
    RadioGroup1->OnClick = [this] { StoreLayer(); };
}

void TGeneratieCategorien::FormActivate()
{
    ScaleControlsForDpi(this);
    // The keyboard in the first field, not on a button that Return would not confirm.
    FocusOnActivation(this, SpinEdit3->Edit());
    // Enabling follows the counts, which may have changed while the window was inactive.
    EnableSections();
    PaintCategoryColour(Shape1, ValidCategory(ComboBox1->currentIndex() + 1));
    // The heading shows the active category clamped into range, without storing the clamped value.
    Label5->setText(QString::number(ValidCategory(Model3D.KeuzeCatagorie)));
}

void TGeneratieCategorien::SetActiveCategory(int category)
{
    Model3D.KeuzeCatagorie = ValidCategory(category);
    Label5->setText(QString::number(Model3D.KeuzeCatagorie));
}

// The boxes are refilled with 1..NCategorien under blocked signals, so no store fires; the active
// category goes back to 1.
void TGeneratieCategorien::FillCategoryBoxes()
{
    for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
        const QSignalBlocker quiet(box);
        box->clear();
        for (int c = 1; c <= Model3D.NCategorien; ++c)
            box->addItem(QString::number(c));
        box->setCurrentIndex(0);
    }
    PaintCategoryColour(Shape2, 1);
    Model3D.KeuzeCatagorie = 1;
}

void TGeneratieCategorien::EnableSections()
{
    const TData3D& m = Model3D;
    // Only these three sections depend on a count; the node-list section stays enabled.
    const std::pair<QWidget*, int> sections[] = {{findChild<QWidget*>(QStringLiteral("PanelLayers")), m.NVolumesLagen},
                                                 {findChild<QWidget*>(QStringLiteral("PanelVolumes")), m.NVolumes8Point},
                                                 {findChild<QWidget*>(QStringLiteral("PanelCylinders")), m.NVolumesCilinder}};
    TSpinEdit* const counts[] = {SpinEdit3, SpinEdit1, SpinEdit2};
    for (int s = 0; s < 3; ++s) {
        // Direct children other than the count spinner and labels are enabled only while the count
        // is above 0, so a count of 0 can still be raised.
        for (QWidget* w : sections[s].first->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != counts[s] && !qobject_cast<QLabel*>(w))
                w->setEnabled(sections[s].second > 0);
    }
    // With no layers, the group shows Z, the same direction new layers get.
    if (m.NVolumesLagen == 0)
        RadioGroup1->SetItemIndex(2);
}

// ---------------------------------------------------------------------------
// Counts and tabs

void TGeneratieCategorien::CountChange(TSpinEdit* spin, QTabBar* tabs, int& count)
{
    if (fFilling)
        return;
    // The spinner's text is read, not its value, so typing above 25 is clamped at once; empty text
    // counts as 0 and a negative number as 0.
    QString text = spin->Text();
    FilterIntegerText(text);
    long long typed = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong();
    if (typed > 25) {
        typed = 25;
        spin->SetText(QStringLiteral("25"));
    }
    // The shown shapes are stored before the count changes, while fLayer, fVolume and fCylinder
    // still point at them.
    StoreAll();
    count = int(std::max(typed, 0LL));
    TData3D& m = Model3D;
    const size_t n = size_t(count);
    // The arrays only grow here: lowering a count keeps the shapes beyond it, and they come back
    // when the count rises. New entries get direction 2 and category 1.
    if (&count == &m.NVolumesLagen && count > 0) {
        m.LagenVorm.Richting.resize(std::max(n, m.LagenVorm.Richting.size()), 2);
        m.LagenVorm.LaagsteWaarde.resize(std::max(n, m.LagenVorm.LaagsteWaarde.size()));
        m.LagenVorm.HoogsteWaarde.resize(std::max(n, m.LagenVorm.HoogsteWaarde.size()));
        m.LagenVormCategorie.resize(std::max(n, m.LagenVormCategorie.size()), 1);
    } else if (&count == &m.NVolumes8Point && count > 0) {
        m.PrismaVorm.resize(std::max(n, m.PrismaVorm.size()));
        m.PrismaVormCategorie.resize(std::max(n, m.PrismaVormCategorie.size()), 1);
    } else if (&count == &m.NVolumesCilinder && count > 0) {
        m.CilinderVorm.Coordinaten.resize(std::max(n, m.CilinderVorm.Coordinaten.size()));
        m.CilinderVorm.Straal.resize(std::max(n, m.CilinderVorm.Straal.size()));
        m.CilinderCategorie.resize(std::max(n, m.CilinderCategorie.size()), 1);
    }
    {
        const QSignalBlocker quiet(tabs);
        while (tabs->count())
            tabs->removeTab(0);
        for (int t = 1; t <= count; ++t)
            tabs->addTab(QStringLiteral("Volume ") + QString::number(t));
        // With no shapes no tab is current (-1).
        tabs->setCurrentIndex(count > 0 ? 0 : -1);
    }
    // Only this section starts again at its first shape; the others keep the
    // shape their tab shows.
    if (&count == &m.NVolumesLagen) {
        fLayer = m.IndexVolumesLagen = 0;
        ShowLayer();
    } else if (&count == &m.NVolumes8Point) {
        fVolume = m.IndexVolumes8Point = 0;
        ShowVolume();
    } else {
        fCylinder = m.IndexVolumeCilinder = 0;
        ShowCylinder();
    }
    EnableSections();
    JobModified = true;
}

void TGeneratieCategorien::SpinEdit3Change() { CountChange(SpinEdit3, TabControl3, Model3D.NVolumesLagen); }
void TGeneratieCategorien::SpinEdit1Change() { CountChange(SpinEdit1, TabControl1, Model3D.NVolumes8Point); }
void TGeneratieCategorien::SpinEdit2Change() { CountChange(SpinEdit2, TabControl2, Model3D.NVolumesCilinder); }

void TGeneratieCategorien::TabControl3Change(int tab)
{
    // The shown layer is stored before fLayer moves; otherwise its grid would be written to the
    // new index. A tab of -1 (none) maps to 0.
    StoreLayer();
    fLayer = std::max(tab, 0);
    Model3D.IndexVolumesLagen = fLayer;
    ShowLayer();
}

void TGeneratieCategorien::TabControl1Change(int tab)
{
    StoreVolume();
    fVolume = std::max(tab, 0);
    Model3D.IndexVolumes8Point = fVolume;
    ShowVolume();
}

void TGeneratieCategorien::TabControl2Change(int tab)
{
    StoreCylinder();
    fCylinder = std::max(tab, 0);
    Model3D.IndexVolumeCilinder = fCylinder;
    ShowCylinder();
}

// ---------------------------------------------------------------------------
// Showing and storing a shape

void TGeneratieCategorien::ShowCategory(QComboBox* box, QFrame* swatch, std::uint8_t& category)
{
    // An out-of-range category is corrected in the model itself, since the reference points into
    // it.
    category = ValidCategory(category);
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(category - 1);
    PaintCategoryColour(swatch, category);
}

void TGeneratieCategorien::ShowLayer()
{
    TData3D& m = Model3D;
    // fFilling is held so that filling the grid and the radio group does not store back. The
    // earlier value is restored, so a caller that was already filling stays filling.
    const bool filling = std::exchange(fFilling, true);
    const size_t l = size_t(fLayer);
    if (m.NVolumesLagen > 0 && l < m.LagenVormCategorie.size()) {
        ShowCategory(ComboBox4, Shape4, m.LagenVormCategorie[l]);
        SetActiveCategory(m.LagenVormCategorie[l]);
        SetCell(StringGrid3, 0, 0, m.LagenVorm.LaagsteWaarde[l]);
        SetCell(StringGrid3, 0, 1, m.LagenVorm.HoogsteWaarde[l]);
        const int direction = m.LagenVorm.Richting[l];
        // A direction outside 0..2 is shown as Z.
        RadioGroup1->SetItemIndex(direction >= 0 && direction <= 2 ? direction : 2);
    } else {
        StringGrid3->clearContents();
    }
    fFilling = filling;
}

void TGeneratieCategorien::ShowVolume()
{
    TData3D& m = Model3D;
    const bool filling = std::exchange(fFilling, true);
    const size_t v = size_t(fVolume);
    if (m.NVolumes8Point > 0 && v < m.PrismaVorm.size()) {
        ShowCategory(ComboBox1, Shape1, m.PrismaVormCategorie[v]);
        SetActiveCategory(m.PrismaVormCategorie[v]);
        for (int p = 0; p < 8; ++p)
            SetPoint(StringGrid1, p, m.PrismaVorm[v][size_t(p)]);
    } else {
        StringGrid1->clearContents();
    }
    fFilling = filling;
}

void TGeneratieCategorien::ShowCylinder()
{
    TData3D& m = Model3D;
    const bool filling = std::exchange(fFilling, true);
    const size_t c = size_t(fCylinder);
    // Unlike ShowLayer and ShowVolume, this leaves the active category as it is.
    if (m.NVolumesCilinder > 0 && c < m.CilinderCategorie.size()) {
        ShowCategory(ComboBox3, Shape3, m.CilinderCategorie[c]);
        for (int p = 0; p < 2; ++p)
            SetPoint(StringGrid2, p, m.CilinderVorm.Coordinaten[c][size_t(p)]);
        Edit2->setText(RealToStr(8, 8, 4, m.CilinderVorm.Straal[c]));
    } else {
        StringGrid2->clearContents();
        Edit2->clear();
    }
    fFilling = filling;
}

void TGeneratieCategorien::StoreLayer()
{
    TData3D& m = Model3D;
    const size_t l = size_t(fLayer);
    // Nothing is stored while the grids are being filled, or when there is no layer at this index.
    if (fFilling || m.NVolumesLagen <= 0 || l >= m.LagenVormCategorie.size())
        return;
    bool changed = Store(m.LagenVorm.LaagsteWaarde[l], Number(StringGrid3, 0, 0));
    changed |= Store(m.LagenVorm.HoogsteWaarde[l], Number(StringGrid3, 0, 1));
    // With no item chosen (-1), direction 0 is stored.
    changed |= Store(m.LagenVorm.Richting[l], std::max(RadioGroup1->ItemIndex(), 0));
    changed |= Store(m.LagenVormCategorie[l], ValidCategory(ComboBox4->currentIndex() + 1));
    if (changed)
        JobModified = true;
}

void TGeneratieCategorien::StoreVolume()
{
    TData3D& m = Model3D;
    const size_t v = size_t(fVolume);
    if (fFilling || m.NVolumes8Point <= 0 || v >= m.PrismaVorm.size())
        return;
    bool changed = false;
    for (int p = 0; p < 8; ++p)
        changed |= Store(m.PrismaVorm[v][size_t(p)], Point(StringGrid1, p));
    changed |= Store(m.PrismaVormCategorie[v], ValidCategory(ComboBox1->currentIndex() + 1));
    if (changed)
        JobModified = true;
}

void TGeneratieCategorien::StoreCylinder()
{
    TData3D& m = Model3D;
    const size_t c = size_t(fCylinder);
    if (fFilling || m.NVolumesCilinder <= 0 || c >= m.CilinderCategorie.size())
        return;
    bool changed = false;
    for (int p = 0; p < 2; ++p)
        changed |= Store(m.CilinderVorm.Coordinaten[c][size_t(p)], Point(StringGrid2, p));
    // The radius as shown keeps its digits; a radius typed takes its text's number.
    const double radius = m.CilinderVorm.Straal[c];
    changed |= Store(m.CilinderVorm.Straal[c],
                     Edit2->text() == RealToStr(8, 8, 4, radius) ? radius : StrToReal(Edit2->text()));
    changed |= Store(m.CilinderCategorie[c], ValidCategory(ComboBox3->currentIndex() + 1));
    if (changed)
        JobModified = true;
}

void TGeneratieCategorien::StoreAll()
{
    StoreLayer();
    StoreVolume();
    StoreCylinder();
}

bool TGeneratieCategorien::StoreTypedInput()
{
    // A committed cell stores its shape; the radius is stored when it was typed.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{StringGrid1, StringGrid2, StringGrid3})
        CommitOpenEditor(view);
    // An untyped radius is not stored, so its full-precision value is kept.
    if (Edit2->isModified()) {
        StoreCylinder();
        Edit2->setModified(false);
    }
    return true;
}

void TGeneratieCategorien::CategoryBoxChange(QComboBox* box, QFrame* swatch)
{
    // The choice sets the active category and the swatch, then all three shown shapes are stored;
    // each store reads only its own box.
    const int category = ValidCategory(box->currentIndex() + 1);
    SetActiveCategory(category);
    PaintCategoryColour(swatch, category);
    StoreAll();
}

void TGeneratieCategorien::Edit1Change()
{
    BitBtn4->setEnabled(!Edit1->text().isEmpty());
}

void TGeneratieCategorien::BitBtn5Click()
{
    StoreVolume();
    const size_t v = size_t(fVolume);
    if (Model3D.NVolumes8Point <= 0 || v >= Model3D.PrismaVorm.size())
        return;
    const bool filling = std::exchange(fFilling, true);
    // Copies x and y of points 1–4 into points 5–8, leaving their z. Only the grid changes under
    // fFilling; the model takes it at the next StoreVolume.
    for (int p = 0; p < 4; ++p) {
        SetCell(StringGrid1, p + 4, 0, Model3D.PrismaVorm[v][size_t(p)].x);
        SetCell(StringGrid1, p + 4, 1, Model3D.PrismaVorm[v][size_t(p)].y);
    }
    fFilling = filling;
}

void TGeneratieCategorien::BitBtn6Click()
{
    StoreVolume();
    const size_t v = size_t(fVolume);
    if (Model3D.NVolumes8Point <= 0 || v >= Model3D.PrismaVorm.size())
        return;
    const bool filling = std::exchange(fFilling, true);
    // Points 2–4 take the z of point 1 and points 6–8 the z of point 5, giving flat bottom and top
    // faces; like BitBtn5, this writes only to the grid.
    for (int p = 1; p < 4; ++p) {
        SetCell(StringGrid1, p, 2, Model3D.PrismaVorm[v][0].z);
        SetCell(StringGrid1, p + 4, 2, Model3D.PrismaVorm[v][4].z);
    }
    fFilling = filling;
}

// ---------------------------------------------------------------------------
// Generation

int TGeneratieCategorien::BaseCategory() const
{
    // The geometry window's category box gives the base while it is enabled; otherwise 1 is passed
    // to GeneratorBaseCategory3D.
    const int chosen = Geometrie3D && Geometrie3D->ComboBox1->isEnabled() ? Geometrie3D->ComboBox1->currentIndex() + 1 : 1;
    return GeneratorBaseCategory3D(chosen);
}

TNodeListShape3D TGeneratieCategorien::NodeList() const
{
    return {Edit1->text(), ValidCategory(ComboBox2->currentIndex() + 1)};
}

void TGeneratieCategorien::RefreshGeometryWindow()
{
    if (Geometrie3D)
        Geometrie3D->RefreshNodeTables();
}

// Categories of the kinds asked for on the base grid; false when refused.
// Refused input changes no category. Categories the generator did not give
// (those of an opened job, typed or picked ones) go only when the user says
// so; otherwise the shapes are laid over them.
bool TGeneratieCategorien::Generate(const TCategoryKinds3D& kinds, const QPushButton* command)
{
    TBusyCursor busy;
    StoreAll();
    // The coordinates of the blocks as they are now; the nodes keep their categories.
    bool failed = false;
    // The grid is rebuilt first; a failure returns before any category is touched.
    GenerateGrid3D(-1, failed);
    if (failed)
        return false;
    const int base = BaseCategory();
    // The question is handed over as a callback for GenerateCategories3D, carrying the pressed
    // command's caption.
    const auto startFromBase = [base, command] {
        return AskReplaceNodeCategories3D(NodesWithOwnCategory3D(base), base, command->text());
    };
    if (!GenerateCategories3D(kinds, base, NodeList(), startFromBase))
        return false;
    // Results and the job are marked changed only after a successful generation.
    ResultsUpToDate = false;
    JobModified = true;
    RefreshGeometryWindow();
    return true;
}

// One kind on the base category: the kinds generated before it are gone.
void TGeneratieCategorien::GenerateKind(TCategoryKinds3D kind, const QPushButton* command)
{
    TData3D& m = Model3D;
    m.AllesTegelijkGenereren = false;
    if (!Generate(kind, command))
        return;
    // The flags record exactly this kind, so the others read as not generated.
    m.LagenGeneren = kind.Layers;
    m.Volume8PuntenGeneren = kind.Volumes8;
    m.CilinderGeneren = kind.Cylinders;
    KeepJobView3D(); // the picture shows every category and the whole body
    // Full body rather than outline only, stored in the model.
    m.AlleenBuitenOmtrek = false;
    ShowPicture();
}

void TGeneratieCategorien::BitBtn10Click() { GenerateKind({.Layers = true}, BitBtn10); }
void TGeneratieCategorien::BitBtn7Click() { GenerateKind({.Volumes8 = true}, BitBtn7); }
void TGeneratieCategorien::BitBtn4Click() { GenerateKind({.NodeList = true}, BitBtn4); }
void TGeneratieCategorien::BitBtn8Click() { GenerateKind({.Cylinders = true}, BitBtn8); }

void TGeneratieCategorien::BitBtn12Click()
{
    TData3D& m = Model3D;
    StoreAll();
    // Aggregate order Layers, Volumes8, NodeList, Cylinders: each kind counts when its count is
    // above 0, or when the list text is not empty.
    const TCategoryKinds3D kinds{m.NVolumesLagen > 0, m.NVolumes8Point > 0, !Edit1->text().isEmpty(),
                                 m.NVolumesCilinder > 0};
    if (!kinds.Any()) {
        LocalizedMessageDlg(LoadUIText(TextNothingChosen), mtInformation, mbOK);
        return;
    }
    // Set before Generate and left set even when it fails.
    m.AllesTegelijkGenereren = true;
    if (!Generate(kinds, BitBtn12))
        return;
    m.LagenGeneren = m.Volume8PuntenGeneren = m.CilinderGeneren = true;
    ShowPicture();
}

void TGeneratieCategorien::BitBtn11Click()
{
    // No is the default answer, so Return does not reset.
    if (PlainMessageDlg(LoadUIText(TextResetQuestion), mtWarning, mbYes | mbNo, mbNo) != mrYes)
        return;
    TData3D& m = Model3D;
    ResetCategories3D(BaseCategory());
    m.LagenGeneren = m.Volume8PuntenGeneren = m.CilinderGeneren = false;
    ResultsUpToDate = false;
    JobModified = true;
    RefreshGeometryWindow();
}

void TGeneratieCategorien::ShowPicture()
{
    TData3D& m = Model3D;
    // The picture opens with the full body and volume entities and without the register. Then the
    // two view flags get the user's values back, while RegisterGebruiken is set to true whatever
    // it was before.
    const bool outline = m.AlleenBuitenOmtrek, volumes = m.VolumeEntiteitenTonen;
    m.AlleenBuitenOmtrek = false;
    m.VolumeEntiteitenTonen = true;
    m.RegisterGebruiken = false;
    OpenPicture3D(this);
    m.AlleenBuitenOmtrek = outline;
    m.VolumeEntiteitenTonen = volumes;
    m.RegisterGebruiken = true;
}

// ---------------------------------------------------------------------------
// Timers, OK, Cancel, closing

void TGeneratieCategorien::Animate()
{
    // A click on a sketch toggles AnimatiePlaatje; while it is off, the timer changes nothing.
    if (!AnimatiePlaatje)
        return;
    AlgemeenPlaatje = !AlgemeenPlaatje;
    ShowSketches();
}

void TGeneratieCategorien::ShowSketches()
{
    // In each set the first sketch always shows, and the other two alternate with AlgemeenPlaatje.
    const bool dutch = DutchTexts;
    Image1->setVisible(dutch);
    Image2->setVisible(dutch && !AlgemeenPlaatje);
    Image3->setVisible(dutch && AlgemeenPlaatje);
    Image5->setVisible(!dutch);
    Image6->setVisible(!dutch && !AlgemeenPlaatje);
    Image7->setVisible(!dutch && AlgemeenPlaatje);
}

// The enabled generate buttons blink.
void TGeneratieCategorien::Blink()
{
    fBlink = !fBlink;
    // The red colour is limited to enabled buttons by the selector; a button disabled at this tick
    // also gets an empty style sheet.
    for (QPushButton* b : {BitBtn10, BitBtn7, BitBtn4, BitBtn8})
        b->setStyleSheet(b->isEnabled() && fBlink ? QStringLiteral("QPushButton:enabled { color: #b00000; }") : QString());
}

// A click on a help picture stops or restarts the animation.
bool TGeneratieCategorien::eventFilter(QObject* watched, QEvent* event)
{
    // The sections are re-arranged on each resize of the scroll area; ArrangeSections does nothing
    // when the count is unchanged.
    if (watched == ScrollBox1 && event->type() == QEvent::Resize)
        ArrangeSections(SectionsThatFit());
    // Of the labels, only the sketches have this filter installed, so only they toggle the
    // animation.
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(watched))
        AnimatiePlaatje = !AnimatiePlaatje;
    // A category box entered: its category is the active one.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QComboBox*>(watched))
            SetActiveCategory(box->currentIndex() + 1);
    return TCalidrexForm::eventFilter(watched, event);
}

void TGeneratieCategorien::BitBtn1Click()
{
    // OK marks the results out of date and stores the shown shapes before the checked close.
    ResultsUpToDate = false;
    StoreAll();
    CloseChecked();
}

void TGeneratieCategorien::BitBtn2Click()
{
    CloseChecked();
}

void TGeneratieCategorien::closeEvent(QCloseEvent* event)
{
    TCalidrexForm::closeEvent(event);
    // A refused close leaves the timers and the picture running.
    if (!event->isAccepted())
        return;
    Timer1->stop();
    Timer2->stop();
    ClosePicture3D();
}

void RegisterCategoryGenerator3D()
{
    // The geometry window opens and closes the generator through these hooks, with a factory for a
    // new window passed to ReplaceInstance.
    Geometry3DHooks().OpenGenerator = [](QWidget*) {
        ReplaceInstance(GeneratieCategorien, [] { return new TGeneratieCategorien; });
    };
    Geometry3DHooks().CloseGenerator = [] { CloseInstance(GeneratieCategorien); };
}
