#include "app/JobFile3D.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Section and label lines, as written. The reader compares them trimmed.
const QString FirstLine = QStringLiteral("Calidrex 3D program by Vendraak.");
const QString EndLabel = QStringLiteral("&End");

const QString SecHeaderText = QStringLiteral("&HeaderText");
const QString SecMesh = QStringLiteral("&Mesh properties");
const QString SecMaterial = QStringLiteral("&Material properties");
const QString SecTimes = QStringLiteral("&Times of output");
const QString SecBaseCategory = QStringLiteral("&General base material category");
const QString Sec8Point = QStringLiteral("&8PointVolumes");
const QString SecCylinder = QStringLiteral("&CilinderVolumes");
const QString SecLayer = QStringLiteral("&LayerVolumes");
const QString SecBorder = QStringLiteral("&Border temperature conditions");
const QString SecGraphics = QStringLiteral("&Job dependent graphical setups");

const QString LblBlocksX = QStringLiteral("  Mesh blocks X-direction");
const QString LblBlocksY = QStringLiteral("  Mesh blocks Y-direction");
const QString LblBlocksZ = QStringLiteral("  Mesh blocks Z-direction");
const QString LblTotal = QStringLiteral("  Mesh blocks total dimensions");
const QString LblMethod = QStringLiteral("  Calculation method");

const QString LblConduction = QStringLiteral("   Heat conduction coefficient");
const QString LblCapacity = QStringLiteral("   Heat capacity coefficient");
const QString LblMass = QStringLiteral("   Specific mass");
const QString LblCategoryStart = QStringLiteral("   Start temperature");
const QString LblDescription = QStringLiteral("   Properties description");

const QString LblTimeCounts = QStringLiteral("  Number of times");
const QString LblTimes = QStringLiteral("  Time periods");

const QString Lbl8Coords = QStringLiteral("   8Point volume coordinates");
const QString Lbl8Categories = QStringLiteral("   8Point material categories");
const QString LblCylCoords = QStringLiteral("   Cilinder volume coordinates");
const QString LblCylRadius = QStringLiteral("   Radius Cilinder volume");
const QString LblCylCategories = QStringLiteral("   Cilinder material categories");
const QString LblLayerCoords = QStringLiteral("   Layer volume coordinates");

const QString LblPlane = QStringLiteral("Plane no.");
const QString LblKind = QStringLiteral("  Type of border condition");
const QString LblAir = QStringLiteral("  Air temperature  Transition coefficient");
const QString LblTableCounts = QStringLiteral("  Numbers Arbitrary distribution");
const QString LblGasTable = QStringLiteral("  Arbitrary temperature distribution");
const QString LblRadTable = QStringLiteral("  Arbitrary radiation distribution");
const QString LblBlock = QStringLiteral("  Block shaped temperature and radiation distribution");
const QString LblIsoEuro = QStringLiteral("  Time ISO and Eurocode curves");
const QString LblSine = QStringLiteral("  Two sinus shaped temperature distribution");
const QString LblHalfSine = QStringLiteral("  Half sinus shaped temperature distribution");
const QString LblRws = QStringLiteral("  RWS fire curve");
const QString LblRwsCooling = QStringLiteral("  RWS fire curve; cooling down");
const QString LblPlaneStart = QStringLiteral("  Start temperature");
const QString LblVirtual = QStringLiteral("  Virtual edge plane");
const QString LblDirect = QStringLiteral("Direct temperature border condition");
const QString LblConstant = QStringLiteral("  Constant temperature");
const QString LblBoltzmann = QStringLiteral("Boltzmann radiation included");
const QString LblEmission = QStringLiteral("Emission of surface");
const QString LblPartKind = QStringLiteral("Type border temperature conditions partly");
const QString LblPartPoints = QStringLiteral("Number of polygon points");
const QString LblPartLoads = QStringLiteral("Border temperature conditions partly");

const QString LblShowCategories = QStringLiteral("   Showing material categories");
const QString LblShowPlane = QStringLiteral("   Showing plane perpendicular to which axis");
const QString LblShowOuter = QStringLiteral("   Showing outer surfaces only");
const QString LblShowLattice = QStringLiteral("   Showing plane in which lattice points");

constexpr int PolygonPoints = 4;
constexpr int MaxByte = 255;

bool Is(const QString& line, const QString& label)
{
    return line == TrimControls(label);
}

QString DimensionCaption()
{
    return QStringLiteral("3- ") + LoadUIText(738) + QStringLiteral("  ");
}

qint64 NodeCount(const TData3D& m)
{
    return qint64(m.NX) * qint64(m.NY) * qint64(m.NZ);
}

template <typename T>
void SizeAtLeast(std::vector<T>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

// ---------------------------------------------------------------------------
// Writing

void WriteBlocks(TJobFileLines& w, const QString& label, int count, std::vector<double>& sizes,
                 std::vector<int>& intervals)
{
    count = std::max(count, 0);
    sizes.resize(count);
    intervals.resize(count);
    w.TextLine(label);
    w.IntLine(count);
    for (int i = 0; i < count; ++i)
        w.Real(sizes[i]).Blank().Int(intervals[i]).End();
}

void WritePoint(TJobFileLines& w, const VectorType& p)
{
    w.Real(p.x).Blank().Real(p.y).Blank().Real(p.z).End();
}

void WritePairs(TJobFileLines& w, const XYBEL& x, const XYBEL& y, int count)
{
    for (int i = 1; i <= count; ++i)
        w.PairLine(x[i], y[i]);
}

// Table counts the file cannot hold become 0.
int StorableCount(int& count)
{
    if (count < 0 || count > MaxTablePoints)
        count = 0;
    return count;
}

void WritePlane(TJobFileLines& w, int P, TTempRandvoorwaarden& bc, const TData3D& m)
{
    w.TextLine(LblPlane);
    w.IntLine(P);
    w.TextLine(LblKind);
    w.Int(bc.TypeRandvoorwaarde).Blank().Int(bc.TEMPVERLOOP).Blank().Int(bc.VERLOOPSTRALING).End();
    w.TextLine(LblAir);
    w.Real(bc.LUCHTTEMP).Blank().Real(bc.Alfa).End();
    WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
    WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
    const int gasPoints = StorableCount(gas.NPUNTENL);
    const int radPoints = StorableCount(rad.NPUNTENSTR);
    w.TextLine(LblTableCounts);
    w.Int(gasPoints).Blank().Int(radPoints).End();
    w.TextLine(LblGasTable);
    WritePairs(w, gas.XBRANDL, gas.YBRANDL, gasPoints);
    w.TextLine(LblRadTable);
    WritePairs(w, rad.XBRANDSTR, rad.YBRANDSTR, radPoints);
    w.TextLine(LblBlock);
    w.Real(bc.BlokvormigTempVerloop.Q).Blank().Real(bc.BlokvormigTempVerloop.Qduur).Blank()
        .Real(bc.BlokvormigStralingsVerloop.Q).Blank().Real(bc.BlokvormigStralingsVerloop.Qduur).End();
    w.TextLine(LblIsoEuro);
    w.Real(bc.IsoQDUUR).Blank().Real(bc.EuroCodeDuur).End();
    const SinusvormigTempVerloopTyp& sine = bc.SinusvormigTempVerloop;
    w.TextLine(LblSine);
    w.Real(sine.TotDuurSinus).Blank().Real(sine.DUURSinus).Blank().Real(sine.TempGemSinus).Blank()
        .Real(sine.TempAmplSinus).End();
    w.Real(sine.TotDuurSinus2).Blank().Real(sine.DUURSinus2).Blank().Real(sine.TempGemSinus2).Blank()
        .Real(sine.TempAmplSinus2).End();
    const HalfSinusStralingsverloopTyp& half = bc.HalfSinusStralingsverloop;
    w.TextLine(LblHalfSine);
    w.Real(half.TotDUURSinusStraling).Blank().Real(half.DUURSinusStraling).Blank().Real(half.StralingMaximum).End();
    RWSBrandkrommeTyp& rws = bc.RWSBrandkromme;
    const int rwsPoints = StorableCount(rws.NPUNTENLTan);
    w.TextLine(LblRws);
    w.IntLine(rwsPoints);
    WritePairs(w, rws.XBRANDLTan, rws.YBRANDLTan, rwsPoints);
    w.RealLine(rws.QDuurTan);
    w.TextLine(LblRwsCooling);
    w.FlagLine(rws.InclAfkoelfase);
    w.TextLine(LblPlaneStart);
    w.RealLine(bc.TEMPTNUL);
    w.TextLine(LblVirtual);
    w.FlagLine(bc.VirtueleRand);
    w.TextLine(LblDirect);
    w.FlagLine(bc.DirectOpgelegdeTemp);
    w.TextLine(LblConstant);
    w.RealLine(bc.ConstanteTemp);
    w.TextLine(LblBoltzmann);
    w.FlagLine(m.BrandInclBoltzMannStraling[P]);
    w.TextLine(LblEmission);
    w.RealLine(m.EmissieOpp[P]);
}

} // namespace

QByteArray Compose3DJobFile()
{
    TData3D& m = Model3D;
    if (BoundaryConditions.size() < size_t(FaceCount3D))
        BoundaryConditions.resize(FaceCount3D);
    TJobFileLines w;
    w.TextLine(FirstLine);

    w.TextLine(SecHeaderText);
    w.IntLine(ProblemText.size());
    for (const QString& line : ProblemText)
        w.TextLine(line);
    w.TextLine(EndLabel);

    w.TextLine(SecMesh);
    WriteBlocks(w, LblBlocksX, m.AantalBlokkenXRichting, m.BlokXCoord, m.NXBlok);
    WriteBlocks(w, LblBlocksY, m.AantalBlokkenYRichting, m.BlokYCoord, m.NYBlok);
    WriteBlocks(w, LblBlocksZ, m.AantalBlokkenZRichting, m.BlokZCoord, m.NZBlok);
    w.TextLine(LblTotal);
    w.Int(m.NX).Blank().Int(m.NY).Blank().Int(m.NZ).End();
    w.Real(m.MaxXCoord).Blank().Real(m.MaxYCoord).Blank().Real(m.MaxZCoord).End();
    const qint64 nodes = std::max<qint64>(NodeCount(m), 0);
    m.CategorieNummer.resize(size_t(nodes) + 1);
    for (qint64 n = 1; n <= nodes; ++n)
        w.IntLine(m.CategorieNummer[size_t(n)]);
    w.TextLine(LblMethod);
    w.IntLine(Method3D);
    w.TextLine(EndLabel);

    const int categories = std::max(m.NCategorien, 0);
    const size_t entries = size_t(categories) + 1;
    m.LabdaN.resize(entries);
    m.Labda.resize(entries);
    m.SWN.resize(entries);
    m.SW.resize(entries);
    m.SM.resize(entries);
    m.StartTemp.resize(entries);
    m.CategorieBeschrijvingen.resize(entries);
    w.TextLine(SecMaterial);
    w.IntLine(m.NCategorien);
    auto writeTables = [&](const QString& label, std::vector<std::uint8_t>& counts, TCategorieEigenschappen& tables) {
        w.TextLine(label);
        for (int c = 1; c <= categories; ++c) {
            if (counts[c] > MaxTablePoints)
                counts[c] = 0;
            const int points = counts[c];
            tables[c].resize(size_t(points) + 1);
            w.IntLine(points);
            for (int p = 1; p <= points; ++p)
                w.PairLine(tables[c][p].Temp, tables[c][p].Waarde);
        }
    };
    writeTables(LblConduction, m.LabdaN, m.Labda);
    writeTables(LblCapacity, m.SWN, m.SW);
    w.TextLine(LblMass);
    for (int c = 1; c <= categories; ++c)
        w.RealLine(m.SM[c]);
    w.TextLine(LblCategoryStart);
    for (int c = 1; c <= categories; ++c)
        w.RealLine(m.StartTemp[c]);
    w.TextLine(LblDescription);
    for (int c = 1; c <= categories; ++c) {
        LaagBeschrijving& d = m.CategorieBeschrijvingen[c];
        d.Count = std::clamp(d.Count, 1, MaxDescriptionLines);
        w.IntLine(d.Count);
        for (int i = 1; i <= d.Count; ++i)
            w.TextLine(d.Lines[i]);
    }
    w.TextLine(EndLabel);

    const int outputs = std::clamp(OutputTimeCount, 1, MaxOutputTimes);
    w.TextLine(SecTimes);
    w.TextLine(LblTimeCounts);
    w.Int(TimeStepCount).Blank().Int(outputs).End();
    w.TextLine(LblTimes);
    for (int i = 1; i <= outputs; ++i)
        w.Real(OutputTimes[i]).Blank();
    w.End();
    w.TextLine(EndLabel);

    w.TextLine(SecBaseCategory);
    w.IntLine(m.BasisMatCat);
    w.TextLine(EndLabel);

    const int prisms = std::max(m.NVolumes8Point, 0);
    SizeAtLeast(m.PrismaVorm, size_t(prisms));
    SizeAtLeast(m.PrismaVormCategorie, size_t(prisms));
    w.TextLine(Sec8Point);
    w.IntLine(prisms);
    w.TextLine(Lbl8Coords);
    for (int v = 0; v < prisms; ++v)
        for (const VectorType& p : m.PrismaVorm[v])
            WritePoint(w, p);
    if (prisms > 0) {
        w.TextLine(Lbl8Categories);
        for (int v = 0; v < prisms; ++v)
            w.IntLine(m.PrismaVormCategorie[v]);
    }
    w.TextLine(EndLabel);

    const int cylinders = std::max(m.NVolumesCilinder, 0);
    SizeAtLeast(m.CilinderVorm.Coordinaten, size_t(cylinders));
    SizeAtLeast(m.CilinderVorm.Straal, size_t(cylinders));
    SizeAtLeast(m.CilinderCategorie, size_t(cylinders));
    w.TextLine(SecCylinder);
    w.IntLine(cylinders);
    w.TextLine(LblCylCoords);
    for (int v = 0; v < cylinders; ++v)
        for (const VectorType& p : m.CilinderVorm.Coordinaten[v])
            WritePoint(w, p);
    if (cylinders > 0) {
        w.TextLine(LblCylRadius);
        for (int v = 0; v < cylinders; ++v)
            w.RealLine(m.CilinderVorm.Straal[v]);
        w.TextLine(LblCylCategories);
        for (int v = 0; v < cylinders; ++v)
            w.IntLine(m.CilinderCategorie[v]);
    }
    w.TextLine(EndLabel);

    const int layers = std::max(m.NVolumesLagen, 0);
    SizeAtLeast(m.LagenVorm.LaagsteWaarde, size_t(layers));
    SizeAtLeast(m.LagenVorm.HoogsteWaarde, size_t(layers));
    SizeAtLeast(m.LagenVorm.Richting, size_t(layers));
    SizeAtLeast(m.LagenVormCategorie, size_t(layers));
    w.TextLine(SecLayer);
    w.IntLine(layers);
    w.TextLine(LblLayerCoords);
    for (int v = 0; v < layers; ++v)
        w.Real(m.LagenVorm.LaagsteWaarde[v]).Blank().Real(m.LagenVorm.HoogsteWaarde[v]).Blank()
            .Int(m.LagenVormCategorie[v]).Blank().Int(m.LagenVorm.Richting[v]).End();
    w.TextLine(EndLabel);

    w.TextLine(SecBorder);
    for (int P = 0; P < FaceCount3D; ++P)
        WritePlane(w, P, BoundaryConditions[P], m);
    w.TextLine(LblPartKind);
    for (int P = 0; P < FaceCount3D; ++P)
        w.IntLine(m.TypeDeelOppervlak[P]);
    w.TextLine(LblPartPoints);
    for (int P = 0; P < FaceCount3D; ++P)
        w.IntLine(m.AantalPolygoonPunten[P]);
    w.TextLine(LblPartLoads);
    for (int P = 0; P < FaceCount3D; ++P) {
        for (int p = 1; p <= PolygonPoints; ++p)
            w.PairLine(m.α[p][P], m.β[p][P]);
        w.Int(m.RestVanDeRand[P]).Blank().Real(m.Alpha[P]).Blank().Real(m.TempLucht[P]).Blank()
            .Real(m.TempVast[P]).End();
    }
    w.TextLine(EndLabel);

    if (m.TekenenCategorie.empty())
        m.TekenenCategorie.assign(size_t(categories), true);
    else if (m.TekenenCategorie.size() < size_t(categories))
        m.TekenenCategorie.resize(size_t(categories), true);
    w.TextLine(SecGraphics);
    w.TextLine(LblShowCategories);
    for (int i = 0; i < categories; ++i)
        w.FlagLine(m.TekenenCategorie[i]);
    w.TextLine(LblShowPlane);
    w.IntLine(m.KeuzePlotVlak);
    if (m.KeuzePlotVlak == 0)
        w.Real(m.MinXPlotVlak).Blank().Real(m.MaxXPlotVlak).End();
    else if (m.KeuzePlotVlak == 1)
        w.Real(m.MinYPlotVlak).Blank().Real(m.MaxYPlotVlak).End();
    else if (m.KeuzePlotVlak == 2)
        w.Real(m.MinZPlotVlak).Blank().Real(m.MaxZPlotVlak).End();
    w.TextLine(LblShowOuter);
    w.FlagLine(m.AlleenBuitenOmtrek);
    w.TextLine(LblShowLattice);
    w.IntLine(m.WelkVlakKnopenZichtbaar);
    w.TextLine(EndLabel);
    return w.Bytes();
}

namespace {

// ---------------------------------------------------------------------------
// Reading

class TReader3D {
public:
    explicit TReader3D(QByteArray bytes)
        : s_(std::move(bytes))
    {
    }

    void Run()
    {
        s_.ReadLine(); // any first line
        while (!s_.AtEnd()) {
            const QString line = TrimControls(s_.ReadLine());
            if (line == SecHeaderText)
                HeaderText();
            else if (line == SecMesh)
                Mesh();
            else if (line == SecMaterial)
                Material();
            else if (line == SecTimes)
                Times();
            else if (line == SecBaseCategory)
                m_.BasisMatCat = IntLine();
            else if (line == Sec8Point)
                PrismVolumes();
            else if (line == SecCylinder)
                CylinderVolumes();
            else if (line == SecLayer)
                LayerVolumes();
            else if (line == SecBorder)
                Border();
            else if (line == SecGraphics)
                Graphics();
            // any other line is skipped
        }
        Check();
    }

private:
    // ---- values
    int IntLine()
    {
        const int v = s_.ReadInt();
        s_.EndLine();
        return v;
    }
    int CountLine(int lo, int hi)
    {
        const int v = s_.ReadCount(lo, hi);
        s_.EndLine();
        return v;
    }
    // Counts of lists that grow as they are read: bounded by what is left of the file.
    int ListCountLine()
    {
        return CountLine(0, int(std::min<qint64>(s_.Remaining(), MaxJobFileBytes)));
    }
    double RealLine()
    {
        const double v = s_.ReadReal();
        s_.EndLine();
        return v;
    }
    bool FlagLine()
    {
        const bool v = s_.ReadFlag();
        s_.EndLine();
        return v;
    }
    VectorType PointLine()
    {
        VectorType p;
        p.x = s_.ReadReal();
        p.y = s_.ReadReal();
        p.z = s_.ReadReal();
        s_.EndLine();
        return p;
    }
    void PairLines(XYBEL& x, XYBEL& y, int count)
    {
        for (int i = 1; i <= count; ++i) {
            x[i] = s_.ReadReal();
            y[i] = s_.ReadReal();
            s_.EndLine();
        }
    }

    // ---- labels
    // The next label of a section, trimmed, without taking it.
    QString PeekLabel() const { return TrimControls(s_.PeekLine()); }
    // Ends a section at "&End" or an empty line (taken) or at an unknown line
    // (left for the section loop). Returns true when the section is over.
    bool SectionOver(const QString& label)
    {
        if (label == EndLabel || label.isEmpty()) {
            s_.ReadLine();
            return true;
        }
        return false;
    }

    // ---- sections
    void HeaderText()
    {
        ProblemText.clear();
        const int lines = ListCountLine();
        for (int i = 0; i < lines; ++i)
            ProblemText.append(s_.ReadLine());
    }

    void Blocks(int& count, std::vector<double>& sizes, std::vector<int>& intervals)
    {
        const int n = CountLine(1, int(std::min<qint64>(s_.Remaining(), MaxGridNodes3D)));
        sizes.clear();
        intervals.clear();
        for (int i = 0; i < n; ++i) {
            sizes.push_back(s_.ReadReal());
            intervals.push_back(s_.ReadInt());
            s_.EndLine();
        }
        count = n;
    }

    void Mesh()
    {
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, LblBlocksX)) {
                s_.ReadLine();
                Blocks(m_.AantalBlokkenXRichting, m_.BlokXCoord, m_.NXBlok);
            } else if (Is(label, LblBlocksY)) {
                s_.ReadLine();
                Blocks(m_.AantalBlokkenYRichting, m_.BlokYCoord, m_.NYBlok);
            } else if (Is(label, LblBlocksZ)) {
                s_.ReadLine();
                Blocks(m_.AantalBlokkenZRichting, m_.BlokZCoord, m_.NZBlok);
            } else if (Is(label, LblTotal)) {
                s_.ReadLine();
                Nodes();
            } else if (Is(label, LblMethod)) {
                s_.ReadLine();
                Method3D = IntLine();
            } else {
                return;
            }
        }
    }

    void Nodes()
    {
        m_.NX = s_.ReadCount(1, int(MaxGridNodes3D));
        m_.NY = s_.ReadCount(1, int(MaxGridNodes3D));
        m_.NZ = s_.ReadCount(1, int(MaxGridNodes3D));
        s_.EndLine();
        const qint64 nodes = NodeCount(m_);
        if (nodes > MaxGridNodes3D)
            TJobFileScanner::Fail("grid too large");
        m_.MaxXCoord = s_.ReadReal();
        m_.MaxYCoord = s_.ReadReal();
        m_.MaxZCoord = s_.ReadReal();
        s_.EndLine();
        m_.CategorieNummer.clear();
        // Grows as values come, so a short file cannot claim a large block of memory.
        m_.CategorieNummer.reserve(size_t(std::min<qint64>(nodes, s_.Remaining() / 2) + 1));
        m_.CategorieNummer.push_back(0);
        for (qint64 n = 1; n <= nodes; ++n)
            m_.CategorieNummer.push_back(std::uint8_t(CountLine(0, MaxCategories)));
        nodesRead_ = true;
    }

    void CategoryTables(std::vector<std::uint8_t>& counts, TCategorieEigenschappen& tables)
    {
        for (int c = 1; c <= m_.NCategorien; ++c) {
            const int points = CountLine(0, MaxTablePoints);
            counts[c] = std::uint8_t(points);
            tables[c].assign(size_t(points) + 1, TEigenschapPunt{});
            for (int p = 1; p <= points; ++p) {
                tables[c][p].Temp = s_.ReadReal();
                tables[c][p].Waarde = s_.ReadReal();
                s_.EndLine();
            }
        }
    }

    void SizeCategoryLists()
    {
        const size_t entries = size_t(m_.NCategorien) + 1;
        m_.LabdaN.resize(entries);
        m_.Labda.resize(entries);
        m_.SWN.resize(entries);
        m_.SW.resize(entries);
        m_.SM.resize(entries);
        m_.StartTemp.resize(entries);
        m_.CategorieBeschrijvingen.resize(entries);
    }

    void Material()
    {
        m_.NCategorien = CountLine(1, MaxCategories);
        SizeCategoryLists();
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, LblConduction)) {
                s_.ReadLine();
                CategoryTables(m_.LabdaN, m_.Labda);
            } else if (Is(label, LblCapacity)) {
                s_.ReadLine();
                CategoryTables(m_.SWN, m_.SW);
            } else if (Is(label, LblMass)) {
                s_.ReadLine();
                for (int c = 1; c <= m_.NCategorien; ++c)
                    m_.SM[c] = RealLine();
            } else if (Is(label, LblCategoryStart)) {
                s_.ReadLine();
                for (int c = 1; c <= m_.NCategorien; ++c)
                    m_.StartTemp[c] = RealLine();
            } else if (Is(label, LblDescription)) {
                s_.ReadLine();
                for (int c = 1; c <= m_.NCategorien; ++c) {
                    LaagBeschrijving d;
                    d.Count = CountLine(0, MaxDescriptionLines);
                    for (int i = 1; i <= d.Count; ++i)
                        d.Lines[i] = s_.ReadLine();
                    m_.CategorieBeschrijvingen[c] = d;
                }
            } else {
                SectionOver(label);
                return;
            }
        }
    }

    void Times()
    {
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, LblTimeCounts)) {
                s_.ReadLine();
                TimeStepCount = s_.ReadInt();
                OutputTimeCount = s_.ReadCount(1, MaxOutputTimes);
                s_.EndLine();
            } else if (Is(label, LblTimes)) {
                s_.ReadLine();
                for (int i = 1; i <= OutputTimeCount; ++i)
                    OutputTimes[i] = s_.ReadReal();
                s_.EndLine();
            } else {
                SectionOver(label);
                return;
            }
        }
    }

    void PrismVolumes()
    {
        m_.NVolumes8Point = ListCountLine();
        m_.PrismaVorm.clear();
        m_.PrismaVormCategorie.clear();
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, Lbl8Coords)) {
                s_.ReadLine();
                m_.PrismaVorm.clear();
                for (int v = 0; v < m_.NVolumes8Point; ++v) {
                    TPrismaVorm8 corners;
                    for (VectorType& p : corners)
                        p = PointLine();
                    m_.PrismaVorm.push_back(corners);
                }
            } else if (Is(label, Lbl8Categories)) {
                s_.ReadLine();
                ReadCategories(m_.PrismaVormCategorie, m_.NVolumes8Point);
            } else {
                SectionOver(label);
                return;
            }
        }
    }

    void ReadCategories(std::vector<std::uint8_t>& list, int count)
    {
        list.clear();
        for (int v = 0; v < count; ++v)
            list.push_back(std::uint8_t(CountLine(0, MaxByte)));
    }

    void CylinderVolumes()
    {
        m_.NVolumesCilinder = ListCountLine();
        m_.CilinderVorm = TCilinderVorm{};
        m_.CilinderCategorie.clear();
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, LblCylCoords)) {
                s_.ReadLine();
                m_.CilinderVorm.Coordinaten.clear();
                for (int v = 0; v < m_.NVolumesCilinder; ++v) {
                    std::array<VectorType, 2> axis;
                    axis[0] = PointLine();
                    axis[1] = PointLine();
                    m_.CilinderVorm.Coordinaten.push_back(axis);
                }
            } else if (Is(label, LblCylRadius)) {
                s_.ReadLine();
                m_.CilinderVorm.Straal.clear();
                for (int v = 0; v < m_.NVolumesCilinder; ++v)
                    m_.CilinderVorm.Straal.push_back(RealLine());
            } else if (Is(label, LblCylCategories)) {
                s_.ReadLine();
                ReadCategories(m_.CilinderCategorie, m_.NVolumesCilinder);
            } else {
                SectionOver(label);
                return;
            }
        }
    }

    void LayerVolumes()
    {
        m_.NVolumesLagen = ListCountLine();
        m_.LagenVorm = TLagenVorm{};
        m_.LagenVormCategorie.clear();
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, LblLayerCoords)) {
                s_.ReadLine();
                m_.LagenVorm = TLagenVorm{};
                m_.LagenVormCategorie.clear();
                for (int v = 0; v < m_.NVolumesLagen; ++v) {
                    m_.LagenVorm.LaagsteWaarde.push_back(s_.ReadReal());
                    m_.LagenVorm.HoogsteWaarde.push_back(s_.ReadReal());
                    m_.LagenVormCategorie.push_back(std::uint8_t(s_.ReadCount(0, MaxByte)));
                    m_.LagenVorm.Richting.push_back(s_.ReadInt());
                    s_.EndLine();
                }
            } else {
                SectionOver(label);
                return;
            }
        }
    }

    TTempRandvoorwaarden& PlaneRecord(int plane)
    {
        if (plane < 0)
            TJobFileScanner::Fail("plane values before a plane label");
        return BoundaryConditions[plane];
    }

    // One label of a plane block; false when the label is not one of them.
    bool PlaneLabel(const QString& label, int plane)
    {
        if (Is(label, LblKind)) {
            s_.ReadLine();
            TTempRandvoorwaarden& bc = PlaneRecord(plane);
            bc.TypeRandvoorwaarde = s_.ReadInt();
            bc.TEMPVERLOOP = s_.ReadInt();
            bc.VERLOOPSTRALING = s_.ReadInt();
            s_.EndLine();
        } else if (Is(label, LblAir)) {
            s_.ReadLine();
            TTempRandvoorwaarden& bc = PlaneRecord(plane);
            bc.LUCHTTEMP = s_.ReadReal();
            bc.Alfa = s_.ReadReal();
            s_.EndLine();
        } else if (Is(label, LblTableCounts)) {
            s_.ReadLine();
            TTempRandvoorwaarden& bc = PlaneRecord(plane);
            bc.WillekeurigTempVerloop.NPUNTENL = s_.ReadCount(0, MaxTablePoints);
            bc.WillekeurigStralingVerloop.NPUNTENSTR = s_.ReadCount(0, MaxTablePoints);
            s_.EndLine();
        } else if (Is(label, LblGasTable)) {
            s_.ReadLine();
            WillekeurigTempVerloopTyp& gas = PlaneRecord(plane).WillekeurigTempVerloop;
            PairLines(gas.XBRANDL, gas.YBRANDL, gas.NPUNTENL);
        } else if (Is(label, LblRadTable)) {
            s_.ReadLine();
            WillekeurigStralingVerloopTyp& rad = PlaneRecord(plane).WillekeurigStralingVerloop;
            PairLines(rad.XBRANDSTR, rad.YBRANDSTR, rad.NPUNTENSTR);
        } else if (Is(label, LblBlock)) {
            s_.ReadLine();
            TTempRandvoorwaarden& bc = PlaneRecord(plane);
            bc.BlokvormigTempVerloop.Q = s_.ReadReal();
            bc.BlokvormigTempVerloop.Qduur = s_.ReadReal();
            bc.BlokvormigStralingsVerloop.Q = s_.ReadReal();
            bc.BlokvormigStralingsVerloop.Qduur = s_.ReadReal();
            s_.EndLine();
        } else if (Is(label, LblIsoEuro)) {
            s_.ReadLine();
            TTempRandvoorwaarden& bc = PlaneRecord(plane);
            bc.IsoQDUUR = s_.ReadReal();
            bc.EuroCodeDuur = s_.ReadReal();
            s_.EndLine();
        } else if (Is(label, LblSine)) {
            s_.ReadLine();
            SinusvormigTempVerloopTyp& sine = PlaneRecord(plane).SinusvormigTempVerloop;
            for (double* v : {&sine.TotDuurSinus, &sine.DUURSinus, &sine.TempGemSinus, &sine.TempAmplSinus})
                *v = s_.ReadReal();
            s_.EndLine();
            for (double* v : {&sine.TotDuurSinus2, &sine.DUURSinus2, &sine.TempGemSinus2, &sine.TempAmplSinus2})
                *v = s_.ReadReal();
            s_.EndLine();
        } else if (Is(label, LblHalfSine)) {
            s_.ReadLine();
            HalfSinusStralingsverloopTyp& half = PlaneRecord(plane).HalfSinusStralingsverloop;
            half.TotDUURSinusStraling = s_.ReadReal();
            half.DUURSinusStraling = s_.ReadReal();
            half.StralingMaximum = s_.ReadReal();
            s_.EndLine();
        } else if (Is(label, LblRws)) {
            s_.ReadLine();
            RWSBrandkrommeTyp& rws = PlaneRecord(plane).RWSBrandkromme;
            rws.NPUNTENLTan = CountLine(0, MaxTablePoints);
            PairLines(rws.XBRANDLTan, rws.YBRANDLTan, rws.NPUNTENLTan);
            rws.QDuurTan = RealLine();
        } else if (Is(label, LblRwsCooling)) {
            s_.ReadLine();
            PlaneRecord(plane).RWSBrandkromme.InclAfkoelfase = FlagLine();
        } else if (Is(label, LblPlaneStart)) {
            s_.ReadLine();
            PlaneRecord(plane).TEMPTNUL = RealLine();
        } else if (Is(label, LblVirtual)) {
            s_.ReadLine();
            PlaneRecord(plane).VirtueleRand = FlagLine();
        } else if (Is(label, LblDirect)) {
            s_.ReadLine();
            PlaneRecord(plane).DirectOpgelegdeTemp = FlagLine();
        } else if (Is(label, LblConstant)) {
            s_.ReadLine();
            PlaneRecord(plane).ConstanteTemp = RealLine();
        } else if (Is(label, LblBoltzmann)) {
            s_.ReadLine();
            PlaneRecord(plane);
            m_.BrandInclBoltzMannStraling[plane] = FlagLine();
        } else if (Is(label, LblEmission)) {
            s_.ReadLine();
            PlaneRecord(plane);
            m_.EmissieOpp[plane] = RealLine();
        } else {
            return false;
        }
        return true;
    }

    void Border()
    {
        int plane = -1;
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, LblPlane)) {
                s_.ReadLine();
                if (++plane >= FaceCount3D)
                    TJobFileScanner::Fail("more than six planes");
                s_.ReadLine(); // the plane number
            } else if (PlaneLabel(label, plane)) {
                continue;
            } else if (Is(label, LblPartKind)) {
                s_.ReadLine();
                for (int P = 0; P < FaceCount3D; ++P)
                    m_.TypeDeelOppervlak[P] = IntLine();
            } else if (Is(label, LblPartPoints)) {
                s_.ReadLine();
                for (int P = 0; P < FaceCount3D; ++P)
                    m_.AantalPolygoonPunten[P] = CountLine(0, PolygonPoints);
            } else if (Is(label, LblPartLoads)) {
                s_.ReadLine();
                for (int P = 0; P < FaceCount3D; ++P) {
                    for (int p = 1; p <= PolygonPoints; ++p) {
                        m_.α[p][P] = s_.ReadReal();
                        m_.β[p][P] = s_.ReadReal();
                        s_.EndLine();
                    }
                    m_.RestVanDeRand[P] = std::uint8_t(s_.ReadCount(0, MaxByte));
                    m_.Alpha[P] = s_.ReadReal();
                    m_.TempLucht[P] = s_.ReadReal();
                    m_.TempVast[P] = s_.ReadReal();
                    s_.EndLine();
                }
            } else {
                SectionOver(label);
                return;
            }
        }
    }

    void Graphics()
    {
        while (!s_.AtEnd()) {
            const QString label = PeekLabel();
            if (Is(label, LblShowCategories)) {
                s_.ReadLine();
                m_.TekenenCategorie.assign(size_t(m_.NCategorien), false);
                for (int i = 0; i < m_.NCategorien; ++i)
                    m_.TekenenCategorie[i] = FlagLine();
            } else if (Is(label, LblShowPlane)) {
                s_.ReadLine();
                m_.KeuzePlotVlak = IntLine();
                double* limits[3][2] = {{&m_.MinXPlotVlak, &m_.MaxXPlotVlak},
                                        {&m_.MinYPlotVlak, &m_.MaxYPlotVlak},
                                        {&m_.MinZPlotVlak, &m_.MaxZPlotVlak}};
                if (m_.KeuzePlotVlak >= 0 && m_.KeuzePlotVlak <= 2) {
                    *limits[m_.KeuzePlotVlak][0] = s_.ReadReal();
                    *limits[m_.KeuzePlotVlak][1] = s_.ReadReal();
                    s_.EndLine();
                }
            } else if (Is(label, LblShowOuter)) {
                s_.ReadLine();
                m_.AlleenBuitenOmtrek = FlagLine();
            } else if (Is(label, LblShowLattice)) {
                s_.ReadLine();
                m_.WelkVlakKnopenZichtbaar = IntLine();
            } else {
                SectionOver(label);
                return;
            }
        }
    }

    // ---- the model as a whole
    static void CheckCategory(int category, int lowest, int categories)
    {
        if (category < lowest || category > categories)
            TJobFileScanner::Fail("material category out of range");
    }

    void Check()
    {
        const int categories = m_.NCategorien;
        SizeCategoryLists();
        if (!m_.TekenenCategorie.empty())
            m_.TekenenCategorie.resize(size_t(categories), true);

        const qint64 nodes = NodeCount(m_);
        if (m_.NX < 1 || m_.NY < 1 || m_.NZ < 1 || nodes > MaxGridNodes3D)
            TJobFileScanner::Fail("grid out of range");
        if (!nodesRead_)
            m_.CategorieNummer.assign(size_t(nodes) + 1, 0);
        // A node not yet given a category carries 0.
        for (std::uint8_t c : m_.CategorieNummer)
            CheckCategory(c, 0, categories);
        CheckCategory(m_.BasisMatCat, 1, categories);

        auto checkList = [](size_t size, int count) {
            if (size != size_t(count))
                TJobFileScanner::Fail("volume list incomplete");
        };
        checkList(m_.PrismaVorm.size(), m_.NVolumes8Point);
        checkList(m_.PrismaVormCategorie.size(), m_.NVolumes8Point);
        checkList(m_.CilinderVorm.Coordinaten.size(), m_.NVolumesCilinder);
        checkList(m_.CilinderVorm.Straal.size(), m_.NVolumesCilinder);
        checkList(m_.CilinderCategorie.size(), m_.NVolumesCilinder);
        checkList(m_.LagenVorm.LaagsteWaarde.size(), m_.NVolumesLagen);
        checkList(m_.LagenVormCategorie.size(), m_.NVolumesLagen);
        for (const auto* list : {&m_.PrismaVormCategorie, &m_.CilinderCategorie, &m_.LagenVormCategorie})
            for (std::uint8_t c : *list)
                CheckCategory(c, 1, categories);
    }

    TJobFileScanner s_;
    TData3D& m_ = Model3D;
    bool nodesRead_ = false;
};

} // namespace

bool CheckPathLength(const QString& FileName)
{
    if (FileName.size() <= 255)
        return true;
    LocalizedMessageDlg(LoadUIText(1006), mtError, mbOK);
    return false;
}

bool Write3DJobFile(const QString& FileName)
{
    QString name = FileName;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".Calidrex3D");
    if (!CheckPathLength(name)) {
        JobFailed = true;
        return false;
    }
    TBusyCursor busy;
    ResultsUpToDate = false;
    auto fail = [](const QString& message) {
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        LocalizedMessageDlg(message, mtError, mbOK);
        JobFailed = true;
        return false;
    };
    QString reason = FileInUseReason(name);
    if (!reason.isEmpty())
        return fail(LoadUIText(945) + LoadUIText(947) + QLatin1Char('\n') + reason);
    if (!SaveJobFileBytes(name, Compose3DJobFile(), &reason))
        return fail(LoadUIText(946) + LoadUIText(947) + QLatin1Char('\n') + reason);
    SetDimensionCaption(DimensionCaption());
    return true;
}

bool Read3DJobFile(const QString& FileName)
{
    if (!Features3DEnabled) {
        // This build has no three-dimensional side to take the job.
        LocalizedMessageDlg(LoadUIText(1411) + FileName, mtError, mbOK);
        JobReadFailed = true;
        return false;
    }
    return ReadJobFileFramed(FileName, true, DimensionCaption, [](QByteArray bytes) {
        SetDefaultBoundaryConditions(true);
        BoundaryConditions.resize(FaceCount3D);
        // Not stored in the file: every read starts from one sine curve and car-tunnel RABT-ZTV times.
        DoubleSineCurve = false;
        for (int face = 0; face < FaceCount3D; ++face) {
            RabtZtvTrain[face] = false;
            SetRabtZtvTimes(face);
        }
        TReader3D(std::move(bytes)).Run();
    });
}
