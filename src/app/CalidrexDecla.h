#pragma once
// The job: every global, record and table of the one job the program works on,
// the state flags the commands test, and the in-memory copies of the settings.
//
// Indexing follows the job's own conventions: layer arrays 1..25, table points
// 1..50, output times 1..50 (element 0 unused); BoundaryConditions from 0.
//
// Everything that a job file stores lives in one record, `Job`, so that a reader
// can work on a scratch copy and take it over only when the whole file was read.
// The names below are references into that record.

#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/BuildSwitches.h"
#include "app/Version.h"

// ---------------------------------------------------------------------------
// Capacities
inline constexpr int MaxLayers = 25;
inline constexpr int MaxTablePoints = 50;
inline constexpr int MaxOutputTimes = 50;
inline constexpr int MaxDescriptionLines = 10;
inline constexpr int MaxNodes1D = 5000;
inline constexpr int MaxCategories = 15;
inline constexpr int FaceCount3D = 6;

// ---------------------------------------------------------------------------
// Record types of the boundary conditions

using XYBEL = std::array<double, MaxTablePoints + 1>; // [1..50]

struct BlokvormigTempVerloopTyp {
    double Q = 0;     // °C
    double Qduur = 0; // min
    bool operator==(const BlokvormigTempVerloopTyp&) const = default;
};

struct WillekeurigTempVerloopTyp {
    int NPUNTENL = 0;
    XYBEL XBRANDL{}; // min
    XYBEL YBRANDL{}; // °C
    bool operator==(const WillekeurigTempVerloopTyp&) const = default;
};

struct RWSBrandkrommeTyp {
    int NPUNTENLTan = 0;
    int NPUNTENLTanInclAfkoeling = 0;
    bool InclAfkoelfase = false;
    double QDuurTan = 0;
    XYBEL XBRANDLTan{};
    XYBEL YBRANDLTan{};
    XYBEL XBRANDLTanInclAfkoeling{};
    XYBEL YBRANDLTanInclAfkoeling{};
    bool operator==(const RWSBrandkrommeTyp&) const = default;
};

struct SinusvormigTempVerloopTyp {
    double TotDuurSinus = 0, DUURSinus = 0, TempGemSinus = 0, TempAmplSinus = 0;
    double TotDuurSinus2 = 0, DUURSinus2 = 0, TempGemSinus2 = 0, TempAmplSinus2 = 0;
    bool operator==(const SinusvormigTempVerloopTyp&) const = default;
};

struct HalfSinusStralingsverloopTyp {
    double TotDUURSinusStraling = 0, DUURSinusStraling = 0; // min
    double StralingMaximum = 0;                             // kW/m²
    bool operator==(const HalfSinusStralingsverloopTyp&) const = default;
};

struct BlokvormigStralingsVerloopTyp {
    double Q = 0;     // kW/m²
    double Qduur = 0; // min
    bool operator==(const BlokvormigStralingsVerloopTyp&) const = default;
};

struct WillekeurigStralingVerloopTyp {
    int NPUNTENSTR = 0;
    XYBEL XBRANDSTR{}; // min
    XYBEL YBRANDSTR{}; // kW/m²
    bool operator==(const WillekeurigStralingVerloopTyp&) const = default;
};

// TEMPVERLOOP codes
enum : int {
    CurveBlock = 1, CurveIso = 2, CurveRws = 3, CurveTable = 4, CurveSine = 5,
    CurveEurocodeHydrocarbon = 6, CurveHcm = 7, CurveConstant = 8, CurveRabtZtv = 9
};
// TypeRandvoorwaarde codes
enum : int { BcGasOnly = 1, BcRadiationOnly = 2, BcGasAndRadiation = 3 };
// VERLOOPSTRALING codes
enum : int { RadiationBlock = 1, RadiationTable = 2, RadiationHalfSine = 3 };

struct TTempRandvoorwaarden {
    int TEMPVERLOOP = 0;
    int VERLOOPSTRALING = 0;
    int TypeRandvoorwaarde = 0;
    WillekeurigTempVerloopTyp WillekeurigTempVerloop;
    double LUCHTTEMP = 0;
    double Alfa = 0;
    double TEMPTNUL = 0;
    double DuurGemodificeerdeKromme = 0;
    double IsoQDUUR = 0;
    double EuroCodeDuur = 0;
    double ConstanteTemp = 0;
    bool VirtueleRand = false;
    bool DirectOpgelegdeTemp = false;
    RWSBrandkrommeTyp RWSBrandkromme;
    BlokvormigTempVerloopTyp BlokvormigTempVerloop;
    SinusvormigTempVerloopTyp SinusvormigTempVerloop;
    HalfSinusStralingsverloopTyp HalfSinusStralingsverloop;
    BlokvormigStralingsVerloopTyp BlokvormigStralingsVerloop;
    WillekeurigStralingVerloopTyp WillekeurigStralingVerloop;
    bool operator==(const TTempRandvoorwaarden&) const = default;
};

// ---------------------------------------------------------------------------
// Other record and array types

struct LaagBeschrijving {
    std::array<QString, MaxDescriptionLines + 1> Lines; // [1..10]
    int Count = 0;
    bool operator==(const LaagBeschrijving&) const = default;
};

struct TSchermWeergave {
    bool HDPI_Aware = false;
    bool DPIGewijzigd = false;
    int CurrentScaleFactor = 96;
    QString NewName;
    bool operator==(const TSchermWeergave&) const = default;
};

struct VectorType {
    double x = 0, y = 0, z = 0;
    bool operator==(const VectorType&) const = default;
};

struct VectorTyp2D {
    double x = 0, y = 0;
    bool operator==(const VectorTyp2D&) const = default;
};

struct WaardenOpSchermTypeN {
    std::vector<int> X, Y;
    bool operator==(const WaardenOpSchermTypeN&) const = default;
};

struct TCilinderVorm {
    std::vector<std::array<VectorType, 2>> Coordinaten; // two axis end points per cylinder
    std::vector<double> Straal;
    bool operator==(const TCilinderVorm&) const = default;
};

struct TLagenVorm {
    std::vector<int> Richting; // 0 x, 1 y, 2 z
    std::vector<double> LaagsteWaarde, HoogsteWaarde;
    bool operator==(const TLagenVorm&) const = default;
};

// A (temperature, value) point of a material-category table.
struct TEigenschapPunt {
    double Temp = 0;
    double Waarde = 0;
    bool operator==(const TEigenschapPunt&) const = default;
};

// Colour in the framework's notation: 0x00BBGGRR.
using TColor = std::uint32_t;
inline constexpr TColor RGBColor(int r, int g, int b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

using ArrayOfSingle = std::vector<std::vector<float>>;
using WarmteStroom = std::vector<float>;
using TPlotTempArray = std::vector<std::vector<double>>;
using TRasterCoordinaten3D = std::vector<std::vector<std::vector<VectorType>>>;
using TCategorieEigenschappen = std::vector<std::vector<TEigenschapPunt>>;
using TPlaatsGrootheid = std::vector<double>;                          // per node
using TKNEigenschap = std::vector<std::vector<std::vector<double>>>;   // [I][J][K]
using TPrismaVorm8 = std::array<VectorType, 8>;                        // eight corner points

// What the job file keeps of the view of a body: the categories shown, the
// section plane with its limits, the outer surfaces and the face whose nodes
// are shown.
struct TJobView3D {
    std::vector<bool> TekenenCategorie;
    int KeuzePlotVlak = 0;
    double MinXPlotVlak = 0, MaxXPlotVlak = 0, MinYPlotVlak = 0, MaxYPlotVlak = 0, MinZPlotVlak = 0,
           MaxZPlotVlak = 0;
    bool AlleenBuitenOmtrek = false;
    int WelkVlakKnopenZichtbaar = 0;
    bool operator==(const TJobView3D&) const = default;
};

// The three-dimensional model.
struct TData3D {
    // Partial loads per face 0..5
    std::array<int, FaceCount3D> TypeDeelOppervlak{};
    std::array<int, FaceCount3D> AantalPolygoonPunten{};
    std::array<std::array<double, FaceCount3D>, 5> α{}; // [point 1..4][face]
    std::array<std::array<double, FaceCount3D>, 5> β{};
    std::array<std::uint8_t, FaceCount3D> RestVanDeRand{}; // 0 air, 1 fixed temperature, 2 virtual edge
    std::array<double, FaceCount3D> Alpha{};
    std::array<double, FaceCount3D> TempLucht{};
    std::array<double, FaceCount3D> TempVast{};
    bool TekenDeelOppervl = false;
    std::array<bool, FaceCount3D> BrandInclBoltzMannStraling{};
    std::array<double, FaceCount3D> EmissieOpp{};
    std::array<std::vector<std::vector<double>>, FaceCount3D> QRandtot;

    // Grid
    TRasterCoordinaten3D RasterCoordinaten;
    std::uint32_t Vertices = 0;
    int NX = 0, NY = 0, NZ = 0;
    int MinICd = 0, MinJCd = 0, MinKCd = 0, MaxICd = 0, MaxJCd = 0, MaxKCd = 0;
    int AantalBlokkenXRichting = 0, AantalBlokkenYRichting = 0, AantalBlokkenZRichting = 0;
    std::vector<double> BlokXCoord, BlokYCoord, BlokZCoord; // block sizes (m)
    std::vector<int> NXBlok, NYBlok, NZBlok;                // grid intervals per block
    double MinXCoord = 0, MinYCoord = 0, MinZCoord = 0;
    double MaxXCoord = 0, MaxYCoord = 0, MaxZCoord = 0;
    double DeltaX = 0, DeltaY = 0, DeltaZ = 0, DeltaX_1 = 0, DeltaY_1 = 0, DeltaZ_1 = 0;
    std::vector<VectorType> Points;
    std::vector<std::vector<std::vector<std::uint32_t>>> Adres;
    std::vector<std::vector<std::vector<bool>>> RandKnoopXr, RandKnoopYr, RandKnoopZr;

    // Plot state
    int KeuzePlotVlak = 0, AantalContourNiveaus = 0, VlakNrContourlijnen = 0, DiameterKnopen = 0,
        WelkVlakKnopenZichtbaar = 0;
    double MinXPlotVlak = 0, MaxXPlotVlak = 0, MinYPlotVlak = 0, MaxYPlotVlak = 0, MinZPlotVlak = 0,
           MaxZPlotVlak = 0;
    bool KnoopnummersPlotten = false, KnoopnummersIndicatie = false, Rasterlijnen = false,
         AlleenBuitenOmtrek = false, VolumeEntiteitenTonen = false, InitialisatieRandKnoop = false,
         RasterMateriaalToekenning = false, VlakBuitenOmtrek = false, LagenGeneren = false,
         Volume8PuntenGeneren = false, CilinderGeneren = false, HoofdMeshGegenereerd = false,
         AllesTegelijkGenereren = false, OverallesSchalen = false, SelectieKnopen = false,
         GifAnimatie = false, RegisterGebruiken = false, ContourLijnenTonen = false,
         WaardenContLijnTonen = false, OvergangSymbolenTonen = false;
    std::vector<bool> TekenenKnopen, TekenenCategorie;
    // The job's own view while the windows show the body another way.
    std::optional<TJobView3D> KeptView;

    // Material categories and volumes
    int IndexVolumes8Point = 0, IndexVolumeCilinder = 0, NVolumes8Point = 0, NVolumesCilinder = 0,
        NCategorien = 0, KeuzeCatagorie = 0, NVolumesLagen = 0, IndexVolumesLagen = 0, BasisMatCat = 0;
    TCategorieEigenschappen Labda, SW;
    std::vector<double> SM, StartTemp;
    std::vector<std::uint8_t> LabdaN, SWN, CategorieNummer;
    std::vector<LaagBeschrijving> CategorieBeschrijvingen;
    std::vector<TColor> CategorieKleuren; // category c at index c - 1
    std::vector<TPrismaVorm8> PrismaVorm;
    std::vector<std::uint8_t> PrismaVormCategorie, CilinderCategorie, LagenVormCategorie;
    TCilinderVorm CilinderVorm;
    TLagenVorm LagenVorm;

    // Results
    TPlotTempArray TN3D; // [output time][node]
    bool operator==(const TData3D&) const = default;

    // Gives every per-category list an entry for each category 1..NCategorien
    // (entry 0 unused); existing entries stay.
    void SizeCategoryLists();
};

// ---------------------------------------------------------------------------
// Temperature-dependent property tables: 25 layers × 50 (temperature, value)
// pairs. Layer L, point p is at (L-1)*100 + 2(p-1) (temperature) and +1 (value).
using TPropertyTable = std::array<double, MaxLayers * 2 * MaxTablePoints>;

inline constexpr int PropertyIndex(int layer, int point)
{
    return (layer - 1) * 2 * MaxTablePoints + 2 * (point - 1);
}
inline double& PropertyTemp(TPropertyTable& t, int layer, int point) { return t[PropertyIndex(layer, point)]; }
inline double& PropertyValue(TPropertyTable& t, int layer, int point) { return t[PropertyIndex(layer, point) + 1]; }
inline double PropertyTemp(const TPropertyTable& t, int layer, int point) { return t[PropertyIndex(layer, point)]; }
inline double PropertyValue(const TPropertyTable& t, int layer, int point) { return t[PropertyIndex(layer, point) + 1]; }

using LayerDoubles = std::array<double, MaxLayers + 1>; // [1..25]
using LayerInts = std::array<int, MaxLayers + 1>;
using LayerBools = std::array<bool, MaxLayers + 1>;
using SideDoubles = std::array<double, FaceCount3D>;    // [0..5]

// ---------------------------------------------------------------------------
// Everything a job file stores, and everything a new job resets. The values
// below are those before the first new job; the new-job values are set by
// InitializeJobData, which the start-up runs.
struct TJobData {
    bool Mode3D = true;

    // Layers
    int LayerCount = 0;
    LayerDoubles LayerThickness{}, LayerStartTemperature{}, LayerDensity{};
    LayerBools LayerIsCavity{}, CavityRadiationOnly{}, LayerSpareFlag{}, LayerMax100{};
    std::array<double, 2 * MaxLayers + 1> CavityEmission{}; // [L] left face, [L+25] right face
    std::vector<LaagBeschrijving> LayerDescriptions = std::vector<LaagBeschrijving>(MaxLayers + 1);
    LayerInts ConductivityPoints{}, SpecificHeatPoints{}, EModulusPoints{}, ExpansionPoints{},
        CompressiveStrengthPoints{};
    TPropertyTable ConductivityTable{}, SpecificHeatTable{}, EModulusTable{}, ExpansionTable{},
        CompressiveStrengthTable{};

    // Control quantities
    int TimeStepCount = 0;
    double TotalTime = 0;
    int OutputTimeCount = 0;
    std::array<double, MaxOutputTimes + 1> OutputTimes{};
    int PlaceStepInterval = 0;
    double StabilityParameter = 5.0; // until the first new job (InitializeJobData)
    bool CrankNicolson1D = false, Explicit1D = false;
    int Method3D = 5;

    // Boundary conditions and surfaces
    std::vector<TTempRandvoorwaarden> BoundaryConditions;
    double EmissionLeft = 0, EmissionRight = 0;
    double FlameEmissionLeft = 0, FlameEmissionRight = 0;
    bool RadiationFlameLeft = false, RadiationFlameRight = false;
    bool BackRadiation = false;
    double BackRadiationTemperature = 20.0;
    bool DoubleSineCurve = false;
    std::array<bool, FaceCount3D> RabtZtvTrain{};
    SideDoubles RabtZtvRiseEnd{}, RabtZtvHoldEnd{}, RabtZtvCoolEnd{};
    double OldFileRightTemperature = 0, OldFileRightAlfa = 0;
    bool StoredJobFlag = true;
    bool OldLayoutJobFile = false;

    // Equivalent temperature load
    bool EquivalentLoadRequested = false;
    bool SinglePassEquivalentLoad = true;
    double ReferencePoint = 0;
    double ExternalNormalForce = 0, ExternalMoment = 0;

    QStringList ProblemText;

    TData3D Model3D;
    bool operator==(const TJobData&) const = default;
};

extern TJobData Job;

// The job fields under their own names.
inline bool& Mode3D = Job.Mode3D;
inline int& LayerCount = Job.LayerCount;
inline LayerDoubles& LayerThickness = Job.LayerThickness;
inline LayerDoubles& LayerStartTemperature = Job.LayerStartTemperature;
inline LayerDoubles& LayerDensity = Job.LayerDensity;
inline LayerBools& LayerIsCavity = Job.LayerIsCavity;
inline LayerBools& CavityRadiationOnly = Job.CavityRadiationOnly;
inline LayerBools& LayerSpareFlag = Job.LayerSpareFlag;
inline LayerBools& LayerMax100 = Job.LayerMax100;
inline std::array<double, 2 * MaxLayers + 1>& CavityEmission = Job.CavityEmission;
inline std::vector<LaagBeschrijving>& LayerDescriptions = Job.LayerDescriptions;
inline LayerInts& ConductivityPoints = Job.ConductivityPoints;
inline LayerInts& SpecificHeatPoints = Job.SpecificHeatPoints;
inline LayerInts& EModulusPoints = Job.EModulusPoints;
inline LayerInts& ExpansionPoints = Job.ExpansionPoints;
inline LayerInts& CompressiveStrengthPoints = Job.CompressiveStrengthPoints;
inline TPropertyTable& ConductivityTable = Job.ConductivityTable;
inline TPropertyTable& SpecificHeatTable = Job.SpecificHeatTable;
inline TPropertyTable& EModulusTable = Job.EModulusTable;
inline TPropertyTable& ExpansionTable = Job.ExpansionTable;
inline TPropertyTable& CompressiveStrengthTable = Job.CompressiveStrengthTable;
inline int& TimeStepCount = Job.TimeStepCount;
inline double& TotalTime = Job.TotalTime;
inline int& OutputTimeCount = Job.OutputTimeCount;
inline std::array<double, MaxOutputTimes + 1>& OutputTimes = Job.OutputTimes;
inline int& PlaceStepInterval = Job.PlaceStepInterval;
inline double& StabilityParameter = Job.StabilityParameter;
inline bool& CrankNicolson1D = Job.CrankNicolson1D;
inline bool& Explicit1D = Job.Explicit1D;
inline int& Method3D = Job.Method3D;
inline std::vector<TTempRandvoorwaarden>& BoundaryConditions = Job.BoundaryConditions;
inline double& EmissionLeft = Job.EmissionLeft;
inline double& EmissionRight = Job.EmissionRight;
inline double& FlameEmissionLeft = Job.FlameEmissionLeft;
inline double& FlameEmissionRight = Job.FlameEmissionRight;
inline bool& RadiationFlameLeft = Job.RadiationFlameLeft;
inline bool& RadiationFlameRight = Job.RadiationFlameRight;
inline bool& BackRadiation = Job.BackRadiation;
inline double& BackRadiationTemperature = Job.BackRadiationTemperature;
inline bool& DoubleSineCurve = Job.DoubleSineCurve;
inline std::array<bool, FaceCount3D>& RabtZtvTrain = Job.RabtZtvTrain;
inline SideDoubles& RabtZtvRiseEnd = Job.RabtZtvRiseEnd;
inline SideDoubles& RabtZtvHoldEnd = Job.RabtZtvHoldEnd;
inline SideDoubles& RabtZtvCoolEnd = Job.RabtZtvCoolEnd;
inline double& OldFileRightTemperature = Job.OldFileRightTemperature;
inline double& OldFileRightAlfa = Job.OldFileRightAlfa;
inline bool& StoredJobFlag = Job.StoredJobFlag;
inline bool& OldLayoutJobFile = Job.OldLayoutJobFile;
inline bool& EquivalentLoadRequested = Job.EquivalentLoadRequested;
inline bool& SinglePassEquivalentLoad = Job.SinglePassEquivalentLoad;
inline double& ReferencePoint = Job.ReferencePoint;
inline double& ExternalNormalForce = Job.ExternalNormalForce;
inline double& ExternalMoment = Job.ExternalMoment;
inline QStringList& ProblemText = Job.ProblemText;
inline TData3D& Model3D = Job.Model3D;

// RABT-ZTV phase ends per side, for a car tunnel and a train tunnel (min).
inline constexpr double RabtRiseEndMinutes = 5.0;
inline constexpr double RabtHoldEndCar = 30.0, RabtCoolEndCar = 140.0;
inline constexpr double RabtHoldEndTrain = 60.0, RabtCoolEndTrain = 170.0;
// Sets the three phase ends of `side` from its RabtZtvTrain flag.
void SetRabtZtvTimes(int side);

// ---------------------------------------------------------------------------
// Constants of the program
inline const QString ProgramVersion = QString::fromLatin1(ProgramVersionText);
// [1..7], scientific output patterns
inline const std::array<QString, 8> ExponentFormats = {QString(),
                                                       QStringLiteral(" 0.0E+00;-0.0E+00"),
                                                       QStringLiteral(" 0.00E+0;-0.00E+0"),
                                                       QStringLiteral(" 0.00E+00;-0.00E+00"),
                                                       QStringLiteral(" 0.000E+00;-0.000E+00"),
                                                       QStringLiteral(" 0.0000E+00;-0.0000E+00"),
                                                       QStringLiteral(" 0.00000E+00;-0.00000E+00"),
                                                       QStringLiteral(" 0.000000E+00;-0.000000E+00")};

// The name of a job that was never saved.
inline const QString UntitledJobName = QStringLiteral("Naamloos");
// True for the never-saved job, whichever form of "untitled" holds it.
bool IsUntitledJobName(const QString& name);

// ---------------------------------------------------------------------------
// Whether the results in memory belong to the job: every job edit, a new or
// read job and a starting calculation clear it. The moment it goes from set to
// cleared, the stale hook tells the windows that show results.
class TResultsFlag {
public:
    TResultsFlag() = default;
    explicit TResultsFlag(bool value) : fValue(value) {}
    TResultsFlag(const TResultsFlag&) = default;
    TResultsFlag& operator=(bool value);
    TResultsFlag& operator=(const TResultsFlag& other) { return *this = other.fValue; }
    operator bool() const { return fValue; }
    bool operator==(const TResultsFlag&) const = default;

private:
    bool fValue = false;
};

// Called each time the results flag is cleared while it was set.
using TResultsStaleHook = void (*)();
// Installs the hook; returns the one it replaces.
TResultsStaleHook SetResultsStaleHook(TResultsStaleHook hook);

// ---------------------------------------------------------------------------
// The session: job identity, state flags and work values (not part of a job
// file). The values below are those of a program that has just started.
struct TSession {
    QString ProgramFolder; // folder of the downloaded version file (set at start-up)
    QString ExampleFolder; // default folder of the example job (set at start-up)
    QString JobFileName = UntitledJobName;
    // The file the job was last read from or saved to: no output of a run replaces it.
    QString JobFileOnDisk;
    bool JobFileOnDisk3D = false; // that file holds a three-dimensional job
    bool JobModified = false;
    TResultsFlag ResultsUpToDate;
    bool JobFailed = false;
    bool JobReadFailed = false;
    bool StopRequested = false;
    bool SuppressAutoSave = false;
    bool AnnounceJobReset = false;
    bool StartupAboutDone = false;
    bool ClosingForUpdate = false;
    bool GraphShowsInput = false;
    bool GraphOfResults = true;
    int GraphKind = 1;
    int GraphSide = 0;
    QString ScratchText;
    int CurrentLayer = 1;
    std::vector<LaagBeschrijving> LayerDescriptionsBackup = std::vector<LaagBeschrijving>(MaxLayers + 1);
    int ValCode = 0;
    QString JobFileLine;
    QString OutputFolder;
    bool operator==(const TSession&) const = default;
};

// ---------------------------------------------------------------------------
// Results of the last calculation
// The sizes the results were computed with, so that readers of the results
// never take them from a job edited since.
struct TResultDimensions {
    int NodeCount = 0, OutputTimeCount = 0, LayerCount = 0;
    int StoredRowCount = 0, StoreInterval = 1, PlaceStepInterval = 0;
    double TimeStep = 0, TotalTime = 0;        // s, min
    std::vector<double> OutputTimes;           // [1..OutputTimeCount], min
    std::vector<int> LayerElementCount;        // [1..LayerCount]
    std::vector<double> LayerElementSize;      // [1..LayerCount], m
    std::vector<double> LayerThickness;        // [1..LayerCount], m
    bool operator==(const TResultDimensions&) const = default;
};

struct TRunResults {
    TResultDimensions Dimensions;
    double TotalThickness = 0;
    ArrayOfSingle TemperatureAtOutputs; // [output time 0..][node 0..]
    ArrayOfSingle InterfaceHistory;
    WarmteStroom HeatFluxLeft, HeatFluxRight, HeatFluxAux1, HeatFluxAux2;
    std::vector<std::vector<double>> StressAtOutputs;
    std::vector<double> NodeMinEModulus, NodeMinCompressiveStrength;
    std::vector<std::vector<double>> CurvePoints;
    bool operator==(const TRunResults&) const = default;
};

// ---------------------------------------------------------------------------
// Settings held in memory (their start values, before the settings are read)
using TCharSet = std::bitset<256>;

inline TCharSet CharSetOf(std::string_view chars)
{
    TCharSet s;
    for (char c : chars)
        s.set(static_cast<unsigned char>(c));
    return s;
}

struct TUserSettings {
    bool DutchTexts = false;
    int LanguageOffset = 20000;         // 10000 Dutch, 20000 English
    bool BeepOnMessages = false;
    bool ClipboardAsMetafile = false;
    int DecimalSeparatorChoice = 0;     // 0 system, 1 ".", 2 ","
    QChar SystemDecimalSeparator = QLatin1Char('.');
    QChar DecimalSeparator = QLatin1Char('.'); // the process-wide decimal separator in use
    int NumberFormatCode = 0;           // 0 scientific, 1 fixed, 2 automatic
    QString AlignPrefix = QStringLiteral("-"); // "-" or empty
    TCharSet IntegerChars = CharSetOf(" 0123456789");
    TCharSet IntegerListChars = CharSetOf(",-0123456789");
    // Before the settings are read the real-number sets hold both separators.
    TCharSet RealNumberChars = CharSetOf(" +-0123456789Ee.,");
    std::array<TCharSet, 4> FormatFieldChars = {
        CharSetOf("+-0123456789Ee.,"), CharSetOf(" +-0123456789EFVefv.,"),
        CharSetOf(" +-0123456789EFHSVefhsv.,"), CharSetOf("+-0123456789EFHSVefhsv.,")};
    bool UseActualScreenHeight = false;
    int ChosenScreenHeight = DesignScreenHeight;
    TSchermWeergave ScreenInfo;
    QString ExampleFolderSetting;
    QString PrintHeaderText = QStringLiteral("Calidrex");
    bool PrintFrameLines = false;
    bool PrintNoLogo = false;
    int FigureFontSize = 11;
    bool FontWasReset = false;
    bool FullScreen3D = true;
    bool AxisDivisions3D = true;
    bool DrawAxes3D = true;
    std::array<bool, 4> AxisNormals3D = {false, true, true, true}; // [1..3]
    bool PlotTemperatures3D = false;
    bool InsertedFigureIsMetafile = false;
    bool EditorInsertingFigures = false;
    bool GraphOpenedFromInput = false;
    bool GraphPerOutputTime = false;
    bool operator==(const TUserSettings&) const = default;
};

// ---------------------------------------------------------------------------
// Three-dimensional view state
struct TView3DState {
    WaardenOpSchermTypeN NodeValuePositions;
    std::array<bool, 13> ViewFlags3D{};
    VectorType SavedLookAtPoint3D, SavedEyePoint3D;
    VectorType EyePoint3D, LookAtPoint3D, RotationVector3D;
    double ViewAngle3D = 0, PreviousViewAngle3D = 0;
    double ZoomFactor3D = 1.0, PanX3D = 0, PanY3D = 0;
    bool Dragging3D = false;
    bool operator==(const TView3DState&) const = default;
};

extern TSession Session;
extern TRunResults Results;
extern TUserSettings UserSettings;
extern TView3DState View3D;

// The fields under their own names.
inline auto& ProgramFolder = Session.ProgramFolder;
inline auto& ExampleFolder = Session.ExampleFolder;
inline auto& JobFileName = Session.JobFileName;
inline auto& JobFileOnDisk = Session.JobFileOnDisk;
inline auto& JobFileOnDisk3D = Session.JobFileOnDisk3D;
inline auto& JobModified = Session.JobModified;
inline auto& ResultsUpToDate = Session.ResultsUpToDate;
inline auto& JobFailed = Session.JobFailed;
inline auto& JobReadFailed = Session.JobReadFailed;
inline auto& StopRequested = Session.StopRequested;
inline auto& SuppressAutoSave = Session.SuppressAutoSave;
inline auto& AnnounceJobReset = Session.AnnounceJobReset;
inline auto& StartupAboutDone = Session.StartupAboutDone;
inline auto& ClosingForUpdate = Session.ClosingForUpdate;
inline auto& GraphShowsInput = Session.GraphShowsInput;
inline auto& GraphOfResults = Session.GraphOfResults;
inline auto& GraphKind = Session.GraphKind;
inline auto& GraphSide = Session.GraphSide;
inline auto& ScratchText = Session.ScratchText;
inline auto& CurrentLayer = Session.CurrentLayer;
inline auto& LayerDescriptionsBackup = Session.LayerDescriptionsBackup;
inline auto& ValCode = Session.ValCode;
inline auto& JobFileLine = Session.JobFileLine;
inline auto& OutputFolder = Session.OutputFolder;

inline auto& ResultDimensions = Results.Dimensions;
inline auto& TotalThickness = Results.TotalThickness;
inline auto& TemperatureAtOutputs = Results.TemperatureAtOutputs;
inline auto& InterfaceHistory = Results.InterfaceHistory;
inline auto& HeatFluxLeft = Results.HeatFluxLeft;
inline auto& HeatFluxRight = Results.HeatFluxRight;
inline auto& HeatFluxAux1 = Results.HeatFluxAux1;
inline auto& HeatFluxAux2 = Results.HeatFluxAux2;
inline auto& StressAtOutputs = Results.StressAtOutputs;
inline auto& NodeMinEModulus = Results.NodeMinEModulus;
inline auto& NodeMinCompressiveStrength = Results.NodeMinCompressiveStrength;
inline auto& CurvePoints = Results.CurvePoints;

inline auto& DutchTexts = UserSettings.DutchTexts;
inline auto& LanguageOffset = UserSettings.LanguageOffset;
inline auto& BeepOnMessages = UserSettings.BeepOnMessages;
inline auto& ClipboardAsMetafile = UserSettings.ClipboardAsMetafile;
inline auto& DecimalSeparatorChoice = UserSettings.DecimalSeparatorChoice;
inline auto& SystemDecimalSeparator = UserSettings.SystemDecimalSeparator;
inline auto& DecimalSeparator = UserSettings.DecimalSeparator;
inline auto& NumberFormatCode = UserSettings.NumberFormatCode;
inline auto& AlignPrefix = UserSettings.AlignPrefix;
inline auto& IntegerChars = UserSettings.IntegerChars;
inline auto& IntegerListChars = UserSettings.IntegerListChars;
inline auto& RealNumberChars = UserSettings.RealNumberChars;
inline auto& FormatFieldChars = UserSettings.FormatFieldChars;
inline auto& UseActualScreenHeight = UserSettings.UseActualScreenHeight;
inline auto& ChosenScreenHeight = UserSettings.ChosenScreenHeight;
inline auto& ScreenInfo = UserSettings.ScreenInfo;
inline auto& ExampleFolderSetting = UserSettings.ExampleFolderSetting;
inline auto& PrintHeaderText = UserSettings.PrintHeaderText;
inline auto& PrintFrameLines = UserSettings.PrintFrameLines;
inline auto& PrintNoLogo = UserSettings.PrintNoLogo;
inline auto& FigureFontSize = UserSettings.FigureFontSize;
inline auto& FontWasReset = UserSettings.FontWasReset;
inline auto& FullScreen3D = UserSettings.FullScreen3D;
inline auto& AxisDivisions3D = UserSettings.AxisDivisions3D;
inline auto& DrawAxes3D = UserSettings.DrawAxes3D;
inline auto& AxisNormals3D = UserSettings.AxisNormals3D;
inline auto& PlotTemperatures3D = UserSettings.PlotTemperatures3D;
inline auto& InsertedFigureIsMetafile = UserSettings.InsertedFigureIsMetafile;
inline auto& EditorInsertingFigures = UserSettings.EditorInsertingFigures;
inline auto& GraphOpenedFromInput = UserSettings.GraphOpenedFromInput;
inline auto& GraphPerOutputTime = UserSettings.GraphPerOutputTime;

inline auto& NodeValuePositions = View3D.NodeValuePositions;
inline auto& ViewFlags3D = View3D.ViewFlags3D;
inline auto& SavedLookAtPoint3D = View3D.SavedLookAtPoint3D;
inline auto& SavedEyePoint3D = View3D.SavedEyePoint3D;
inline auto& EyePoint3D = View3D.EyePoint3D;
inline auto& LookAtPoint3D = View3D.LookAtPoint3D;
inline auto& RotationVector3D = View3D.RotationVector3D;
inline auto& ViewAngle3D = View3D.ViewAngle3D;
inline auto& PreviousViewAngle3D = View3D.PreviousViewAngle3D;
inline auto& ZoomFactor3D = View3D.ZoomFactor3D;
inline auto& PanX3D = View3D.PanX3D;
inline auto& PanY3D = View3D.PanY3D;
inline auto& Dragging3D = View3D.Dragging3D;

// The session, the settings and the 3D view as they are, to be put back
// exactly after a step that must leave them as it found them: a job read that
// is not taken (InitializeJobData and the readers change them).
class TSessionKept {
public:
    TSessionKept() : session_(Session), settings_(UserSettings), view_(View3D) {}
    void Restore() const
    {
        Session = session_;
        UserSettings = settings_;
        View3D = view_;
    }

private:
    TSession session_;
    TUserSettings settings_;
    TView3DState view_;
};

// ---------------------------------------------------------------------------
// Routines

// Resets the job to a new job: every job datum of the previous job goes (layer
// descriptions, cavity flags, equivalent-load data, method, both sides' loads);
// the dimension (Mode3D) and the 3D results stay.
void InitializeJobData();
// Sizes BoundaryConditions to 6 (Is3D) or 2 records and gives each its default load data.
void SetDefaultBoundaryConditions(bool Is3D);

// Start-up of the declarations unit: the system's decimal separator, a new job,
// the input folder. Shut-down frees the job and its results (ResetAll).
void InitializeDeclarations();
void FinalizeDeclarations();

// One reset per record: back to the values of a program that has just started.
void ResetJob();
void ResetRunResults();
void ResetSession();
void ResetUserSettings();
void ResetView3D();
// Every record of this unit and every state registered with AddStateReset (the
// solver's run state, the report being written). Used by the tests before each test.
void ResetAll();
// Registers the reset of a unit's own state with ResetAll.
bool AddStateReset(void (*reset)());
