// The layer form: activation, page one, OK and Cancel.
#include "editors/CalidrexLagenInvoer.h"

#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/FieldExit.h"
#include "app/gui/SpinEdit.h"
#include "app/gui/GraphWindowHooks.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace {

// The UI text placed before a layer number on labels and tabs.
constexpr int TextLayerNo = 238;

void Error(const QString& text)
{
    LocalizedMessageDlg(text, mtError, mbOK);
}

// The graph kinds of a layer's property tables (the form's Picture buttons).
bool LayerTableGraphKind(int kind)
{
    // These are the graph kinds that Parts gives for codes 1..5. TabControl1Change reopens a graph
    // only when it is of one of these kinds.
    return kind == 5 || kind == 6 || kind == 7 || kind == 10 || kind == 11;
}

bool InteriorLayer(int L)
{
    // Layer 1 and the last layer are the faces of the construction, so only layers strictly
    // between them are interior. With one or two layers no layer is interior.
    return L > 1 && L < LayerCount;
}

double CumulativeThickness(int L)
{
    double sum = 0;
    // Sums the thicknesses from index 1 through L, which is the distance from the left face to the
    // right side of layer L.
    for (int k = 1; k <= L; ++k)
        sum += LayerThickness[k];
    return sum;
}

void EnsureDescriptions()
{
    // Descriptions are indexed 1..MaxLayers, so the vector needs MaxLayers + 1 entries. It only
    // ever grows.
    if (int(LayerDescriptions.size()) < MaxLayers + 1)
        LayerDescriptions.resize(MaxLayers + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Activation

void TForm4::FormActivate()
{
    // fFilling stays true while the fields are filled, so their change and exit handlers store
    // nothing during that time.
    fFilling = true;
    SetTexts();
    EnsureDescriptions();
    // Cancel returns to the job as it was when the form opened, also after the
    // concrete dialog or a page change has activated the form again.
    if (!fBackupTaken) {
        fBackup = TLayerBackup::Take();
        LayerDescriptionsBackup = LayerDescriptions;
        fBackupTaken = true;
    }
    // fShownLayerCount lets SpinEdit1Commit tell a real change from a commit of the count already
    // shown.
    fShownLayerCount = LayerCount;
    SpinEdit1->SetValue(LayerCount);
    HyperGrid1->SetHeaders(LoadUIText(242), LoadUIText(158) + QStringLiteral(" [°C]"), LoadUIText(243));
    HyperGrid2->SetHeaders(LoadUIText(242), LoadUIText(158) + QStringLiteral(" [°C]"), LoadUIText(244));
    const QString temperature = LoadUIText(246) + QStringLiteral(" [°C]");
    HyperGrid3->SetHeaders(LoadUIText(242), temperature, LoadUIText(169));
    HyperGrid6->SetHeaders(LoadUIText(242), temperature, LoadUIText(248));
    StringGrid1->SetHeaders(LoadUIText(242), temperature, LoadUIText(170));
    // Clamping keeps the layer in view valid after LayerCount has shrunk. It must happen before
    // RebuildTabs selects that layer's tab.
    fLayer = std::clamp(fLayer, 1, LayerCount);
    RebuildTabs();
    CheckBox5->setChecked(EquivalentLoadRequested);
    Edit1->SetValue(ReferencePoint, 8, 8, 3);
    Edit2->SetValue(ExternalNormalForce, 8, 8, 3);
    Edit3->SetValue(ExternalMoment, 8, 8, 3);
    ShowLayer();
    // Page two is filled for the same layer, so both pages agree when the user switches between
    // them.
    ShowPageTwoLayer();
    fFilling = false;
}

void TForm4::RetranslateTexts()
{
    SetTexts();
    // The texts that name the layer in view, its tables and its tabs.
    const int L = fLayer;
    Label6->setText(LoadUIText(TextLayerNo) + QString::number(L));
    Label12->setText(LoadUIText(237) + QString::number(L));
    Label25->setText(LoadUIText(TextLayerNo) + QString::number(L));
    Label31->setText(LoadUIText(237) + QString::number(L));
    Label22->setText(LoadUIText(L > 1 ? 240 : 239));
    Label49->setText(LoadUIText(L == LayerCount ? 239 : 240));
    // The page-one grids stay blank while EnableThermalInputs has disabled them for a
    // radiation-only cavity.
    if (HyperGrid1->isEnabled()) {
        HyperGrid1->SetHeaders(LoadUIText(242), LoadUIText(158) + QStringLiteral(" [°C]"), LoadUIText(243));
        HyperGrid2->SetHeaders(LoadUIText(242), LoadUIText(158) + QStringLiteral(" [°C]"), LoadUIText(244));
    }
    const QString temperature = LoadUIText(246) + QStringLiteral(" [°C]");
    HyperGrid3->SetHeaders(LoadUIText(242), temperature, LoadUIText(169));
    HyperGrid6->SetHeaders(LoadUIText(242), temperature, LoadUIText(248));
    StringGrid1->SetHeaders(LoadUIText(242), temperature, LoadUIText(170));
    // Tabs are named by position, so tab k always reads as layer k + 1.
    for (QTabBar* row : {TabControl1, TabControl2})
        for (int k = 0; k < row->count(); ++k)
            row->setTabText(k, LoadUIText(TextLayerNo) + QString::number(k + 1));
}

void TForm4::RebuildTabs()
{
    for (QTabBar* row : {TabControl1, TabControl2}) {
        // Signals are blocked so that adding, removing or selecting tabs does not call
        // TabControl1Change and store a layer in the middle of the rebuild.
        const QSignalBlocker quiet(row);
        while (row->count() > LayerCount)
            row->removeTab(row->count() - 1);
        while (row->count() < LayerCount)
            row->addTab(LoadUIText(TextLayerNo) + QString::number(row->count() + 1));
        for (int k = 0; k < row->count(); ++k)
            row->setTabText(k, LoadUIText(TextLayerNo) + QString::number(k + 1));
        // fLayer must already lie in 1..LayerCount, as FormActivate (by clamping) and
        // SpinEdit1Commit (by std::min) ensure before calling this.
        row->setCurrentIndex(fLayer - 1);
    }
}

void TForm4::SelectTab(int tab)
{
    for (QTabBar* row : {TabControl1, TabControl2}) {
        // Both tab rows show the same layer. Blocking signals keeps this from firing their change
        // handlers.
        const QSignalBlocker quiet(row);
        row->setCurrentIndex(tab);
    }
}

// ---------------------------------------------------------------------------
// Showing a layer

TForm4::TTableParts TForm4::Parts(int code) const
{
    // Each code maps to its count field, grid, Picture button, job point counts, job table and
    // graph kind. Any code other than 1..4 is treated as the compressive strength table.
    switch (code) {
    case 1:
        return {SpinEdit2, HyperGrid1, BitBtn4, &ConductivityPoints, &ConductivityTable, 5};
    case 2:
        return {SpinEdit3, HyperGrid2, BitBtn5, &SpecificHeatPoints, &SpecificHeatTable, 6};
    case 3:
        return {SpinEdit4, HyperGrid3, BitBtn6, &EModulusPoints, &EModulusTable, 7};
    case 4:
        return {SpinEdit7, HyperGrid6, BitBtn9, &ExpansionPoints, &ExpansionTable, 10};
    default:
        return {SpinEdit5, StringGrid1, BitBtn7, &CompressiveStrengthPoints, &CompressiveStrengthTable, 11};
    }
}

void TForm4::ShowTable(int code, bool withCount)
{
    const TTableParts p = Parts(code);
    // The tables of page two show one point at least; the job keeps its own
    // count until the user changes the table.
    const int n = std::clamp((*p.Points)[fLayer], code >= 3 ? 1 : 0, MaxTablePoints);
    TPointList points;
    for (int k = 1; k <= n; ++k)
        points.emplace_back(PropertyTemp(*p.Table, fLayer, k), PropertyValue(*p.Table, fLayer, k));
    // fFilling is saved and put back rather than cleared, so a caller that is itself filling stays
    // in that state afterwards.
    const bool filling = std::exchange(fFilling, true);
    if (withCount)
        p.Count->SetValue(n);
    p.Grid->SetPoints(points);
    // A graph needs at least two points.
    p.Picture->setEnabled(n > 1);
    fFilling = filling;
}

void TForm4::StoreTable(int code)
{
    const TTableParts p = Parts(code);
    const TPointList points = p.Grid->Points();
    // Writes only the rows the grid holds, up to MaxTablePoints. Points beyond those stay as they
    // are in the job, and the point count is not touched here.
    for (int k = 1; k <= int(points.size()) && k <= MaxTablePoints; ++k) {
        StoreJobValue(PropertyTemp(*p.Table, fLayer, k), points[k - 1].first);
        StoreJobValue(PropertyValue(*p.Table, fLayer, k), points[k - 1].second);
    }
}

void TForm4::TableEdited(int code)
{
    StoreTable(code);
    // A point typed into the row shown for an empty table is the table's point.
    const TTableParts p = Parts(code);
    const int shown = std::min(int(p.Grid->Points().size()), MaxTablePoints);
    // The count only grows here. A grid showing fewer rows than the stored count leaves the count
    // as it is.
    if ((*p.Points)[fLayer] < shown)
        StoreJobValue((*p.Points)[fLayer], shown);
}

void TForm4::ShowLayer()
{
    const int L = fLayer;
    const bool filling = std::exchange(fFilling, true);
    // CurrentLayer tells the graph window which layer to draw.
    CurrentLayer = L;
    Label6->setText(LoadUIText(TextLayerNo) + QString::number(L));
    Label12->setText(LoadUIText(237) + QString::number(L));
    for (QWidget* w : {static_cast<QWidget*>(Label10), static_cast<QWidget*>(Label11), static_cast<QWidget*>(Label12),
                       static_cast<QWidget*>(MaskEdit6), static_cast<QWidget*>(Button2)})
        w->setVisible(L > 1);
    CheckBox2->setVisible(InteriorLayer(L));
    ShowTable(1);
    ShowTable(2);
    MaskEdit3->SetValue(LayerDensity[L], 8, 8, 3);
    MaskEdit4->SetValue(LayerThickness[L], 8, 8, 4);
    MaskEdit5->SetValue(LayerStartTemperature[L], 8, 8, 1);
    CheckBox1->setChecked(LayerMax100[L]);
    // A cavity flag left on a layer that is now a face, for example after the layer count changed,
    // is shown unchecked and is ignored in everything below.
    CheckBox2->setChecked(LayerIsCavity[L] && InteriorLayer(L));

    const bool cavity = InteriorLayer(L) && LayerIsCavity[L];
    Label22->setText(LoadUIText(L > 1 ? 240 : 239));
    Label49->setText(LoadUIText(L == LayerCount ? 239 : 240));
    // There are three cases. An interior cavity shows both of its own emissivities, the right one
    // stored at L + MaxLayers. A face layer shows the construction's left or right emissivity, or
    // both when there is only one layer. Any other layer hides the panel.
    if (cavity) {
        ShowRadiationPanel(true, true);
        MaskEdit1->SetValue(CavityEmission[L], 8, 8, 3);
        MaskEdit2->SetValue(CavityEmission[L + MaxLayers], 8, 8, 3);
        CheckBox3->setChecked(CavityRadiationOnly[L]);
    } else if (L == 1 || L == LayerCount) {
        ShowRadiationPanel(L == 1, L == LayerCount);
        MaskEdit1->SetValue(EmissionLeft, 8, 8, 3);
        MaskEdit2->SetValue(EmissionRight, 8, 8, 3);
    } else {
        Panel3->hide();
    }
    // A cavity that passes heat by radiation only has no thermal tables or start values to edit.
    EnableThermalInputs(!(cavity && CavityRadiationOnly[L]));
    for (QWidget* w : {static_cast<QWidget*>(MaskEdit3), static_cast<QWidget*>(Label8)})
        w->setEnabled(!cavity);
    // The LayerMax100 box and the cavity box exclude each other in the form: each one, when set,
    // disables the other.
    CheckBox2->setEnabled(!LayerMax100[L]);
    CheckBox1->setEnabled(!cavity);

    const LaagBeschrijving& d = LayerDescriptions[L];
    QStringList lines;
    // Description lines are stored from index 1 and are capped at MaxDescriptionLines.
    for (int k = 1; k <= std::min(d.Count, MaxDescriptionLines); ++k)
        lines << d.Lines[k];
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    Label20->setText(RealToStr(9, 9, 4, CumulativeThickness(L)).trimmed());
    SelectTab(L - 1);
    fFilling = filling;
}

// Panel3 with the faces asked for; the transfer-mode box stays hidden.
void TForm4::ShowRadiationPanel(bool left, bool right)
{
    Panel3->show();
    CheckBox3->hide();
    Label48->hide();
    for (QWidget* w : {static_cast<QWidget*>(Label22), static_cast<QWidget*>(Label15), static_cast<QWidget*>(Label16),
                       static_cast<QWidget*>(MaskEdit1)})
        w->setVisible(left);
    for (QWidget* w : {static_cast<QWidget*>(Label49), static_cast<QWidget*>(Label13), static_cast<QWidget*>(Label14),
                       static_cast<QWidget*>(MaskEdit2)})
        w->setVisible(right);
}

void TForm4::EnableThermalInputs(bool enable)
{
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(HyperGrid1),
                       static_cast<QWidget*>(HyperGrid2), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(SpinEdit2), static_cast<QWidget*>(SpinEdit3), static_cast<QWidget*>(BitBtn14),
                       static_cast<QWidget*>(BitBtn15), static_cast<QWidget*>(MaskEdit5), static_cast<QWidget*>(Label9),
                       static_cast<QWidget*>(Label8), static_cast<QWidget*>(MaskEdit3)})
        w->setEnabled(enable);
    BitBtn4->setEnabled(enable && ConductivityPoints[fLayer] > 1);
    BitBtn5->setEnabled(enable && SpecificHeatPoints[fLayer] > 1);
    if (enable) {
        HyperGrid1->SetHeaders(LoadUIText(242), LoadUIText(158) + QStringLiteral(" [°C]"), LoadUIText(243));
        HyperGrid2->SetHeaders(LoadUIText(242), LoadUIText(158) + QStringLiteral(" [°C]"), LoadUIText(244));
    } else {
        HyperGrid1->Blank();
        HyperGrid2->Blank();
    }
}

// ---------------------------------------------------------------------------
// Changing layer, page and layer count

void TForm4::TabControl1Change(int tab)
{
    // The change is ignored while filling, for a cleared tab bar (−1), and for the tab already
    // shown.
    if (fFilling || tab < 0 || tab + 1 == fLayer)
        return;
    // Both pages are stored before fLayer changes, because every store writes to the layer fLayer
    // names.
    StorePageOne();
    StorePageTwo();
    fLayer = std::clamp(tab + 1, 1, LayerCount);
    ShowLayer();
    ShowPageTwoLayer();
    // A graph of a layer's table follows the layer shown; another graph (the
    // results) is not the form's and stays as it is.
    if (GraphWindowOpen() && LayerTableGraphKind(GraphKind)) {
        CloseGraphWindow();
        // When the new layer is layer 1, no graph is reopened and the closed one stays closed.
        if (fLayer > 1)
            OpenGraphWindow(this);
    }
}

void TForm4::TabControl2Change(int tab)
{
    // The second tab row behaves exactly as the first.
    TabControl1Change(tab);
}

void TForm4::TabbedNotebook1Change(int page)
{
    if (fFilling)
        return;
    // Page two (index 1) is refused while any layer 1..LayerCount is a cavity. The notebook is set
    // back to page one with signals blocked, so this handler is not entered again.
    if (page == 1 && std::any_of(LayerIsCavity.begin() + 1, LayerIsCavity.begin() + 1 + LayerCount,
                                 [](bool b) { return b; })) {
        {
            const QSignalBlocker quiet(TabbedNotebook1);
            TabbedNotebook1->setCurrentIndex(0);
        }
        PlainMessageDlg(LoadUIText(734), mtWarning, mbOK);
        return;
    }
    // A page switch stores both pages, closes any graph and refills everything through
    // FormActivate. The backup is not taken again, because fBackupTaken is already set.
    StorePageOne();
    StorePageTwo();
    CloseGraphWindow();
    FormActivate();
}

void TForm4::SpinEdit1Commit()
{
    if (fFilling)
        return;
    // Empty or unreadable text counts as 0, and below that is raised to 1, so typing 0 leaves one
    // layer.
    const long long typed = SpinEdit1->TypedValue().value_or(0);
    const bool filling = std::exchange(fFilling, true);
    // A count above MaxLayers is refused, and the field shows the stored count again.
    if (typed > MaxLayers) {
        Error(LoadUIText(255) + QString::number(MaxLayers) + LoadUIText(256));
        SpinEdit1->SetValue(LayerCount);
        fFilling = filling;
        return;
    }
    const int v = std::max<int>(1, int(typed));
    SpinEdit1->SetValue(v);
    fFilling = filling;
    // Nothing is done when the count equals both the job's count and the count shown.
    if (v == LayerCount && v == fShownLayerCount)
        return;
    StorePageOne();
    StorePageTwo();
    // Only LayerCount is written here; the per-layer arrays are left as they are.
    StoreJobValue(LayerCount, v);
    fShownLayerCount = v;
    EnsureDescriptions();
    // If the layer in view no longer exists, the view moves to the new last layer.
    fLayer = std::min(fLayer, v);
    fFilling = true;
    RebuildTabs();
    ShowLayer();
    ShowPageTwoLayer();
    fFilling = filling;
}

void TForm4::PointCountChange(int code)
{
    if (fFilling)
        return;
    const TTableParts p = Parts(code);
    // Empty text counts as 0.
    const long long v = p.Count->TypedValue().value_or(0);
    if (v > MaxTablePoints) {
        // The count keeps its value; said once the key is handled, and the
        // field then shows the count the grid and the job hold.
        RunAfterTyping(p.Count->Edit(), [this, code] {
            const TTableParts parts = Parts(code);
            if (parts.Count->TypedValue().value_or(0) <= MaxTablePoints)
                return; // typed back within the bound meanwhile
            const bool filling = std::exchange(fFilling, true);
            parts.Count->SetValue((*parts.Points)[fLayer]);
            fFilling = filling;
            Error(LoadUIText(code <= 2 ? 257 : 311) + QString::number(MaxTablePoints) + LoadUIText(256));
        });
        return;
    }
    // The compressive strength table keeps at least one point. The other codes store the typed
    // value as it is.
    const int n = code == 5 ? std::max<int>(1, int(v)) : int(v);
    StoreJobValue((*p.Points)[fLayer], n);
    // The field keeps what is being typed.
    ShowTable(code, false);
}

// ---------------------------------------------------------------------------
// Storing fields

void TForm4::StorePageOne()
{
    // Stores the tables first, then thickness, density, start temperature and the two
    // emissivities. Each exit handler checks its own value and may show an error.
    StoreTable(1);
    StoreTable(2);
    MaskEdit4Exit();
    MaskEdit3Exit();
    MaskEdit5Exit();
    MaskEdit1Exit();
    MaskEdit2Exit();
    StoreJobValue(EquivalentLoadRequested, CheckBox5->isChecked());
}

void TForm4::MaskEdit3Exit()
{
    if (fFilling)
        return;
    const double v = MaskEdit3->Value();
    const QString fault = DensityFault(v); // text 309 when not above 0
    if (fault.isEmpty()) {
        StoreJobValue(LayerDensity[fLayer], v);
        return;
    }
    // A refused value puts the stored density back into the field before the error appears, so the
    // field does not keep showing a value that was not stored.
    MaskEdit3->SetValue(LayerDensity[fLayer], 8, 8, 3);
    Error(fault);
}

void TForm4::MaskEdit4Exit()
{
    if (fFilling)
        return;
    const double v = MaskEdit4->Value();
    const QString fault = ThicknessFault(v); // text 310 when not above 0
    if (fault.isEmpty()) {
        StoreJobValue(LayerThickness[fLayer], v);
        // The cumulative thickness label is updated at once to follow the new thickness.
        Label20->setText(RealToStr(9, 9, 4, CumulativeThickness(fLayer)).trimmed());
        return;
    }
    MaskEdit4->SetValue(LayerThickness[fLayer], 8, 8, 4);
    Error(fault);
}

void TForm4::MaskEdit5Exit()
{
    if (fFilling)
        return;
    const double v = MaskEdit5->Value();
    const QString fault = TemperatureFault(v);
    if (fault.isEmpty()) {
        StoreJobValue(LayerStartTemperature[fLayer], v);
        return;
    }
    MaskEdit5->SetValue(LayerStartTemperature[fLayer], 8, 8, 1);
    Error(fault);
}

// The left face: the construction's left surface on layer 1, else the cavity's.
void TForm4::MaskEdit1Exit()
{
    // A hidden field belongs to no face of this layer, so nothing is stored from it.
    if (fFilling || !MaskEdit1->isVisibleTo(this))
        return;
    // Only layer 1 and interior cavities have a left emissivity. For any other layer the target is
    // null and nothing is stored.
    double* target = fLayer == 1 ? &EmissionLeft
                                 : (InteriorLayer(fLayer) && LayerIsCavity[fLayer] ? &CavityEmission[fLayer] : nullptr);
    if (!target)
        return;
    const double v = MaskEdit1->Value();
    const QString fault = EmissivityFault(v); // text 249 above 1
    if (fault.isEmpty()) {
        StoreJobValue(*target, v);
        return;
    }
    MaskEdit1->SetValue(*target, 8, 8, 3);
    Error(fault);
}

// The right face: the construction's right surface on the last layer, else the cavity's.
void TForm4::MaskEdit2Exit()
{
    if (fFilling || !MaskEdit2->isVisibleTo(this))
        return;
    double* target = fLayer == LayerCount
                         ? &EmissionRight
                         : (InteriorLayer(fLayer) && LayerIsCavity[fLayer] ? &CavityEmission[fLayer + MaxLayers] : nullptr);
    if (!target)
        return;
    const double v = MaskEdit2->Value();
    const QString fault = EmissivityFault(v);
    if (fault.isEmpty()) {
        StoreJobValue(*target, v);
        return;
    }
    MaskEdit2->SetValue(*target, 8, 8, 3);
    // Above 1 the right face reports text 308 instead of the returned fault. Any other fault is
    // shown as returned.
    Error(v > 1 ? LoadUIText(308) : fault);
}

void TForm4::Memo1Change()
{
    if (fFilling)
        return;
    const QString text = Memo1->toPlainText();
    // An empty memo stores no lines, and lines beyond MaxDescriptionLines are dropped. For
    // example, "a\nb" gives Count 2, with Lines[1] "a" and Lines[2] "b".
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    LaagBeschrijving d;
    d.Count = std::min(int(lines.size()), MaxDescriptionLines);
    for (int k = 1; k <= d.Count; ++k)
        d.Lines[k] = lines[k - 1];
    StoreJobValue(LayerDescriptions[fLayer], d);
}

// ---------------------------------------------------------------------------
// Check boxes and copy

void TForm4::CheckBox1Click()
{
    StoreJobValue(LayerMax100[fLayer], CheckBox1->isChecked());
    // While CheckBox1 is checked the cavity box cannot be used, as ShowLayer also arranges.
    CheckBox2->setEnabled(!CheckBox1->isChecked());
}

void TForm4::CheckBox2Click()
{
    const int L = fLayer;
    if (CheckBox2->isChecked()) {
        // Two neighbouring cavities are refused. When both neighbours are cavities, the left one
        // is named. L − 1 is at least 1 because the box shows only on interior layers.
        if (LayerIsCavity[L - 1] || (L < LayerCount && LayerIsCavity[L + 1])) {
            const QSignalBlocker quiet(CheckBox2);
            CheckBox2->setChecked(false);
            const int neighbour = LayerIsCavity[L - 1] ? L - 1 : L + 1;
            Error(LoadUIText(250) + QString::number(neighbour) + LoadUIText(251));
            return;
        }
        StoreJobValue(LayerIsCavity[L], true);
        // A layer that was already marked radiation-only gets one point in each thermal table.
        if (CavityRadiationOnly[L]) {
            StoreJobValue(ConductivityPoints[L], 1);
            StoreJobValue(SpecificHeatPoints[L], 1);
        }
    } else {
        // Unchecking takes the counts, both thermal tables and the density back from the snapshot
        // made when the form opened. This undoes SetAirValues and the one-point counts.
        StoreJobValue(LayerIsCavity[L], false);
        StoreJobValue(ConductivityPoints[L], fBackup.ConductivityPoints[L]);
        StoreJobValue(SpecificHeatPoints[L], fBackup.SpecificHeatPoints[L]);
        for (int k = 1; k <= MaxTablePoints; ++k) {
            const int i = PropertyIndex(L, k);
            // For each point, entries i and i + 1 from PropertyIndex(L, k) are both restored.
            for (int j : {i, i + 1}) {
                StoreJobValue(ConductivityTable[j], fBackup.ConductivityTable[j]);
                StoreJobValue(SpecificHeatTable[j], fBackup.SpecificHeatTable[j]);
            }
        }
        StoreJobValue(LayerDensity[L], fBackup.LayerDensity[L]);
    }
    ShowLayer();
}

void TForm4::CheckBox3Click()
{
    const int L = fLayer;
    if (CheckBox3->isChecked()) {
        StoreJobValue(CavityRadiationOnly[L], true);
        StoreJobValue(ConductivityPoints[L], 1);
        StoreJobValue(SpecificHeatPoints[L], 1);
        Label48->setText(LoadUIText(299));
    } else {
        StoreJobValue(CavityRadiationOnly[L], false);
        Label48->setText(LoadUIText(731));
        // Turning radiation-only off fills the layer with still-air values, not with the backup.
        SetAirValues();
    }
    ShowLayer();
}

// A cavity that conducts: the properties of still air.
void TForm4::SetAirValues()
{
    const int L = fLayer;
    // Both counts drop to 1, so any earlier points after the first no longer count. The layer is
    // also flagged in LayerSpareFlag.
    StoreJobValue(ConductivityPoints[L], 1);
    StoreJobValue(SpecificHeatPoints[L], 1);
    StoreJobValue(PropertyTemp(ConductivityTable, L, 1), 20.0);
    StoreJobValue(PropertyValue(ConductivityTable, L, 1), 0.024);
    StoreJobValue(PropertyTemp(SpecificHeatTable, L, 1), 20.0);
    StoreJobValue(PropertyValue(SpecificHeatTable, L, 1), 1000.0);
    StoreJobValue(LayerDensity[L], 1.29);
    StoreJobValue(LayerSpareFlag[L], true);
}

void TForm4::Button2Click()
{
    // Unreadable text gives 0 and is refused like any number outside 1..LayerCount. Copying a
    // layer onto itself writes the same values back.
    const int a = MaskEdit6->text().trimmed().toInt();
    if (a < 1 || a > LayerCount) {
        Error(LoadUIText(241));
        return;
    }
    const int L = fLayer;
    StoreJobValue(LayerIsCavity[L], LayerIsCavity[a]);
    StoreJobValue(LayerMax100[L], LayerMax100[a]);
    for (int code : {1, 2}) {
        const TTableParts p = Parts(code);
        StoreJobValue((*p.Points)[L], (*p.Points)[a]);
        // The point counts are copied whole, but only points up to MaxTablePoints are copied.
        for (int k = 1; k <= std::min((*p.Points)[a], MaxTablePoints); ++k) {
            StoreJobValue(PropertyTemp(*p.Table, L, k), PropertyTemp(*p.Table, a, k));
            StoreJobValue(PropertyValue(*p.Table, L, k), PropertyValue(*p.Table, a, k));
        }
    }
    StoreJobValue(LayerDensity[L], LayerDensity[a]);
    StoreJobValue(LayerThickness[L], LayerThickness[a]);
    StoreJobValue(LayerStartTemperature[L], LayerStartTemperature[a]);
    // The thickness is copied as well, and ShowLayer below refreshes the cumulative thickness
    // label.
    StoreJobValue(LayerDescriptions[L], LayerDescriptions[a]);
    ShowLayer();
}

// ---------------------------------------------------------------------------
// OK and Cancel

bool TForm4::CheckThermalTables()
{
    bool ok = true;
    // Cavities are skipped. In each table the first faulty value stops that table's loop and shows
    // its layer. The other tables and layers are still checked, so several errors may appear one
    // after another.
    for (int L = 1; L <= LayerCount; ++L) {
        if (LayerIsCavity[L])
            continue;
        for (int code : {1, 2}) {
            const TTableParts p = Parts(code);
            for (int k = 1; k <= std::min((*p.Points)[L], MaxTablePoints); ++k) {
                const double value = PropertyValue(*p.Table, L, k);
                const TJobFault fault =
                    code == 1 ? TJobFault{LayerField(L, JobText::ConductivityValue, k), ConductivityFault(value)}
                              : TJobFault{LayerField(L, JobText::HeatValue, k), SpecificHeatFault(value)};
                if (!fault)
                    continue;
                {
                    const QSignalBlocker quiet(TabbedNotebook1);
                    TabbedNotebook1->setCurrentIndex(0);
                }
                TabControl1Change(L - 1);
                // A positive value outside its range gets the job's fault text. A value of zero or
                // less gets its own message, which names the layer.
                if (value > 0)
                    Error(fault.Text());
                else
                    Error(LoadUIText(code == 1 ? 1128 : 1129) + QString::number(L) + LoadUIText(1130));
                ok = false;
                break;
            }
        }
    }
    return ok;
}

bool TForm4::CheckTableOrder()
{
    const int tempText[] = {JobText::ConductivityTemp, JobText::HeatTemp, JobText::EModulusTemp,
                            JobText::ExpansionTemp, JobText::StrengthTemp};
    for (int L = 1; L <= LayerCount; ++L) {
        for (int code = 1; code <= 5; ++code) {
            const TTableParts p = Parts(code);
            int row = 0;
            // row receives the 1-based row whose temperature falls, so the grid's current cell is
            // row − 1.
            const QString reason = TemperaturesFallFault(
                std::min((*p.Points)[L], MaxTablePoints), [&](int k) { return PropertyTemp(*p.Table, L, k); }, row);
            if (reason.isEmpty())
                continue;
            // The layer, its page and the row that falls.
            {
                const QSignalBlocker quiet(TabbedNotebook1);
                // Codes 1 and 2 are on page one and the rest on page two. Only the first falling
                // row found in the job is reported.
                TabbedNotebook1->setCurrentIndex(code <= 2 ? 0 : 1);
            }
            TabControl1Change(L - 1);
            p.Grid->setCurrentCell(row - 1, 1);
            Error(TJobFault{LayerField(L, tempText[code - 1], row), reason}.Text());
            return false;
        }
    }
    return true;
}

bool TForm4::CheckEquivalentLoadTables()
{
    bool ok = true;
    // The E-modulus and expansion tables each need at least one point on every layer. Each table
    // reports only its first empty layer.
    for (auto [points, text] : {std::pair<LayerInts*, int>{&EModulusPoints, 253}, {&ExpansionPoints, 254}}) {
        for (int L = 1; L <= LayerCount; ++L) {
            if ((*points)[L] < 1) {
                Error(LoadUIText(252) + QString::number(L) + LoadUIText(text));
                ok = false;
                break;
            }
        }
    }
    return ok;
}

// The external normal force and moment; a value out of its range is refused and
// its field shows the stored value again.
bool TForm4::StoreExternalLoads()
{
    bool ok = true;
    const auto store = [&ok](TRealEdit* edit, double& target, int text, QString (*check)(double)) {
        const double v = edit->Value();
        if (const QString fault = check(v); !fault.isEmpty()) {
            edit->SetValue(target, 8, 8, 3);
            Error(TJobFault{JobField(text), fault}.Text());
            // The keyboard goes to the first refused field.
            if (ok) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            }
            ok = false;
            return;
        }
        StoreJobValue(target, v);
    };
    // Both fields are checked and reported, even when the first one is refused.
    store(Edit2, ExternalNormalForce, JobText::NormalForce, NormalForceFault);
    store(Edit3, ExternalMoment, JobText::Moment, MomentFault);
    return ok;
}

bool TForm4::HasUnconfirmedChanges() const
{
    // Before activation, or while fields are being filled, there is nothing to compare.
    if (!fBackupTaken || fFilling)
        return false;
    // A fresh snapshot of the job is compared with the one taken at activation.
    return !TLayerBackup::Take().SameData(fBackup);
}

void TForm4::BitBtn1Click()
{
    SuppressAutoSave = false;
    MarkLayerDataChanged();
    StorePageOne();
    StorePageTwo();
    const bool cavityPresent =
        std::any_of(LayerIsCavity.begin() + 1, LayerIsCavity.begin() + 1 + LayerCount, [](bool b) { return b; });
    // The && stops at the first failing check. The equivalent-load checks below are called before
    // ok is tested, so their errors appear even when ok is already false.
    bool ok = CheckThermalTables() && CheckTableOrder();
    // The equivalent-load data is checked only when it is requested and no layer is a cavity.
    if (EquivalentLoadRequested && !cavityPresent) {
        ok = CheckEquivalentLoadTables() && ok;
        ok = StoreExternalLoads() && ok;
    }
    // Values a save would refuse (the page is closed to a construction with a cavity).
    if (ok && !cavityPresent) {
        if (const TJobFault fault = EquivalentLoadFault()) {
            Error(fault.Text());
            ok = false;
        }
    }
    if (ok)
        CloseChecked();
}

void TForm4::BitBtn2Click()
{
    // No field stores any more, also not when the closing window takes its focus.
    fFilling = true;
    // The job returns to the snapshot taken at FormActivate. LayerDescriptionsBackup is then set
    // from LayerDescriptions as they stand after Restore.
    fBackup.Restore();
    LayerDescriptionsBackup = LayerDescriptions;
    CloseChecked();
}
