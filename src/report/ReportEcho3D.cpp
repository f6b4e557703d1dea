// Echo of the input of a three-dimensional job.

#include "report/ReportParts.h"

#include "app/FacePolygon3D.h"
#include "app/ResourceLocalizer.h"

#include <algorithm>

namespace report {

// ---------------------------------------------------------------------------
// Three-dimensional echo

// A (temperature, value) table of a category under the column-name line begun in r.
void EchoCategoryPoints(TReportLines& r, const char* units, int rule, const std::vector<TEigenschapPunt>& points,
                        int count, const char* rowEnd)
{
    // TableHead ends the column-name line the caller began in r, then writes the units line and a
    // rule of `rule` dashes. Points 1 to count follow, one line each, ended by rowEnd. Count is
    // not clamped here, so the caller must pass a count that the points vector holds.
    TableHead(r, units, Repeat('-', rule));
    for (int p = 1; p <= count; ++p) {
        const TEigenschapPunt& q = At(points, p);
        r.P() << "  " << R(q.Temp, 9, 3) << Blanks(8) << R(q.Waarde, 8, 3) << rowEnd;
        r.E();
    }
}

// Each category 1..NCategorien gets its number, its description lines, its density and start
// temperature, then its conductivity table and its specific-heat table. Only categories after the
// first get an empty line before them.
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
        // These values sit under the "[kg/m3]" and "[°C]" units line written just above.
        r.P() << Blanks(3) << R(At(m.SM, c), 8, 3) << Blanks(8) << R(At(m.StartTemp, c), 8, 3);
        r.E();
        // The column-name text is begun on this paragraph, and EchoCategoryPoints' TableHead ends
        // it. This conductivity table takes a 35-dash rule and a trailing blank per row, while the
        // specific-heat table below takes 36 dashes and no trailing text.
        EchoCategoryPoints(r.P() << LoadUIText(1059), "    [°C]           [W/m°C]", 35, At(m.Labda, c),
                           At(m.LabdaN, c), " ");
        r.P();
        r.E();
        EchoCategoryPoints(r.P() << LoadUIText(1060), "    [°C]           [J/kg°C]", 36, At(m.SW, c),
                           At(m.SWN, c), "");
    }
}

// This writes a title, column names, units and a 31-dash rule, then one row per block. Here blocks
// are indexed from 0. Each row holds the block's size, its point count and the running sum of
// sizes.
void EchoBlocks(TReportLines& r, int title, int columns, int count, const std::vector<double>& sizes,
                const std::vector<int>& points)
{
    r.S(CN, 10, Black, B) << LoadUIText(title);
    r.E();
    TableHead(r.S(CN, 10, Black) << LoadUIText(columns), " [m]       [-]        [m]", Repeat('-', 31));
    // The running total is the position where each block ends. For example, sizes 0.5 and 1.0 give
    // totals 0.5 and 1.5.
    double total = 0;
    for (int b = 0; b < count; ++b) {
        total += At(sizes, b);
        r.P() << R(At(sizes, b), 8, 3) << Blanks(3) << N(At(points, b)) << Blanks(6) << R(total, 8, 3);
        r.E();
    }
}

// After the base material category, the three directions are listed in X, Y, Z order. Each
// direction has its own title and column-name texts.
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

// The three coordinates are each written 8 wide with 3 decimals, with three blanks between them,
// so that they line up under the volume tables' units lines.
QString XYZ(const VectorType& v)
{
    return R(v.x, 8, 3) + Blanks(3) + R(v.y, 8, 3) + Blanks(3) + R(v.z, 8, 3);
}

void EchoVolumes(TReportLines& r)
{
    const TData3D& m = Model3D;
    // The count is the smallest of NVolumes8Point and the sizes of both vectors, so every index
    // v-1 below stays in range. The heading still depends on NVolumes8Point alone, so it can
    // appear over fewer prisms than that number.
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
            // Each prism row lists its 8 points, numbered 1 to 8.
            for (int p = 1; p <= 8; ++p) {
                r.P() << N(p) << Blanks(7) << XYZ(m.PrismaVorm[size_t(v - 1)][size_t(p - 1)]);
                r.E();
            }
        }
        r.P();
        r.E();
    }
    // As for prisms, the loop count is bounded by all three cylinder vectors, while the heading
    // follows NVolumesCilinder.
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
            // The first two entries of the cylinder's coordinates are printed as rows labelled 1
            // and 2.
            r.S(CN, 10, Black) << "  1" << Blanks(11) << XYZ(ends[0]);
            r.E();
            r.P() << "  2" << Blanks(11) << XYZ(ends[1]);
            r.E();
            TableHead(r.S(CN, 10, Black) << LoadUIText(1075), "     [m]               [-]", Repeat('-', 36));
            // The category is printed through R, as a real number with 3 decimals, unlike the
            // layer volumes below, which print their category through N.
            r.P() << Blanks(3) << R(m.CilinderVorm.Straal[size_t(c - 1)], 8, 3) << Blanks(13)
                  << R(m.CilinderCategorie[size_t(c - 1)], 8, 3);
            r.E();
            r.P();
            r.E();
        }
    }
    // The loop count is bounded by the four layer vectors, so each index v-1 is in range for all
    // of them.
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
            // A direction of 0, 1 or 2 picks an 11-character axis label. Any other value prints 11
            // blanks, so the following columns stay aligned.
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

// This writes a bold "-- " title, the column names, units and separator, then each prepared row on
// its own line. With an empty list it writes only the heading.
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

// The red curve-number label appears only in double-sine mode. `second` switches every printed
// field to its Sinus2 counterpart.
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
    // A virtual edge (a symmetry plane) carries no load, whatever curve the
    // face still holds.
    if (b.VirtueleRand) {
        r.S(CN, 10, Black) << LoadUIText(1083);
        r.E();
        return;
    }
    const int code = b.TEMPVERLOOP;
    // A code outside CurveBlock..CurveRabtZtv gets a single line of text and no table.
    if (code < CurveBlock || code > CurveRabtZtv) {
        r.S(CN, 10, Black) << LoadUIText(1163);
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
        // The constant temperature is the one the face window edits and the
        // calculation uses.
        EchoFaceTable(r, TextNo(1081), TextNo(1082), "      [°C]                  [°C]                 [min.]",
                      "-------------------+----------------------+-------------------",
                      {Blanks(3) + R(b.TEMPTNUL, 8, 3) + Blanks(16) + R(b.LUCHTTEMP, 8, 3) + Blanks(12)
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
        // Rows run from 1 to NPUNTENL, clamped to 0..MaxTablePoints by Count50. Zero points gives
        // the heading with no rows.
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
        // The train choice is kept per face, so f indexes RabtZtvTrain directly.
        r.P() << (RabtZtvTrain[size_t(f)] ? LoadUIText(1155) : LoadUIText(1156));
        r.E();
        break;
    }
}

// For one face this writes the plane heading, the load, the partial-face table or full-face text,
// and then the radiation note.
void EchoFace(TReportLines& r, int f)
{
    const TTempRandvoorwaarden& b = At(BoundaryConditions, f);
    const TData3D& m = Model3D;
    // Both tables have six entries, so f must be 0 to 5. Their order is Z=0, Z=Zmax, X=0, X=Xmax,
    // Y=0, Y=Ymax.
    static const char* const planes[] = {"X-Y ", "X-Y ", "Y-Z ", "Y-Z ", "X-Z ", "X-Z "};
    static const char* const places[] = {"; Z=0", "; Z=Zmax", "; X=0", "; X=Xmax", "; Y=0", "; Y=Ymax"};

    r.S(CN, 10, Blue, B) << planes[f] << LoadUIText(1080) << places[f];
    r.E();
    EchoFaceLoad(r, f, b);

    // A face that is not partial and not virtual gets text 1198. A virtual face was already
    // described by EchoFaceLoad.
    if (!PartialFace3D(m, f)) {
        if (!b.VirtueleRand) {
            r.S(CN, 10, Black) << LoadUIText(1198);
            r.E();
        }
    } else {
        TableHead(r.S(CN, 10, Black) << LoadUIText(1199), LoadUIText(1200), Repeat('-', 19));
        // Four α/β pairs are printed for face f, read at indices 1 to 4.
        for (int p = 1; p <= 4; ++p) {
            r.P() << N(p, 2) << Blanks(5) << R(m.α[size_t(p)][size_t(f)], 5, 3) << "  "
                  << R(m.β[size_t(p)][size_t(f)], 5, 3);
            r.E();
        }
        r.P() << LoadUIText(1201);
        r.E();
        // RestVanDeRand selects how the rest of the face is described. Value 0 gives a
        // heat-transfer coefficient with air temperature, 1 gives a fixed temperature, 2 gives a
        // text line only, and any other value adds nothing.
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
    // The radiation note applies only to the curves in the handled range, minus the
    // constant-temperature one. For example, CurveConstant or a virtual edge prints neither
    // radiation line.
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

// The sections are written in this order: categories, grid, volumes, the faces 0..FaceCount3D-1,
// then the method and output times.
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
    // Only Method3D values 1, 2 and 5 have a text. For any other value the string stays null and
    // no method line is written.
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

} // namespace report
