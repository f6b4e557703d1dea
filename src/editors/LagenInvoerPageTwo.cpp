// The layer form: page two, pictures, concrete tables, material files and the
// wiring of the handlers.
#include "editors/CalidrexLagenInvoer.h"

#include "app/CalidrexDecla.h"
#include "app/FileChooser.h"
#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/SpinEdit.h"
#include "controls/RealSpin.h"
#include "app/gui/GraphWindowHooks.h"
#include "editors/Europa.h"
#include "solver1d/MaterialFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// "Layer no. %1 is a cavity: a cavity gets no concrete or material properties."
constexpr int TextCavityGetsNoProperties = 1471;

// Layer arrays start at 1, so this adds LayerThickness[1] through [upTo]: upTo 3 adds three
// thicknesses, and upTo 0 gives 0.
double TotalLayerThickness(int upTo)
{
    double sum = 0;
    for (int k = 1; k <= upTo; ++k)
        sum += LayerThickness[k];
    return sum;
}

// The folder of material files when none is remembered, beside the input folder.
QString DefaultMaterialFolder()
{
    // Goes three folders up from the input folder into TemperatureMaterialData. cleanPath removes
    // the ".." parts, and the slash is added after cleaning.
    return QDir::cleanPath(QDir(ReadInputFolder()).absoluteFilePath(QStringLiteral("../../../TemperatureMaterialData")))
           + QLatin1Char('/');
}

// The one filter of both file dialogs: a localized label followed by the *.TempData pattern.
QStringList MaterialFilter()
{
    return {LoadUIText(4414) + QStringLiteral(" (*.TempData)")};
}

// The busy cursor while a file is read or written.
struct TBusyCursor {
    // Restoring in the destructor puts the normal cursor back on every return, including a failed
    // read. Qt stacks override cursors, so each instance removes only the one it set.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// fFilling is raised while the page is filled, so Edit1Exit does nothing while it runs. The
// earlier value is put back at the end rather than cleared, so a fill nested in another leaves the
// outer flag set.
void TForm4::ShowPageTwoLayer()
{
    const int L = fLayer;
    const bool filling = std::exchange(fFilling, true);
    Label25->setText(LoadUIText(238) + QString::number(L));
    Label31->setText(LoadUIText(237) + QString::number(L));
    // Only tables 3, 4 and 5 are on this page.
    for (int code : {3, 4, 5})
        ShowTable(code);
    ShowTotals();
    // The copy-source field suggests the preceding layer, e.g. 3 for layer 4; for layer 1 it keeps
    // what it held.
    if (L > 1)
        MaskEdit7->setText(QString::number(L - 1));
    for (QWidget* w : {static_cast<QWidget*>(HyperGrid3), static_cast<QWidget*>(BitBtn8),
                       static_cast<QWidget*>(SpinEdit4), static_cast<QWidget*>(Label21), static_cast<QWidget*>(Label43)})
        w->setEnabled(true);
    // Tabs count from 0 while layers count from 1.
    SelectTab(L - 1);
    fFilling = filling;
}

void TForm4::ShowTotals()
{
    // First the total up to and including the shown layer, then the total of all layers, each with
    // its padding trimmed.
    Label34->setText(RealToStr(8, 8, 4, TotalLayerThickness(fLayer)).trimmed());
    Label24->setText(RealToStr(8, 8, 4, TotalLayerThickness(LayerCount)).trimmed());
}

void TForm4::StorePageTwo()
{
    for (int code : {3, 4, 5})
        StoreTable(code);
    // The reference point is stored with the tables; Edit1Exit returns at once while fFilling is
    // set.
    Edit1Exit();
}

void TForm4::Edit1Exit()
{
    if (fFilling)
        return;
    // A value with a fault puts the stored ReferencePoint back into the edit and reports the fault
    // under the field's name; only a value without a fault is stored.
    const double v = Edit1->Value();
    if (const QString fault = ReferencePointFault(v); !fault.isEmpty()) {
        Edit1->SetValue(ReferencePoint, 8, 8, 3);
        LocalizedMessageDlg(TJobFault{JobField(JobText::ReferencePointField), fault}.Text(), mtError, mbOK);
        return;
    }
    StoreJobValue(ReferencePoint, v);
}

void TForm4::CheckBox5Click()
{
    StoreJobValue(EquivalentLoadRequested, CheckBox5->isChecked());
}

void TForm4::Button1Click()
{
    // Text that is not a number gives 0 from toInt and is refused like any value outside
    // 1..LayerCount.
    const int a = MaskEdit7->text().trimmed().toInt();
    if (a < 1 || a > LayerCount) {
        LocalizedMessageDlg(LoadUIText(312), mtError, mbOK);
        return;
    }
    // The point count of layer a is copied as it is, but at most MaxTablePoints points are copied.
    // The page is then refilled from the stored values.
    for (int code : {3, 4, 5}) {
        const TTableParts p = Parts(code);
        StoreJobValue((*p.Points)[fLayer], (*p.Points)[a]);
        for (int k = 1; k <= std::min((*p.Points)[a], MaxTablePoints); ++k) {
            StoreJobValue(PropertyTemp(*p.Table, fLayer, k), PropertyTemp(*p.Table, a, k));
            StoreJobValue(PropertyValue(*p.Table, fLayer, k), PropertyValue(*p.Table, a, k));
        }
    }
    ShowPageTwoLayer();
}

// ---------------------------------------------------------------------------
// Pictures and concrete tables

void TForm4::PictureClick(int code)
{
    // Any open graph is closed first. GraphKind and CurrentLayer select what the new graph draws,
    // and StoreTable saves the grid first so the graph shows what is typed.
    const TTableParts p = Parts(code);
    CloseGraphWindow();
    GraphKind = p.GraphKind;
    CurrentLayer = fLayer;
    StoreTable(code);
    OpenGraphWindow(this);
}

void TForm4::RedrawTableGraph(int code)
{
    // An open graph of this table of the shown layer shows the values it now holds.
    if (!GraphWindowOpen() || GraphKind != Parts(code).GraphKind || CurrentLayer != fLayer)
        return;
    // The keyboard stays where the user types; the new graph takes it otherwise.
    const QPointer<QWidget> typing = isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    // The graph is redrawn by reopening it. The QPointer turns null if the typing widget is
    // destroyed meanwhile, and then focus is not moved.
    CloseGraphWindow();
    OpenGraphWindow(this);
    if (typing) {
        BringToFront(this);
        typing->setFocus();
    }
}

void TForm4::ConcreteClick(int code)
{
    // The table code and the layer reach the Eurocode form through these globals, which are set
    // before the form is created.
    CurrentLayer = fLayer;
    CodeEurocode = code;
    ReplaceInstance(VolgensEurocode, [] { return new TVolgensEurocode; });
}

bool TForm4::RefusedForCavity() const
{
    // A layer outside 1..MaxLayers is not refused; only a cavity layer in range shows the message
    // and returns true.
    if (fLayer < 1 || fLayer > MaxLayers || !LayerIsCavity[fLayer])
        return false;
    LocalizedMessageDlg(LoadUIText(TextCavityGetsNoProperties).arg(fLayer), mtError, mbOK);
    return true;
}

void TForm4::ApplyConcreteTable(int code, const concrete::TTable& table, const QString& aggregateName)
{
    const TTableParts p = Parts(code);
    // The concrete table counts from 0 and the job's points from 1, so point k takes table[k - 1].
    // Entries past MaxTablePoints are dropped, and an empty table stores a count of 0.
    const int n = std::min(int(table.size()), MaxTablePoints);
    StoreJobValue((*p.Points)[fLayer], n);
    for (int k = 1; k <= n; ++k) {
        StoreJobValue(PropertyTemp(*p.Table, fLayer, k), table[k - 1].Temperature);
        StoreJobValue(PropertyValue(*p.Table, fLayer, k), table[k - 1].Value);
    }
    ShowTable(code);
    RedrawTableGraph(code);
    // A specific-heat table also sets the density field to concrete::Density.
    if (code == int(concrete::TProperty::SpecificHeat))
        MaskEdit3->SetValue(concrete::Density, 8, 8, 3);
    // The description becomes a localized text with the aggregate name on the next line.
    Memo1->setPlainText(LoadUIText(862) + QLatin1Char('\n') + aggregateName);
}

// ---------------------------------------------------------------------------
// Material files

void TForm4::FillFromMaterial(const TMaterialProperties& material)
{
    Memo1->setPlainText(material.Description.join(QLatin1Char('\n')));
    MaskEdit3->SetValue(material.Density, 8, 8, 3);
    // Table code c takes material.Tables[c - 1]. Table 5 stores a count of at least 1: a file
    // without points for it stores 1. The other tables store the count as read.
    for (int code = 1; code <= MaterialTableCount; ++code) {
        const TTableParts p = Parts(code);
        const std::vector<TMaterialPoint>& points = material.Tables[code - 1];
        const int n = std::min(int(points.size()), MaxTablePoints);
        StoreJobValue((*p.Points)[fLayer], code == 5 ? std::max(1, n) : n);
        for (int k = 1; k <= n; ++k) {
            StoreJobValue(PropertyTemp(*p.Table, fLayer, k), points[k - 1].Temperature);
            StoreJobValue(PropertyValue(*p.Table, fLayer, k), points[k - 1].Value);
        }
        // A table of page two shows one point at least: without points of the
        // material that is (0, 0), not the point of the layer's previous material.
        if (code >= 3 && n < 1) {
            StoreJobValue(PropertyTemp(*p.Table, fLayer, 1), 0.0);
            StoreJobValue(PropertyValue(*p.Table, fLayer, 1), 0.0);
        }
        ShowTable(code);
        RedrawTableGraph(code);
    }
}

// A cavity layer is refused before the dialog opens. If the read fails, the form and the
// remembered folder stay as they were.
void TForm4::LoadMaterialClick()
{
    if (RefusedForCavity())
        return;
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::OpenExisting;
    request.Title = LoadUIText(718) + LoadUIText(720);
    request.Folder = ReadMaterialDataFolder(DefaultMaterialFolder());
    request.NameFilters = MaterialFilter();
    request.DefaultSuffix = QStringLiteral("TempData");
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted)
        return;
    TBusyCursor busy;
    TMaterialProperties material;
    if (!ReadMaterialPropertiesFile(choice.FileName, material))
        return;
    FillFromMaterial(material);
    // The window title shows the file that was loaded.
    setWindowTitle(LoadUIText(59) + choice.FileName);
    WriteMaterialDataFolder(choice.FileName);
}

void TForm4::SaveMaterialClick()
{
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::Save;
    request.Title = LoadUIText(719) + LoadUIText(720);
    request.NameFilters = MaterialFilter();
    request.DefaultSuffix = QStringLiteral("TempData");
    request.SuffixRequired = true;
    request.ReplacedSuffixes = {QStringLiteral("txt")};
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted)
        return;
    // The file written has the material extension: another file than the one
    // the dialog asked about may be in the way.
    const QString fileName = MaterialSaveName(choice.FileName);
    if (!MayReplaceOtherThanChosen(fileName, choice.FileName))
        return;
    TBusyCursor busy;
    TMaterialProperties material;
    const QString text = Memo1->toPlainText();
    // An empty memo gives no description lines rather than one empty line.
    material.Description = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    material.Density = MaskEdit3->Value();
    // Points come from the grids, not from the job values, so what is on screen is what gets
    // saved.
    for (int code = 1; code <= MaterialTableCount; ++code)
        for (const auto& [temperature, value] : Parts(code).Grid->Points())
            material.Tables[code - 1].push_back({temperature, value});
    // The folder is remembered only after a write that succeeds.
    if (WriteMaterialPropertiesFile(fileName, material))
        WriteMaterialDataFolder(fileName);
}

// ---------------------------------------------------------------------------
// Wiring

void TForm4::ConnectHandlers()
{
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this, &TForm4::TabbedNotebook1Change);
    connect(TabControl1, &QTabBar::currentChanged, this, &TForm4::TabControl1Change);
    connect(TabControl2, &QTabBar::currentChanged, this, &TForm4::TabControl2Change);

    // The layer count applies when it is committed, not at every keystroke.
    SpinEdit1->OnExit = [this] { SpinEdit1Commit(); };
    connect(SpinEdit1->Edit(), &QLineEdit::returnPressed, this, &TForm4::SpinEdit1Commit);
    TSpinButton* steps = SpinEdit1->Button();
    // Each step button's handler is copied into the lambda before it is replaced, so the wrapper
    // calls the old step first and then commits, without calling itself.
    for (auto* handler : {&steps->OnUpClick, &steps->OnDownClick}) {
        auto step = *handler;
        *handler = [this, step](QObject* sender) {
            step(sender);
            SpinEdit1Commit();
        };
    }

    for (int code = 1; code <= 5; ++code) {
        const TTableParts p = Parts(code);
        p.Count->OnChange = [this, code] { PointCountChange(code); };
        // value_or(0) treats an empty count as 0, so an empty count or one below 1 is set back to
        // 1 when the field is left.
        p.Count->OnExit = [this, code] {
            const TTableParts parts = Parts(code);
            if (parts.Count->TypedValue().value_or(0) < 1)
                parts.Count->SetValue(1);
        };
        // A grid edit is stored first, so that the redrawn graph shows the new values.
        p.Grid->OnEdited = [this, code] {
            TableEdited(code);
            RedrawTableGraph(code);
        };
        connect(p.Picture, &QPushButton::clicked, this, [this, code] { PictureClick(code); });
    }
    // Each concrete button maps to its table code. The code = code capture is needed because C++17
    // lambdas cannot capture structured bindings.
    const std::pair<QPushButton*, int> concreteButtons[] = {{BitBtn14, 1}, {BitBtn15, 2}, {BitBtn8, 3},
                                                            {BitBtn12, 4}, {BitBtn13, 5}};
    for (auto [button, code] : concreteButtons)
        connect(button, &QPushButton::clicked, this, [this, code = code] { ConcreteClick(code); });
    // Two buttons each load and save, and both buttons of a pair share one handler.
    for (QPushButton* b : {BitBtn16, BitBtn18}) {
        b->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
        connect(b, &QPushButton::clicked, this, &TForm4::LoadMaterialClick);
    }
    for (QPushButton* b : {BitBtn17, BitBtn19}) {
        b->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        connect(b, &QPushButton::clicked, this, &TForm4::SaveMaterialClick);
    }

    MaskEdit1->OnExit = [this] { MaskEdit1Exit(); };
    MaskEdit2->OnExit = [this] { MaskEdit2Exit(); };
    MaskEdit3->OnExit = [this] { MaskEdit3Exit(); };
    MaskEdit4->OnExit = [this] { MaskEdit4Exit(); };
    MaskEdit5->OnExit = [this] { MaskEdit5Exit(); };
    Edit1->OnExit = [this] { Edit1Exit(); };
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm4::Memo1Change);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TForm4::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::clicked, this, &TForm4::CheckBox3Click);
    connect(CheckBox5, &QCheckBox::clicked, this, &TForm4::CheckBox5Click);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
    SetDialogButtons(BitBtn1, BitBtn2);
    KeepReturn(SpinEdit1); // Return commits the number of layers
}
