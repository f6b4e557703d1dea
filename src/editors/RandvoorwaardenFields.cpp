// The boundary-condition editor: its fields, what each stores, the checks on
// leaving them, the point tables and the surface emission.
#include "editors/CalidrexRandvoorwaarden.h"

#include "app/FireCurves.h"
#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "app/gui/FieldExit.h"
#include "app/gui/SpinEdit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The emission LabeledEdit2Exit shows and stores in place of text that is no number or that
// EmissivityFault refuses.
constexpr double FallbackEmission = 0.7;
constexpr int EmissionOutOfRangeText = TextNo(1440);

// The value a field holds: the stored value while the field still shows it
// (so that what was not edited keeps all its digits), else the number typed.
double ShownOrTyped(const QString& text, double stored, int width, int decimals)
{
    // Comparing with the stored value's own rendering tells an untouched field from an edited one.
    // Example: stored 20.04 is shown 8 wide with 1 decimal, so the field reads 20.0. While the
    // text is still that rendering, the result is 20.04 and not 20.0. Once anything else is typed,
    // the number StrToReal reads is taken.
    return text == RealToStr(width, width, decimals, stored) ? stored : StrToReal(text);
}

// True when the text is a number; StrToReal gives 0 for anything else.
bool IsNumberText(const QString& text)
{
    // Accepts optional spaces, a sign, digits with at most one point or comma, and an optional
    // exponent. Group 1 is the part before the exponent.
    static const QRegularExpression zero(QStringLiteral(R"(^\s*[+-]?(\d*[.,]?\d*)([eE][+-]?\d+)?\s*$)"));
    // Any nonzero result already proves a number, so the pattern is needed only to tell a typed
    // zero from text StrToReal could not read.
    if (StrToReal(text) != 0)
        return true;
    const QRegularExpressionMatch m = zero.match(text);
    // A zero counts only with a digit before the exponent: "0", "-0,0" and "0e3" pass, while "",
    // "." and "e3" fail.
    return m.hasMatch() && m.captured(1).contains(QRegularExpression(QStringLiteral("\\d")));
}

// Gives the item at a 0-based row and column, and creates it when the grid has none there yet. A
// created cell in column 0 is made read-only, so only time and value cells can be typed into.
QTableWidgetItem* Cell(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (column == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, column, item);
    }
    return item;
}

// Decimals of the times a grid shows.
const char* const TimeDecimalsProperty = "timeDecimals";

// The number a cell of a point table stands for: the cell shows it in the
// output format, and only a cell typed into takes the number of its text.
constexpr int PointNumberRole = Qt::UserRole + 1;

// Row is 1-based, like the XYBEL arrays. Column 0 gets the row number right-aligned to 3
// characters. Column 1 gets the time with the grid's time decimals and column 2 the value with 2
// decimals, both 8 wide. The exact numbers go under PointNumberRole, so reading back gives the
// stored numbers rather than the rounded text.
void ShowPoint(QTableWidget* Grid, int Row, double X, double Y)
{
    // A grid never given this property yields 0 decimals. FillTable sets it before it shows any
    // point.
    const int timeDecimals = Grid->property(TimeDecimalsProperty).toInt();
    Cell(Grid, Row - 1, 0)->setText(QString::number(Row).rightJustified(3));
    const std::pair<double, int> shown[] = {{X, timeDecimals}, {Y, 2}};
    for (int c = 1; c <= 2; ++c) {
        QTableWidgetItem* cell = Cell(Grid, Row - 1, c);
        cell->setText(RealToStr(8, 8, shown[c - 1].second, shown[c - 1].first));
        cell->setData(PointNumberRole, shown[c - 1].first);
    }
}

// Row is 1-based. A cell holding a number under PointNumberRole yields that number, set either by
// ShowPoint or by TableCellTyped from the typed text. A cell without one falls back to parsing its
// text.
double CellNumber(QTableWidget* Grid, int Row, int Column)
{
    const QTableWidgetItem* cell = Cell(Grid, Row - 1, Column);
    const QVariant number = cell->data(PointNumberRole);
    return number.isValid() ? number.toDouble() : StrToReal(cell->text());
}

} // namespace

// The record of the side or face shown. fShownSide is set by ShowSide from the current tab, so
// this follows a tab change only after ShowSide has run.
TTempRandvoorwaarden& TRandvoorwaarden::Record()
{
    return BoundaryConditions[std::size_t(Side())];
}

void TRandvoorwaarden::JobChanged()
{
    JobModified = true;
    ResultsUpToDate = false;
}

// Each call appends one TField holding: the edit; its caption, which FieldsInUseValid's message
// names; its check and message text number; a MaxDecimals of 1; the width and decimals used both
// to show the value and to recognise an untouched field; whether leaving it redraws the graph; and
// an accessor to the number it stores. The append order is the order FieldsInUseValid checks and
// focuses fields in.
void TRandvoorwaarden::DefineFields()
{
    using R = TTempRandvoorwaarden;
    const auto f = [this](QLineEdit* edit, QLabel* caption, TCheck check, int textNo, int width, int decimals,
                          bool graph, std::function<double&(R&)> target) {
        fFields.push_back({edit, caption, check, textNo, 1, width, decimals, graph, std::move(target)});
    };
    // The five start-temperature fields, one for each curve panel that has one, all store
    // TEMPTNUL. IsStartTemperature must list the same five edits.
    const auto t0 = [](R& b) -> double& { return b.TEMPTNUL; };
    const TCheck positive = TCheck::Positive, duration = TCheck::Duration, temperature = TCheck::Temperature,
                 amplitude = TCheck::Amplitude, radiation = TCheck::Radiation;
    f(MaskEdit17, Label19, temperature, 0, 8, 1, true, t0);
    f(MaskEdit1, Label1, temperature, 0, 8, 1, true, [](R& b) -> double& { return b.LUCHTTEMP; });
    f(MaskEdit2, Label2, positive, TextNo(338), 8, 1, true,
      [](R& b) -> double& { return b.BlokvormigTempVerloop.Qduur; });
    f(MaskEdit5, Label5, temperature, 0, 8, 1, true, t0);
    f(MaskEdit6, Label6, duration, TextNo(338), 8, 1, true, [](R& b) -> double& { return b.IsoQDUUR; });
    f(MaskEdit8, Label7, temperature, 0, 8, 1, true, t0);
    f(MaskEdit7, Label8, duration, TextNo(341), 8, 1, true, [](R& b) -> double& { return b.RWSBrandkromme.QDuurTan; });
    // Turns a member pointer of the sine record into an accessor of that member inside a record's
    // SinusvormigTempVerloop.
    const auto sine = [](double SinusvormigTempVerloopTyp::*m) {
        return [m](R& b) -> double& { return b.SinusvormigTempVerloop.*m; };
    };
    using S = SinusvormigTempVerloopTyp;
    f(MaskEdit9, Label11, duration, TextNo(342), 9, 2, true, sine(&S::TotDuurSinus));
    f(MaskEdit10, Label12, positive, TextNo(343), 9, 2, true, sine(&S::DUURSinus));
    f(MaskEdit11, Label13, temperature, 0, 9, 2, true, sine(&S::TempGemSinus));
    f(MaskEdit12, Label14, amplitude, 0, 9, 2, true, sine(&S::TempAmplSinus));
    f(MaskEdit20, Label23, duration, TextNo(342), 9, 2, true, sine(&S::TotDuurSinus2));
    // The clamp message of the field just added (MaskEdit20) shows the longest fire duration with
    // 2 decimals, where the others use 1.
    fFields.back().MaxDecimals = 2;
    f(MaskEdit21, Label24, positive, TextNo(343), 9, 2, true, sine(&S::DUURSinus2));
    f(MaskEdit22, Label25, temperature, 0, 9, 2, true, sine(&S::TempGemSinus2));
    f(MaskEdit23, Label26, amplitude, 0, 9, 2, true, sine(&S::TempAmplSinus2));
    f(MaskEdit19, Label20, temperature, 0, 8, 1, true, t0);
    f(MaskEdit18, Label21, duration, TextNo(341), 8, 1, true, [](R& b) -> double& { return b.EuroCodeDuur; });
    f(MaskEdit25, Label28, temperature, 0, 8, 1, true, t0);
    f(MaskEdit24, Label29, duration, TextNo(341), 8, 1, true,
      [](R& b) -> double& { return b.DuurGemodificeerdeKromme; });
    f(MaskEdit3, Label3, radiation, 0, 8, 3, true, [](R& b) -> double& { return b.BlokvormigStralingsVerloop.Q; });
    f(MaskEdit4, Label4, duration, TextNo(338), 8, 2, true,
      [](R& b) -> double& { return b.BlokvormigStralingsVerloop.Qduur; });
    // Same as sine, for members of HalfSinusStralingsverloop.
    const auto halfSine = [](double HalfSinusStralingsverloopTyp::*m) {
        return [m](R& b) -> double& { return b.HalfSinusStralingsverloop.*m; };
    };
    using H = HalfSinusStralingsverloopTyp;
    f(MaskEdit13, Label15, duration, TextNo(338), 9, 2, true, halfSine(&H::TotDUURSinusStraling));
    f(MaskEdit14, Label16, positive, TextNo(344), 9, 2, true, halfSine(&H::DUURSinusStraling));
    f(MaskEdit15, Label17, radiation, 0, 9, 2, true, halfSine(&H::StralingMaximum));
    // The only field with Graph false, so leaving it redraws nothing. Its Positive check with text
    // 345 makes FieldFault use GasTransferCoefficientFault.
    f(MaskEdit16, Label18, positive, TextNo(345), 8, 2, false, [](R& b) -> double& { return b.Alfa; });
}

// Linear search. Returns null for any edit not defined in DefineFields.
const TRandvoorwaarden::TField* TRandvoorwaarden::FieldOf(const QObject* Edit) const
{
    for (const TField& f : fFields)
        if (f.Edit == Edit)
            return &f;
    return nullptr;
}

bool TRandvoorwaarden::IsStartTemperature(const TField& f) const
{
    // Must match the edits whose accessor is t0 in DefineFields, since these five share one stored
    // value.
    return f.Edit == MaskEdit17 || f.Edit == MaskEdit5 || f.Edit == MaskEdit8 || f.Edit == MaskEdit19
        || f.Edit == MaskEdit25;
}

// Why a field's value cannot be stored (the checks a job file's values meet), or empty.
QString TRandvoorwaarden::FieldFault(const TField& f, double Value) const
{
    switch (f.Check) {
    case TCheck::None:
        return {};
    case TCheck::Positive:
        // Positive fields share one check, except the field with text 345, whose value goes to
        // GasTransferCoefficientFault. The others pass their text number to PeriodFault.
        return f.TextNo == TextNo(345) ? GasTransferCoefficientFault(Value) : PeriodFault(Value, f.TextNo);
    case TCheck::Duration:
        return DurationFault(Value, f.TextNo);
    case TCheck::Temperature:
        return TemperatureFault(Value);
    case TCheck::Amplitude:
        return AmplitudeFault(Value);
    case TCheck::Radiation:
        return RadiationFault(Value);
    }
    // Reached only for a Check outside the listed cases. Such a field counts as valid.
    return {};
}

// May change Value. A Duration above MaxFireDuration becomes MaxFireDuration and counts as
// Clamped, without FieldFault being asked. Any other value is Stored when FieldFault finds
// nothing, else Refused.
TRandvoorwaarden::TVerdict TRandvoorwaarden::Judge(const TField& f, double& Value) const
{
    // A duration above the longest fire takes the longest.
    if (f.Check == TCheck::Duration && Value > MaxFireDuration) {
        Value = MaxFireDuration;
        return TVerdict::Clamped;
    }
    return FieldFault(f, Value).isEmpty() ? TVerdict::Stored : TVerdict::Refused;
}

double TRandvoorwaarden::FieldValue(const TField& f, TTempRandvoorwaarden& bc) const
{
    // Uses the field's width and decimals, so ShownOrTyped compares with the same rendering that
    // ShowFields and ShowStartTemperature produce.
    return ShownOrTyped(f.Edit->text(), f.Target(bc), f.Width, f.Decimals);
}

// Runs when the edit loses focus, through eventFilter and fExits, and from MaskEdit7Exit.
void TRandvoorwaarden::FieldExit(const TField& f)
{
    TTempRandvoorwaarden& bc = Record();
    double v = FieldValue(f, bc);
    switch (Judge(f, v)) {
    case TVerdict::Refused:
        // Nothing is stored and the edit keeps the refused text, so FieldsInUseValid refuses it
        // again at OK.
        LocalizedMessageDlg(FieldFault(f, v), mtError, mbOK);
        return;
    case TVerdict::Clamped:
        LocalizedMessageDlg(
            LoadUIText(339) + RealToStr(8, 8, f.MaxDecimals, MaxFireDuration).trimmed() + LoadUIText(340), mtError,
            mbOK);
        // The edit now shows the duration actually stored instead of what was typed.
        f.Edit->setText(RealToStr(f.Width, f.Width, f.Decimals, v));
        break;
    case TVerdict::Stored:
        break;
    }
    // Copied before Put, so FollowRwsSettings can see whether the start temperature or the RWS
    // duration changed.
    const TTempRandvoorwaarden before = bc;
    Put(f.Target(bc), v);
    // The five start-temperature edits share TEMPTNUL, so the other four are rewritten to show the
    // value just stored.
    if (IsStartTemperature(f))
        ShowStartTemperature(v);
    FollowRwsSettings(before, bc);
    if (f.Graph)
        RefreshGraph();
}

// The RWS tables of a record whose start temperature, duration or cooling flag
// changed are built anew.
void TRandvoorwaarden::FollowRwsSettings(const TTempRandvoorwaarden& Before, TTempRandvoorwaarden& After)
{
    // Only TEMPTNUL, QDuurTan and InclAfkoelfase are compared. A change of any other member keeps
    // the tables as they are.
    const RWSBrandkrommeTyp &a = Before.RWSBrandkromme, &b = After.RWSBrandkromme;
    if (Before.TEMPTNUL == After.TEMPTNUL && a.QDuurTan == b.QDuurTan && a.InclAfkoelfase == b.InclAfkoelfase)
        return;
    // The tables are rebuilt on a copy, and the whole record is then replaced by one Put.
    TTempRandvoorwaarden refreshed = After;
    RefreshRwsTables(refreshed);
    Put(After, refreshed);
}

void TRandvoorwaarden::MaskEdit7Exit()
{
    // Same path as any defined field. Nothing happens if MaskEdit7 is not in fFields.
    if (const TField* f = FieldOf(MaskEdit7))
        FieldExit(*f);
}

void TRandvoorwaarden::ShowStartTemperature(double Value)
{
    // Writes Value into every start-temperature edit with that edit's own width and decimals,
    // which keeps each one recognised as untouched by ShownOrTyped.
    for (const TField& f : fFields)
        if (IsStartTemperature(f))
            f.Edit->setText(RealToStr(f.Width, f.Width, f.Decimals, Value));
}

bool TRandvoorwaarden::FieldsInUseValid()
{
    for (const TField& f : fFields) {
        // Fields with no check are skipped. So are fields hidden because their panel is not shown.
        if (f.Check == TCheck::None || !f.Edit->isVisibleTo(this))
            continue;
        double v = FieldValue(f, Record());
        // A Duration above the maximum passes, because StoreFields clamps it. Only a Refused value
        // stops OK.
        if (Judge(f, v) != TVerdict::Refused)
            continue;
        // The message names the field by its caption. Focus goes to the first failing field in
        // fFields order, and false is returned.
        LocalizedMessageDlg(FieldFault(f, v) + QStringLiteral("\n\n") + f.Caption->text(), mtError, mbOK);
        f.Edit->setFocus();
        return false;
    }
    return true;
}

// A value Judge refuses leaves the record's number as it was. A clamped duration is stored as
// MaxFireDuration.
void TRandvoorwaarden::StoreFields(TTempRandvoorwaarden& bc)
{
    for (const TField& f : fFields) {
        // Start temperatures are skipped because five edits share TEMPTNUL. Below, only the edit
        // of the checked curve is read, and only a value TemperatureFault accepts is stored.
        if (IsStartTemperature(f))
            continue;
        double v = FieldValue(f, bc);
        if (Judge(f, v) != TVerdict::Refused)
            f.Target(bc) = v;
    }
    // Temperatures out of their range keep the value stored before.
    if (QLineEdit* t0 = StartTemperatureField(CheckedTemperatureButton()))
        if (const double v = FieldValue(*FieldOf(t0), bc); TemperatureFault(v).isEmpty())
            bc.TEMPTNUL = v;
    // ConstanteTemp is read from MaskEdit28 only while RadioButton14 is checked. It uses the same
    // 8 wide, 1 decimal rendering ShowFields uses.
    if (RadioButton14->isChecked())
        if (const double v = ShownOrTyped(MaskEdit28->text(), bc.ConstanteTemp, 8, 1); TemperatureFault(v).isEmpty())
            bc.ConstanteTemp = v;
}

void TRandvoorwaarden::ShowFields(TTempRandvoorwaarden& bc)
{
    // Every field is filled, visible or not, so a panel that appears later already shows its
    // record's value.
    for (const TField& f : fFields)
        f.Edit->setText(RealToStr(f.Width, f.Width, f.Decimals, f.Target(bc)));
    MaskEdit28->setText(RealToStr(8, 8, 1, bc.ConstanteTemp));
    MaskEdit26->setText(RealToStr(8, 8, 3, BackRadiationTemperature));
    // The emissions are globals per side, not members of the record, so they are chosen by Side()
    // here.
    LabeledEdit2->setText(RealToStr(8, 8, 3, Side() == 0 ? EmissionLeft : EmissionRight));
    LabeledEdit1->setText(RealToStr(8, 8, 3, Side() == 0 ? FlameEmissionLeft : FlameEmissionRight));

    const WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
    SpinEdit2->SetText(QString::number(gas.NPUNTENL));
    // Gas tables show times with 1 decimal. Radiation tables, below, show them with 2.
    FillTable(HyperGrid1, gas.NPUNTENL, gas.XBRANDL, gas.YBRANDL, 1);
    const WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
    SpinEdit1->SetText(QString::number(rad.NPUNTENSTR));
    FillTable(HyperGrid2, rad.NPUNTENSTR, rad.XBRANDSTR, rad.YBRANDSTR, 2);
}

// ---------------------------------------------------------------------------
// Point tables

void TRandvoorwaarden::FillTable(QTableWidget* Grid, int Count, const XYBEL& X, const XYBEL& Y, int TimeDecimals)
{
    // The previous fFilling is restored at the end, so a call made inside ShowSide, which has
    // already set it, does not clear it early. While it is set, itemChanged does not treat the
    // cells written here as typed.
    const bool filling = fFilling;
    fFilling = true;
    // A negative count shows an empty grid. A count above MaxTablePoints shows only MaxTablePoints
    // rows.
    const int n = std::clamp(Count, 0, MaxTablePoints);
    Grid->setProperty(TimeDecimalsProperty, TimeDecimals);
    Grid->setRowCount(n);
    for (int r = 1; r <= n; ++r)
        ShowPoint(Grid, r, X[std::size_t(r)], Y[std::size_t(r)]);
    fFilling = filling;
}

void TRandvoorwaarden::ReadTable(QTableWidget* Grid, int Count, XYBEL& X, XYBEL& Y)
{
    // Reads only rows that both the count and the grid have, at most MaxTablePoints. Points beyond
    // those stay in X and Y as they were.
    const int n = std::min({Count, Grid->rowCount(), MaxTablePoints});
    for (int r = 1; r <= n; ++r) {
        X[std::size_t(r)] = CellNumber(Grid, r, 1);
        Y[std::size_t(r)] = CellNumber(Grid, r, 2);
    }
}

void TRandvoorwaarden::TableCellTyped(QTableWidgetItem* Item)
{
    // Ignores row-number cells and changes the editor makes itself.
    if (fFilling || Item->column() == 0)
        return;
    // Setting data emits itemChanged again. fFilling keeps that second call from reaching the
    // handlers set in ConnectHandlers.
    const bool filling = std::exchange(fFilling, true);
    // The cell's number becomes that of its text, so CellNumber returns the typed number. The text
    // itself is left as typed.
    Item->setData(PointNumberRole, StrToReal(Item->text()));
    fFilling = filling;
}

void TRandvoorwaarden::HyperGrid1Exit()
{
    // Reads into a copy, so an unchanged table neither Puts nor redraws the graph.
    WillekeurigTempVerloopTyp gas = Record().WillekeurigTempVerloop;
    ReadTable(HyperGrid1, gas.NPUNTENL, gas.XBRANDL, gas.YBRANDL);
    if (gas == Record().WillekeurigTempVerloop)
        return;
    Put(Record().WillekeurigTempVerloop, gas);
    RefreshGraph();
}

void TRandvoorwaarden::HyperGrid2Exit()
{
    WillekeurigStralingVerloopTyp rad = Record().WillekeurigStralingVerloop;
    ReadTable(HyperGrid2, rad.NPUNTENSTR, rad.XBRANDSTR, rad.YBRANDSTR);
    if (rad == Record().WillekeurigStralingVerloop)
        return;
    Put(Record().WillekeurigStralingVerloop, rad);
    RefreshGraph();
}

// The count typed, within 1..50; a count above 50 is said, once the key is
// handled, and the field then shows the 50 it stands for. The grid keeps the
// rows it has and shows the stored points in the rows it gains.
int TRandvoorwaarden::PointCount(TSpinEdit* Spin, bool Tell)
{
    // FilterIntegerText cuts the text down to an integer's characters. A changed text is written
    // back under fFilling so the SpinEdit's change handler does not run again.
    QString text = Spin->Text();
    FilterIntegerText(text);
    if (text != Spin->Text()) {
        const bool filling = fFilling;
        fFilling = true;
        Spin->SetText(text);
        fFilling = filling;
    }
    bool ok = false;
    // With a bound of 50: "75" gives 50, "12" gives 12, and "0" or an empty text gives 1.
    const long long typed = text.trimmed().toLongLong(&ok);
    if (ok && typed > MaxTablePoints) {
        if (Tell)
            RunAfterTyping(Spin->Edit(), [this, Spin] {
                const std::optional<long long> now = Spin->TypedValue();
                if (!now || *now <= MaxTablePoints)
                    return; // typed back within the bound meanwhile
                const bool filling = std::exchange(fFilling, true);
                Spin->SetText(QString::number(MaxTablePoints));
                fFilling = filling;
                LocalizedMessageDlg(LoadUIText(347) + QString::number(MaxTablePoints), mtError, mbOK);
            });
        // The capped count is returned at once, even before the field shows it.
        return MaxTablePoints;
    }
    return ok && typed >= 1 ? int(typed) : 1;
}

// Rows already present keep their cells, typed ones included. Only rows gained are filled from the
// stored points, and rows lost are dropped. Count is not clamped here; callers pass PointCount's
// result.
void TRandvoorwaarden::ResizeTable(QTableWidget* Grid, int Count, const XYBEL& X, const XYBEL& Y)
{
    const bool filling = fFilling;
    fFilling = true;
    const int old = Grid->rowCount();
    Grid->setRowCount(Count);
    for (int r = old + 1; r <= Count; ++r)
        ShowPoint(Grid, r, X[std::size_t(r)], Y[std::size_t(r)]);
    fFilling = filling;
}

void TRandvoorwaarden::SpinEdit2Change()
{
    // Ignores text the editor writes itself, as in ShowSide and PointCount.
    if (fFilling)
        return;
    WillekeurigTempVerloopTyp& gas = Record().WillekeurigTempVerloop;
    // The count is stored on every change, before the field is left, so the table and graph follow
    // it at once.
    Put(gas.NPUNTENL, PointCount(SpinEdit2, true));
    ResizeTable(HyperGrid1, gas.NPUNTENL, gas.XBRANDL, gas.YBRANDL);
}

void TRandvoorwaarden::SpinEdit1Change()
{
    if (fFilling)
        return;
    WillekeurigStralingVerloopTyp& rad = Record().WillekeurigStralingVerloop;
    Put(rad.NPUNTENSTR, PointCount(SpinEdit1, true));
    ResizeTable(HyperGrid2, rad.NPUNTENSTR, rad.XBRANDSTR, rad.YBRANDSTR);
}

void TRandvoorwaarden::PointCountExit(TSpinEdit* Spin, int Count)
{
    // On leaving, any text other than the stored count's plain digits, such as " 07", or "75"
    // after capping, is replaced by the count.
    if (Spin->Text().trimmed() == QString::number(Count))
        return;
    const bool filling = fFilling;
    fFilling = true;
    Spin->SetText(QString::number(Count));
    fFilling = filling;
}

// ---------------------------------------------------------------------------
// Surface emission and back radiation

void TRandvoorwaarden::LabeledEdit2Exit()
{
    // Panel16 shows only for gas-only conditions with RadioButton9 checked. Otherwise the field is
    // not in use, and nothing is read or stored.
    if (!Panel16->isVisibleTo(this))
        return;
    // A reference to the side's global, so the Put below writes that side's emission.
    double& emission = Side() == 0 ? EmissionLeft : EmissionRight;
    const QString text = LabeledEdit2->text();
    double v = ShownOrTyped(text, emission, 8, 3);
    // IsNumberText is needed because StrToReal gives 0 for unreadable text. Both unreadable text
    // and an emission EmissivityFault refuses are replaced by FallbackEmission, which is shown and
    // then stored.
    if (!IsNumberText(text) || !EmissivityFault(v).isEmpty()) {
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        v = FallbackEmission;
        LocalizedMessageDlg(LoadUIText(EmissionOutOfRangeText) + RealToStr(8, 8, 3, v).trimmed(), mtWarning, mbOK);
        LabeledEdit2->setText(RealToStr(8, 8, 3, v));
    }
    Put(emission, v);
}

void TRandvoorwaarden::MaskEdit26Exit()
{
    const double v = ShownOrTyped(MaskEdit26->text(), BackRadiationTemperature, 8, 3);
    // A refused temperature is not stored, and the field shows the stored one again. FieldExit, by
    // contrast, leaves refused text in place.
    if (const QString fault = TemperatureFault(v); !fault.isEmpty()) {
        LocalizedMessageDlg(fault, mtError, mbOK);
        MaskEdit26->setText(RealToStr(8, 8, 3, BackRadiationTemperature));
        return;
    }
    Put(BackRadiationTemperature, v);
}

bool TRandvoorwaarden::eventFilter(QObject* watched, QEvent* event)
{
    // Runs for every event of every filtered object, before focus is handled.
    ColumnsEvent(watched, event);
    // Exits do not run while the editor writes fields itself, or while it closes after OK or
    // Cancel.
    if (event->type() == QEvent::FocusOut && !fFilling && !fClosing) {
        // Focus going into a table's own cell editor does not leave the table.
        const QWidget* to = QApplication::focusWidget();
        // For a table, focus moving to one of its children, such as its cell editor, does not
        // count as leaving it, so its exit does not run.
        if (to && watched->isWidgetType() && qobject_cast<const QWidget*>(watched)->isAncestorOf(to))
            return TCalidrexForm::eventFilter(watched, event);
        // Objects without an entry in fExits get only the base handling.
        if (const auto it = fExits.find(watched); it != fExits.end())
            RunFieldExit(qobject_cast<QWidget*>(watched), it->second);
    }
    return TCalidrexForm::eventFilter(watched, event);
}
