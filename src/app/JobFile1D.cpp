/*
 * Reads and writes the job file of a one-dimensional job, whose values all live in globals shared
 * with the editor (BoundaryConditions, the per-layer arrays, OutputTimes and the rest).
 * Write1DJobFile refuses a job that JobFault1D finds out of range, then Compose1DJobFile writes
 * the current layout through TJobFileLines. Reading runs Read1DJobFile, ReadJobFileFramed,
 * Parse1DJobBytes and Parse1DJobLines; the first line picks the current layout (both sides) or the
 * older one (left side only, right side fixed). Both layouts then go through ReadTail, the end
 * check and JobFault1D. The readers take values in the order Compose1DJobFile writes them, so a
 * change to one side needs the same change on the other.
 */
#include "app/JobFile1D.h"

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

#include <algorithm>

// Both are filled with the same setup by SetJobFileFilters.
TJobFileDialogSetup OpenDialogSetup, SaveDialogSetup;

namespace {

// OlderLayoutMark is a prefix of CurrentLayoutMark, so a startsWith test on the older mark holds
// for both; only the exact comparison in Parse1DJobLines tells them apart.
const QString CurrentLayoutMark = QStringLiteral("WindowsversieBeideZijden");
const QString OlderLayoutMark = QStringLiteral("Windowsversie");
// The RWS table with its cooling phase always has 13 points on both writing and reading;
// SetRwsStartTemperature sets point 13 as its last.
constexpr int CoolingPoints = 13;

// Layer descriptions keep room for every layer; those beyond the job's layers are emptied.
void TrimLayerDescriptions(int layers)
{
    // Shrinking to layers + 1 drops the descriptions past the last layer; growing back adds fresh
    // entries, so indexes 1..MaxLayers stay usable (index 0 unused). Example: layers 3, MaxLayers
    // 25 gives size 4, then 26, with entries 4..25 new.
    LayerDescriptions.resize(layers + 1);
    LayerDescriptions.resize(std::max(layers, MaxLayers) + 1);
}

QString DimensionCaption()
{
    // The caption given to SetDimensionCaption after a save and to ReadJobFileFramed on a read.
    return QStringLiteral("1- ") + LoadUIText(738) + QStringLiteral("  ");
}

// ---------------------------------------------------------------------------
// Writing

void WritePairs(TJobFileLines& w, const XYBEL& x, const XYBEL& y, int count)
{
    // Tables are 1-based; each (x, y) pair gets a line of its own, as ReadPairLines expects.
    for (int i = 1; i <= count; ++i)
        w.PairLine(x[i], y[i]);
}

// Writes one side's values one per line, in exactly the order ReadSideBlock reads them back.
void WriteSideBlock(TJobFileLines& w, const TTempRandvoorwaarden& bc)
{
    w.FlagLine(bc.VirtueleRand);
    w.IntLine(bc.TypeRandvoorwaarde);
    w.IntLine(bc.TEMPVERLOOP);
    w.RealLine(bc.TEMPTNUL);
    w.IntLine(bc.VERLOOPSTRALING);
    w.RealLine(bc.LUCHTTEMP);
    w.RealLine(bc.BlokvormigTempVerloop.Qduur);
    w.RealLine(bc.IsoQDUUR);
    w.RealLine(bc.RWSBrandkromme.QDuurTan);
    w.RealLine(bc.EuroCodeDuur);
    w.RealLine(bc.DuurGemodificeerdeKromme);

    const WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
    // The count is clamped so the written count always equals the pairs that follow; the reader's
    // check (0..50) then accepts it. Example: NPUNTENL of -3 writes 0 and no pairs.
    const int gasPoints = std::clamp(gas.NPUNTENL, 0, MaxTablePoints);
    w.IntLine(gasPoints);
    WritePairs(w, gas.XBRANDL, gas.YBRANDL, gasPoints);

    const SinusvormigTempVerloopTyp& sine = bc.SinusvormigTempVerloop;
    // Order: both total durations, both periods, both means, both amplitudes, matching
    // ReadSideBlock's eight reads.
    for (double v : {sine.TotDuurSinus, sine.TotDuurSinus2, sine.DUURSinus, sine.DUURSinus2, sine.TempGemSinus,
                     sine.TempGemSinus2, sine.TempAmplSinus, sine.TempAmplSinus2})
        w.RealLine(v);

    w.RealLine(bc.BlokvormigStralingsVerloop.Q);
    w.RealLine(bc.BlokvormigStralingsVerloop.Qduur);

    const WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
    const int radPoints = std::clamp(rad.NPUNTENSTR, 0, MaxTablePoints);
    w.IntLine(radPoints);
    WritePairs(w, rad.XBRANDSTR, rad.YBRANDSTR, radPoints);

    w.RealLine(bc.HalfSinusStralingsverloop.TotDUURSinusStraling);
    w.RealLine(bc.HalfSinusStralingsverloop.StralingMaximum);
    w.RealLine(bc.Alfa);
    w.FlagLine(bc.DirectOpgelegdeTemp);
    w.RealLine(bc.ConstanteTemp);
}

// One pair per line, for the mechanical tables that ReadTablePairLines reads.
void WriteTablePairs(TJobFileLines& w, const TPropertyTable& t, int layer, int count)
{
    for (int p = 1; p <= count; ++p)
        w.PairLine(PropertyTemp(t, layer, p), PropertyValue(t, layer, p));
}

// Appends points to the current line with a blank after each, for the long layer line that
// ReadTablePoints reads without line ends.
void AppendTablePoints(TJobFileLines& w, const TPropertyTable& t, int layer, int count)
{
    for (int p = 1; p <= count; ++p)
        w.Real(PropertyTemp(t, layer, p)).Blank().Real(PropertyValue(t, layer, p)).Blank();
}

// Besides building the text, this writes back into globals: it grows BoundaryConditions to two
// sides, sets TotalTime, trims the layer descriptions and sets the cooling point counts. Layers
// are clamped to 1..MaxLayers and output times to 1..MaxOutputTimes.
QByteArray Compose1DJobFile()
{
    // WriteSideBlock below indexes sides 0 and 1.
    if (BoundaryConditions.size() < 2)
        BoundaryConditions.resize(2);
    const int n = std::clamp(LayerCount, 1, MaxLayers);
    const int outputs = std::clamp(OutputTimeCount, 1, MaxOutputTimes);
    auto points = [](int count) { return std::clamp(count, 0, MaxTablePoints); };

    TJobFileLines w;
    // The mark, then the line after it, which Parse1DJobLines reads and drops.
    w.TextLine(CurrentLayoutMark);
    w.End();
    w.IntLine(n);
    WriteSideBlock(w, BoundaryConditions[0]);
    WriteSideBlock(w, BoundaryConditions[1]);
    w.FlagLine(StoredJobFlag);

    // A single line holds every layer's two point counts and the two surface emissions, read by
    // ReadLayerCounts.
    for (int L = 1; L <= n; ++L)
        w.Int(points(ConductivityPoints[L])).Blank().Int(points(SpecificHeatPoints[L])).Blank();
    w.Real(EmissionLeft).Blank().Real(EmissionRight).End();

    // One long line for all layers, ended at the End() after the loop. The right cavity emission
    // of layer L is kept at L + MaxLayers.
    for (int L = 1; L <= n; ++L) {
        for (double v : {LayerDensity[L], LayerThickness[L], LayerStartTemperature[L], CavityEmission[L],
                         CavityEmission[L + MaxLayers]})
            w.Real(v).Blank();
        for (bool f : {LayerIsCavity[L], CavityRadiationOnly[L], LayerSpareFlag[L]})
            w.Flag(f).Blank();
        AppendTablePoints(w, ConductivityTable, L, points(ConductivityPoints[L]));
        AppendTablePoints(w, SpecificHeatTable, L, points(SpecificHeatPoints[L]));
    }
    w.End();

    // Time steps, output count and times share a line; the first layer's J/N letter ends that
    // line, each further layer's letter has its own line.
    w.Int(TimeStepCount).Blank().Int(outputs).Blank();
    for (int i = 1; i <= outputs; ++i)
        w.Real(OutputTimes[i]).Blank();
    w.Raw(LayerMax100[1] ? "J" : "N").End();
    for (int L = 2; L <= n; ++L)
        w.Raw(LayerMax100[L] ? "J" : "N").End();

    w.RealLine(StabilityParameter);
    // The reader bounds this count by the bytes left in the file.
    w.IntLine(ProblemText.size());
    for (const QString& line : ProblemText)
        w.TextLine(line);

    // Matches ReadProblemText: the last output time is the total time. Example: outputs 3 with
    // times 30, 60, 90 gives 90.
    TotalTime = OutputTimes[outputs];
    TrimLayerDescriptions(n);
    for (int L = 1; L <= n; ++L) {
        const LaagBeschrijving& d = LayerDescriptions[L];
        // Clamped so the written count matches the lines written and the reader's range
        // 0..MaxDescriptionLines.
        const int lines = std::clamp(d.Count, 0, MaxDescriptionLines);
        w.IntLine(lines);
        for (int i = 1; i <= lines; ++i)
            w.TextLine(d.Lines[i]);
    }

    // Flag and reference point on lines of their own, then one line of three counts per layer,
    // then the tables of all layers, one pair per line.
    w.FlagLine(EquivalentLoadRequested);
    w.RealLine(ReferencePoint);
    for (int L = 1; L <= n; ++L)
        w.Int(points(EModulusPoints[L])).Blank().Int(points(ExpansionPoints[L])).Blank()
            .Int(points(CompressiveStrengthPoints[L])).End();
    for (int L = 1; L <= n; ++L) {
        WriteTablePairs(w, EModulusTable, L, points(EModulusPoints[L]));
        WriteTablePairs(w, ExpansionTable, L, points(ExpansionPoints[L]));
        WriteTablePairs(w, CompressiveStrengthTable, L, points(CompressiveStrengthPoints[L]));
    }
    w.RealLine(BackRadiationTemperature);
    // Force and moment share a line, split by two blanks.
    w.Real(ExternalNormalForce).Raw("  ").Real(ExternalMoment).End();
    // One 0 per layer; ReadExternalLoadAndTail reads these and drops them.
    for (int L = 1; L <= n; ++L)
        w.IntLine(0);
    w.FlagLine(Explicit1D);
    w.FlagLine(BackRadiation);
    w.FlagLine(RadiationFlameLeft);
    w.FlagLine(RadiationFlameRight);
    w.Real(FlameEmissionLeft).Blank().Real(FlameEmissionRight).End();
    // Both cooling flags come first; the 13 cooling pairs follow only for a side whose flag is
    // set, as ReadTail expects.
    w.FlagLine(BoundaryConditions[0].RWSBrandkromme.InclAfkoelfase);
    w.FlagLine(BoundaryConditions[1].RWSBrandkromme.InclAfkoelfase);
    for (int side = 0; side < 2; ++side) {
        RWSBrandkrommeTyp& rws = BoundaryConditions[side].RWSBrandkromme;
        if (!rws.InclAfkoelfase)
            continue;
        // Sets the count that ReadTail also sets, so the editor sees 13 points after a save.
        rws.NPUNTENLTanInclAfkoeling = CoolingPoints;
        WritePairs(w, rws.XBRANDLTanInclAfkoeling, rws.YBRANDLTanInclAfkoeling, CoolingPoints);
    }
    // The RABT train flags are the last lines; ReadTail reads them after the cooling tables.
    w.FlagLine(RabtZtvTrain[0]);
    w.FlagLine(RabtZtvTrain[1]);
    return w.Bytes();
}

// ---------------------------------------------------------------------------
// Reading
//
// Every value is read for its field (JobChecks.h), so that a refusal names the
// line and the field; the ranges of the whole job are checked when it is read.

using namespace JobText;

// The field of each number keeps the text and place of `time` or `value` and takes i as its index,
// so a refusal names the point.
void ReadPairLines(TJobFileScanner& s, XYBEL& x, XYBEL& y, int count, const TJobField& time, const TJobField& value)
{
    for (int i = 1; i <= count; ++i) {
        x[i] = s.Real({time.Text, i, time.PlaceText, time.Place});
        y[i] = s.Real({value.Text, i, value.PlaceText, value.Place});
        s.EndLine();
    }
}

// Like ReadPairLines but without line ends, for the older layout, which runs its pairs together.
void ReadPairs(TJobFileScanner& s, XYBEL& x, XYBEL& y, int count, const TJobField& time, const TJobField& value)
{
    for (int i = 1; i <= count; ++i) {
        x[i] = s.Real({time.Text, i, time.PlaceText, time.Place});
        y[i] = s.Real({value.Text, i, value.PlaceText, value.Place});
    }
}

// The file keeps no RWS table: the editor's table starts and ends at the side's
// start temperature, so the table of a read job does too (the cooling table,
// when the file holds it, is read later).
void SetRwsStartTemperature(TTempRandvoorwaarden& bc)
{
    // Points 1 and 10 of the RWS table and points 1 and 13 of the cooling table. ReadSideBlock
    // calls this right after the start temperature; ReadTail may then overwrite the cooling points
    // with the file's own.
    RWSBrandkrommeTyp& rws = bc.RWSBrandkromme;
    rws.YBRANDLTan[1] = rws.YBRANDLTan[10] = bc.TEMPTNUL;
    rws.YBRANDLTanInclAfkoeling[1] = rws.YBRANDLTanInclAfkoeling[13] = bc.TEMPTNUL;
}

// Mirrors WriteSideBlock field for field. Values are range-checked later by JobFault1D, but point
// counts are checked as read, since they bound the loops that fill the tables: a count of 51 is
// refused before any pair is read.
void ReadSideBlock(TJobFileScanner& s, int side)
{
    TTempRandvoorwaarden& bc = BoundaryConditions[size_t(side)];
    const auto f = [side](int text, int index = 0) { return SideField(side, text, index); };
    bc.VirtueleRand = s.FlagLine(f(VirtualEdge));
    bc.TypeRandvoorwaarde = s.IntLine(f(BcKind));
    bc.TEMPVERLOOP = s.IntLine(f(GasCurve));
    bc.TEMPTNUL = s.RealLine(f(StartTemperature));
    SetRwsStartTemperature(bc);
    bc.VERLOOPSTRALING = s.IntLine(f(RadiationCurve));
    bc.LUCHTTEMP = s.RealLine(f(GasTemperature));
    bc.BlokvormigTempVerloop.Qduur = s.RealLine(f(BlockDuration));
    bc.IsoQDUUR = s.RealLine(f(IsoDuration));
    bc.RWSBrandkromme.QDuurTan = s.RealLine(f(RwsDuration));
    bc.EuroCodeDuur = s.RealLine(f(EurocodeDuration));
    bc.DuurGemodificeerdeKromme = s.RealLine(f(HcmDuration));

    WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
    gas.NPUNTENL = s.CountLine(f(GasPoints), TablePointsFault);
    ReadPairLines(s, gas.XBRANDL, gas.YBRANDL, gas.NPUNTENL, f(GasTime), f(GasValue));

    SinusvormigTempVerloopTyp& sine = bc.SinusvormigTempVerloop;
    sine.TotDuurSinus = s.RealLine(f(SineDuration, 1));
    sine.TotDuurSinus2 = s.RealLine(f(SineDuration, 2));
    sine.DUURSinus = s.RealLine(f(SinePeriod, 1));
    sine.DUURSinus2 = s.RealLine(f(SinePeriod, 2));
    sine.TempGemSinus = s.RealLine(f(SineMean, 1));
    sine.TempGemSinus2 = s.RealLine(f(SineMean, 2));
    sine.TempAmplSinus = s.RealLine(f(SineAmplitude, 1));
    sine.TempAmplSinus2 = s.RealLine(f(SineAmplitude, 2));

    bc.BlokvormigStralingsVerloop.Q = s.RealLine(f(BlockRadiation));
    bc.BlokvormigStralingsVerloop.Qduur = s.RealLine(f(BlockRadiationDuration));

    WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
    rad.NPUNTENSTR = s.CountLine(f(RadiationPoints), TablePointsFault);
    ReadPairLines(s, rad.XBRANDSTR, rad.YBRANDSTR, rad.NPUNTENSTR, f(RadiationTime), f(RadiationValue));

    bc.HalfSinusStralingsverloop.TotDUURSinusStraling = s.RealLine(f(HalfSineDuration));
    bc.HalfSinusStralingsverloop.StralingMaximum = s.RealLine(f(HalfSineMaximum));
    bc.Alfa = s.RealLine(f(Transfer));
    bc.DirectOpgelegdeTemp = s.FlagLine(f(Prescribed));
    bc.ConstanteTemp = s.RealLine(f(ConstantTemperature));
}

// The point counts of conductivity and specific heat per layer, then the two emissions.
void ReadLayerCounts(TJobFileScanner& s)
{
    // LayerCount must already be read and checked, since it bounds indexes into the per-layer
    // arrays.
    for (int L = 1; L <= LayerCount; ++L) {
        ConductivityPoints[L] = s.Count(LayerField(L, JobText::ConductivityCount), TablePointsFault);
        SpecificHeatPoints[L] = s.Count(LayerField(L, HeatCount), TablePointsFault);
    }
    EmissionLeft = s.Real(SideField(0, SurfaceEmission));
    EmissionRight = s.Real(SideField(1, SurfaceEmission));
    s.EndLine();
}

void ReadTablePoints(TJobFileScanner& s, TPropertyTable& t, int layer, int count, int tempText, int valueText)
{
    for (int p = 1; p <= count; ++p) {
        PropertyTemp(t, layer, p) = s.Real(LayerField(layer, tempText, p));
        PropertyValue(t, layer, p) = s.Real(LayerField(layer, valueText, p));
    }
}

// The values of the long layer line, without ending it.
void ReadLayerValues(TJobFileScanner& s)
{
    // The point counts from ReadLayerCounts must already be in place; they bound the table reads
    // of each layer.
    for (int L = 1; L <= LayerCount; ++L) {
        LayerDensity[L] = s.Real(LayerField(L, Density));
        LayerThickness[L] = s.Real(LayerField(L, Thickness));
        LayerStartTemperature[L] = s.Real(LayerField(L, StartTemperature));
        CavityEmission[L] = s.Real(LayerField(L, CavityEmissionLeft));
        CavityEmission[L + MaxLayers] = s.Real(LayerField(L, CavityEmissionRight));
        LayerIsCavity[L] = s.Flag(LayerField(L, Cavity));
        CavityRadiationOnly[L] = s.Flag(LayerField(L, RadiationOnly));
        LayerSpareFlag[L] = s.Flag(LayerField(L, SpareFlag));
        ReadTablePoints(s, ConductivityTable, L, ConductivityPoints[L], ConductivityTemp, ConductivityValue);
        ReadTablePoints(s, SpecificHeatTable, L, SpecificHeatPoints[L], HeatTemp, HeatValue);
    }
}

// Time steps, output-time count and output times, without ending the line.
void ReadOutputTimes(TJobFileScanner& s)
{
    // Both counts are checked as read: OutputTimeCount (1..50) bounds the writes into OutputTimes
    // below.
    TimeStepCount = s.Count(JobField(TimeSteps), TimeStepCountFault);
    OutputTimeCount = s.Count(JobField(OutputCount), OutputTimeCountFault);
    for (int i = 1; i <= OutputTimeCount; ++i)
        OutputTimes[i] = s.Real(JobField(OutputTime, i));
}

// The problem text, then what follows it in both layouts.
void ReadProblemText(TJobFileScanner& s)
{
    // A count above the bytes left (at most MaxJobFileBytes) is refused before any line is read.
    // Example: 200 bytes left allows at most 200 lines.
    const int lines = s.CountLine(JobField(ProblemLines), 0, int(std::min<qint64>(s.Remaining(), MaxJobFileBytes)));
    ProblemText.clear();
    for (int i = 0; i < lines; ++i)
        ProblemText.append(s.ReadLine());
    // OutputTimeCount is at least 1 after its check, so the index is within the table.
    TotalTime = OutputTimes[OutputTimeCount];
    // Drops the former job's descriptions past LayerCount before ReadLayerDescriptions fills
    // 1..LayerCount.
    TrimLayerDescriptions(LayerCount);
}

void ReadLayerDescriptions(TJobFileScanner& s)
{
    for (int L = 1; L <= LayerCount; ++L) {
        // A fresh description per layer, so lines past its count keep no text from an earlier job.
        LaagBeschrijving d;
        d.Count = s.CountLine(LayerField(L, DescriptionLines), 0, MaxDescriptionLines);
        for (int i = 1; i <= d.Count; ++i)
            d.Lines[i] = s.ReadLine();
        LayerDescriptions[L] = d;
    }
}

void ReadTablePairLines(TJobFileScanner& s, TPropertyTable& t, int layer, int count, int tempText, int valueText)
{
    for (int p = 1; p <= count; ++p) {
        PropertyTemp(t, layer, p) = s.Real(LayerField(layer, tempText, p));
        PropertyValue(t, layer, p) = s.Real(LayerField(layer, valueText, p));
        s.EndLine();
    }
}

// E-modulus, expansion and compressive-strength counts and tables.
void ReadMechanicalTables(TJobFileScanner& s)
{
    // First one line of three counts per layer, then all tables, in the order Compose1DJobFile
    // writes them.
    for (int L = 1; L <= LayerCount; ++L) {
        EModulusPoints[L] = s.Count(LayerField(L, JobText::EModulusCount), TablePointsFault);
        ExpansionPoints[L] = s.Count(LayerField(L, JobText::ExpansionCount), TablePointsFault);
        CompressiveStrengthPoints[L] = s.Count(LayerField(L, StrengthCount), TablePointsFault);
        s.EndLine();
    }
    for (int L = 1; L <= LayerCount; ++L) {
        ReadTablePairLines(s, EModulusTable, L, EModulusPoints[L], EModulusTemp, EModulusValue);
        ReadTablePairLines(s, ExpansionTable, L, ExpansionPoints[L], ExpansionTemp, ExpansionValue);
        ReadTablePairLines(s, CompressiveStrengthTable, L, CompressiveStrengthPoints[L], StrengthTemp, StrengthValue);
    }
}

// The part both layouts end with: force and moment on one line, one unchecked integer per layer
// that is dropped, then the explicit and back-radiation flags.
void ReadExternalLoadAndTail(TJobFileScanner& s)
{
    ExternalNormalForce = s.Real(JobField(NormalForce));
    ExternalMoment = s.Real(JobField(Moment));
    s.EndLine();
    for (int L = 1; L <= LayerCount; ++L) {
        s.ReadInt();
        s.EndLine();
    }
    Explicit1D = s.FlagLine(JobField(Explicit));
    BackRadiation = s.FlagLine(JobField(JobText::BackRadiationFlag));
}

void ReadCurrentLayout(TJobFileScanner& s)
{
    // Checked first: every later per-layer loop runs to LayerCount.
    LayerCount = s.CountLine(JobField(JobText::Layers), LayerCountFault);
    ReadSideBlock(s, 0);
    ReadSideBlock(s, 1);
    StoredJobFlag = s.FlagLine(JobField(StoredFlag));
    ReadLayerCounts(s);
    ReadLayerValues(s);
    // Ends the long layer line that ReadLayerValues leaves open.
    s.EndLine();
    ReadOutputTimes(s);
    for (int L = 1; L <= LayerCount; ++L)
        LayerMax100[L] = s.LetterFlag(LayerField(L, WaterFlag));
    StabilityParameter = s.RealLine(JobField(Stability));
    ReadProblemText(s);
    ReadLayerDescriptions(s);
    EquivalentLoadRequested = s.FlagLine(JobField(EquivalentLoad));
    ReferencePoint = s.Real(JobField(ReferencePointField));
    s.EndLine();
    ReadMechanicalTables(s);
    BackRadiationTemperature = s.RealLine(JobField(BackRadiationTemp));
    ReadExternalLoadAndTail(s);
}

// The older layout holds the left side alone, with many values sharing lines. The right side's
// transfer and constant temperature wait in OldFileRightAlfa and OldFileRightTemperature until the
// right side is set at the end.
void ReadOlderLayout(TJobFileScanner& s)
{
    TTempRandvoorwaarden& left = BoundaryConditions[0];
    const auto f = [](int text, int index = 0) { return SideField(0, text, index); };
    LayerCount = s.Count(JobField(JobText::Layers), LayerCountFault);
    left.TypeRandvoorwaarde = s.Int(f(BcKind));
    left.LUCHTTEMP = s.Real(f(GasTemperature));
    left.Alfa = s.Real(f(Transfer));
    OldFileRightAlfa = s.Real(SideField(1, Transfer));
    left.TEMPVERLOOP = s.Int(f(GasCurve));
    left.VERLOOPSTRALING = s.Int(f(RadiationCurve));
    WillekeurigTempVerloopTyp& gas = left.WillekeurigTempVerloop;
    WillekeurigStralingVerloopTyp& rad = left.WillekeurigStralingVerloop;
    gas.NPUNTENL = s.Count(f(GasPoints), TablePointsFault);
    rad.NPUNTENSTR = s.Count(f(RadiationPoints), TablePointsFault);
    ReadPairs(s, gas.XBRANDL, gas.YBRANDL, gas.NPUNTENL, f(GasTime), f(GasValue));
    ReadPairs(s, rad.XBRANDSTR, rad.YBRANDSTR, rad.NPUNTENSTR, f(RadiationTime), f(RadiationValue));
    StoredJobFlag = s.FlagLine(JobField(StoredFlag));

    ReadLayerCounts(s);
    ReadLayerValues(s);
    // Only this layout holds the block temperature.
    left.BlokvormigTempVerloop.Q = s.Real(f(BlockTemperature), TemperatureFault);
    left.BlokvormigTempVerloop.Qduur = s.Real(f(BlockDuration));
    left.BlokvormigStralingsVerloop.Q = s.Real(f(BlockRadiation));
    left.BlokvormigStralingsVerloop.Qduur = s.Real(f(BlockRadiationDuration));
    left.IsoQDUUR = s.Real(f(IsoDuration));
    left.EuroCodeDuur = s.Real(f(EurocodeDuration));
    ReadOutputTimes(s);
    // An older file may leave the flag of a layer empty: no limit.
    for (int L = 1; L <= LayerCount; ++L)
        LayerMax100[L] = s.LetterFlag(LayerField(L, WaterFlag), true);

    SinusvormigTempVerloopTyp& sine = left.SinusvormigTempVerloop;
    sine.TotDuurSinus = s.Real(f(SineDuration, 1));
    sine.DUURSinus = s.Real(f(SinePeriod, 1));
    sine.TempGemSinus = s.Real(f(SineMean, 1));
    sine.TempAmplSinus = s.Real(f(SineAmplitude, 1));
    s.EndLine();
    OldFileRightTemperature = s.RealLine(SideField(1, ConstantTemperature));
    HalfSinusStralingsverloopTyp& halfSine = left.HalfSinusStralingsverloop;
    halfSine.TotDUURSinusStraling = s.Real(f(HalfSineDuration));
    // Only the older layout holds this period, and it is checked as it is read, with text 344 for
    // a value not above 0.
    halfSine.DUURSinusStraling = s.Real(f(HalfSinePeriod), [](double v) { return PeriodFault(v, 344); });
    halfSine.StralingMaximum = s.Real(f(HalfSineMaximum));
    s.EndLine();

    RWSBrandkrommeTyp& rws = left.RWSBrandkromme;
    // Only the older layout stores an RWS table; its count and each point are checked as read.
    rws.NPUNTENLTan = s.Count(f(RwsPoints), TablePointsFault);
    for (int i = 1; i <= rws.NPUNTENLTan; ++i) {
        rws.XBRANDLTan[i] = s.Real(f(RwsTime, i), TableTimeFault);
        rws.YBRANDLTan[i] = s.Real(f(RwsValue, i), TemperatureFault);
    }
    rws.QDuurTan = s.Real(f(RwsDuration));
    left.DirectOpgelegdeTemp = s.Flag(f(Prescribed));
    StabilityParameter = s.RealLine(JobField(Stability));

    ReadProblemText(s);
    left.TEMPTNUL = s.RealLine(f(StartTemperature));
    ReadLayerDescriptions(s);
    // The older program put its second-sine line behind this flag.
    const bool secondSine = s.IntLine(JobField(EquivalentLoad)) == 1;
    EquivalentLoadRequested = secondSine;
    ReferencePoint = s.Real(JobField(ReferencePointField));
    s.EndLine();
    ReadMechanicalTables(s);
    BackRadiationTemperature = s.RealLine(JobField(BackRadiationTemp));
    if (secondSine) {
        sine.TotDuurSinus2 = s.Real(f(SineDuration, 2));
        sine.DUURSinus2 = s.Real(f(SinePeriod, 2));
        sine.TempGemSinus2 = s.Real(f(SineMean, 2));
        sine.TempAmplSinus2 = s.Real(f(SineAmplitude, 2));
        s.EndLine();
        // Parse1DJobBytes sets this to false before each read; only this branch sets it true.
        DoubleSineCurve = true;
    }
    left.DuurGemodificeerdeKromme = s.RealLine(f(HcmDuration));
    ReadExternalLoadAndTail(s);

    // The older layout has a fixed right side of constant temperature.
    TTempRandvoorwaarden& right = BoundaryConditions[1];
    // The right side becomes a constant-temperature side with the values read earlier and a
    // surface emission of 1.
    right.TEMPVERLOOP = CurveConstant;
    right.Alfa = OldFileRightAlfa;
    right.ConstanteTemp = OldFileRightTemperature;
    EmissionRight = 1.0;
}

// What a job without its tail takes, said in `notes`: the line where the job
// ends, then each value with its field.
void NoteTailDefaults(const TJobFileScanner& s, QStringList* notes)
{
    // Without a list nothing is noted; the defaults are still taken by ReadTail.
    if (!notes)
        return;
    // One note: the line where the job ends, then flame radiation, flame emission, cooling flag
    // and RABT flag of each side, joined by line breaks.
    QStringList text{LoadUIText(DefaultsAtEnd).arg(s.Line())};
    for (int side = 0; side < 2; ++side)
        text << TakenValueText(SideField(side, FlameRadiation), side == 0 ? RadiationFlameLeft : RadiationFlameRight);
    for (int side = 0; side < 2; ++side)
        text << TakenValueText(SideField(side, FlameEmission), side == 0 ? FlameEmissionLeft : FlameEmissionRight);
    for (int side = 0; side < 2; ++side)
        text << TakenValueText(SideField(side, RwsCooling), BoundaryConditions[size_t(side)].RWSBrandkromme.InclAfkoelfase);
    for (int side = 0; side < 2; ++side)
        text << TakenValueText(SideField(side, RabtTrain), RabtZtvTrain[size_t(side)]);
    notes->append(text.join(QLatin1Char('\n')));
}

void ReadTail(TJobFileScanner& s, QStringList* notes)
{
    RWSBrandkrommeTyp& left = BoundaryConditions[0].RWSBrandkromme;
    RWSBrandkrommeTyp& right = BoundaryConditions[1].RWSBrandkromme;
    // A file that ends before the tail takes defaults: flame radiation on, flame emissions 1, no
    // cooling phase, no RABT train.
    if (s.OnlyBlanksLeft()) {
        RadiationFlameLeft = RadiationFlameRight = true;
        FlameEmissionLeft = FlameEmissionRight = 1.0;
        left.InclAfkoelfase = right.InclAfkoelfase = false;
        for (int side = 0; side < 2; ++side) {
            RabtZtvTrain[side] = false;
            SetRabtZtvTimes(side);
        }
        NoteTailDefaults(s, notes);
        return;
    }
    RadiationFlameLeft = s.FlagLine(SideField(0, FlameRadiation));
    RadiationFlameRight = s.FlagLine(SideField(1, FlameRadiation));
    FlameEmissionLeft = s.Real(SideField(0, FlameEmission));
    FlameEmissionRight = s.Real(SideField(1, FlameEmission));
    s.EndLine();
    left.InclAfkoelfase = s.FlagLine(SideField(0, RwsCooling));
    right.InclAfkoelfase = s.FlagLine(SideField(1, RwsCooling));
    // Only a side whose cooling flag is set has its 13 pairs in the file, in the order the flags
    // were read.
    for (int side = 0; side < 2; ++side) {
        RWSBrandkrommeTyp& rws = side == 0 ? left : right;
        if (!rws.InclAfkoelfase)
            continue;
        rws.NPUNTENLTanInclAfkoeling = CoolingPoints;
        ReadPairLines(s, rws.XBRANDLTanInclAfkoeling, rws.YBRANDLTanInclAfkoeling, CoolingPoints,
                      SideField(side, CoolingTime), SideField(side, CoolingValue));
    }
    // SetRabtZtvTimes runs after each side's flag is set, in this branch as in the defaults
    // branch.
    for (int side = 0; side < 2; ++side) {
        RabtZtvTrain[side] = s.FlagLine(SideField(side, RabtTrain));
        SetRabtZtvTimes(side);
    }
}

} // namespace

// A job out of range is not saved, since JobFault1D would refuse it on reading. Every failure
// shows a message, sets JobFailed and returns false.
bool Write1DJobFile(const QString& FileName)
{
    if (const TJobFault fault = JobFault1D()) {
        // Saved, it could not be read again.
        LocalizedMessageDlg(LoadUIText(NotSaved) + fault.Text(), mtError, mbOK);
        JobFailed = true;
        return false;
    }
    TBusyCursor busy;
    // An empty reason means the file is not in use; SaveJobFileBytes may fill it when the save
    // fails.
    QString reason = FileInUseReason(FileName);
    if (reason.isEmpty() && SaveJobFileBytes(FileName, Compose1DJobFile(), &reason)) {
        // On success the file is recorded as the current job's file and as one-dimensional.
        JobFileOnDisk = FileName;
        JobFileOnDisk3D = false;
        SetDimensionCaption(DimensionCaption());
        return true;
    }
    // Prefers the text about a folder that cannot be written; otherwise text 80 with the reason.
    const QString folder = FolderNotWritableText(FileName);
    LocalizedMessageDlg(folder.isEmpty() ? LoadUIText(80) + QLatin1Char('\n') + reason : folder, mtError, mbOK);
    JobFailed = true;
    return false;
}

namespace {

void Parse1DJobLines(QByteArray bytes, QStringList* notes)
{
    TJobFileScanner s(std::move(bytes));
    JobFileLine = s.ReadLine();
    // Only an exact match selects the older layout; any other first line is read as the current
    // layout.
    OldLayoutJobFile = JobFileLine == OlderLayoutMark;
    // A three-dimensional job: its header section follows the first line.
    if (!JobFileLine.startsWith(OlderLayoutMark) && TrimControls(s.PeekLine()) == QLatin1String("&HeaderText"))
        TJobFileScanner::FailAt(2, LoadUIText(ThreeDimensionalJob));
    try {
        // Drops the line Compose1DJobFile writes after the mark.
        s.ReadLine();
        // Both layouts write into sides 0 and 1.
        BoundaryConditions.resize(2);
        if (OldLayoutJobFile)
            ReadOlderLayout(s);
        else
            ReadCurrentLayout(s);
        // Both layouts share the tail; the range check runs only after the end is reached, so a
        // refusal names the first out-of-range field in file order.
        ReadTail(s, notes);
        s.ExpectEnd();
        s.Refuse(JobFault1D());
    } catch (TJobFileFormatError& e) {
        // A first line that is almost one of the two (a byte-order mark,
        // blanks, a second CR) still chooses the current layout: say so.
        if (OldLayoutJobFile)
            e.SetNote(LoadUIText(ReadAsOlder));
        else if (JobFileLine != CurrentLayoutMark)
            e.SetNote(LoadUIText(ReadAsCurrent));
        // Rethrows the same object, so the note set above stays with it.
        throw;
    }
}

} // namespace

void Parse1DJobBytes(QByteArray bytes, QStringList* notes)
{
    if (notes)
        notes->clear();
    // Not stored in the current layout: every read starts from one sine
    // curve and from the scheme the file names (implicit unless explicit).
    DoubleSineCurve = false;
    CrankNicolson1D = false;
    // Bare carriage returns are refused before parsing starts.
    TJobFileScanner::RefuseBareCarriageReturns(bytes);
    // A copy is kept because the bytes move into the parser; on a format error the kept bytes and
    // the error go to RefuseCarriageReturnLineEnds before the error is rethrown.
    const QByteArray read = bytes;
    try {
        Parse1DJobLines(std::move(bytes), notes);
    } catch (const TJobFileFormatError& e) {
        TJobFileScanner::RefuseCarriageReturnLineEnds(read, e);
        throw;
    }
}

// Notes are shown only when the read succeeded and the caller asks for them.
bool Read1DJobFile(const QString& FileName, bool tellNotes)
{
    QStringList notes;
    const bool read = ReadJobFileFramed(FileName, false, DimensionCaption,
                                        [&notes](QByteArray bytes) { Parse1DJobBytes(std::move(bytes), &notes); });
    if (read && tellNotes)
        TellReadNotes(notes, FileName);
    return read;
}

// Filter holds description|pattern pairs; a trailing part without its pair is skipped by i + 1 <
// size. A description already holding "(pattern)" stays as is, else " (pattern)" is added.
// Example: "Text|*.txt" gives "Text (*.txt)"; "Calidrex (*.Calidrex)|*.Calidrex" stays "Calidrex
// (*.Calidrex)".
QStringList TJobFileDialogSetup::NameFilters() const
{
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.contains(QLatin1Char('(') + pattern + QLatin1Char(')')))
            out << description;
        else
            out << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out;
}

void SetJobFileFilters()
{
    // Both dialogs list the one- and three-dimensional patterns.
    const TJobFileDialogSetup setup{
        QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex|Calidrex3D(*.Calidrex3D)|*.Calidrex3D"),
        QStringLiteral("Calidrex")};
    OpenDialogSetup = setup;
    SaveDialogSetup = setup;
}
