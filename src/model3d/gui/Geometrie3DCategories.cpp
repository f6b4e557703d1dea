// The geometry window: material categories, their pages, copying and the
// material files.
#include "model3d/gui/CalidrexGeometrie3D.h"

#include "app/CalidrexDecla.h"
#include "app/FileChooser.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/FieldExit.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/GraphWindowHooks.h"
#include "app/gui/SpinEdit.h"
#include "editors/LayerBackup.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/Categories3D.h"
#include "model3d/gui/Europa3D.h"
#include "model3d/gui/NodeTables3D.h"
#include "solver1d/MaterialFile.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <utility>

namespace {

// Manages the category part of the 3D geometry window. There is one tab per material category.
// Each category has two temperature tables (code 1 on the conductivity page, code 2 on the
// specific-heat page), a density, a start temperature and a description. The window can also copy
// categories and read and write material files. fCategory (1-based) picks the category the
// controls show and edit, and StorePage must run before it changes so the old page lands in the
// old category. fFilling is set while controls are filled from the model, so their change and exit
// handlers do not write half-filled values back.
constexpr int TextCategoryNo = 773, TextCategoryTab = 782, TextCopyTo = 785;
constexpr int TextWrongCopySource = 241, TextDensityNotPositive = 789, TextNodesMoved = 2850;

// Takes a folder three levels above the input folder, cleans the path and ends it with a slash; it
// is the fallback when no material folder has been remembered.
QString MaterialFolderDefault()
{
    return QDir::cleanPath(QDir(ReadInputFolder()).absoluteFilePath(QStringLiteral("../../../TemperatureMaterialData"))) +
           QLatin1Char('/');
}

QStringList MaterialFilter()
{
    return {LoadUIText(4414) + QStringLiteral(" (*.TempData)")};
}

// Code 1 selects the Labda tables and any other code selects SW, so callers pass 1 or 2 only.
TCategorieEigenschappen& Table(int code)
{
    return code == 1 ? Model3D.Labda : Model3D.SW;
}

// Per-category point counts, parallel to Table: code 1 gives LabdaN, otherwise SWN.
std::vector<std::uint8_t>& Counts(int code)
{
    return code == 1 ? Model3D.LabdaN : Model3D.SWN;
}

} // namespace

int TGeometrie3D::ShownCategory() const
{
    return fCategory;
}

// ---------------------------------------------------------------------------
// Showing a category

void TGeometrie3D::RebuildCategoryTabs()
{
    // Without the blocker, adding or removing tabs would fire TabControl1Change, which stores and
    // reselects pages in the middle of the rebuild.
    const QSignalBlocker quiet(TabControl1);
    // Trims or appends tabs until there is one per category, then relabels them all, e.g. three
    // categories give the label text followed by 1, 2 and 3.
    while (TabControl1->count() > Model3D.NCategorien)
        TabControl1->removeTab(TabControl1->count() - 1);
    while (TabControl1->count() < Model3D.NCategorien)
        TabControl1->addTab(QString());
    for (int k = 0; k < TabControl1->count(); ++k)
        TabControl1->setTabText(k, LoadUIText(TextCategoryTab) + QString::number(k + 1));
}

void TGeometrie3D::ShowTable(int code)
{
    const int c = fCategory;
    TSpinEdit* spin = code == 1 ? SpinEdit2 : SpinEdit3;
    TPropertyGrid* grid = code == 1 ? HyperGrid1 : HyperGrid2;
    // The spin value is clamped to 1..MaxCategoryPoints3D and that clamped count is written to the
    // job.
    const int count = std::clamp(spin->Value(), 1, MaxCategoryPoints3D);
    StoreJobValue(Counts(code)[size_t(c)], std::uint8_t(count));
    // Points beyond the count stay: a count lowered while typing brings them back.
    auto& points = Table(code)[size_t(c)];
    // Point vectors are indexed from 1, so count points need size count+1. For example, a count of
    // 4 over 2 stored points (size 3) grows the vector to size 5, and the two new points are
    // default values.
    if (points.size() < size_t(count) + 1) {
        auto sized = points;
        sized.resize(size_t(count) + 1);
        StoreJobValue(points, sized);
    }
    TPointList shown;
    for (int p = 1; p <= count; ++p)
        shown.emplace_back(points[size_t(p)].Temp, points[size_t(p)].Waarde);
    // The guard keeps the grid's exit handler from storing the grid while it is refilled.
    // std::exchange restores the earlier value, so a caller's own guard survives.
    const bool filling = std::exchange(fFilling, true);
    grid->SetPoints(shown);
    fFilling = filling;
}

void TGeometrie3D::ShowConductivityPage()
{
    const int c = fCategory;
    ShowTable(1);
    ShowCategoryNumbers();
    SizeCategoryArrays3D();
    const LaagBeschrijving& d = Model3D.CategorieBeschrijvingen[size_t(c)];
    QStringList lines;
    // Description lines are 1-based, and only the first Count of them are shown.
    for (int i = 1; i <= d.Count; ++i)
        lines << d.Lines[size_t(i)];
    const bool filling = std::exchange(fFilling, true);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    fFilling = filling;
}

void TGeometrie3D::ShowSpecificHeatPage()
{
    ShowTable(2);
}

void TGeometrie3D::ShowDensityPage()
{
    const size_t c = size_t(fCategory);
    MaskEdit3->SetValue(Model3D.SM[c], 8, 8, 3);
    MaskEdit5->SetValue(Model3D.StartTemp[c], 8, 8, 3);
    ShowCategoryNumbers();
}

void TGeometrie3D::ShowCategoryNumbers()
{
    const QString c = QString::number(fCategory);
    Label6->setText(LoadUIText(TextCategoryNo) + c);
    Label15->setText(LoadUIText(TextCategoryNo) + c);
    Label12->setText(LoadUIText(TextCopyTo) + c);
}

void TGeometrie3D::ShowCategoryPage()
{
    SizeCategoryArrays3D();
    // A category count lowered since the last visit could leave fCategory past the end, so it is
    // clamped first.
    fCategory = std::clamp(fCategory, 1, Model3D.NCategorien);
    const size_t c = size_t(fCategory);
    const bool filling = std::exchange(fFilling, true);
    // A stored count of 0 is shown as 1. The guard stops the spin changes from running
    // PointCountChange, which would store this page before it is filled.
    SpinEdit2->SetValue(std::max<int>(Model3D.LabdaN[c], 1));
    SpinEdit3->SetValue(std::max<int>(Model3D.SWN[c], 1));
    fFilling = filling;
    ShowConductivityPage();
    ShowSpecificHeatPage();
    ShowDensityPage();
    PaintCategoryColour(Shape3, fCategory);
    ComboBox2->setCurrentIndex(fCategory - 1);
    ListCategoryNodes();
}

void TGeometrie3D::SelectCategoryTab(int category)
{
    // The visible page is stored while fCategory still names the category it belongs to.
    StorePage();
    fCategory = std::clamp(category, 1, Model3D.NCategorien);
    {
        // The blocker stops TabControl1Change from running SelectCategoryTab again for the same
        // switch.
        const QSignalBlocker quiet(TabControl1);
        TabControl1->setCurrentIndex(fCategory - 1);
    }
    ShowCategoryPage();
}

void TGeometrie3D::TabControl1Changing()
{
    StorePage();
}

void TGeometrie3D::TabControl1Change(int tab)
{
    // A negative index means no tab is current, and then nothing is selected.
    if (tab >= 0)
        SelectCategoryTab(tab + 1);
}

// ---------------------------------------------------------------------------
// Storing a category

void TGeometrie3D::StoreTable(int code)
{
    const int c = fCategory;
    // The range check skips storing while the tabs or the category count are out of step with
    // fCategory.
    if (c < 1 || c > Model3D.NCategorien)
        return;
    SizeCategoryArrays3D();
    TSpinEdit* spin = code == 1 ? SpinEdit2 : SpinEdit3;
    TPropertyGrid* grid = code == 1 ? HyperGrid1 : HyperGrid2;
    const int count = std::clamp(spin->Value(), 1, MaxCategoryPoints3D);
    // Grid rows are 0-based and map to points 1..count.
    const TPointList shown = grid->Points();
    // The rows shown replace their points; points beyond them stay.
    std::vector<TEigenschapPunt> points = Table(code)[size_t(c)];
    // The vector is never shrunk. With 6 stored points and a count of 3, points 1–3 are replaced,
    // 4–6 stay, and 3 is stored as the count.
    points.resize(std::max(points.size(), size_t(count) + 1));
    // If the grid holds fewer rows than the count, only the rows present are copied.
    for (int p = 1; p <= count && size_t(p) <= shown.size(); ++p)
        points[size_t(p)] = {shown[size_t(p - 1)].first, shown[size_t(p - 1)].second};
    StoreJobValue(Counts(code)[size_t(c)], std::uint8_t(count));
    StoreJobValue(Table(code)[size_t(c)], points);
}

void TGeometrie3D::HyperGrid1Exit()
{
    if (!fFilling)
        StoreTable(1);
}

void TGeometrie3D::HyperGrid2Exit()
{
    if (!fFilling)
        StoreTable(2);
}

void TGeometrie3D::MaskEdit3Exit()
{
    if (fCategory < 1 || fCategory > Model3D.NCategorien)
        return;
    SizeCategoryArrays3D();
    const double density = MaskEdit3->Value();
    StoreJobValue(Model3D.SM[size_t(fCategory)], density);
    // The density is stored even when it is not positive, and only a warning follows. The negated
    // test also warns on NaN.
    if (!(density > 0))
        PlainMessageDlg(LoadUIText(TextDensityNotPositive), mtWarning, mbOK);
}

void TGeometrie3D::MaskEdit5Exit()
{
    if (fCategory < 1 || fCategory > Model3D.NCategorien)
        return;
    SizeCategoryArrays3D();
    StoreJobValue(Model3D.StartTemp[size_t(fCategory)], MaskEdit5->Value());
}

void TGeometrie3D::Memo1Change()
{
    if (fFilling || fCategory < 1 || fCategory > Model3D.NCategorien)
        return;
    SizeCategoryArrays3D();
    // The text is split on newlines and the line count clamped to 1..MaxDescriptionLines. Empty
    // text gives one empty line, lines past the maximum are dropped, and unused slots are cleared.
    const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    LaagBeschrijving d = Model3D.CategorieBeschrijvingen[size_t(fCategory)];
    d.Count = std::clamp(int(lines.size()), 1, MaxDescriptionLines);
    for (int i = 1; i <= MaxDescriptionLines; ++i)
        d.Lines[size_t(i)] = i <= d.Count ? lines.value(i - 1) : QString();
    StoreJobValue(Model3D.CategorieBeschrijvingen[size_t(fCategory)], d);
}

void TGeometrie3D::StorePage()
{
    // With no tabs the page has not been built for any category, so nothing is stored.
    if (fCategory < 1 || fCategory > Model3D.NCategorien || TabControl1->count() == 0)
        return;
    StoreTable(1);
    StoreTable(2);
    SizeCategoryArrays3D();
    StoreJobValue(Model3D.SM[size_t(fCategory)], MaskEdit3->Value());
    StoreJobValue(Model3D.StartTemp[size_t(fCategory)], MaskEdit5->Value());
}

void TGeometrie3D::PointCountChange(int code)
{
    if (fFilling)
        return;
    // Storing and then showing again gives the grid exactly the rows for the new count.
    StoreTable(code);
    ShowTable(code);
    // A count above the largest stands for the largest: once the key is
    // handled the field shows the count the grid and the job hold.
    TSpinEdit* spin = code == 1 ? SpinEdit2 : SpinEdit3;
    // An unparsable typed value counts as 0, so it never triggers the correction.
    if (spin->TypedValue().value_or(0) > MaxCategoryPoints3D)
        RunAfterTyping(spin->Edit(), [this, spin] {
            if (spin->TypedValue().value_or(0) <= MaxCategoryPoints3D)
                return;
            const bool filling = std::exchange(fFilling, true);
            spin->SetValue(MaxCategoryPoints3D);
            fFilling = filling;
        });
}

// ---------------------------------------------------------------------------
// Number of categories and the category choices

void TGeometrie3D::SpinEdit1Change()
{
    // The current page is stored before the count change, which may resize or move category data.
    StorePage();
    const int count = std::clamp(SpinEdit1->Value(), 1, MaxCategories);
    if (count != Model3D.NCategorien)
        MarkLayerDataChanged();
    // The number returned counts nodes moved by the change; any move marks the data changed and
    // informs the user.
    const std::size_t moved = SetCategoryCount3D(count);
    RebuildCategoryTabs();
    UpdateCategoryButtons();
    FillListChoice();
    FillBaseChoice();
    ComboBox1->setCurrentIndex(0);
    PaintCategoryColour(Shape2, 1);
    // After a count change the window always returns to category 1, with the tab switch kept
    // silent.
    fCategory = 1;
    {
        const QSignalBlocker quiet(TabControl1);
        TabControl1->setCurrentIndex(0);
    }
    ShowCategoryPage();
    fNodes->Refill(false);
    if (moved > 0) {
        MarkLayerDataChanged();
        LocalizedMessageDlg(LoadUIText(TextNodesMoved), mtInformation, mbOK);
    }
}

void TGeometrie3D::SpinEdit1Exit()
{
    // Change runs only if the clamped value differs, so leaving the field unchanged does not reset
    // the page to category 1.
    if (std::clamp(SpinEdit1->Value(), 1, MaxCategories) != Model3D.NCategorien)
        SpinEdit1Change();
    // Drawing flags are reset to one true entry per category.
    Model3D.TekenenCategorie.assign(size_t(Model3D.NCategorien), true);
    UpdateCategoryButtons();
}

void TGeometrie3D::UpdateCategoryButtons()
{
    const bool several = Model3D.NCategorien >= 2;
    BitBtn7->setEnabled(several);
    Blink(); // a disabled generator button stops blinking at once
    Button1->setVisible(several);
    Panel6->setVisible(several);
}

void TGeometrie3D::FillBaseChoice()
{
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    const int n = Model3D.NCategorien;
    // At least one entry is added, so a single category still shows "1" while the box is disabled.
    for (int c = 1; c <= std::max(n, 1); ++c)
        ComboBox1->addItem(QString::number(c));
    if (n < 2) {
        ComboBox1->setCurrentIndex(0);
        ComboBox1->setEnabled(false);
        PaintCategoryColour(Shape2, 1);
        return;
    }
    ComboBox1->setEnabled(true);
    // A stored base outside 1..n is clamped before it is shown.
    const int base = std::clamp(Model3D.BasisMatCat, 1, n);
    ComboBox1->setCurrentIndex(base - 1);
    PaintCategoryColour(Shape2, base);
}

void TGeometrie3D::FillListChoice()
{
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->clear();
    for (int c = 1; c <= Model3D.NCategorien; ++c)
        ComboBox2->addItem(QString::number(c));
    ComboBox2->setCurrentIndex(0);
}

void TGeometrie3D::ComboBox1Change(int index)
{
    // The chosen base is stored 1-based, and the window switches to that category's page.
    StoreJobValue(Model3D.BasisMatCat, index + 1);
    PaintCategoryColour(Shape2, index + 1);
    SelectCategoryTab(index + 1);
}

void TGeometrie3D::ComboBox2Change(int index)
{
    SelectCategoryTab(index + 1);
}

int TGeometrie3D::ListCategoryNodes()
{
    const int c = ComboBox2->currentIndex() + 1;
    // Outside the category range, 0 is passed to the list and 1 is returned; otherwise the return
    // value is the category listed.
    if (c < 1 || c > Model3D.NCategorien) {
        fCategoryNodes->List(0);
        return 1;
    }
    fCategoryNodes->List(c);
    PaintCategoryColour(Shape1, c);
    return c;
}

// ---------------------------------------------------------------------------
// Copy, graphs, concrete tables, category generator

void TGeometrie3D::Button2Click()
{
    bool ok = false;
    // Only a whole number from 1 to the category count is taken as the source.
    const int from = MaskEdit6->text().trimmed().toInt(&ok);
    if (!ok || from < 1 || from > Model3D.NCategorien) {
        LocalizedMessageDlg(LoadUIText(TextWrongCopySource), mtError, mbOK);
        return;
    }
    // Copies into the category currently shown, then reloads the page from the model.
    CopyCategory3D(from, fCategory);
    MarkLayerDataChanged();
    ShowCategoryPage();
}

void TGeometrie3D::PictureClick(int code)
{
    // The table is stored first, so the graph window reads the grid as shown. The graph kind is
    // chosen from the code, and the current category is passed on.
    StoreTable(code);
    CloseGraphWindow();
    GraphKind = code == 1 ? 5 : 6;
    CurrentLayer = fCategory;
    OpenGraphWindow(this);
}

void TGeometrie3D::ConcreteClick(int code)
{
    CodeEurocode = code;
    ReplaceInstance(VolgensEurocode3D, [] { return new TVolgensEurocode3D; });
}

void TGeometrie3D::ApplyTable(int code, const std::vector<std::pair<double, double>>& points)
{
    TSpinEdit* spin = code == 1 ? SpinEdit2 : SpinEdit3;
    TPropertyGrid* grid = code == 1 ? HyperGrid1 : HyperGrid2;
    const bool filling = std::exchange(fFilling, true);
    // The spin and grid are set under the guard so PointCountChange does not store in between.
    // StoreTable then clamps the count and writes the rows.
    spin->SetValue(int(points.size()));
    grid->SetPoints(TPointList(points.begin(), points.end()));
    fFilling = filling;
    StoreTable(code);
}

void TGeometrie3D::GeneratorClick()
{
    // The page is stored before the generator opens, so it works from the values shown. Exceptions
    // from the hook are logged, not raised.
    StorePage();
    try {
        if (Geometry3DHooks().OpenGenerator)
            Geometry3DHooks().OpenGenerator(this);
    } catch (const std::exception& e) {
        qWarning("Category generator not opened: %s", e.what());
    }
}

// ---------------------------------------------------------------------------
// Material files

TMaterialProperties TGeometrie3D::PageMaterial() const
{
    TMaterialProperties material;
    const QString text = Memo1->toPlainText();
    // The values are read from the controls, not the model. Empty text gives an empty description
    // here, while Memo1Change stores one empty line.
    material.Description = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    material.Density = MaskEdit3->Value();
    const TPointList tables[2] = {HyperGrid1->Points(), HyperGrid2->Points()};
    const int counts[2] = {std::clamp(SpinEdit2->Value(), 1, MaxCategoryPoints3D),
                           std::clamp(SpinEdit3->Value(), 1, MaxCategoryPoints3D)};
    // Each table takes rows up to its clamped count or up to the rows present, whichever is fewer.
    for (int t = 0; t < 2; ++t)
        for (int p = 0; p < counts[t] && size_t(p) < tables[t].size(); ++p)
            material.Tables[size_t(t)].push_back({tables[t][size_t(p)].first, tables[t][size_t(p)].second});
    return material;
}

void TGeometrie3D::ShowMaterial(const TMaterialProperties& material)
{
    Memo1->setPlainText(material.Description.join(QLatin1Char('\n')));
    MaskEdit3->SetValue(material.Density, 8, 8, 3);
    for (int code = 1; code <= 2; ++code) {
        std::vector<std::pair<double, double>> points;
        for (const TMaterialPoint& p : material.Tables[size_t(code - 1)])
            points.emplace_back(p.Temperature, p.Value);
        // An empty table from the file becomes one (0, 0) point, so each count stays at least 1.
        if (points.empty())
            points.emplace_back(0.0, 0.0);
        ApplyTable(code, points);
    }
    // ApplyTable already stored the tables; this call also stores the density set above and the
    // start temperature as shown.
    StorePage();
}

void TGeometrie3D::BitBtn16Click()
{
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::OpenExisting;
    request.Title = LoadUIText(718) + LoadUIText(720);
    request.Folder = ReadMaterialDataFolder(MaterialFolderDefault());
    request.NameFilters = MaterialFilter();
    request.DefaultSuffix = QStringLiteral("TempData");
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted || choice.FileName.isEmpty())
        return;
    TBusyCursor busy;
    // The folder is remembered before reading, so a file that fails to read still sets it.
    WriteMaterialDataFolder(choice.FileName);
    TMaterialProperties material;
    if (!ReadMaterialFile3D(choice.FileName, material))
        return;
    ShowMaterial(material);
    // The title shows the file name only after the material has been loaded.
    setWindowTitle(LoadUIText(59) + choice.FileName);
}

void TGeometrie3D::BitBtn17Click()
{
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::Save;
    request.Title = LoadUIText(719) + LoadUIText(720);
    request.NameFilters = MaterialFilter();
    request.DefaultSuffix = QStringLiteral("TempData");
    request.SuffixRequired = true;
    request.ReplacedSuffixes = {QStringLiteral("txt")};
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted || choice.FileName.isEmpty())
        return;
    // The file written has the material extension: another file than the one
    // the dialog asked about may be in the way.
    const QString fileName = MaterialSaveName(choice.FileName);
    // The name written may differ from the chosen one, so replacing that other file needs its own
    // consent.
    if (!MayReplaceOtherThanChosen(fileName, choice.FileName))
        return;
    TBusyCursor busy;
    // The folder is remembered only when the write succeeds.
    if (WriteMaterialFile3D(fileName, PageMaterial()))
        WriteMaterialDataFolder(fileName);
}
