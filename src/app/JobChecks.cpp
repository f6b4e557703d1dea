/*
 * Validates the fields of a one- or three-dimensional job and reports only the first faulty field.
 * Each per-kind check returns an empty text for an acceptable value, or a localized reason. The
 * whole-job walks hand every result, with the field it belongs to, to a TFirstFault, which keeps
 * the first non-empty reason, so the order of the Check calls decides which fault the user sees.
 * The walks read the global job state directly: the layer arrays, the boundary conditions and
 * Model3D.
 */
#include "app/JobChecks.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile3D.h"
#include "app/JobFileCommon.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Uses 'g' format with 10 significant digits by default, so 0.1 shows as "0.1", without trailing
// zeros.
QString Num(double v, int digits = 10)
{
    return QString::number(v, 'g', digits);
}

// Empty when v lies in [lo, hi], both ends included. A NaN fails both comparisons and so always
// gets the out-of-range text. An infinite v keeps 10 digits, because DigitsOutsideRange is given
// only finite values.
QString RangeFault(double v, double lo, double hi)
{
    if (v >= lo && v <= hi)
        return {};
    // Ten significant digits, or as many more as show the value outside the range.
    const int digits = std::isfinite(v) ? DigitsOutsideRange(v, lo, hi, 10) : 10;
    return LoadUIText(JobText::OutOfRange).arg(Num(v, digits), Num(lo, digits), Num(hi, digits));
}

// Text `text` (TemperatureFalls, TimeFalls) when `here` lies below `before`.
QString FallReason(int text, double before, double here)
{
    // Equal values pass; only a strict drop gives the text, with the later value as %1 and the
    // earlier one as %2. A NaN on either side gives no text here.
    return here < before ? LoadUIText(text).arg(Num(here), Num(before)) : QString();
}

// Capitalizes only the first UTF-16 unit; an empty text passes unchanged.
QString FirstUpper(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Keeps the first fault of a walk over the fields of a job.
class TFirstFault {
public:
    // Once a fault is kept, later calls are ignored even when their reason is non-empty, so a walk
    // can go on checking without testing the result.
    void Check(const TJobField& field, QString reason)
    {
        if (!fault_ && !reason.isEmpty())
            fault_ = {field, std::move(reason)};
    }
    const TJobFault& Fault() const { return fault_; }

private:
    // Stays default-constructed until the first reason arrives; Fault() returns it as it is when
    // no check failed.
    TJobFault fault_;
};

} // namespace

// A quantity text holding %1 receives Index, such as a table row. A nonzero PlaceText puts the
// place in front, formatted with Place and joined by a comma.
QString TJobField::Name() const
{
    QString quantity = LoadUIText(Text);
    if (quantity.contains(QLatin1String("%1")))
        quantity = quantity.arg(Index);
    if (PlaceText == 0)
        return quantity;
    return LoadUIText(PlaceText).arg(Place) + QStringLiteral(", ") + quantity;
}

// Packs the field into one 64-bit value, each part cut to its width first: Text in bits 48–63,
// PlaceText in 40–47, Place in 32–39 and Index in the low 32. For example, Text 300, PlaceText 2,
// Place 1 and Index 5 give 300<<48 | 2<<40 | 1<<32 | 5.
std::uint64_t TJobField::Key() const
{
    return std::uint64_t(std::uint16_t(Text)) << 48 | std::uint64_t(std::uint8_t(PlaceText)) << 40 |
           std::uint64_t(std::uint8_t(Place)) << 32 | std::uint32_t(Index);
}

// The field name with its first letter in upper case, then a colon and the reason.
QString TJobFault::Text() const
{
    return FirstUpper(Field.Name()) + QStringLiteral(": ") + Reason;
}

QString CapitalizedJobText(const QString& text)
{
    return FirstUpper(text);
}

// ---------------------------------------------------------------------------
// One check per kind of field

QString FlagFault(qint64 v)
{
    // Only 0 and 1 pass; the text shows the value found.
    return v == 0 || v == 1 ? QString() : LoadUIText(JobText::NotAFlag).arg(v);
}

// An integer range with both ends included; the text shows the value and both limits as plain
// integers.
QString CountFault(qint64 v, qint64 lo, qint64 hi)
{
    if (v >= lo && v <= hi)
        return {};
    return LoadUIText(JobText::OutOfRange).arg(QString::number(v), QString::number(lo), QString::number(hi));
}

// Above MaxLayers, the maximum is placed between texts 255 and 256; a zero or negative count gets
// text 1174.
QString LayerCountFault(qint64 v)
{
    if (v > MaxLayers)
        return LoadUIText(255) + QString::number(MaxLayers) + LoadUIText(256);
    return v < 1 ? LoadUIText(1174) : QString();
}

// Above the maximum the count gets its own text; otherwise CountFault catches a negative count, so
// 0 points pass.
QString TablePointsFault(qint64 v)
{
    if (v > MaxTablePoints)
        return LoadUIText(257) + QString::number(MaxTablePoints) + LoadUIText(256);
    return CountFault(v, 0, MaxTablePoints);
}

// A count above JobRange::MaxTimeSteps names that maximum; a count below 1 names the minimum 1.
QString TimeStepCountFault(qint64 v)
{
    if (v > JobRange::MaxTimeSteps)
        return LoadUIText(402) + QString::number(JobRange::MaxTimeSteps);
    return v < 1 ? LoadUIText(1426) + QStringLiteral("1") : QString();
}

// Same pattern as the time-step count, with MaxOutputTimes as the upper limit.
QString OutputTimeCountFault(qint64 v)
{
    if (v > MaxOutputTimes)
        return LoadUIText(401) + QString::number(MaxOutputTimes);
    return v < 1 ? LoadUIText(1425) + QStringLiteral("1") : QString();
}

QString TemperatureFault(double v)
{
    return RangeFault(v, JobRange::AbsoluteZero, JobRange::MaxTemperature);
}

// The !(v > 0) form also catches NaN, which gets text 310 rather than a range text.
QString ThicknessFault(double v)
{
    if (!(v > 0))
        return LoadUIText(310);
    return RangeFault(v, JobRange::MinLength, JobRange::MaxLength);
}

QString BlockSizeFault(double v)
{
    return RangeFault(v, JobRange::MinLength, JobRange::MaxLength);
}

// As with thickness, zero, negative and NaN densities get text 309 before the range test.
QString DensityFault(double v)
{
    if (!(v > 0))
        return LoadUIText(309);
    return RangeFault(v, JobRange::MinMaterial, JobRange::MaxMaterial);
}

QString ConductivityFault(double v)
{
    return RangeFault(v, JobRange::MinMaterial, JobRange::MaxMaterial);
}

QString SpecificHeatFault(double v)
{
    return RangeFault(v, JobRange::MinMaterial, JobRange::MaxMaterial);
}

QString PolygonFractionFault(double v)
{
    return RangeFault(v, 0, 1);
}

// A corner may lie outside the body by as much as the body's longest axis. For example, X blocks
// 2+3 = 5, Y 4 and Z 1 give a margin of 5, so a Y coordinate passes within [-5, 9].
QString VolumeCornerFault(double v, int axis)
{
    // The body is as long as its blocks together.
    const TData3D& m = Model3D;
    const std::vector<double>* blocks[3] = {&m.BlokXCoord, &m.BlokYCoord, &m.BlokZCoord};
    const int counts[3] = {m.AantalBlokkenXRichting, m.AantalBlokkenYRichting, m.AantalBlokkenZRichting};
    double lengths[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
        for (size_t b = 0; b < blocks[a]->size() && b < size_t(std::max(counts[a], 0)); ++b)
            lengths[a] += (*blocks[a])[b];
    // The 0.0 keeps the margin non-negative even when every summed length is negative.
    const double margin = std::max({lengths[0], lengths[1], lengths[2], 0.0});
    const double length = lengths[std::clamp(axis, 0, 2)];
    return RangeFault(v, -margin, length + margin);
}

// Values above 1 and below 0 each get their own text. A NaN fails both tests and falls through to
// RangeFault, which reports it as out of range.
QString EmissivityFault(double v)
{
    if (v > 1)
        return LoadUIText(249);
    if (v < 0)
        return LoadUIText(JobText::EmissionBelowZero);
    return RangeFault(v, 0, 1); // not a number
}

// The caller picks the not-positive text (338, 341 or 342 for the curve kinds). NaN counts as not
// positive, and an infinite duration exceeds MaxFireDuration.
QString DurationFault(double v, int notPositiveText)
{
    if (!(v > 0))
        return LoadUIText(notPositiveText);
    if (v > MaxFireDuration)
        return LoadUIText(339) + QString::number(MaxFireDuration, 'f', 1) + LoadUIText(340);
    return {};
}

// A positive infinity goes to RangeFault against the largest double and is reported as out of
// range. A tiny period such as 1e-310 passes the positive test, but 1/v overflows to infinity, so
// it gets TooSmall.
QString PeriodFault(double v, int notPositiveText)
{
    if (!(v > 0))
        return LoadUIText(notPositiveText);
    if (!std::isfinite(v))
        return RangeFault(v, 0, std::numeric_limits<double>::max());
    // The calculation divides by the period.
    return std::isfinite(1.0 / v) ? QString() : LoadUIText(JobText::TooSmall).arg(v);
}

// !(v >= 0) sends both negative values and NaN to text 345.
QString TransferCoefficientFault(double v)
{
    if (!(v >= 0))
        return LoadUIText(345);
    return RangeFault(v, 0, JobRange::MaxTransfer);
}

// Unlike TransferCoefficientFault, zero is refused here with the same text 345.
QString GasTransferCoefficientFault(double v)
{
    return v > 0 ? TransferCoefficientFault(v) : LoadUIText(345);
}

// A value below the minimum, or NaN, gets text 391; only +infinity reaches the range text.
QString StabilityParameterFault(double v)
{
    if (!(v >= JobRange::MinStability))
        return LoadUIText(391);
    return std::isfinite(v) ? QString() : RangeFault(v, JobRange::MinStability, std::numeric_limits<double>::max());
}

QString RadiationFault(double v)
{
    return RangeFault(v, -JobRange::MaxRadiation, JobRange::MaxRadiation);
}

QString TableTimeFault(double v)
{
    return RangeFault(v, -JobRange::MaxTableTime, JobRange::MaxTableTime);
}

QString AmplitudeFault(double v)
{
    return RangeFault(v, -JobRange::MaxAmplitude, JobRange::MaxAmplitude);
}

// Zero, negative and NaN times get 1119, the same text as the ordering faults of the output times.
QString OutputTimeFault(double v)
{
    if (!(v > 0))
        return LoadUIText(1119);
    return RangeFault(v, 0, JobRange::MaxOutputTime);
}

QString EModulusFault(double v)
{
    return RangeFault(v, 0, JobRange::MaxEModulus);
}

QString ExpansionFault(double v)
{
    return RangeFault(v, -JobRange::MaxExpansion, JobRange::MaxExpansion);
}

QString StrengthFault(double v)
{
    return RangeFault(v, 0, JobRange::MaxStrength);
}

QString ReferencePointFault(double v)
{
    return RangeFault(v, -JobRange::MaxReferencePoint, JobRange::MaxReferencePoint);
}

QString NormalForceFault(double v)
{
    return RangeFault(v, -JobRange::MaxExternalForce, JobRange::MaxExternalForce);
}

QString MomentFault(double v)
{
    return RangeFault(v, -JobRange::MaxExternalMoment, JobRange::MaxExternalMoment);
}

// times is 1-based, times[1] to times[count], and the rows must rise strictly. When a row fails,
// `which` names it; otherwise, including the first-step fault, `which` is 1. The step is the last
// time over the step count: for a last time of 60 min and 1000 steps it is 0.06 min, so a first
// time of 0.05 is refused. The factor 1 - 1e-9 lets a first time equal to the step pass despite
// rounding.
QString OutputTimesFault(const double* times, int count, qint64 steps, int& which)
{
    for (int k = 1; k <= count; ++k) {
        which = k;
        if (QString fault = OutputTimeFault(times[k]); !fault.isEmpty())
            return fault;
        if (k > 1 && !(times[k] > times[k - 1]))
            return LoadUIText(1119);
    }
    which = 1;
    if (count >= 1 && steps >= 1) {
        // A time within the first step would show the start field as its result.
        const double step = times[count] / double(steps);
        if (times[1] < step * (1 - 1e-9))
            return LoadUIText(JobText::FirstOutputTooEarly).arg(Num(step));
    }
    return {};
}

namespace {

// x is read 1-based through the callback. `which` gets the first k whose value drops below x(k-1),
// or 0 when none does; a count below 2 checks nothing.
QString FallFault(int count, const std::function<double(int)>& x, int& which, int text)
{
    for (int k = 2; k <= count; ++k) {
        if (QString fault = FallReason(text, x(k - 1), x(k)); !fault.isEmpty()) {
            which = k;
            return fault;
        }
    }
    which = 0;
    return {};
}

} // namespace

QString TemperaturesFallFault(int count, const std::function<double(int)>& x, int& which)
{
    return FallFault(count, x, which, JobText::TemperatureFalls);
}

QString TimesFallFault(int count, const std::function<double(int)>& x, int& which)
{
    return FallFault(count, x, which, JobText::TimeFalls);
}

// The field name, a colon and the value in 10 significant digits.
QString TakenValueText(const TJobField& field, double value)
{
    return field.Name() + QStringLiteral(": ") + Num(value);
}

// Checks one row against its neighbours only, as after editing a single entry; rows outside
// 1..count pass. The next row counts only when it is positive, so an empty (zero) row after this
// one does not make it fail.
QString OutputTimeRowFault(const double* times, int count, int row)
{
    if (row < 1 || row > count)
        return {};
    const double v = times[row];
    if (QString fault = OutputTimeFault(v); !fault.isEmpty())
        return fault;
    if (row > 1 && !(v > times[row - 1]))
        return LoadUIText(1119);
    if (row < count && times[row + 1] > 0 && !(v < times[row + 1]))
        return LoadUIText(1119);
    return {};
}

// ---------------------------------------------------------------------------
// Whole jobs

namespace {

// Both counts are checked first. The times themselves are checked only when their count lies in
// 1..MaxOutputTimes, since OutputTimesFault reads that many entries.
void CheckTimes(TFirstFault& f)
{
    f.Check(JobField(JobText::TimeSteps), TimeStepCountFault(TimeStepCount));
    f.Check(JobField(JobText::OutputCount), OutputTimeCountFault(OutputTimeCount));
    if (OutputTimeCount < 1 || OutputTimeCount > MaxOutputTimes)
        return;
    // OutputTimesFault sets `which` before the Check, so the reported field names the failing row.
    int which = 1;
    const QString fault = OutputTimesFault(OutputTimes.data(), OutputTimeCount, TimeStepCount, which);
    f.Check(JobField(JobText::OutputTime, which), fault);
}

// `forward`: the times may not fall (a load table; the RWS tables follow from
// the curve's duration instead).
template <typename Place>
void CheckTable(TFirstFault& f, Place place, int count, const XYBEL& x, const XYBEL& y, int timeText, int valueText,
                QString (*value)(double), bool forward = false)
{
    // Rows above MaxTablePoints are not read; the count is checked separately. Per row, the order
    // is time range, then fall (only when forward), then value, so the first of these that fails
    // is kept.
    for (int i = 1; i <= std::min(count, MaxTablePoints); ++i) {
        f.Check(place(timeText, i), TableTimeFault(x[size_t(i)]));
        if (forward && i > 1)
            f.Check(place(timeText, i), FallReason(JobText::TimeFalls, x[size_t(i - 1)], x[size_t(i)]));
        f.Check(place(valueText, i), value(y[size_t(i)]));
    }
}

// The fields of a side or face that both job files hold; `place` names them.
template <typename Place>
void CheckLoads(TFirstFault& f, const TTempRandvoorwaarden& bc, Place place)
{
    using namespace JobText;
    // Every curve's settings are checked, not only those of the curve the side uses, so a stored
    // but unused value can be the fault reported.
    f.Check(place(BcKind, 0), CountFault(bc.TypeRandvoorwaarde, BcGasOnly, BcGasAndRadiation));
    f.Check(place(GasCurve, 0), CountFault(bc.TEMPVERLOOP, 0, CurveRabtZtv));
    f.Check(place(StartTemperature, 0), TemperatureFault(bc.TEMPTNUL));
    f.Check(place(RadiationCurve, 0), CountFault(bc.VERLOOPSTRALING, RadiationBlock, RadiationHalfSine));
    f.Check(place(GasTemperature, 0), TemperatureFault(bc.LUCHTTEMP));
    // The form asks of the block only a positive duration.
    f.Check(place(BlockDuration, 0), PeriodFault(bc.BlokvormigTempVerloop.Qduur, 338));
    f.Check(place(IsoDuration, 0), DurationFault(bc.IsoQDUUR, 338));
    f.Check(place(RwsDuration, 0), DurationFault(bc.RWSBrandkromme.QDuurTan, 341));
    f.Check(place(EurocodeDuration, 0), DurationFault(bc.EuroCodeDuur, 341));
    const WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
    // The point count is checked before its rows, so a count that is too large is reported on the
    // count field.
    f.Check(place(GasPoints, 0), TablePointsFault(gas.NPUNTENL));
    CheckTable(f, place, gas.NPUNTENL, gas.XBRANDL, gas.YBRANDL, GasTime, GasValue, TemperatureFault, true);
    const SinusvormigTempVerloopTyp& sine = bc.SinusvormigTempVerloop;
    // Index 1 and 2 tell apart the fields of the two sine curves.
    f.Check(place(SineDuration, 1), DurationFault(sine.TotDuurSinus, 342));
    f.Check(place(SineDuration, 2), DurationFault(sine.TotDuurSinus2, 342));
    f.Check(place(SinePeriod, 1), PeriodFault(sine.DUURSinus, 343));
    f.Check(place(SinePeriod, 2), PeriodFault(sine.DUURSinus2, 343));
    f.Check(place(SineMean, 1), TemperatureFault(sine.TempGemSinus));
    f.Check(place(SineMean, 2), TemperatureFault(sine.TempGemSinus2));
    f.Check(place(SineAmplitude, 1), AmplitudeFault(sine.TempAmplSinus));
    f.Check(place(SineAmplitude, 2), AmplitudeFault(sine.TempAmplSinus2));
    f.Check(place(BlockRadiation, 0), RadiationFault(bc.BlokvormigStralingsVerloop.Q));
    f.Check(place(BlockRadiationDuration, 0), DurationFault(bc.BlokvormigStralingsVerloop.Qduur, 338));
    const WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
    f.Check(place(RadiationPoints, 0), TablePointsFault(rad.NPUNTENSTR));
    CheckTable(f, place, rad.NPUNTENSTR, rad.XBRANDSTR, rad.YBRANDSTR, RadiationTime, RadiationValue, RadiationFault,
               true);
    f.Check(place(HalfSineDuration, 0), DurationFault(bc.HalfSinusStralingsverloop.TotDUURSinusStraling, 338));
    f.Check(place(HalfSineMaximum, 0), RadiationFault(bc.HalfSinusStralingsverloop.StralingMaximum));
    f.Check(place(Transfer, 0), TransferCoefficientFault(bc.Alfa));
    f.Check(place(ConstantTemperature, 0), TemperatureFault(bc.ConstanteTemp));
}

// Side is 0 or 1. The HCM duration, and with the cooling phase the fixed 13-row RWS table, are
// checked here for one-dimensional sides only; that table is not tested for falling times.
void CheckSide1D(TFirstFault& f, int side)
{
    const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(side)];
    const auto place = [side](int text, int index) { return SideField(side, text, index); };
    CheckLoads(f, bc, place);
    f.Check(place(JobText::HcmDuration, 0), DurationFault(bc.DuurGemodificeerdeKromme, 341));
    const RWSBrandkrommeTyp& rws = bc.RWSBrandkromme;
    if (rws.InclAfkoelfase)
        CheckTable(f, place, 13, rws.XBRANDLTanInclAfkoeling, rws.YBRANDLTanInclAfkoeling, JobText::CoolingTime,
                   JobText::CoolingValue, TemperatureFault);
}

// A value of a layer table: a cavity's tables hold air or nothing of use, so
// they only have to be not negative.
QString LayerValueFault(int L, double v, QString (*check)(double))
{
    // A cavity's NaN still fails the 0..MaxMaterial range.
    return LayerIsCavity[L] ? RangeFault(v, 0, JobRange::MaxMaterial) : check(v);
}

// PropertyTemp and PropertyValue read row p of layer L. Temperatures may repeat but not drop, and
// a null check skips the values and tests temperatures only.
void CheckPropertyTable(TFirstFault& f, int L, const TPropertyTable& t, int count, int tempText, int valueText,
                        QString (*check)(double))
{
    for (int p = 1; p <= std::min(count, MaxTablePoints); ++p) {
        f.Check(LayerField(L, tempText, p), TemperatureFault(PropertyTemp(t, L, p)));
        if (p > 1)
            f.Check(LayerField(L, tempText, p),
                    FallReason(JobText::TemperatureFalls, PropertyTemp(t, L, p - 1), PropertyTemp(t, L, p)));
        if (check)
            f.Check(LayerField(L, valueText, p), LayerValueFault(L, PropertyValue(t, L, p), check));
    }
}

void CheckLayer1D(TFirstFault& f, int L)
{
    using namespace JobText;
    f.Check(LayerField(L, Density), LayerIsCavity[L] ? RangeFault(LayerDensity[L], 0, JobRange::MaxMaterial)
                                                     : DensityFault(LayerDensity[L]));
    f.Check(LayerField(L, Thickness), ThicknessFault(LayerThickness[L]));
    f.Check(LayerField(L, StartTemperature), TemperatureFault(LayerStartTemperature[L]));
    f.Check(LayerField(L, CavityEmissionLeft), EmissivityFault(CavityEmission[size_t(L)]));
    f.Check(LayerField(L, CavityEmissionRight), EmissivityFault(CavityEmission[size_t(L + MaxLayers)]));
    CheckPropertyTable(f, L, ConductivityTable, ConductivityPoints[L], ConductivityTemp, ConductivityValue,
                       ConductivityFault);
    CheckPropertyTable(f, L, SpecificHeatTable, SpecificHeatPoints[L], HeatTemp, HeatValue, SpecificHeatFault);
}

// The values of the E-modulus, expansion and compressive-strength tables; they
// hold for every layer alike (a cavity's tables are of no use and checked the same).
void CheckMechanicalTables(TFirstFault& f)
{
    using namespace JobText;
    // Same walk as CheckPropertyTable, but every value goes through `check`, with no cavity
    // exception.
    const auto table = [&f](int L, const TPropertyTable& t, int count, int tempText, int valueText,
                            QString (*check)(double)) {
        for (int p = 1; p <= std::min(count, MaxTablePoints); ++p) {
            f.Check(LayerField(L, tempText, p), TemperatureFault(PropertyTemp(t, L, p)));
            if (p > 1)
                f.Check(LayerField(L, tempText, p),
                        FallReason(TemperatureFalls, PropertyTemp(t, L, p - 1), PropertyTemp(t, L, p)));
            f.Check(LayerField(L, valueText, p), check(PropertyValue(t, L, p)));
        }
    };
    // Uses the global LayerCount as it is; both callers bound it first. EquivalentLoadFault tests
    // its range, and JobFault1D returns on a layer count fault.
    for (int L = 1; L <= ::LayerCount; ++L) {
        table(L, EModulusTable, ::EModulusPoints[L], EModulusTemp, EModulusValue, EModulusFault);
        table(L, ExpansionTable, ::ExpansionPoints[L], ExpansionTemp, ExpansionValue, ExpansionFault);
        table(L, CompressiveStrengthTable, CompressiveStrengthPoints[L], StrengthTemp, StrengthValue, StrengthFault);
    }
}

void CheckExternalLoads(TFirstFault& f)
{
    f.Check(JobField(JobText::NormalForce), NormalForceFault(::ExternalNormalForce));
    f.Check(JobField(JobText::Moment), MomentFault(::ExternalMoment));
}

} // namespace

// Checks only the reference point, the mechanical tables and the external loads. With a layer
// count outside 1..MaxLayers it returns the empty fault, since the layer arrays cannot be walked.
TJobFault EquivalentLoadFault()
{
    TFirstFault f;
    if (::LayerCount < 1 || ::LayerCount > MaxLayers)
        return f.Fault();
    f.Check(JobField(JobText::ReferencePointField), ReferencePointFault(::ReferencePoint));
    CheckMechanicalTables(f);
    CheckExternalLoads(f);
    return f.Fault();
}

// Order: layer count, both sides, table counts, surface emissions, layer values, times, stability,
// reference point, mechanical counts and tables, back-radiation temperature, external loads, flame
// emissions. Each table count comes before the walk that reads its table.
TJobFault JobFault1D()
{
    using namespace JobText;
    TFirstFault f;
    f.Check(JobField(LayerCount), LayerCountFault(::LayerCount));
    // Fewer than two boundary-condition records, or a bad layer count, stop the walk, because the
    // later checks index both sides and every layer.
    if (BoundaryConditions.size() < 2 || f.Fault())
        return f.Fault();
    CheckSide1D(f, 0);
    CheckSide1D(f, 1);
    for (int L = 1; L <= ::LayerCount; ++L) {
        f.Check(LayerField(L, JobText::ConductivityCount), TablePointsFault(::ConductivityPoints[L]));
        f.Check(LayerField(L, HeatCount), TablePointsFault(SpecificHeatPoints[L]));
    }
    f.Check(SideField(0, SurfaceEmission), EmissivityFault(EmissionLeft));
    f.Check(SideField(1, SurfaceEmission), EmissivityFault(EmissionRight));
    for (int L = 1; L <= ::LayerCount; ++L)
        CheckLayer1D(f, L);
    CheckTimes(f);
    f.Check(JobField(Stability), StabilityParameterFault(StabilityParameter));
    f.Check(JobField(ReferencePointField), ReferencePointFault(::ReferencePoint));
    for (int L = 1; L <= ::LayerCount; ++L) {
        f.Check(LayerField(L, JobText::EModulusCount), TablePointsFault(::EModulusPoints[L]));
        f.Check(LayerField(L, JobText::ExpansionCount), TablePointsFault(::ExpansionPoints[L]));
        f.Check(LayerField(L, StrengthCount), TablePointsFault(CompressiveStrengthPoints[L]));
    }
    CheckMechanicalTables(f);
    f.Check(JobField(BackRadiationTemp), TemperatureFault(BackRadiationTemperature));
    CheckExternalLoads(f);
    f.Check(SideField(0, FlameEmission), EmissivityFault(FlameEmissionLeft));
    f.Check(SideField(1, FlameEmission), EmissivityFault(FlameEmissionRight));
    return f.Fault();
}

namespace {

// Block sizes and intervals of one axis (0 X, 1 Y, 2 Z).
void CheckAxis3D(TFirstFault& f, int axis, int count, const std::vector<double>& sizes, const std::vector<int>& nodes)
{
    // The field texts for Y and Z are taken as the X text plus the axis. Each block's size and
    // interval count are checked only for blocks that both vectors hold, numbered from 1.
    f.Check(JobField(JobText::BlockCountX + axis), CountFault(count, 1, MaxGridNodes3D));
    for (int b = 0; b < count && size_t(b) < sizes.size() && size_t(b) < nodes.size(); ++b) {
        f.Check(JobField(JobText::BlockSizeX + axis, b + 1), BlockSizeFault(sizes[size_t(b)]));
        f.Check(JobField(JobText::BlockIntervalsX + axis, b + 1), CountFault(nodes[size_t(b)], 1, MaxGridNodes3D));
    }
}

void CheckMesh3D(TFirstFault& f)
{
    const TData3D& m = Model3D;
    CheckAxis3D(f, 0, m.AantalBlokkenXRichting, m.BlokXCoord, m.NXBlok);
    CheckAxis3D(f, 1, m.AantalBlokkenYRichting, m.BlokYCoord, m.NYBlok);
    CheckAxis3D(f, 2, m.AantalBlokkenZRichting, m.BlokZCoord, m.NZBlok);
    const int n[3] = {m.NX, m.NY, m.NZ};
    for (int axis = 0; axis < 3; ++axis)
        f.Check(JobField(JobText::GridPointsX + axis), CountFault(n[axis], 1, MaxGridNodes3D));
    // The product is formed in 64 bits, so 2000³ = 8e9 does not overflow, and negative counts
    // count as 0. Only a product above the maximum adds a fault.
    const qint64 nodes = qint64(std::max(m.NX, 0)) * std::max(m.NY, 0) * std::max(m.NZ, 0);
    if (nodes > MaxGridNodes3D)
        f.Check(JobField(JobText::GridPoints), CountFault(nodes, 1, MaxGridNodes3D));
    // A node may carry a category the job no longer has (a new job keeps the
    // nodes of the one before): the calculation refuses it, naming the node.
    const size_t listed = std::min<size_t>(m.CategorieNummer.size(), size_t(std::min(nodes, MaxGridNodes3D)) + 1);
    // The list is 1-based: entries 1 to nodes, never beyond the vector; category 0 passes.
    for (size_t i = 1; i < listed; ++i)
        if (m.CategorieNummer[i] > MaxCategories)
            f.Check(JobField(JobText::NodeCategory, int(i)), CountFault(m.CategorieNummer[i], 0, MaxCategories));
    // Only methods 1, 2 and 5 are accepted; text 3706 is followed by the number found.
    if (Method3D != 1 && Method3D != 2 && Method3D != 5)
        f.Check(JobField(JobText::Method), LoadUIText(3706) + QString::number(Method3D));
}

void CheckCategoryTable(TFirstFault& f, int c, const TCategorieEigenschappen& tables, const std::vector<std::uint8_t>& counts,
                        int countText, int tempText, int valueText, QString (*check)(double))
{
    // A category beyond the counts list counts as 0 points. A category beyond the tables has only
    // its count checked, and rows stop at the end of that category's table.
    const int points = size_t(c) < counts.size() ? counts[size_t(c)] : 0;
    f.Check(CategoryField(c, countText), TablePointsFault(points));
    if (size_t(c) >= tables.size())
        return;
    for (int p = 1; p <= std::min(points, MaxTablePoints) && size_t(p) < tables[size_t(c)].size(); ++p) {
        f.Check(CategoryField(c, tempText, p), TemperatureFault(tables[size_t(c)][size_t(p)].Temp));
        if (p > 1)
            f.Check(CategoryField(c, tempText, p), FallReason(JobText::TemperatureFalls,
                                                              tables[size_t(c)][size_t(p - 1)].Temp,
                                                              tables[size_t(c)][size_t(p)].Temp));
        f.Check(CategoryField(c, valueText, p), check(tables[size_t(c)][size_t(p)].Waarde));
    }
}

void CheckMaterials3D(TFirstFault& f)
{
    using namespace JobText;
    const TData3D& m = Model3D;
    // The table loop below stops at MaxCategories; the density and start-temperature loops stop at
    // the end of each vector instead.
    f.Check(JobField(Categories), CountFault(m.NCategorien, 1, MaxCategories));
    for (int c = 1; c <= std::min(m.NCategorien, MaxCategories); ++c) {
        CheckCategoryTable(f, c, m.Labda, m.LabdaN, JobText::ConductivityCount, ConductivityTemp, ConductivityValue,
                           ConductivityFault);
        CheckCategoryTable(f, c, m.SW, m.SWN, HeatCount, HeatTemp, HeatValue, SpecificHeatFault);
    }
    for (int c = 1; c <= m.NCategorien && size_t(c) < m.SM.size(); ++c)
        f.Check(CategoryField(c, Density), DensityFault(m.SM[size_t(c)]));
    for (int c = 1; c <= m.NCategorien && size_t(c) < m.StartTemp.size(); ++c)
        f.Check(CategoryField(c, StartTemperature), TemperatureFault(m.StartTemp[size_t(c)]));
}

void CheckVolumes3D(TFirstFault& f)
{
    using namespace JobText;
    const TData3D& m = Model3D;
    // With NCategorien below 1, every base category fails this range.
    f.Check(JobField(BaseCategory), CountFault(m.BasisMatCat, 1, m.NCategorien));
    const auto categories = [&](int countText, int count, int text, const std::vector<std::uint8_t>& list) {
        // The volume count may lie anywhere in 0..MaxJobFileBytes; the category of each listed
        // volume must lie in 1..NCategorien.
        f.Check(JobField(countText), CountFault(count, 0, MaxJobFileBytes));
        for (size_t v = 0; v < list.size() && v < size_t(std::max(count, 0)); ++v)
            f.Check(JobField(text, int(v) + 1), CountFault(list[v], 1, m.NCategorien));
    };
    categories(PrismCount, m.NVolumes8Point, PrismCategory, m.PrismaVormCategorie);
    // All three coordinates of every corner report on the same CornerPoints field of the volume,
    // so the first coordinate that fails wins.
    for (size_t v = 0; v < m.PrismaVorm.size() && v < size_t(std::max(m.NVolumes8Point, 0)); ++v)
        for (const VectorType& corner : m.PrismaVorm[v]) {
            const double coordinates[3] = {corner.x, corner.y, corner.z};
            for (int axis = 0; axis < 3; ++axis)
                f.Check(JobField(CornerPoints, int(v) + 1), VolumeCornerFault(coordinates[axis], axis));
        }
    categories(CylinderCount, m.NVolumesCilinder, CylinderCategory, m.CilinderCategorie);
    categories(LayerVolumeCount, m.NVolumesLagen, LayerVolumeCategory, m.LagenVormCategorie);
    // The axis a layer volume lies across: 0 x, 1 y, 2 z; any other would
    // leave the volume out of the categories unseen.
    for (size_t v = 0; v < m.LagenVorm.Richting.size() && v < size_t(std::max(m.NVolumesLagen, 0)); ++v)
        f.Check(JobField(LayerVolumeAxis, int(v) + 1), CountFault(m.LagenVorm.Richting[v], 0, 2));
}

// The four corners of the loaded part of face P, as fractions of the face:
// outside 0..1 they would load a shape the face does not have.
void CheckPolygon3D(TFirstFault& f, int P)
{
    using namespace JobText;
    const TData3D& m = Model3D;
    // Rows run from 1 to the end of the shorter of α and β; column P of each row belongs to this
    // face.
    for (size_t p = 1; p < m.α.size() && p < m.β.size(); ++p) {
        f.Check(FaceField(P, PolygonAlpha, int(p)), PolygonFractionFault(m.α[p][size_t(P)]));
        f.Check(FaceField(P, PolygonBeta, int(p)), PolygonFractionFault(m.β[p][size_t(P)]));
    }
}

// The first loop checks the loads of as many faces as there are records, plus the block
// temperature, the half-sine period and the stored RWS table without cooling, which are checked
// only in 3D. The second loop checks the partial-face settings of all six faces, whatever the
// record count.
void CheckFaces3D(TFirstFault& f)
{
    using namespace JobText;
    const TData3D& m = Model3D;
    for (int P = 0; P < FaceCount3D && size_t(P) < BoundaryConditions.size(); ++P) {
        const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(P)];
        const auto place = [P](int text, int index) { return FaceField(P, text, index); };
        CheckLoads(f, bc, place);
        f.Check(place(BlockTemperature, 0), TemperatureFault(bc.BlokvormigTempVerloop.Q));
        f.Check(place(HalfSinePeriod, 0), PeriodFault(bc.HalfSinusStralingsverloop.DUURSinusStraling, 344));
        const RWSBrandkrommeTyp& rws = bc.RWSBrandkromme;
        f.Check(place(RwsPoints, 0), TablePointsFault(rws.NPUNTENLTan));
        CheckTable(f, place, rws.NPUNTENLTan, rws.XBRANDLTan, rws.YBRANDLTan, RwsTime, RwsValue, TemperatureFault);
        f.Check(place(SurfaceEmission, 0), EmissivityFault(m.EmissieOpp[size_t(P)]));
    }
    for (int P = 0; P < FaceCount3D; ++P) {
        const auto place = [P](int text) { return FaceField(P, text); };
        f.Check(place(PartialKind), CountFault(m.TypeDeelOppervlak[size_t(P)], 0, 1));
        f.Check(place(PolygonCount), CountFault(m.AantalPolygoonPunten[size_t(P)], 0, 4));
        CheckPolygon3D(f, P);
        f.Check(place(RestKind), CountFault(m.RestVanDeRand[size_t(P)], 0, 2));
        f.Check(place(RestTransfer), TransferCoefficientFault(m.Alpha[size_t(P)]));
        f.Check(place(RestGasTemperature), TemperatureFault(m.TempLucht[size_t(P)]));
        f.Check(place(RestFixedTemperature), TemperatureFault(m.TempVast[size_t(P)]));
    }
}

} // namespace

// The first fault in the order mesh, materials, times, volumes, faces is the one returned.
TJobFault JobFault3D()
{
    TFirstFault f;
    CheckMesh3D(f);
    CheckMaterials3D(f);
    CheckTimes(f);
    CheckVolumes3D(f);
    CheckFaces3D(f);
    return f.Fault();
}
