/*
 * Defines the program's global state (job, session, run results, user settings and 3D view) and
 * the routines that set it to defaults. InitializeJobData fills a new job's defaults while keeping
 * the dimension and the 3D model, then resets the model through ResetModel3D. ResetAll replaces
 * every global with a fresh value and then runs the resets other code added through AddStateReset.
 * InitializeDeclarations is the start-up path and FinalizeDeclarations the end. TResultsFlag calls
 * the stale hook when results are cleared.
 */
#include "app/CalidrexDecla.h"
#include "app/Version.h"

#include "app/FireCurves.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace {
TResultsStaleHook ResultsStaleHook = nullptr;
} // namespace

TResultsFlag& TResultsFlag::operator=(bool value)
{
    // The hook fires only on a change from true to false. Setting false again, or setting true,
    // does not call it. The new value is stored before the hook runs, so the hook sees it.
    const bool cleared = fValue && !value;
    fValue = value;
    if (cleared && ResultsStaleHook)
        ResultsStaleHook();
    return *this;
}

TResultsStaleHook SetResultsStaleHook(TResultsStaleHook hook)
{
    return std::exchange(ResultsStaleHook, hook);
}

TJobData Job;
TSession Session;
TRunResults Results;
TUserSettings UserSettings;
TView3DState View3D;

namespace {

QString InstallFolder()
{
    // The executable lies in <prefix>/bin or in the build folder.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

std::vector<void (*)()>& StateResets()
{
    // A function-local static is constructed on first use, so registrations from other files'
    // static initializers find it ready whatever the initialization order.
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

bool IsUntitledJobName(const QString& name)
{
    // An empty name also counts as untitled.
    return name.isEmpty() || name == UntitledJobName;
}

void SetRabtZtvTimes(int side)
{
    // Copies the three phase end times computed for this side's train into the side's own arrays.
    const TRabtZtvTimes times = RabtZtvTimes(RabtZtvTrain[side]);
    RabtZtvRiseEnd[side] = times.RiseEnd;
    RabtZtvHoldEnd[side] = times.HoldEnd;
    RabtZtvCoolEnd[side] = times.CoolEnd;
}

void SetDefaultBoundaryConditions(bool Is3D)
{
    // Six faces in 3D, two sides in 1D. Every entry, old or new, is overwritten below.
    BoundaryConditions.resize(Is3D ? 6 : 2);
    for (TTempRandvoorwaarden& bc : BoundaryConditions) {
        bc.VirtueleRand = false;
        bc.DirectOpgelegdeTemp = false;
        bc.TypeRandvoorwaarde = BcGasOnly;
        bc.VERLOOPSTRALING = RadiationBlock;
        bc.LUCHTTEMP = 1200.0;
        bc.Alfa = 50.0;
        bc.TEMPTNUL = 10.0;
        bc.IsoQDUUR = 120.0;
        bc.EuroCodeDuur = 120.0;
        bc.DuurGemodificeerdeKromme = 120.0;
        bc.BlokvormigTempVerloop = {1200.0, 120.0};

        const double t0 = bc.TEMPTNUL;
        auto& tab = bc.WillekeurigTempVerloop;
        tab.NPUNTENL = 4;
        // Table points count from index 1, so point p takes element p − 1. With t0 = 10 the curve
        // runs 10, 1200, 1000, 10.
        const double tabX[] = {0, 5, 120, 120}, tabY[] = {t0, 1200, 1000, t0};
        for (int p = 1; p <= 4; ++p) {
            tab.XBRANDL[p] = tabX[p - 1];
            tab.YBRANDL[p] = tabY[p - 1];
        }

        bc.SinusvormigTempVerloop = {120, 12, 20, 10, 120, 12, 0, 10};
        bc.HalfSinusStralingsverloop = {120, 12, 25};
        bc.BlokvormigStralingsVerloop = {25.0, 120.0};

        auto& rad = bc.WillekeurigStralingVerloop;
        rad.NPUNTENSTR = 4;
        const double radX[] = {0, 0, 120, 120}, radY[] = {0, 25, 35, 0};
        for (int p = 1; p <= 4; ++p) {
            rad.XBRANDSTR[p] = radX[p - 1];
            rad.YBRANDSTR[p] = radY[p - 1];
        }

        auto& rws = bc.RWSBrandkromme;
        rws.InclAfkoelfase = false;
        rws.QDuurTan = 120.0;
        rws.NPUNTENLTan = 10;
        rws.NPUNTENLTanInclAfkoeling = 13;
        // The last two points hold 1200 until MaxFireDuration and drop back to t0 one unit later.
        const double rwsX[] = {0, 3, 5, 10, 30, 60, 90, 120, MaxFireDuration, MaxFireDuration + 1};
        const double rwsY[] = {t0, 890, 1140, 1200, 1300, 1350, 1300, 1200, 1200, t0};
        for (int p = 1; p <= 10; ++p) {
            rws.XBRANDLTan[p] = rwsX[p - 1];
            rws.YBRANDLTan[p] = rwsY[p - 1];
        }
        const double coolX[] = {0, 3, 5, 10, 30, 60, 90, 120, MaxFireDuration, 130, 150, 210, 211};
        const double coolY[] = {t0, 890, 1140, 1200, 1300, 1350, 1300, 1200, 1200, 600, 300, 150, t0};
        for (int p = 1; p <= 13; ++p) {
            rws.XBRANDLTanInclAfkoeling[p] = coolX[p - 1];
            rws.YBRANDLTanInclAfkoeling[p] = coolY[p - 1];
        }
    }
}

void TData3D::SizeCategoryLists()
{
    // Entry 0 is unused, so n categories need n + 1 entries; for example, 3 categories give 4. A
    // negative count is treated as 0 and gives 1 entry.
    const size_t entries = size_t(std::max(NCategorien, 0)) + 1;
    LabdaN.resize(entries);
    Labda.resize(entries);
    SWN.resize(entries);
    SW.resize(entries);
    SM.resize(entries);
    StartTemp.resize(entries);
    CategorieBeschrijvingen.resize(entries);
}

namespace {

// Derives the node counts and extents of the 3D grid from its block lists.
void DeriveGridFromBlocks(TData3D& m)
{
    // Nodes are one plus the sum of the intervals. For example, blocks of 10 and 11 intervals give
    // 22 nodes.
    auto nodes = [](const std::vector<int>& intervals) {
        int n = 1;
        for (int i : intervals)
            n += i;
        return n;
    };
    auto length = [](const std::vector<double>& blocks) {
        double s = 0;
        for (double b : blocks)
            s += b;
        return s;
    };
    m.NX = nodes(m.NXBlok);
    m.NY = nodes(m.NYBlok);
    m.NZ = nodes(m.NZBlok);
    m.MaxXCoord = length(m.BlokXCoord);
    m.MaxYCoord = length(m.BlokYCoord);
    m.MaxZCoord = length(m.BlokZCoord);
}

void ResetModel3D()
{
    TData3D& m = Model3D;
    m.RasterCoordinaten.clear();
    m.Points.clear();
    m.KeuzeCatagorie = 1;
    m.NVolumes8Point = 0;
    m.IndexVolumes8Point = 0;
    m.NVolumesCilinder = 0;
    m.NVolumesLagen = 0;
    m.KnoopnummersPlotten = false;
    m.KnoopnummersIndicatie = true;
    m.Rasterlijnen = false;
    m.VolumeEntiteitenTonen = true;
    m.OverallesSchalen = true;
    m.GifAnimatie = false;
    m.WelkVlakKnopenZichtbaar = 0;
    m.OvergangSymbolenTonen = true;
    m.AantalContourNiveaus = 10;
    m.VlakNrContourlijnen = -1;
    m.WaardenContLijnTonen = false;
    m.RegisterGebruiken = true;
    m.ContourLijnenTonen = false;

    // One material category with the properties of a new layer, so that the
    // default model is complete.
    m.NCategorien = 1;
    m.BasisMatCat = 1;
    // Category 1 has one table point, and index 0 is unused.
    m.LabdaN = {0, 1};
    m.SWN = {0, 1};
    // Table points count from index 1.
    m.Labda = {{}, {{}, {10.0, 0.2}}};
    m.SW = {{}, {{}, {10.0, 1000.0}}};
    m.SM = {0.0, 2400.0};
    m.StartTemp = {0.0, 10.0};
    m.CategorieBeschrijvingen.assign(2, LaagBeschrijving{});

    m.AantalBlokkenXRichting = m.AantalBlokkenYRichting = m.AantalBlokkenZRichting = 1;
    m.BlokXCoord = m.BlokYCoord = m.BlokZCoord = {0.1};
    // One block of 21 intervals over 0.1 in each direction. DeriveGridFromBlocks then gives NX =
    // NY = NZ = 22 and maximum coordinates of 0.1.
    m.NXBlok = m.NYBlok = m.NZBlok = {21};
    DeriveGridFromBlocks(m);
    // The old job's node categories may name categories the new job lacks.
    m.CategorieNummer.clear();

    m.TekenenKnopen.clear();
    m.TekenenCategorie.clear();
    // The old job's section goes with it.
    m.KeuzePlotVlak = 0;
    m.MinXPlotVlak = m.MaxXPlotVlak = m.MinYPlotVlak = m.MaxYPlotVlak = m.MinZPlotVlak = m.MaxZPlotVlak = 0;
    m.KeptView.reset();
    m.LagenVorm = TLagenVorm{};
    m.LagenVormCategorie.clear();
    m.PrismaVorm.clear();
    m.PrismaVormCategorie.clear();
    m.CilinderVorm = TCilinderVorm{};
    m.CilinderCategorie.clear();

    m.CategorieKleuren = {
        RGBColor(0, 0, 0),       RGBColor(255, 0, 0),   RGBColor(0, 255, 0),   RGBColor(0, 0, 255),
        RGBColor(205, 205, 0),   RGBColor(0, 255, 255), RGBColor(255, 0, 255), RGBColor(192, 192, 192),
        RGBColor(128, 128, 128), RGBColor(128, 0, 0),   RGBColor(128, 128, 0), RGBColor(0, 128, 0),
        RGBColor(128, 0, 128),   RGBColor(0, 128, 128), RGBColor(0, 0, 128)};
    m.DiameterKnopen = 1;
    m.RasterMateriaalToekenning = false;
}

} // namespace

void InitializeJobData()
{
    // Nothing of the previous job stays but its dimension and the 3D model, which
    // the steps below reset as far as a new job needs (its results stay).
    {
        const bool mode3D = Mode3D;
        // The model is moved out so that resetting Job does not wipe it, then moved back in with
        // the saved dimension.
        TData3D model = std::move(Model3D);
        Job = TJobData{};
        Mode3D = mode3D;
        Model3D = std::move(model);
    }
    if (Mode3D) {
        // Corners 1 to 4 of each face get the pairs (0,0), (0,1), (1,1) and (1,0).
        static const double alpha[] = {0, 0, 1, 1}, beta[] = {0, 1, 1, 0};
        for (int face = 0; face < FaceCount3D; ++face) {
            for (int p = 1; p <= 4; ++p) {
                Model3D.α[p][face] = alpha[p - 1];
                Model3D.β[p][face] = beta[p - 1];
            }
            Model3D.RestVanDeRand[face] = 0;
            Model3D.Alpha[face] = 50.0;
            Model3D.TempLucht[face] = 20.0;
            Model3D.TempVast[face] = 20.0;
        }
    }

    BoundaryConditions.resize(2);

    SuppressAutoSave = false;
    GraphShowsInput = true;
    LayerCount = 1;
    OutputTimeCount = 1;
    TimeStepCount = 30000;
    StabilityParameter = 3.0;

    SetDefaultBoundaryConditions(Mode3D);
    // Only side 0 gets the RWS curve here. The other sides keep the curve they had after the reset
    // of Job.
    BoundaryConditions[0].TEMPVERLOOP = CurveRws;

    EmissionLeft = EmissionRight = 0.7;
    FlameEmissionLeft = FlameEmissionRight = 1.0;
    RadiationFlameLeft = RadiationFlameRight = true;

    // All five tables start zero-filled; conductivity and specific heat then get
    // the new-layer values at every point.
    ConductivityTable.fill(0);
    SpecificHeatTable.fill(0);
    EModulusTable.fill(0);
    ExpansionTable.fill(0);
    CompressiveStrengthTable.fill(0);
    // This is read after SetDefaultBoundaryConditions, so t0 is 10.0.
    const double t0 = BoundaryConditions[0].TEMPTNUL;
    for (int L = 1; L <= MaxLayers; ++L) {
        ConductivityPoints[L] = SpecificHeatPoints[L] = EModulusPoints[L] = ExpansionPoints[L] = 1;
        LayerStartTemperature[L] = 10.0;
        // Each layer has two cavity emission entries, at L and at L + MaxLayers.
        CavityEmission[L] = CavityEmission[L + MaxLayers] = 1.0;
        LayerDensity[L] = 2400;
        LayerThickness[L] = 0.1;
        LayerMax100[L] = false;
        // Every table point gets the same temperature and value, so the new layer's properties do
        // not depend on temperature.
        for (int p = 1; p <= MaxTablePoints; ++p) {
            PropertyTemp(SpecificHeatTable, L, p) = t0;
            PropertyValue(SpecificHeatTable, L, p) = 1000;
            PropertyTemp(ConductivityTable, L, p) = t0;
            PropertyValue(ConductivityTable, L, p) = 0.2;
        }
        CavityRadiationOnly[L] = true;
        LayerSpareFlag[L] = true;
    }
    ScreenInfo.DPIGewijzigd = false;

    OldFileRightTemperature = 10.0;
    OldFileRightAlfa = 15.0;
    PlaceStepInterval = 5;
    TotalTime = 60.0;
    OutputTimes[1] = 60.0;

    ProblemText.clear();

    // InitializeDeclarations turns this flag off for its start-up call, so this message appears
    // only on later resets.
    if (AnnounceJobReset)
        LocalizedMessageDlg(LoadUIText(81), mtInformation, mbOK);

    ReferencePoint = 0;
    ExternalMoment = 0;
    ExternalNormalForce = 0;

    ResetModel3D();

    // In 1D, sides 2 to 5 return to a default-constructed state. In 3D, all six sides keep the
    // defaults set above.
    BoundaryConditions.resize(6);
    if (!Mode3D)
        for (int i = 2; i < 6; ++i)
            BoundaryConditions[i] = TTempRandvoorwaarden{};

    // Runs for every face, in 1D as well.
    for (int side = 0; side < FaceCount3D; ++side)
        SetRabtZtvTimes(side);
}

void ResetJob()
{
    Job = TJobData{};
}

void ResetRunResults()
{
    Results = TRunResults{};
}

void ResetSession()
{
    Session = TSession{};
    // The user's cache folder: the update check keeps its copy of the version file there.
    ProgramFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/');
    ExampleFolder = QFileInfo(InstallFolder() + QStringLiteral("/../share/calidrex/examples"))
                        .absoluteFilePath() + QLatin1Char('/');
}

void ResetUserSettings()
{
    UserSettings = TUserSettings{};
}

void ResetView3D()
{
    View3D = TView3DState{};
}

bool AddStateReset(void (*reset)())
{
    // Duplicates are kept, and each one runs once per ResetAll. The return value is always true.
    StateResets().push_back(reset);
    return true;
}

void ResetAll()
{
    // The fixed globals are reset first, then the registered resets run in the order they were
    // added.
    ResetJob();
    ResetRunResults();
    ResetSession();
    ResetUserSettings();
    ResetView3D();
    for (void (*reset)() : StateResets())
        reset();
}

void InitializeDeclarations()
{
    ResetSession();
    SystemDecimalSeparator = SystemLocaleDecimalSeparator();
    DecimalSeparator = SystemDecimalSeparator;
    // The start-up defaults are applied without the reset announcement, and the caller's flag is
    // then restored.
    const bool announce = AnnounceJobReset;
    AnnounceJobReset = false;
    InitializeJobData();
    AnnounceJobReset = announce;
    // The input folder is read once at start-up; the value is not kept.
    ReadInputFolder();
}

void FinalizeDeclarations()
{
    // This includes ResetSession, which sets the program and example folders again.
    ResetAll();
}
