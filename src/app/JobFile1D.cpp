#include "app/JobFile1D.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

#include <algorithm>

TJobFileDialogSetup OpenDialogSetup, SaveDialogSetup;

namespace {

const QString CurrentLayoutMark = QStringLiteral("WindowsversieBeideZijden");
const QString OlderLayoutMark = QStringLiteral("Windowsversie");
constexpr int CoolingPoints = 13;

// Layer descriptions keep room for every layer; those beyond the job's layers are emptied.
void TrimLayerDescriptions(int layers)
{
    LayerDescriptions.resize(layers + 1);
    LayerDescriptions.resize(std::max(layers, MaxLayers) + 1);
}

QString DimensionCaption()
{
    return QStringLiteral("1- ") + LoadUIText(738) + QStringLiteral("  ");
}

// ---------------------------------------------------------------------------
// Writing

void WritePairs(TJobFileLines& w, const XYBEL& x, const XYBEL& y, int count)
{
    for (int i = 1; i <= count; ++i)
        w.PairLine(x[i], y[i]);
}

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
    const int gasPoints = std::clamp(gas.NPUNTENL, 0, MaxTablePoints);
    w.IntLine(gasPoints);
    WritePairs(w, gas.XBRANDL, gas.YBRANDL, gasPoints);

    const SinusvormigTempVerloopTyp& sine = bc.SinusvormigTempVerloop;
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

void WriteTablePairs(TJobFileLines& w, const TPropertyTable& t, int layer, int count)
{
    for (int p = 1; p <= count; ++p)
        w.PairLine(PropertyTemp(t, layer, p), PropertyValue(t, layer, p));
}

void AppendTablePoints(TJobFileLines& w, const TPropertyTable& t, int layer, int count)
{
    for (int p = 1; p <= count; ++p)
        w.Real(PropertyTemp(t, layer, p)).Blank().Real(PropertyValue(t, layer, p)).Blank();
}

QByteArray Compose1DJobFile()
{
    if (BoundaryConditions.size() < 2)
        BoundaryConditions.resize(2);
    const int n = std::clamp(LayerCount, 1, MaxLayers);
    const int outputs = std::clamp(OutputTimeCount, 1, MaxOutputTimes);
    auto points = [](int count) { return std::clamp(count, 0, MaxTablePoints); };

    TJobFileLines w;
    w.TextLine(CurrentLayoutMark);
    w.End();
    w.IntLine(n);
    WriteSideBlock(w, BoundaryConditions[0]);
    WriteSideBlock(w, BoundaryConditions[1]);
    w.FlagLine(StoredJobFlag);

    for (int L = 1; L <= n; ++L)
        w.Int(points(ConductivityPoints[L])).Blank().Int(points(SpecificHeatPoints[L])).Blank();
    w.Real(EmissionLeft).Blank().Real(EmissionRight).End();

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

    w.Int(TimeStepCount).Blank().Int(outputs).Blank();
    for (int i = 1; i <= outputs; ++i)
        w.Real(OutputTimes[i]).Blank();
    w.Raw(LayerMax100[1] ? "J" : "N").End();
    for (int L = 2; L <= n; ++L)
        w.Raw(LayerMax100[L] ? "J" : "N").End();

    w.RealLine(StabilityParameter);
    w.IntLine(ProblemText.size());
    for (const QString& line : ProblemText)
        w.TextLine(line);

    TotalTime = OutputTimes[outputs];
    TrimLayerDescriptions(n);
    for (int L = 1; L <= n; ++L) {
        const LaagBeschrijving& d = LayerDescriptions[L];
        const int lines = std::clamp(d.Count, 0, MaxDescriptionLines);
        w.IntLine(lines);
        for (int i = 1; i <= lines; ++i)
            w.TextLine(d.Lines[i]);
    }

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
    w.Real(ExternalNormalForce).Raw("  ").Real(ExternalMoment).End();
    for (int L = 1; L <= n; ++L)
        w.IntLine(0);
    w.FlagLine(Explicit1D);
    w.FlagLine(BackRadiation);
    w.FlagLine(RadiationFlameLeft);
    w.FlagLine(RadiationFlameRight);
    w.Real(FlameEmissionLeft).Blank().Real(FlameEmissionRight).End();
    w.FlagLine(BoundaryConditions[0].RWSBrandkromme.InclAfkoelfase);
    w.FlagLine(BoundaryConditions[1].RWSBrandkromme.InclAfkoelfase);
    for (int side = 0; side < 2; ++side) {
        RWSBrandkrommeTyp& rws = BoundaryConditions[side].RWSBrandkromme;
        if (!rws.InclAfkoelfase)
            continue;
        rws.NPUNTENLTanInclAfkoeling = CoolingPoints;
        WritePairs(w, rws.XBRANDLTanInclAfkoeling, rws.YBRANDLTanInclAfkoeling, CoolingPoints);
    }
    w.FlagLine(RabtZtvTrain[0]);
    w.FlagLine(RabtZtvTrain[1]);
    return w.Bytes();
}

// ---------------------------------------------------------------------------
// Reading

void ReadPairLines(TJobFileScanner& s, XYBEL& x, XYBEL& y, int count)
{
    for (int i = 1; i <= count; ++i) {
        x[i] = s.ReadReal();
        y[i] = s.ReadReal();
        s.EndLine();
    }
}

void ReadPairs(TJobFileScanner& s, XYBEL& x, XYBEL& y, int count)
{
    for (int i = 1; i <= count; ++i) {
        x[i] = s.ReadReal();
        y[i] = s.ReadReal();
    }
}

double RealLine(TJobFileScanner& s)
{
    const double v = s.ReadReal();
    s.EndLine();
    return v;
}

int IntLine(TJobFileScanner& s)
{
    const int v = s.ReadInt();
    s.EndLine();
    return v;
}

bool FlagLine(TJobFileScanner& s)
{
    const bool v = s.ReadFlag();
    s.EndLine();
    return v;
}

int CountLine(TJobFileScanner& s, int lo, int hi)
{
    const int v = s.ReadCount(lo, hi);
    s.EndLine();
    return v;
}

// The file keeps no RWS table: the editor's table starts and ends at the side's
// start temperature, so the table of a read job does too (the cooling table,
// when the file holds it, is read later).
void SetRwsStartTemperature(TTempRandvoorwaarden& bc)
{
    RWSBrandkrommeTyp& rws = bc.RWSBrandkromme;
    rws.YBRANDLTan[1] = rws.YBRANDLTan[10] = bc.TEMPTNUL;
    rws.YBRANDLTanInclAfkoeling[1] = rws.YBRANDLTanInclAfkoeling[13] = bc.TEMPTNUL;
}

void ReadSideBlock(TJobFileScanner& s, TTempRandvoorwaarden& bc)
{
    bc.VirtueleRand = FlagLine(s);
    bc.TypeRandvoorwaarde = IntLine(s);
    bc.TEMPVERLOOP = IntLine(s);
    bc.TEMPTNUL = RealLine(s);
    SetRwsStartTemperature(bc);
    bc.VERLOOPSTRALING = IntLine(s);
    bc.LUCHTTEMP = RealLine(s);
    bc.BlokvormigTempVerloop.Qduur = RealLine(s);
    bc.IsoQDUUR = RealLine(s);
    bc.RWSBrandkromme.QDuurTan = RealLine(s);
    bc.EuroCodeDuur = RealLine(s);
    bc.DuurGemodificeerdeKromme = RealLine(s);

    WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
    gas.NPUNTENL = CountLine(s, 0, MaxTablePoints);
    ReadPairLines(s, gas.XBRANDL, gas.YBRANDL, gas.NPUNTENL);

    SinusvormigTempVerloopTyp& sine = bc.SinusvormigTempVerloop;
    for (double* v : {&sine.TotDuurSinus, &sine.TotDuurSinus2, &sine.DUURSinus, &sine.DUURSinus2, &sine.TempGemSinus,
                      &sine.TempGemSinus2, &sine.TempAmplSinus, &sine.TempAmplSinus2})
        *v = RealLine(s);

    bc.BlokvormigStralingsVerloop.Q = RealLine(s);
    bc.BlokvormigStralingsVerloop.Qduur = RealLine(s);

    WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
    rad.NPUNTENSTR = CountLine(s, 0, MaxTablePoints);
    ReadPairLines(s, rad.XBRANDSTR, rad.YBRANDSTR, rad.NPUNTENSTR);

    bc.HalfSinusStralingsverloop.TotDUURSinusStraling = RealLine(s);
    bc.HalfSinusStralingsverloop.StralingMaximum = RealLine(s);
    bc.Alfa = RealLine(s);
    bc.DirectOpgelegdeTemp = FlagLine(s);
    bc.ConstanteTemp = RealLine(s);
}

// The point counts of conductivity and specific heat per layer, then the two emissions.
void ReadLayerCounts(TJobFileScanner& s)
{
    for (int L = 1; L <= LayerCount; ++L) {
        ConductivityPoints[L] = s.ReadCount(0, MaxTablePoints);
        SpecificHeatPoints[L] = s.ReadCount(0, MaxTablePoints);
    }
    EmissionLeft = s.ReadReal();
    EmissionRight = s.ReadReal();
    s.EndLine();
}

void ReadTablePoints(TJobFileScanner& s, TPropertyTable& t, int layer, int count)
{
    for (int p = 1; p <= count; ++p) {
        PropertyTemp(t, layer, p) = s.ReadReal();
        PropertyValue(t, layer, p) = s.ReadReal();
    }
}

// The values of the long layer line, without ending it.
void ReadLayerValues(TJobFileScanner& s)
{
    for (int L = 1; L <= LayerCount; ++L) {
        LayerDensity[L] = s.ReadReal();
        LayerThickness[L] = s.ReadReal();
        LayerStartTemperature[L] = s.ReadReal();
        CavityEmission[L] = s.ReadReal();
        CavityEmission[L + MaxLayers] = s.ReadReal();
        LayerIsCavity[L] = s.ReadFlag();
        CavityRadiationOnly[L] = s.ReadFlag();
        LayerSpareFlag[L] = s.ReadFlag();
        ReadTablePoints(s, ConductivityTable, L, ConductivityPoints[L]);
        ReadTablePoints(s, SpecificHeatTable, L, SpecificHeatPoints[L]);
    }
}

// Time steps, output-time count and output times, without ending the line.
void ReadOutputTimes(TJobFileScanner& s)
{
    TimeStepCount = s.ReadInt();
    OutputTimeCount = s.ReadCount(1, MaxOutputTimes);
    for (int i = 1; i <= OutputTimeCount; ++i)
        OutputTimes[i] = s.ReadReal();
}

// The problem text, then what follows it in both layouts.
void ReadProblemText(TJobFileScanner& s)
{
    const int lines = CountLine(s, 0, int(std::min<qint64>(s.Remaining(), MaxJobFileBytes)));
    ProblemText.clear();
    for (int i = 0; i < lines; ++i)
        ProblemText.append(s.ReadLine());
    TotalTime = OutputTimes[OutputTimeCount];
    TrimLayerDescriptions(LayerCount);
}

void ReadLayerDescriptions(TJobFileScanner& s)
{
    for (int L = 1; L <= LayerCount; ++L) {
        LaagBeschrijving d;
        d.Count = CountLine(s, 0, MaxDescriptionLines);
        for (int i = 1; i <= d.Count; ++i)
            d.Lines[i] = s.ReadLine();
        LayerDescriptions[L] = d;
    }
}

void ReadTablePairLines(TJobFileScanner& s, TPropertyTable& t, int layer, int count)
{
    for (int p = 1; p <= count; ++p) {
        PropertyTemp(t, layer, p) = s.ReadReal();
        PropertyValue(t, layer, p) = s.ReadReal();
        s.EndLine();
    }
}

// E-modulus, expansion and compressive-strength counts and tables.
void ReadMechanicalTables(TJobFileScanner& s)
{
    for (int L = 1; L <= LayerCount; ++L) {
        EModulusPoints[L] = s.ReadCount(0, MaxTablePoints);
        ExpansionPoints[L] = s.ReadCount(0, MaxTablePoints);
        CompressiveStrengthPoints[L] = s.ReadCount(0, MaxTablePoints);
        s.EndLine();
    }
    for (int L = 1; L <= LayerCount; ++L) {
        ReadTablePairLines(s, EModulusTable, L, EModulusPoints[L]);
        ReadTablePairLines(s, ExpansionTable, L, ExpansionPoints[L]);
        ReadTablePairLines(s, CompressiveStrengthTable, L, CompressiveStrengthPoints[L]);
    }
}

void ReadExternalLoadAndTail(TJobFileScanner& s)
{
    ExternalNormalForce = s.ReadReal();
    ExternalMoment = s.ReadReal();
    s.EndLine();
    for (int L = 1; L <= LayerCount; ++L)
        IntLine(s);
    Explicit1D = FlagLine(s);
    BackRadiation = FlagLine(s);
}

void ReadCurrentLayout(TJobFileScanner& s)
{
    LayerCount = CountLine(s, 1, MaxLayers);
    ReadSideBlock(s, BoundaryConditions[0]);
    ReadSideBlock(s, BoundaryConditions[1]);
    StoredJobFlag = FlagLine(s);
    ReadLayerCounts(s);
    ReadLayerValues(s);
    s.EndLine();
    ReadOutputTimes(s);
    for (int L = 1; L <= LayerCount; ++L)
        LayerMax100[L] = TrimControls(s.ReadLine()) == QLatin1String("J");
    StabilityParameter = RealLine(s);
    ReadProblemText(s);
    ReadLayerDescriptions(s);
    EquivalentLoadRequested = FlagLine(s);
    ReferencePoint = RealLine(s);
    ReadMechanicalTables(s);
    BackRadiationTemperature = RealLine(s);
    ReadExternalLoadAndTail(s);
}

void ReadOlderLayout(TJobFileScanner& s)
{
    TTempRandvoorwaarden& left = BoundaryConditions[0];
    LayerCount = s.ReadCount(1, MaxLayers);
    left.TypeRandvoorwaarde = s.ReadInt();
    left.LUCHTTEMP = s.ReadReal();
    left.Alfa = s.ReadReal();
    OldFileRightAlfa = s.ReadReal();
    left.TEMPVERLOOP = s.ReadInt();
    left.VERLOOPSTRALING = s.ReadInt();
    WillekeurigTempVerloopTyp& gas = left.WillekeurigTempVerloop;
    WillekeurigStralingVerloopTyp& rad = left.WillekeurigStralingVerloop;
    gas.NPUNTENL = s.ReadCount(0, MaxTablePoints);
    rad.NPUNTENSTR = s.ReadCount(0, MaxTablePoints);
    ReadPairs(s, gas.XBRANDL, gas.YBRANDL, gas.NPUNTENL);
    ReadPairs(s, rad.XBRANDSTR, rad.YBRANDSTR, rad.NPUNTENSTR);
    StoredJobFlag = FlagLine(s);

    ReadLayerCounts(s);
    ReadLayerValues(s);
    left.BlokvormigTempVerloop.Q = s.ReadReal();
    left.BlokvormigTempVerloop.Qduur = s.ReadReal();
    left.BlokvormigStralingsVerloop.Q = s.ReadReal();
    left.BlokvormigStralingsVerloop.Qduur = s.ReadReal();
    left.IsoQDUUR = s.ReadReal();
    left.EuroCodeDuur = s.ReadReal();
    ReadOutputTimes(s);
    for (int L = 1; L <= LayerCount; ++L)
        LayerMax100[L] = s.ReadLine().startsWith(QLatin1Char('J'));

    SinusvormigTempVerloopTyp& sine = left.SinusvormigTempVerloop;
    sine.TotDuurSinus = s.ReadReal();
    sine.DUURSinus = s.ReadReal();
    sine.TempGemSinus = s.ReadReal();
    sine.TempAmplSinus = s.ReadReal();
    s.EndLine();
    OldFileRightTemperature = RealLine(s);
    HalfSinusStralingsverloopTyp& halfSine = left.HalfSinusStralingsverloop;
    halfSine.TotDUURSinusStraling = s.ReadReal();
    halfSine.DUURSinusStraling = s.ReadReal();
    halfSine.StralingMaximum = s.ReadReal();
    s.EndLine();

    RWSBrandkrommeTyp& rws = left.RWSBrandkromme;
    rws.NPUNTENLTan = s.ReadCount(0, MaxTablePoints);
    ReadPairs(s, rws.XBRANDLTan, rws.YBRANDLTan, rws.NPUNTENLTan);
    rws.QDuurTan = s.ReadReal();
    left.DirectOpgelegdeTemp = s.ReadFlag();
    StabilityParameter = s.ReadReal();
    s.EndLine();

    ReadProblemText(s);
    left.TEMPTNUL = RealLine(s);
    ReadLayerDescriptions(s);
    // The older program put its second-sine line behind this flag.
    const bool secondSine = IntLine(s) == 1;
    EquivalentLoadRequested = secondSine;
    ReferencePoint = RealLine(s);
    ReadMechanicalTables(s);
    BackRadiationTemperature = RealLine(s);
    if (secondSine) {
        sine.TotDuurSinus2 = s.ReadReal();
        sine.DUURSinus2 = s.ReadReal();
        sine.TempGemSinus2 = s.ReadReal();
        sine.TempAmplSinus2 = s.ReadReal();
        s.EndLine();
        DoubleSineCurve = true;
    }
    left.DuurGemodificeerdeKromme = RealLine(s);
    ReadExternalLoadAndTail(s);

    // The older layout has a fixed right side of constant temperature.
    TTempRandvoorwaarden& right = BoundaryConditions[1];
    right.TEMPVERLOOP = CurveConstant;
    right.Alfa = OldFileRightAlfa;
    right.ConstanteTemp = OldFileRightTemperature;
    EmissionRight = 1.0;
}

void ReadTail(TJobFileScanner& s)
{
    RWSBrandkrommeTyp& left = BoundaryConditions[0].RWSBrandkromme;
    RWSBrandkrommeTyp& right = BoundaryConditions[1].RWSBrandkromme;
    if (s.OnlyBlanksLeft()) {
        RadiationFlameLeft = RadiationFlameRight = true;
        FlameEmissionLeft = FlameEmissionRight = 1.0;
        left.InclAfkoelfase = right.InclAfkoelfase = false;
        for (int side = 0; side < 2; ++side) {
            RabtZtvTrain[side] = false;
            SetRabtZtvTimes(side);
        }
        return;
    }
    RadiationFlameLeft = FlagLine(s);
    RadiationFlameRight = FlagLine(s);
    FlameEmissionLeft = s.ReadReal();
    FlameEmissionRight = s.ReadReal();
    s.EndLine();
    left.InclAfkoelfase = FlagLine(s);
    right.InclAfkoelfase = FlagLine(s);
    for (RWSBrandkrommeTyp* rws : {&left, &right}) {
        if (!rws->InclAfkoelfase)
            continue;
        rws->NPUNTENLTanInclAfkoeling = CoolingPoints;
        ReadPairLines(s, rws->XBRANDLTanInclAfkoeling, rws->YBRANDLTanInclAfkoeling, CoolingPoints);
    }
    for (int side = 0; side < 2; ++side) {
        RabtZtvTrain[side] = FlagLine(s);
        SetRabtZtvTimes(side);
    }
}

} // namespace

bool Write1DJobFile(const QString& FileName)
{
    TBusyCursor busy;
    QString reason = FileInUseReason(FileName);
    if (reason.isEmpty() && SaveJobFileBytes(FileName, Compose1DJobFile(), &reason)) {
        SetDimensionCaption(DimensionCaption());
        return true;
    }
    LocalizedMessageDlg(LoadUIText(80) + QLatin1Char('\n') + reason, mtError, mbOK);
    JobFailed = true;
    return false;
}

bool Read1DJobFile(const QString& FileName)
{
    return ReadJobFileFramed(FileName, false, DimensionCaption, [](QByteArray bytes) {
        // Not stored in the current layout: every read starts from one sine
        // curve and from the scheme the file names (implicit unless explicit).
        DoubleSineCurve = false;
        CrankNicolson1D = false;
        TJobFileScanner s(std::move(bytes));
        JobFileLine = s.ReadLine();
        OldLayoutJobFile = JobFileLine == OlderLayoutMark;
        s.ReadLine();
        BoundaryConditions.resize(2);
        if (OldLayoutJobFile)
            ReadOlderLayout(s);
        else
            ReadCurrentLayout(s);
        ReadTail(s);
    });
}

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
    const TJobFileDialogSetup setup{
        QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex|Calidrex3D(*.Calidrex3D)|*.Calidrex3D"),
        QStringLiteral("Calidrex")};
    OpenDialogSetup = setup;
    SaveDialogSetup = setup;
}
