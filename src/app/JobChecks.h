#pragma once
// The allowed range of every value a job file holds, checked alike by the
// job-file readers, the job-file writers, the checks before a calculation and
// the input forms. A check gives an empty text for a value in its range, else
// the reason, which names the range (or is the form's own message for the case).

#include "app/BuildSwitches.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace JobRange {
inline constexpr double AbsoluteZero = -273.15;  // °C
inline constexpr double MaxTemperature = 10000.0; // °C, where the 3D calculation calls a run implausible
inline constexpr double MaxAmplitude = MaxTemperature - AbsoluteZero;
inline constexpr double MinLength = 1e-6, MaxLength = 1000.0;   // m, layers and grid blocks
inline constexpr double MinMaterial = 1e-6, MaxMaterial = 1e6;  // density, conductivity, specific heat
inline constexpr double MaxTransfer = 1e6;                       // W/(m²°C)
inline constexpr double MaxRadiation = 1e4;                      // kW/m²
inline constexpr double MaxTableTime = 2 * MaxFireDuration;      // min, also the RWS rows after the duration
inline constexpr double MaxOutputTime = MaxFireDuration;         // min
inline constexpr double MinStability = 2.0;
// The equivalent temperature load. A heated material may lose all stiffness and
// strength, so both go down to 0; the upper bounds lie far above any building
// material (steel: 210,000 N/mm², expansion 1.2e-5/°C), and the loads of a strip
// of unit width far above what such a strip can carry.
inline constexpr double MaxEModulus = 1e6;         // N/mm²
inline constexpr double MaxExpansion = 100.0;      // 1e-5/°C, either sign
inline constexpr double MaxStrength = 1e4;         // N/mm²
inline constexpr double MaxReferencePoint = MaxLength; // m, either sign
inline constexpr double MaxExternalForce = 1e7;    // kN, either sign
inline constexpr double MaxExternalMoment = 1e7;   // kN·m, either sign
inline constexpr int MaxTimeSteps = 25'000'000;
} // namespace JobRange

// Text numbers of the job checks and of the fields they name.
namespace JobText {
inline constexpr int Line = 3720;           // "Line %1"
inline constexpr int NotANumber = 3721;     // "\"%1\" is not a number"
inline constexpr int NotAnInteger = 3722;   // "\"%1\" is not a whole number"
inline constexpr int TooLarge = 3723;       // "%1 is too large a number"
inline constexpr int EndsHere = 3724;       // "the file ends here; expected: %1"
inline constexpr int Unexpected = 3725;     // "\"%1\" is not expected here; expected: %2"
inline constexpr int MissingSection = 3726; // "the section %1 is missing"
inline constexpr int FileTooLarge = 3727;
inline constexpr int NoMemory = 3728;
inline constexpr int OutOfRange = 3729;     // "%1 lies outside the allowed range %2 to %3"
inline constexpr int NotAFlag = 3730;       // "%1 is neither 0 nor 1"
inline constexpr int FirstOutputTooEarly = 3731;
inline constexpr int EmissionBelowZero = 3732;
inline constexpr int ANumber = 3733;        // "a number", what a reader expects
inline constexpr int ALine = 3737;          // "a line"
inline constexpr int EndOfFile = 3738;      // "the end of the file"
inline constexpr int ReportIsJob = 3734;
inline constexpr int NotSaved = 3735;
inline constexpr int NotCalculated = 3736;
inline constexpr int OutOfMemory = 3893;    // "There is not enough memory available."
inline constexpr int TemperatureFalls = 3714; // "%1 °C lies below the %2 °C of the point before it: ..."
inline constexpr int TimeFalls = 3715;        // "%1 min lies before the %2 min of the point before it: ..."
inline constexpr int DefaultsAtEnd = 3716;    // "Line %1: the job ends here, ...; these values take their defaults:"
inline constexpr int DefaultsMissing = 3717;  // "Line %1: the file lacks %2, ...; these values take their defaults:"
inline constexpr int MaterialFileLine = 3718; // "The material file is not read; line %1: "

// Where a field lies.
inline constexpr int Side = 3740, Face = 3741, Layer = 3742, Category = 3743;

// The fields, as "number of layers" or "time of point %1 of the temperature table [min]".
inline constexpr int Layers = 3745, BcKind = 3746, GasCurve = 3747, RadiationCurve = 3748,
                     StartTemperature = 3749, GasTemperature = 3750, BlockTemperature = 3751,
                     BlockDuration = 3752, IsoDuration = 3753, RwsDuration = 3754, EurocodeDuration = 3755,
                     HcmDuration = 3756, GasPoints = 3757, GasTime = 3758, GasValue = 3759, SineDuration = 3760,
                     SinePeriod = 3761, SineMean = 3762, SineAmplitude = 3763, BlockRadiation = 3764,
                     BlockRadiationDuration = 3765, RadiationPoints = 3766, RadiationTime = 3767,
                     RadiationValue = 3768, HalfSineDuration = 3769, HalfSinePeriod = 3770,
                     HalfSineMaximum = 3771, Transfer = 3772, Prescribed = 3773, ConstantTemperature = 3774,
                     VirtualEdge = 3775, RwsPoints = 3776, RwsTime = 3777, RwsValue = 3778, RwsCooling = 3779,
                     CoolingTime = 3780, CoolingValue = 3781, RabtTrain = 3782, SurfaceEmission = 3783,
                     FlameEmission = 3784, FlameRadiation = 3785, Boltzmann = 3786, Thickness = 3787,
                     Density = 3788, CavityEmissionLeft = 3789, CavityEmissionRight = 3790, Cavity = 3791,
                     RadiationOnly = 3792, SpareFlag = 3793, ConductivityCount = 3794, HeatCount = 3795,
                     ConductivityTemp = 3796, ConductivityValue = 3797, HeatTemp = 3798, HeatValue = 3799,
                     EModulusCount = 3800, ExpansionCount = 3801, StrengthCount = 3802, EModulusTemp = 3803,
                     ExpansionTemp = 3804, StrengthTemp = 3805, DescriptionLines = 3806, TimeSteps = 3807,
                     OutputCount = 3808, OutputTime = 3809, Stability = 3810, ProblemLines = 3811,
                     BackRadiationTemp = 3812, StoredFlag = 3813, EquivalentLoad = 3814, Explicit = 3815,
                     BackRadiationFlag = 3816, GridPoints = 3817, BlockSizeX = 3818, BlockIntervalsX = 3821, BlockCountX = 3824,
                     GridPointsX = 3827, NodeCategory = 3830, Method = 3831, Categories = 3832,
                     BaseCategory = 3833, PrismCount = 3834, PrismCategory = 3835, CylinderCount = 3836,
                     CylinderRadius = 3837, CylinderCategory = 3838, LayerVolumeCount = 3839,
                     LayerVolumeCategory = 3840, PartialKind = 3841, PolygonCount = 3842, RestKind = 3843,
                     RestTransfer = 3844, RestGasTemperature = 3845, RestFixedTemperature = 3846,
                     ShownCategory = 3847, OuterOnly = 3848, PlaneNumber = 3849, EModulusValue = 3894,
                     ExpansionValue = 3895, StrengthValue = 3896, ReferencePointField = 3897,
                     NormalForce = 3898, Moment = 3899;
} // namespace JobText

// A field of a job, for messages: its text (with %1 the index) and where it
// lies ("side 1", "layer 2"; none for a field of the whole job).
struct TJobField {
    int Text = 0;
    int Index = 0;
    int PlaceText = 0;
    int Place = 0;

    // "side 1, transition coefficient [W/(m²°C)]".
    QString Name() const;
    std::uint64_t Key() const;
    bool operator==(const TJobField&) const = default;
};

inline TJobField JobField(int text, int index = 0)
{
    return {text, index, 0, 0};
}
// A field of side `side` (0 left, 1 right) of a one-dimensional job.
inline TJobField SideField(int side, int text, int index = 0)
{
    return {text, index, JobText::Side, side + 1};
}
inline TJobField FaceField(int face, int text, int index = 0)
{
    return {text, index, JobText::Face, face};
}
inline TJobField LayerField(int layer, int text, int index = 0)
{
    return {text, index, JobText::Layer, layer};
}
inline TJobField CategoryField(int category, int text, int index = 0)
{
    return {text, index, JobText::Category, category};
}

// The first value out of its range, with the field it belongs to.
struct TJobFault {
    TJobField Field;
    QString Reason;
    explicit operator bool() const { return !Reason.isEmpty(); }
    // "Field: reason".
    QString Text() const;
};

// The text with its first letter in upper case.
QString CapitalizedJobText(const QString& text);

// ---------------------------------------------------------------------------
// One check per kind of field

QString FlagFault(qint64 v);                           // 0 or 1
QString CountFault(qint64 v, qint64 lo, qint64 hi);    // a whole number within [lo, hi]
QString LayerCountFault(qint64 v);                     // 1..25
QString TablePointsFault(qint64 v);                    // 0..50
QString TimeStepCountFault(qint64 v);                  // 1..25,000,000
QString OutputTimeCountFault(qint64 v);                // 1..50
QString TemperatureFault(double v);                    // -273.15..10000 °C
QString ThicknessFault(double v);                      // layer thickness (text 310 when not above 0)
QString BlockSizeFault(double v);                      // a grid block along an axis
QString DensityFault(double v);
QString ConductivityFault(double v);
QString SpecificHeatFault(double v);
QString EmissivityFault(double v);                     // 0..1
QString PolygonFractionFault(double v);                // a corner of a partial face: 0..1 of the face
// A coordinate along `axis` (0 x, 1 y, 2 z) of a corner of an eight-point
// volume: outside the body (Model3D's grid blocks) by at most its largest length.
QString VolumeCornerFault(double v, int axis);
// Durations: above 0 (`notPositiveText` is the form's message otherwise) and at
// most MaxFireDuration.
QString DurationFault(double v, int notPositiveText);
// Periods: above 0, finite, and with a finite reciprocal.
QString PeriodFault(double v, int notPositiveText);
// A transition coefficient: 0 (no exchange, as on an insulated side without
// gas) up to MaxTransfer; where a gas temperature acts it has to be above 0.
QString TransferCoefficientFault(double v);
QString GasTransferCoefficientFault(double v);
QString StabilityParameterFault(double v);             // at least 2
QString RadiationFault(double v);                      // kW/m²
QString TableTimeFault(double v);                      // a time of a load table (min)
QString AmplitudeFault(double v);                      // temperature difference of a sine
QString OutputTimeFault(double v);                     // above 0, at most MaxOutputTime
QString EModulusFault(double v);                       // 0..MaxEModulus
QString ExpansionFault(double v);                      // -MaxExpansion..MaxExpansion
QString StrengthFault(double v);                       // 0..MaxStrength
QString ReferencePointFault(double v);
QString NormalForceFault(double v);
QString MomentFault(double v);
// The output times 1..count: each in its range, ascending, and the first at
// least one of `steps` time steps after the start. `which` gets the number of
// the first time at fault.
QString OutputTimesFault(const double* times, int count, qint64 steps, int& which);
// A table of (temperature, value) or (time, value) points runs forward: the
// temperature or time `x(k)` of each point k (1..count) lies at or above that
// of the point before it; two equal ones make a step. Empty for such a table,
// else the reason (text TemperatureFalls or TimeFalls), with `which` the first
// point at fault.
QString TemperaturesFallFault(int count, const std::function<double(int)>& x, int& which);
QString TimesFallFault(int count, const std::function<double(int)>& x, int& which);

// "side 1, radiation of the flames (flag): 1", as a note of a value a job took
// without reading it from its file.
QString TakenValueText(const TJobField& field, double value);

// The time of row `row` (1..count) of the output times, as a form checks it
// when typed: in its range, after the time of the row before it and before
// the time of the row after it (where that row holds a time above 0).
QString OutputTimeRowFault(const double* times, int count, int row);

// ---------------------------------------------------------------------------
// Whole jobs: the first value the job file of the current job would hold that
// lies outside its range (in the order of the file); none when all are in range.
TJobFault JobFault1D();
// The same for the data of the equivalent temperature load alone: the values of
// the E-modulus, expansion and compressive-strength tables, the reference point
// and the external normal force and moment.
TJobFault EquivalentLoadFault();
TJobFault JobFault3D();
