#include "report/CalidrexUitvoer.h"

#include "app/CalidrexDecla.h"
#include "utility/CodePage1252.h"
#include "app/Cp1252Text.h"
#include "solver1d/EquivalentLoad.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "solver1d/Solver1D.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

TReportWriterState ReportWriter;

namespace {

// ---------------------------------------------------------------------------
// Formatting

const char* const RtfHeader =
    "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil Symbol;}"
    "{\\f2\\fswiss\\fprq2 System;}{\\f3\\fnil Courier New;}{\\f4\\fnil Times New Roman;}{\\f5\\fnil Arial;}}";
const char* const RtfColours = "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
                               "\\red0\\green0\\blue255;}";

// Element i of v, or an empty element when v is too short: the writer sizes what
// it writes from the counts and never resizes the job.
template <class V>
const typename V::value_type& At(const V& v, int i)
{
    static const typename V::value_type empty{};
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : empty;
}

const QString CN = QStringLiteral("Courier New");
const QString TNR = QStringLiteral("Times New Roman");

enum TColour : std::uint8_t { Black = 0, Red = 1, Green = 2, Blue = 3 };
enum TEmphasis : unsigned { Plain = 0, I = 1, B = 2, U = 4 };

// v:w.d of the layouts.
QString R(double v, int w, int d)
{
    return RealToStr(w, w, d, v);
}

// n:w, right-aligned.
QString N(long long n, int w = 3)
{
    return QString::number(n).rightJustified(w);
}

QString Blanks(int k)
{
    return QString(k, QLatin1Char(' '));
}

QString Repeat(char c, int k)
{
    return QString(k, QLatin1Char(c));
}

// Lines of the report in the making.
class TReportLines {
public:
    TReportLines& P()
    {
        bytes_ += ReportLinePrefix().toLatin1();
        return *this;
    }
    TReportLines& S(const QString& font, std::uint8_t size, std::uint8_t colour, unsigned emphasis = Plain)
    {
        bytes_ += ReportStyleCode(font, size, colour, emphasis & I, emphasis & B, emphasis & U).toLatin1();
        return *this;
    }
    TReportLines& operator<<(const QString& text)
    {
        bytes_ += ReportTextBytes(text);
        return *this;
    }
    TReportLines& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    TReportLines& Raw(const char* control)
    {
        bytes_ += control;
        return *this;
    }
    // Ends the line.
    TReportLines& E()
    {
        bytes_ += "\r\n";
        return *this;
    }

    const QByteArray& Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// ---------------------------------------------------------------------------
// The report file

TReportDocument& Document = ReportWriter.Document;
const bool ReportWriterResetAdded = AddStateReset([] { ReportWriter = TReportWriterState{}; });

bool ReportFailure(const QString& path)
{
    ReportWriteFailed = true;
    RestoreCursor();
    LocalizedMessageDlg(LoadUIText(1302) + path, mtError, mbOK);
    return false;
}

// Replaces the file by the whole report so far.
bool SaveDocument()
{
    QSaveFile file(Document.path);
    if (!file.open(QIODevice::WriteOnly))
        return ReportFailure(Document.path);
    if (file.write(Document.bytes) != Document.bytes.size()) {
        file.cancelWriting();
        return ReportFailure(Document.path);
    }
    if (!file.commit())
        return ReportFailure(Document.path);
    return true;
}

void CloseDocument()
{
    Document = TReportDocument{};
}

// Starts a new report under the report name of the job.
void StartDocument()
{
    JobFileName = ReportFileName(JobFileName);
    ReportWriteFailed = false;
    Document = TReportDocument{JobFileName, {}, true};
}

// Takes up the report named by JobFileName (after turning it into the report
// name when `rename`) for appending. False when an earlier step failed or an
// existing report cannot be read.
bool ContinueDocument(bool rename)
{
    if (rename)
        JobFileName = ReportFileName(JobFileName);
    if (ReportWriteFailed)
        return false;
    if (Document.open && Document.path == JobFileName)
        return true;
    Document = TReportDocument{JobFileName, {}, true};
    QFile file(JobFileName);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return ReportFailure(JobFileName);
        Document.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return ReportFailure(JobFileName);
    }
    return true;
}

bool Append(const TReportLines& lines)
{
    Document.bytes += lines.Bytes();
    return SaveDocument();
}

// ---------------------------------------------------------------------------
// Job helpers

bool AnyCavity()
{
    for (int L = 1; L <= std::clamp(LayerCount, 0, MaxLayers); ++L)
        if (LayerIsCavity[L])
            return true;
    return false;
}

int Layers()
{
    return std::clamp(LayerCount, 0, MaxLayers);
}

int PointCount(const LayerInts& counts, int layer)
{
    return std::clamp(counts[size_t(layer)], 0, MaxTablePoints);
}

int Count50(int n)
{
    return std::clamp(n, 0, MaxTablePoints);
}

// ---------------------------------------------------------------------------
// Table pieces

// Ends the column-name line begun in r, then writes the units line and the
// rule; a rule font size other than 0 gives the rule its own Courier style.
void TableHead(TReportLines& r, const QString& units, const QString& rule, std::uint8_t ruleSize = 0)
{
    r.E();
    r.P() << units;
    r.E();
    (ruleSize ? r.S(CN, ruleSize, Black) : r.P()) << rule;
    r.E();
}

// A numbered table of (time, value) points under the column-name line begun in r.
void EchoPointTable(TReportLines& r, const char* units, int count, const XYBEL& times, const XYBEL& values)
{
    TableHead(r, units, Repeat('-', 40));
    for (int p = 1; p <= Count50(count); ++p) {
        r.P() << N(p) << Blanks(6) << R(times[size_t(p)], 8, 2) << Blanks(10) << R(values[size_t(p)], 8, 2);
        r.E();
    }
}

// One (temperature, value) point of a layer's property table.
void PropertyCell(TReportLines& r, const TPropertyTable& t, int L, int p, int lead, int gap, int width,
                  int decimals)
{
    r << Blanks(lead) << R(PropertyTemp(t, L, p), 8, 2) << Blanks(gap) << R(PropertyValue(t, L, p), width, decimals);
}

// An empty line, a section title in green and the Courier style of the text under it.
void SectionTitle(TReportLines& r, const QString& title)
{
    r.P();
    r.E();
    r.S(TNR, 12, Green, I | B | U) << title;
    r.E();
    r.S(CN, 10, Black);
    r.E();
}

// ---------------------------------------------------------------------------
// One-dimensional echo

void EchoLayerTable(TReportLines& r)
{
    const bool cavities = AnyCavity();
    if (cavities) {
        r.P() << Blanks(31) << LoadUIText(87);
        r.E();
        TableHead(r.P() << LoadUIText(88), "       [kg/m3]   [m]         [-]          [-]         (J/N)   [°C]",
                  "|----|---------|-------|-------------|-----------|------|----------|", 10);
    } else {
        TableHead(r.P() << LoadUIText(89), "       [kg/m3]   [m]    (J/N)   [°C]",
                  "|----|---------|-------|------|----------|", 10);
    }
    for (int L = 1; L <= Layers(); ++L) {
        const QString W = LayerMax100[L] ? (DutchTexts ? QStringLiteral("J") : QStringLiteral("Y"))
                                         : QStringLiteral("N");
        r.P() << N(L) << "  " << R(LayerDensity[L], 9, 1) << " " << R(LayerThickness[L], 9, 3);
        if (cavities && LayerIsCavity[L])
            r << " " << R(CavityEmission[L], 9, 3) << Blanks(7) << R(CavityEmission[L + MaxLayers], 9, 3)
              << Blanks(5) << W << Blanks(3);
        else if (cavities)
            r << "     --     " << "         --        " << W << Blanks(3);
        else
            r << "  " << W << Blanks(4);
        r << R(LayerStartTemperature[L], 10, 1);
        r.E();
    }
    r.P();
    r.E();
}

void EchoThermalTables(TReportLines& r)
{
    r.S(CN, 11, Blue, I | B) << LoadUIText(90);
    r.E();
    for (int L = 1; L <= Layers(); ++L) {
        r.S(CN, 10, Black, B);
        r.E();
        TableHead(r.P() << LoadUIText(91), "       [°C]      [W/(m°C)]           [°C]        [J/(kg°C)]",
                  "|----|------|--------------------||-------|------------------|", 10);
        r.P() << N(L) << " ";
        const bool cavity = LayerIsCavity[L];
        if (!(cavity && CavityRadiationOnly[L])) {
            const int nk = PointCount(ConductivityPoints, L), nc = PointCount(SpecificHeatPoints, L);
            const int n = std::max(nk, nc);
            for (int p = 1; p <= n; ++p) {
                // The first row always shows the first conductivity point.
                if (p == 1 || p <= nk)
                    PropertyCell(r, ConductivityTable, L, p, p == 1 ? 1 : 5, 2, 11, 3);
                else
                    r << "        --         --     ";
                if (p <= nc)
                    PropertyCell(r, SpecificHeatTable, L, p, 9, 2, 11, 3);
                else
                    r << "            --           --";
                r.P();
                r.E();
            }
        }
        if (cavity) {
            r << "  " << LoadUIText(92) << (CavityRadiationOnly[L] ? LoadUIText(93) : LoadUIText(94));
            r.E();
        }
        const LaagBeschrijving& d = At(LayerDescriptions, L);
        for (int i = 1; i <= std::clamp(d.Count, 0, MaxDescriptionLines); ++i) {
            r.P() << d.Lines[size_t(i)];
            r.E();
        }
        if (L < LayerCount) {
            r.P() << Repeat('.', 62);
            r.E();
        }
    }
}

void EchoMechanicalTables(TReportLines& r)
{
    r.P();
    r.S(CN, 11, Blue, I | B) << LoadUIText(95);
    r.E();
    for (int L = 1; L <= Layers(); ++L) {
        r.S(CN, 9, Black, B);
        r.E();
        TableHead(r.P() << LoadUIText(96),
                  "       [°C]      [N/mm2]            [°C]        [-]*1E-5            [°C]      [N/mm2]",
                  "|----|------|--------------------||-------|----------------------||--------|----------------------|",
                  9);
        r.P() << N(L) << " ";
        const int ne = PointCount(EModulusPoints, L), na = PointCount(ExpansionPoints, L),
                  ns = PointCount(CompressiveStrengthPoints, L);
        const int n = std::max({ne, na, ns});
        for (int p = 1; p <= n; ++p) {
            // The first row always shows the first E-modulus point.
            if (p == 1 || p <= ne)
                PropertyCell(r, EModulusTable, L, p, p == 1 ? 1 : 5, 2, 10, 0);
            else
                r << "      --           --  ";
            if (p <= na)
                PropertyCell(r, ExpansionTable, L, p, 9, 4, 8, 2);
            else
                r << "          --          -- ";
            if (p <= ns)
                PropertyCell(r, CompressiveStrengthTable, L, p, 13, 4, 8, 2);
            else
                r << "             --         --";
            r.P();
            r.E();
        }
        if (L < LayerCount) {
            r.P() << Repeat('.', 99);
            r.E();
        }
    }
    r.P() << LoadUIText(679) << R(ReferencePoint, 8, 3) << " [m]";
    r.E();
    r.P() << LoadUIText(682) << R(ExternalNormalForce, 8, 3) << " [kN]";
    r.E();
    r.P() << LoadUIText(683) << R(ExternalMoment, 8, 3) << " [kN.m]";
    r.E();
}

void EchoSineLines(TReportLines& r, double total, double period, double mean, double amplitude)
{
    r.P() << LoadUIText(112) << "       [min.]   " << R(total, 9, 2);
    r.E();
    r.P() << LoadUIText(113) << "        [min.]   " << R(period, 9, 2);
    r.E();
    r.P() << LoadUIText(114) << "                              [°C]   " << R(mean, 9, 2);
    r.E();
    r.P() << LoadUIText(115) << "            [°C]   " << R(amplitude, 9, 2);
    r.E();
}

void EchoDurationAndStart(TReportLines& r, double duration, const TTempRandvoorwaarden& b)
{
    r.P() << LoadUIText(101) << R(duration, 8, 1) << LoadUIText(102);
    r.E();
    r.P() << LoadUIText(105) << R(b.TEMPTNUL, 8, 1);
    r.E();
}

void EchoTemperatureLoad(TReportLines& r, int s, const TTempRandvoorwaarden& b)
{
    switch (b.TEMPVERLOOP) {
    case CurveBlock:
        r.P() << LoadUIText(99);
        r.E();
        r.P() << LoadUIText(101) << R(b.BlokvormigTempVerloop.Qduur, 8, 1) << LoadUIText(102);
        r.E();
        r.P() << LoadUIText(100) << R(b.LUCHTTEMP, 8, 1);
        r.E();
        break;
    case CurveIso:
        r.P() << LoadUIText(103);
        r.E();
        r.P() << LoadUIText(104);
        r.E();
        EchoDurationAndStart(r, b.IsoQDUUR, b);
        break;
    case CurveRws:
        r.P() << LoadUIText(106);
        r.E();
        r.P() << LoadUIText(107);
        r.E();
        if (b.RWSBrandkromme.InclAfkoelfase) {
            r.P() << "-- " << LoadUIText(1152);
            r.E();
        }
        EchoDurationAndStart(r, b.RWSBrandkromme.QDuurTan, b);
        break;
    case CurveTable: {
        r.P() << LoadUIText(108);
        r.E();
        const WillekeurigTempVerloopTyp& t = b.WillekeurigTempVerloop;
        EchoPointTable(r.P() << LoadUIText(109), "           [min.]         [°C]", t.NPUNTENL, t.XBRANDL, t.YBRANDL);
        break;
    }
    case CurveSine: {
        const SinusvormigTempVerloopTyp& t = b.SinusvormigTempVerloop;
        r.P() << LoadUIText(110);
        r.E();
        if (DoubleSineCurve) {
            r.P() << LoadUIText(111);
            r.E();
        }
        EchoSineLines(r, t.TotDuurSinus, t.DUURSinus, t.TempGemSinus, t.TempAmplSinus);
        if (DoubleSineCurve) {
            r.P() << LoadUIText(116);
            r.E();
            EchoSineLines(r, t.TotDuurSinus2, t.DUURSinus2, t.TempGemSinus2, t.TempAmplSinus2);
        }
        break;
    }
    case CurveEurocodeHydrocarbon:
        r.P() << LoadUIText(117);
        r.E();
        EchoDurationAndStart(r, b.EuroCodeDuur, b);
        break;
    case CurveHcm:
        r.P() << LoadUIText(118);
        r.E();
        EchoDurationAndStart(r, b.DuurGemodificeerdeKromme, b);
        break;
    case CurveConstant:
        r.P() << LoadUIText(1031) << " [°C]  " << R(b.ConstanteTemp, 8, 1);
        r.E();
        break;
    case CurveRabtZtv:
        r.P() << "RABT_ZTV " << LoadUIText(1153) << "; "
              << (RabtZtvTrain[size_t(s)] ? LoadUIText(1155) : LoadUIText(1156));
        r.E();
        break;
    default:
        break;
    }
    if (b.DirectOpgelegdeTemp) {
        r.P();
        r.E();
        r.P() << LoadUIText(119);
        r.E();
        r.P() << LoadUIText(120);
        r.E();
        r.P();
        r.E();
    }
}

// An empty line, the title of a radiation load and a thin spacing line.
void RadiationTitle(TReportLines& r, const QString& title)
{
    r.P();
    r.E();
    r.P() << title;
    r.E();
    r.S(CN, 1, Black);
    r.E();
}

void EchoRadiationLoad(TReportLines& r, const TTempRandvoorwaarden& b)
{
    switch (b.VERLOOPSTRALING) {
    case RadiationBlock:
        RadiationTitle(r, LoadUIText(121));
        r.S(CN, 10, Black) << LoadUIText(122) << R(b.BlokvormigStralingsVerloop.Q, 8, 2);
        r.E();
        r.P() << LoadUIText(101) << R(b.BlokvormigStralingsVerloop.Qduur, 8, 2) << LoadUIText(102);
        r.E();
        break;
    case RadiationTable: {
        const WillekeurigStralingVerloopTyp& t = b.WillekeurigStralingVerloop;
        RadiationTitle(r, LoadUIText(123));
        EchoPointTable(r.S(CN, 10, Black) << LoadUIText(124), "           [min.]         [kW/m2]", t.NPUNTENSTR,
                       t.XBRANDSTR, t.YBRANDSTR);
        break;
    }
    case RadiationHalfSine: {
        const HalfSinusStralingsverloopTyp& t = b.HalfSinusStralingsverloop;
        RadiationTitle(r, LoadUIText(125));
        r.S(CN, 10, Black) << LoadUIText(126) << " [min.]   " << R(t.TotDUURSinusStraling, 9, 2);
        r.E();
        r.P() << LoadUIText(127) << "                  [min.]   " << R(t.DUURSinusStraling, 9, 2);
        r.E();
        r.P() << LoadUIText(128) << "                                 [kW/m2]   " << R(t.StralingMaximum, 9, 4);
        r.E();
        break;
    }
    default:
        break;
    }
    r.P();
    r.E();
    r.P() << LoadUIText(129) << R(BackRadiationTemperature, 9, 3) << " [°C]";
    r.E();
}

void EchoSides(TReportLines& r)
{
    r.P();
    r.E();
    for (int s = 0; s <= 1; ++s) {
        const TTempRandvoorwaarden& b = At(BoundaryConditions, s);
        r.S(CN, 12, Black, B) << LoadUIText(97) << "  " << QString::number(s + 1) << "   ***";
        r.E();
        r.S(CN, 1, Black, B);
        r.E();
        if (b.DirectOpgelegdeTemp)
            r.S(CN, 10, Black);
        else
            r.S(CN, 10, Black) << LoadUIText(98) << R(b.Alfa, 7, 1);
        r.E();
        if (b.TypeRandvoorwaarde == BcGasOnly || b.TypeRandvoorwaarde == BcGasAndRadiation)
            EchoTemperatureLoad(r, s, b);
        if (b.TypeRandvoorwaarde == BcRadiationOnly || b.TypeRandvoorwaarde == BcGasAndRadiation)
            EchoRadiationLoad(r, b);
        r.P();
        r.E();
    }
}

void EchoOutputTimes(TReportLines& r)
{
    r.S(CN, 10, Black) << LoadUIText(134) << QString::number(TimeStepCount);
    r.E();
    TableHead(r.P() << LoadUIText(136), LoadUIText(137), "------|------------");
    for (int k = 1; k <= Count50(OutputTimeCount); ++k) {
        r.P() << N(k) << Blanks(4) << R(OutputTimes[size_t(k)], 8, 1);
        r.E();
    }
}

void EchoControl1D(TReportLines& r)
{
    r.P();
    r.E();
    r.S(CN, 12, Black, B) << LoadUIText(133);
    r.E();
    if (MethodChoiceEnabled) {
        if (Explicit1D) {
            r.S(CN, 10, Black, I | B) << LoadUIText(1190);
            r.E();
            r.P() << LoadUIText(135) << R(StabilityParameter, 8, 4);
            r.E();
            r.P();
            r.E();
        } else if (CrankNicolson1D) {
            r.S(CN, 10, Black, I | B) << LoadUIText(1191);
            r.E();
        } else {
            r.S(CN, 10, Black, I | B) << LoadUIText(1189);
            r.E();
        }
    }
    EchoOutputTimes(r);
}

void Echo1D(TReportLines& r)
{
    r.P();
    r.E();
    r.P();
    r.E();
    r.S(CN, 12, Black, B) << LoadUIText(85);
    r.E();
    r.S(CN, 10, Black);
    r.E();
    r.P() << LoadUIText(86) << LoadUIText(1034) << " " << R(EmissionLeft, 9, 3);
    r.E();
    const auto flame = [&r](bool included, double emission) {
        if (included) {
            r.P() << LoadUIText(1139) << LoadUIText(1138);
            r.E();
            r.P() << LoadUIText(1150) << " " << R(emission, 9, 3);
            r.E();
        } else {
            r.P() << LoadUIText(1140) << LoadUIText(1138);
            r.E();
        }
    };
    flame(RadiationFlameLeft, FlameEmissionLeft);
    r.P() << LoadUIText(86) << LoadUIText(1035) << R(EmissionRight, 9, 3);
    r.E();
    flame(RadiationFlameRight, FlameEmissionRight);
    r.S(CN, 10, Black, B);
    r.E();
    EchoLayerTable(r);
    EchoThermalTables(r);
    if (EquivalentLoadRequested && !AnyCavity())
        EchoMechanicalTables(r);
    EchoSides(r);
    EchoControl1D(r);
}

// ---------------------------------------------------------------------------
// Three-dimensional echo

// A (temperature, value) table of a category under the column-name line begun in r.
void EchoCategoryPoints(TReportLines& r, const char* units, int rule, const std::vector<TEigenschapPunt>& points,
                        int count, const char* rowEnd)
{
    TableHead(r, units, Repeat('-', rule));
    for (int p = 1; p <= count; ++p) {
        const TEigenschapPunt& q = At(points, p);
        r.P() << "  " << R(q.Temp, 9, 3) << Blanks(8) << R(q.Waarde, 8, 3) << rowEnd;
        r.E();
    }
}

void EchoCategories(TReportLines& r)
{
    const TData3D& m = Model3D;
    r.S(CN, 13, Black, B) << "-- " << LoadUIText(1056);
    r.E();
    for (int c = 1; c <= m.NCategorien; ++c) {
        if (c > 1) {
            r.P();
            r.E();
        }
        r.S(CN, 10, Black, B) << LoadUIText(1057);
        r.E();
        r.S(CN, 12, Blue, B) << "  " << QString::number(c);
        r.E();
        const LaagBeschrijving& d = At(m.CategorieBeschrijvingen, c);
        const int lines = std::clamp(d.Count, 1, MaxDescriptionLines);
        for (int i = 1; i <= lines; ++i) {
            r.S(CN, 9, Black, I) << d.Lines[size_t(i)];
            r.E();
        }
        r.S(CN, 10, Black) << LoadUIText(1058);
        r.E();
        r.P() << "   [kg/m3]              [°C]";
        r.E();
        r.P() << Blanks(3) << R(At(m.SM, c), 8, 3) << Blanks(8) << R(At(m.StartTemp, c), 8, 3);
        r.E();
        EchoCategoryPoints(r.P() << LoadUIText(1059), "    [°C]           [W/m°C]", 35, At(m.Labda, c),
                           At(m.LabdaN, c), " ");
        r.P();
        r.E();
        EchoCategoryPoints(r.P() << LoadUIText(1060), "    [°C]           [J/kg°C]", 36, At(m.SW, c),
                           At(m.SWN, c), "");
    }
}

void EchoBlocks(TReportLines& r, int title, int columns, int count, const std::vector<double>& sizes,
                const std::vector<int>& points)
{
    r.S(CN, 10, Black, B) << LoadUIText(title);
    r.E();
    TableHead(r.S(CN, 10, Black) << LoadUIText(columns), " [m]       [-]        [m]", Repeat('-', 31));
    double total = 0;
    for (int b = 0; b < count; ++b) {
        total += At(sizes, b);
        r.P() << R(At(sizes, b), 8, 3) << Blanks(3) << N(At(points, b)) << Blanks(6) << R(total, 8, 3);
        r.E();
    }
}

void EchoGrid(TReportLines& r)
{
    const TData3D& m = Model3D;
    r.P();
    r.E();
    r.S(CN, 13, Black, B) << "-- " << LoadUIText(1061);
    r.E();
    r.S(CN, 10, Black, B) << LoadUIText(1062) << QString::number(m.BasisMatCat);
    r.E();
    EchoBlocks(r, TextNo(1063), TextNo(1064), m.AantalBlokkenXRichting, m.BlokXCoord, m.NXBlok);
    EchoBlocks(r, TextNo(1065), TextNo(1066), m.AantalBlokkenYRichting, m.BlokYCoord, m.NYBlok);
    EchoBlocks(r, TextNo(1067), TextNo(1068), m.AantalBlokkenZRichting, m.BlokZCoord, m.NZBlok);
    r.P();
    r.E();
}

QString XYZ(const VectorType& v)
{
    return R(v.x, 8, 3) + Blanks(3) + R(v.y, 8, 3) + Blanks(3) + R(v.z, 8, 3);
}

void EchoVolumes(TReportLines& r)
{
    const TData3D& m = Model3D;
    const int prisms =
        std::min<int>(m.NVolumes8Point, int(std::min(m.PrismaVorm.size(), m.PrismaVormCategorie.size())));
    if (m.NVolumes8Point > 0) {
        r.S(CN, 13, Black, B) << "-- " << LoadUIText(1069);
        r.E();
        for (int v = 1; v <= prisms; ++v) {
            r.S(CN, 10, Blue, B) << LoadUIText(1070) << N(v);
            r.E();
            r.S(CN, 10, Black) << LoadUIText(1062) << QString::number(m.PrismaVormCategorie[size_t(v - 1)]);
            r.E();
            TableHead(r.S(CN, 10, Black) << LoadUIText(1071), "            [m]        [m]        [m]", Repeat('-', 41));
            for (int p = 1; p <= 8; ++p) {
                r.P() << N(p) << Blanks(7) << XYZ(m.PrismaVorm[size_t(v - 1)][size_t(p - 1)]);
                r.E();
            }
        }
        r.P();
        r.E();
    }
    const int cylinders = std::min<int>(
        m.NVolumesCilinder, int(std::min({m.CilinderVorm.Coordinaten.size(), m.CilinderVorm.Straal.size(),
                                          m.CilinderCategorie.size()})));
    if (m.NVolumesCilinder > 0) {
        r.S(CN, 13, Black, B) << "-- " << LoadUIText(1072);
        r.E();
        for (int c = 1; c <= cylinders; ++c) {
            const auto& ends = m.CilinderVorm.Coordinaten[size_t(c - 1)];
            r.S(CN, 10, Blue, B) << LoadUIText(1073) << N(c);
            r.E();
            TableHead(r.S(CN, 10, Black) << LoadUIText(1074), "               [m]        [m]        [m]",
                      Repeat('-', 43));
            r.S(CN, 10, Black) << "  1" << Blanks(11) << XYZ(ends[0]);
            r.E();
            r.P() << "  2" << Blanks(11) << XYZ(ends[1]);
            r.E();
            TableHead(r.S(CN, 10, Black) << LoadUIText(1075), "     [m]               [-]", Repeat('-', 36));
            r.P() << Blanks(3) << R(m.CilinderVorm.Straal[size_t(c - 1)], 8, 3) << Blanks(13)
                  << R(m.CilinderCategorie[size_t(c - 1)], 8, 3);
            r.E();
            r.P();
            r.E();
        }
    }
    const int layers = std::min<int>(
        m.NVolumesLagen, int(std::min({m.LagenVorm.Richting.size(), m.LagenVorm.LaagsteWaarde.size(),
                                      m.LagenVorm.HoogsteWaarde.size(), m.LagenVormCategorie.size()})));
    if (m.NVolumesLagen > 0) {
        r.S(CN, 13, Black, B) << "-- " << LoadUIText(1076);
        r.E();
        for (int v = 1; v <= layers; ++v) {
            static const char* const directions[] = {"     X-as  ", "     Y-as  ", "     Z-as  "};
            const int d = m.LagenVorm.Richting[size_t(v - 1)];
            r.S(CN, 10, Blue, B) << LoadUIText(1077) << N(v);
            r.E();
            TableHead(r.S(CN, 10, Black) << LoadUIText(1078),
                      " [X-, Y- of Z-as]       [m]             [m]              [-]", Repeat('-', 70));
            r.P() << (d >= 0 && d <= 2 ? QString::fromLatin1(directions[d]) : Blanks(11)) << Blanks(11)
                  << R(m.LagenVorm.LaagsteWaarde[size_t(v - 1)], 8, 3) << Blanks(9)
                  << R(m.LagenVorm.HoogsteWaarde[size_t(v - 1)], 8, 3) << Blanks(9)
                  << N(m.LagenVormCategorie[size_t(v - 1)]);
            r.E();
        }
        r.P();
        r.E();
    }
}

void EchoFaceTable(TReportLines& r, int name, int columns, const char* units, const char* separator,
                   const QStringList& rows)
{
    r.S(CN, 10, Black, B) << "-- " << LoadUIText(name);
    r.E();
    TableHead(r.S(CN, 10, Black) << LoadUIText(columns), units, separator);
    for (const QString& row : rows) {
        r.P() << row;
        r.E();
    }
}

void EchoFaceSine(TReportLines& r, bool second, const SinusvormigTempVerloopTyp& t)
{
    if (DoubleSineCurve) {
        r.S(CN, 10, Red) << LoadUIText(1090) << (second ? " 2" : " 1");
        r.E();
    }
    TableHead(r.S(CN, 10, Black) << LoadUIText(1091),
              "  [min.]           [min.]               [°C]                       [°C]",
              "-----------+--------------------+-----------------------+-------------------------------");
    if (second)
        r.P() << R(t.TotDuurSinus2, 8, 3) << Blanks(9) << R(t.DUURSinus2, 8, 3) << Blanks(13)
              << R(t.TempGemSinus2, 8, 3) << Blanks(18) << R(t.TempAmplSinus2, 8, 3);
    else
        r.P() << R(t.TotDuurSinus, 8, 3) << Blanks(9) << R(t.DUURSinus, 8, 3) << Blanks(13)
              << R(t.TempGemSinus, 8, 3) << Blanks(18) << R(t.TempAmplSinus, 8, 3);
    r.E();
}

void EchoFaceLoad(TReportLines& r, int f, const TTempRandvoorwaarden& b)
{
    const int code = b.TEMPVERLOOP;
    if (code < CurveBlock || code > CurveRabtZtv) {
        if (!b.VirtueleRand) {
            r.S(CN, 10, Black) << LoadUIText(1163);
            r.E();
        }
        return;
    }
    if (b.VirtueleRand) {
        r.S(CN, 10, Black) << LoadUIText(1083);
        r.E();
        return;
    }
    // The start temperature and the duration of a standard curve.
    const auto durationTable = [&r, &b](int name, double minutes) {
        EchoFaceTable(r, name, TextNo(1085), "      [°C]                     [min.]",
                      "-------------------+--------------------------",
                      {Blanks(3) + R(b.TEMPTNUL, 8, 3) + Blanks(17) + R(minutes, 8, 3)});
    };
    switch (code) {
    case CurveBlock:
        EchoFaceTable(r, TextNo(1081), TextNo(1082), "      [°C]                  [°C]                 [min.]",
                      "-------------------+----------------------+-------------------",
                      {Blanks(3) + R(b.TEMPTNUL, 8, 3) + Blanks(16) + R(b.BlokvormigTempVerloop.Q, 8, 3) + Blanks(12)
                       + R(b.BlokvormigTempVerloop.Qduur, 8, 3)});
        break;
    case CurveIso:
        durationTable(TextNo(1084), b.IsoQDUUR);
        break;
    case CurveRws:
        durationTable(TextNo(1086), b.RWSBrandkromme.QDuurTan);
        break;
    case CurveTable: {
        QStringList rows;
        const WillekeurigTempVerloopTyp& t = b.WillekeurigTempVerloop;
        for (int p = 1; p <= Count50(t.NPUNTENL); ++p)
            rows << R(t.XBRANDL[size_t(p)], 8, 3) + Blanks(8) + R(t.YBRANDL[size_t(p)], 8, 3);
        EchoFaceTable(r, TextNo(1087), TextNo(1088), "  [min.]          [°C]", "-----------+--------------", rows);
        break;
    }
    case CurveSine:
        r.S(CN, 10, Black, B) << "-- " << LoadUIText(1089);
        r.E();
        EchoFaceSine(r, false, b.SinusvormigTempVerloop);
        if (DoubleSineCurve)
            EchoFaceSine(r, true, b.SinusvormigTempVerloop);
        break;
    case CurveEurocodeHydrocarbon:
        durationTable(TextNo(1092), b.EuroCodeDuur);
        break;
    case CurveHcm:
        durationTable(TextNo(1093), b.DuurGemodificeerdeKromme);
        break;
    case CurveConstant:
        EchoFaceTable(r, TextNo(1094), TextNo(1095), "   [°C]", "--------------", {R(b.ConstanteTemp, 8, 3)});
        break;
    case CurveRabtZtv:
        r.S(CN, 10, Black, B) << "-- " << LoadUIText(1157);
        r.E();
        r.P() << (RabtZtvTrain[size_t(f)] ? LoadUIText(1155) : LoadUIText(1156));
        r.E();
        break;
    }
}

void EchoFace(TReportLines& r, int f)
{
    const TTempRandvoorwaarden& b = At(BoundaryConditions, f);
    const TData3D& m = Model3D;
    static const char* const planes[] = {"X-Y ", "X-Y ", "Y-Z ", "Y-Z ", "X-Z ", "X-Z "};
    static const char* const places[] = {"; Z=0", "; Z=Zmax", "; X=0", "; X=Xmax", "; Y=0", "; Y=Ymax"};

    r.S(CN, 10, Blue, B) << planes[f] << LoadUIText(1080) << places[f];
    r.E();
    EchoFaceLoad(r, f, b);

    const bool wholeFace = m.α[1][size_t(f)] == 0 && m.α[2][size_t(f)] == 0 && m.α[3][size_t(f)] == 1
                           && m.α[4][size_t(f)] == 1 && m.β[1][size_t(f)] == 0 && m.β[2][size_t(f)] == 1
                           && m.β[3][size_t(f)] == 1 && m.β[4][size_t(f)] == 0;
    if (wholeFace) {
        if (!b.VirtueleRand) {
            r.S(CN, 10, Black) << LoadUIText(1198);
            r.E();
        }
    } else {
        TableHead(r.S(CN, 10, Black) << LoadUIText(1199), LoadUIText(1200), Repeat('-', 19));
        for (int p = 1; p <= 4; ++p) {
            r.P() << N(p, 2) << Blanks(5) << R(m.α[size_t(p)][size_t(f)], 5, 3) << "  "
                  << R(m.β[size_t(p)][size_t(f)], 5, 3);
            r.E();
        }
        r.P() << LoadUIText(1201);
        r.E();
        switch (m.RestVanDeRand[size_t(f)]) {
        case 0:
            r.P() << LoadUIText(1202);
            r.E();
            TableHead(r.P() << LoadUIText(1205), "[W/m2°C]      [°C]", Repeat('-', 26));
            r.P() << R(m.Alpha[size_t(f)], 8, 3) << Blanks(6) << R(m.TempLucht[size_t(f)], 8, 3);
            r.E();
            break;
        case 1:
            r.P() << LoadUIText(1203);
            r.E();
            r.P() << LoadUIText(158) << ": " << R(m.TempVast[size_t(f)], 8, 3) << "  [°C]";
            r.E();
            break;
        case 2:
            r.P() << LoadUIText(1204);
            r.E();
            break;
        default:
            break;
        }
    }
    r.P();
    r.E();
    const bool fire = b.TEMPVERLOOP >= CurveBlock && b.TEMPVERLOOP <= CurveRabtZtv && b.TEMPVERLOOP != CurveConstant;
    if (fire && !b.VirtueleRand) {
        if (m.BrandInclBoltzMannStraling[size_t(f)]) {
            r.S(CN, 10, Black) << LoadUIText(1141);
            r.E();
            r.P() << LoadUIText(86) << R(m.EmissieOpp[size_t(f)], 6, 3);
            r.E();
        } else {
            r.S(CN, 10, Black) << LoadUIText(1162);
            r.E();
        }
    }
}

void Echo3D(TReportLines& r)
{
    EchoCategories(r);
    EchoGrid(r);
    EchoVolumes(r);
    r.S(CN, 13, Black, B) << "-- " << LoadUIText(1079);
    r.E();
    for (int f = 0; f < FaceCount3D; ++f)
        EchoFace(r, f);
    r.P();
    r.E();
    r.S(CN, 12, Black, B) << LoadUIText(133);
    r.E();
    if (MethodChoiceEnabled) {
        QString method;
        if (Method3D == 1)
            method = LoadUIText(1192);
        else if (Method3D == 2)
            method = LoadUIText(1193);
        else if (Method3D == 5)
            method = LoadUIText(1190);
        if (!method.isNull()) {
            r.S(CN, 10, Black, I | B) << method;
            r.E();
        }
    }
    EchoOutputTimes(r);
}

// ---------------------------------------------------------------------------
// Histories

// The stored steps of a walk over steps 1..steps: step j is stored when it is
// the first or follows the previous stored one by StoreInterval steps; stored
// step c (1-based) is the history row c at time (j - 1)·TimeStep. A stored step
// is printed when more than PlaceStepInterval stored steps have passed since
// the last printed one (time 0 counting as printed).
struct TStoredStep {
    long long step = 0;
    int row = 0;
    double time = 0; // s
    bool printed = false;
};

template <class Visit>
void WalkStoredSteps(long long steps, Visit visit)
{
    steps = std::min<long long>(steps, 24999998);
    const long long interval = std::max(StoreInterval, 1);
    int printCounter = 1;
    int row = 1;
    for (long long j = 1; j <= steps; j += interval, ++row, ++printCounter) {
        TStoredStep s{j, row, double(j - 1) * TimeStep, false};
        if (printCounter > PlaceStepInterval) {
            s.printed = true;
            printCounter = 1;
        }
        visit(s);
    }
    CurrentTime = double(std::max(steps, 0LL)) * TimeStep;
}

// The last history row the calculation filled.
int LastFilledRow()
{
    if (StoredRowCount < 1)
        return 0;
    return (StoredRowCount - 1) / std::max(StoreInterval, 1) + 1;
}

float History(int row, int column)
{
    if (row < 0 || size_t(row) >= InterfaceHistory.size())
        return 0;
    const auto& r = InterfaceHistory[size_t(row)];
    return size_t(column) < r.size() ? r[size_t(column)] : 0.0f;
}

void TemperatureHistory(TReportLines& r, int column)
{
    const auto row = [&r, column](const TStoredStep& s) {
        r.P() << R(s.time / 60, 8, 2) << Blanks(4) << R(History(s.row, column), 8, 2);
        r.E();
    };
    TStoredStep last;
    bool lastPrinted = true;
    WalkStoredSteps(StoredRowCount, [&](const TStoredStep& s) {
        if (s.printed)
            row(s);
        last = s;
        lastPrinted = s.printed;
    });
    // The table ends with the last stored time.
    if (!lastPrinted)
        row(last);
}

void PlaceHeading(TReportLines& r, double x)
{
    r.S(TNR, 9, Black) << "(" << LoadUIText(159) << " =" << R(x, 8, 3) << " [m])";
    r.E();
}

void TemperatureTables(TReportLines& r)
{
    r.S(TNR, 12, Blue, B);
    r.E();
    r.P() << LoadUIText(141);
    r.E();
    double x = 0;
    for (int k = 0; k <= Layers(); ++k) {
        if (k > 0)
            x += LayerThickness[size_t(k)];
        r.S(CN, 12, Black, B);
        r.E();
        if (k < LayerCount)
            r.P() << LoadUIText(142) << N(k + 1);
        else
            r.P() << LoadUIText(1038) << N(k);
        r.E();
        PlaceHeading(r, x);
        TableHead(r.S(CN, 10, Black, B) << LoadUIText(139), " [min.]         [°C]", "----------|--------------", 10);
        TemperatureHistory(r, k + 1);
    }
}

void HeatFluxTable(TReportLines& r)
{
    if (HeatFluxLeft.empty() || HeatFluxRight.empty())
        return;
    r.P();
    r.E();
    r.P();
    r.E();
    r.S(TNR, 12, Blue, B) << LoadUIText(1218);
    r.E();
    r.P();
    r.E();
    TableHead(r.S(CN, 10, Black) << LoadUIText(1219), " [min.]        [kW/m2]          [kW/m2]",
              "----------+----------------+----------------");
    WalkStoredSteps(StoredRowCount, [&](const TStoredStep& s) {
        const size_t i = size_t(s.step - 1);
        if (!s.printed || i >= HeatFluxLeft.size() || i >= HeatFluxRight.size())
            return;
        r.P() << " " << R(s.time / 60, 9, 2) << Blanks(4) << R(HeatFluxLeft[i] / 1000.0, 9, 3) << Blanks(8)
              << R(HeatFluxRight[i] / 1000.0, 9, 3);
        r.E();
    });
}

void DerivativeTables(TReportLines& r)
{
    r.P();
    r.E();
    r.P();
    r.E();
    r.S(TNR, 12, Blue, B) << LoadUIText(143);
    r.E();
    const int lastRow = LastFilledRow();
    double x = 0;
    for (int L = 1; L <= Layers(); ++L) {
        if (L > 1)
            x += LayerThickness[size_t(L - 1)];
        r.S(CN, 12, Black, B);
        r.E();
        r.P() << LoadUIText(142) << N(L);
        r.E();
        PlaceHeading(r, x);
        r.S(CN, 10, Black, B);
        r.E();
        TableHead(r.P() << LoadUIText(140), " [min.]         [°C/min.]", "----------|--------------", 10);
        double previous = TimeStep;
        WalkStoredSteps(StoredRowCount - 1, [&](const TStoredStep& s) {
            // A central difference needs the rows before and after.
            if (s.printed && s.row >= 2 && s.row + 1 <= lastRow) {
                const double dt = 2 * std::abs(s.time - previous) / 60;
                const double D = (double(History(s.row + 1, L)) - double(History(s.row - 1, L))) / dt;
                r.P() << R(s.time / 60, 9, 2) << Blanks(4) << R(D, 10, 4);
                r.E();
            }
            previous = s.time;
        });
    }
}

// ---------------------------------------------------------------------------
// Closing

bool CloseReport(const QString& lastLine)
{
    if (!ContinueDocument(false)) {
        RestoreCursor();
        return false;
    }
    TReportLines r;
    r.P();
    r.E();
    r.P() << lastLine;
    r.E();
    if (ReportAsRtf)
        r.Raw("\\par }").E();
    const bool ok = Append(r);
    CloseDocument();
    RestoreCursor();
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------

QString ReportFileName(const QString& JobFile)
{
    const qsizetype slash = JobFile.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = JobFile.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? JobFile.left(dot) : JobFile;
    return stem + QStringLiteral(".TMU");
}

QString ReportLinePrefix()
{
    return ReportAsRtf ? QStringLiteral("\\par ") : QString();
}

QString ReportStyleCode(const QString& FontName, std::uint8_t SizePt, std::uint8_t ColourIndex, bool Italic,
                        bool Bold, bool Underline)
{
    if (!ReportAsRtf)
        return QString();
    static const char* const fonts[] = {"MS Sans Serif", "Symbol", "System", "Courier New", "Times New Roman", "Arial"};
    QString s = QStringLiteral("\\par \\plain\\");
    for (int f = 0; f < 6; ++f)
        if (FontName == QLatin1String(fonts[f]))
            s += QStringLiteral("f%1\\").arg(f);
    s += QStringLiteral("fs%1\\cf%2").arg(2 * int(SizePt)).arg(int(ColourIndex));
    if (Bold)
        s += QStringLiteral("\\b");
    if (Italic)
        s += QStringLiteral("\\i");
    if (Underline)
        s += QStringLiteral("\\ul");
    return s + QLatin1Char(' ');
}

QByteArray ReportTextBytes(const QString& Text)
{
    if (!ReportAsRtf)
        return ToWindows1252(Text);
    QByteArray out;
    out.reserve(Text.size());
    static const char hex[] = "0123456789abcdef";
    for (const char32_t cp : Text.toUcs4()) {
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += char(cp);
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += char(cp);
        } else if (cp1252::Encodable(cp)) {
            const unsigned char b = cp1252::FromUnicode(cp);
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            // \uN with a signed 16-bit N per UTF-16 unit, then the fallback "?".
            const QString units = QString::fromUcs4(&cp, 1);
            for (const QChar u : units)
                out += "\\u" + QByteArray::number(int(std::int16_t(u.unicode()))) + '?';
        }
    }
    return out;
}

bool WriteReportInputEcho(bool ResultsFollow)
{
    StartDocument();
    TReportLines r;
    if (ReportAsRtf) {
        r.Raw(RtfHeader).E();
        r.Raw(RtfColours).E();
    }
    r.S(TNR, 18, Red, B) << "****   C a l i d r e x  ****" << (Mode3D ? " -- 3D --" : " -- 1D --");
    r.E();
    r.P();
    r.E();
    r.S(CN, 10, Black) << LoadUIText(82) << QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    r.E();
    r.P() << LoadUIText(83) << JobFileName;
    r.E();
    SectionTitle(r, LoadUIText(84));
    for (const QString& line : ProblemText) {
        r.P() << line;
        r.E();
    }
    if (Mode3D)
        Echo3D(r);
    else
        Echo1D(r);
    r.P();
    r.E();
    r.P() << LoadUIText(138);
    r.E();
    if (!ResultsFollow && ReportAsRtf)
        r.Raw("\\par }").E();
    const bool ok = Append(r);
    if (!ResultsFollow)
        CloseDocument();
    return ok;
}

bool WriteReportOutputHeader()
{
    if (!WriteReportInputEcho(true))
        return false;
    ShowBusyCursor();
    TReportLines r;
    SectionTitle(r, LoadUIText(79));
    return Append(r);
}

bool WriteReportAtOutputTime(int OutputIndex)
{
    const bool stressColumn = EquivalentLoadRequested && !AnyCavity();
    TEquivalentLoad load;
    TEquivalentRise rise;
    if (EquivalentLoadRequested && !Mode3D) {
        ComputeEquivalentTemperatureLoad(OutputIndex, TotalThickness, load.Pn, load.Me, load.am, load.EaA, load.Nr,
                                         load.Mr, load.N0, load.M0, load.EA, load.ES, load.EI, load.r13, load.r14);
        load.d = TotalThickness;
        rise = DeriveEquivalentRise(load);
    }
    if (!ContinueDocument(true))
        return false;

    TReportLines r;
    if (OutputIndex == 1 || PlaceStepsPending) {
        r.P() << LoadUIText(71) << QString::number(NodeCount);
        r.E();
    }
    r.P();
    r.E();
    const double time = OutputIndex >= 1 && OutputIndex <= MaxOutputTimes ? OutputTimes[size_t(OutputIndex)] : 0.0;
    r.P() << LoadUIText(72) << R(time, 8, 2) << LoadUIText(73);
    r.E();
    r.P() << LoadUIText(74);
    r.E();
    r.P();
    r.E();
    r.P() << LoadUIText(75);
    if (stressColumn)
        r << LoadUIText(663);
    r.E();
    r.P() << " [m]        [°C]";
    r.E();
    if (stressColumn)
        r << "       [N/mm2] ";
    r.E();
    r.S(CN, 10, Black) << Repeat('-', stressColumn ? 37 : 23);
    r.E();

    const int N = std::clamp(NodeCount, 0, MaxNodes1D);
    const auto stressAt = [&](int n) {
        if (OutputIndex < 0 || size_t(OutputIndex) >= StressAtOutputs.size())
            return 0.0;
        const auto& s = StressAtOutputs[size_t(OutputIndex)];
        return size_t(n) < s.size() ? s[size_t(n)] : 0.0;
    };
    const auto& temperatures = At(TemperatureAtOutputs, OutputIndex);

    WalkLayer = 1;
    NextInterfaceNode = LayerElementCount[1] + 1;
    WalkPlace = -LayerElementSize[1];
    int skip = 1;
    for (int n = 1; n <= N; ++n) {
        if (NextInterfaceNode < n && WalkLayer < MaxLayers) {
            ++WalkLayer;
            NextInterfaceNode += LayerElementCount[size_t(WalkLayer)];
        }
        WalkPlace += LayerElementSize[size_t(WalkLayer)];
        bool listed = true;
        if (n != 1 && n != N && n != NextInterfaceNode) {
            ++skip;
            listed = skip >= PlaceStepInterval;
        }
        if (!listed)
            continue;
        skip = 1;
        r.P() << R(WalkPlace, 8, 4) << "  " << R(At(temperatures, n), 8, 2);
        if (stressColumn)
            r << "    " << R(-stressAt(n), 8, 4);
        r.E();
    }

    if (stressColumn) {
        const QString notComputable = LoadUIText(1301);
        r.P();
        r.E();
        r.P() << LoadUIText(76) << (rise.RiseComputable ? R(rise.MeanRise, 8, 3) : notComputable);
        r.E();
        r.P() << LoadUIText(77) << (rise.GradientComputable ? R(rise.Gradient, 8, 3) : notComputable);
        r.E();
        r.P() << LoadUIText(652) << R(-load.Nr, 10, 3);
        r.E();
        r.P() << LoadUIText(653) << R(-load.Mr, 10, 3);
        r.E();
        r.P() << LoadUIText(655) << R(-load.N0, 10, 3);
        r.E();
        r.P() << LoadUIText(656) << R(-load.M0, 10, 3);
        r.E();
    }
    r.P();
    r.E();
    return Append(r);
}

bool WriteReportTemperatureTables()
{
    if (!ContinueDocument(true))
        return false;
    TReportLines r;
    TemperatureTables(r);
    HeatFluxTable(r);
    DerivativeTables(r);
    return Append(r);
}

bool WriteReportEnd()
{
    return CloseReport(LoadUIText(78));
}

bool WriteReportCalculationStopped()
{
    return CloseReport(LoadUIText(1300));
}
