/*
 * Turns the current three-dimensional job into a labelled, line-based byte layout and reads it
 * back. Compose3DJobFile writes fixed sections in one order, each closed by EndLabel: problem
 * text, mesh, materials, times, base category, 8-point volumes, cylinders, layers, border faces
 * and graphics view. While composing, it resizes or clamps the model's vectors and counts so that
 * every index it writes is in bounds, so composing changes the model. Write3DJobFile completes the
 * name, checks the path and the job's ranges, and saves the bytes. Reading goes from Read3DJobFile
 * through ReadJobFileFramed to Parse3DJobBytes, which resets face state before handing the bytes
 * to jobfile3d::Parse3DJobFile.
 */
#include "app/JobFile3D.h"

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobView3D.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "app/JobFile3DLabels.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

using namespace jobfile3d;

namespace {

QString DimensionCaption3D()
{
    // The caption is "3- ", then UI text 738, then two spaces; it is set after a save and given to
    // the read framing.
    return QStringLiteral("3- ") + LoadUIText(738) + QStringLiteral("  ");
}

qint64 NodeCount(const TData3D& m)
{
    // Each factor is widened to qint64 before multiplying, so a mesh such as 2000×2000×1000 (4e9
    // nodes) does not overflow int.
    return qint64(m.NX) * qint64(m.NY) * qint64(m.NZ);
}

template <typename T>
void SizeAtLeast(std::vector<T>& v, size_t n)
{
    // The vector only grows; entries past n are kept.
    if (v.size() < n)
        v.resize(n);
}

// ---------------------------------------------------------------------------
// Writing

void WriteBlocks(TJobFileLines& w, const QString& label, int count, std::vector<double>& sizes,
                 std::vector<int>& intervals)
{
    // A negative count writes no block lines, and both model vectors are resized to the count, so
    // surplus entries are dropped from the model as well.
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

void WritePairs3D(TJobFileLines& w, const XYBEL& x, const XYBEL& y, int count)
{
    // The tables are 1-based: entries 1..count are written and index 0 is skipped.
    for (int i = 1; i <= count; ++i)
        w.PairLine(x[i], y[i]);
}

// Table counts the file cannot hold become 0.
int StorableCount(int& count)
{
    // The count is taken by reference, so the model's table is emptied too; a count of -3, or one
    // above MaxTablePoints, becomes 0 and no pairs are written.
    if (count < 0 || count > MaxTablePoints)
        count = 0;
    return count;
}

// Writes one face's boundary data as label and value lines in a fixed order that the reader must
// follow field by field. The Boltzmann flag and the emission value come from the model indexed by
// P, not from bc.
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
    WritePairs3D(w, gas.XBRANDL, gas.YBRANDL, gasPoints);
    w.TextLine(LblRadTable);
    WritePairs3D(w, rad.XBRANDSTR, rad.YBRANDSTR, radPoints);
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
    WritePairs3D(w, rws.XBRANDLTan, rws.YBRANDLTan, rwsPoints);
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
    // This gives one entry per face, so WritePlane can index 0..FaceCount3D-1; the vector is never
    // shrunk here.
    if (BoundaryConditions.size() < size_t(FaceCount3D))
        BoundaryConditions.resize(FaceCount3D);
    TJobFileLines w;
    w.TextLine(FirstLine);

    w.TextLine(SecHeaderText);
    // The number of lines comes first, so the reader knows how many text lines to take.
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
    // CategorieNummer is 1-based with slot 0 unused, so it is sized nodes+1; NX=2, NY=3, NZ=4
    // writes 24 lines for indices 1..24.
    m.CategorieNummer.resize(size_t(nodes) + 1);
    for (qint64 n = 1; n <= nodes; ++n)
        w.IntLine(m.CategorieNummer[size_t(n)]);
    w.TextLine(LblMethod);
    w.IntLine(Method3D);
    w.TextLine(EndLabel);

    const int categories = std::max(m.NCategorien, 0);
    m.SizeCategoryLists();
    w.TextLine(SecMaterial);
    w.IntLine(m.NCategorien);
    // For each category, this writes a point count and then that many temperature/value pairs. A
    // count above MaxTablePoints is reset to 0 in the model, and the table is resized to points+1
    // because it is 1-based.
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
        // A category without description keeps its count 0, so that a job
        // saved unchanged is the same file.
        LaagBeschrijving& d = m.CategorieBeschrijvingen[c];
        // The clamped count is stored back, so the model keeps the value that was written.
        d.Count = std::clamp(d.Count, 0, MaxDescriptionLines);
        w.IntLine(d.Count);
        for (int i = 1; i <= d.Count; ++i)
            w.TextLine(d.Lines[i]);
    }
    w.TextLine(EndLabel);

    // At least one output time is written: with OutputTimeCount 0, one time (OutputTimes[1]) goes
    // out. All times share one line, separated by blanks.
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
    // Volume vectors are 0-based, unlike the category tables. Each prism's point list is written
    // in full.
    SizeAtLeast(m.PrismaVorm, size_t(prisms));
    SizeAtLeast(m.PrismaVormCategorie, size_t(prisms));
    w.TextLine(Sec8Point);
    w.IntLine(prisms);
    w.TextLine(Lbl8Coords);
    for (int v = 0; v < prisms; ++v)
        for (const VectorType& p : m.PrismaVorm[v])
            WritePoint(w, p);
    // The category label appears only when there is at least one prism; the cylinder radius and
    // category sections below follow the same rule.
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
    // Each layer line holds the lowest value, the highest value, the category and the direction,
    // in that order.
    for (int v = 0; v < layers; ++v)
        w.Real(m.LagenVorm.LaagsteWaarde[v]).Blank().Real(m.LagenVorm.HoogsteWaarde[v]).Blank()
            .Int(m.LagenVormCategorie[v]).Blank().Int(m.LagenVorm.Richting[v]).End();
    w.TextLine(EndLabel);

    w.TextLine(SecBorder);
    // All faces' boundary blocks come first; then each per-face list is written as one block over
    // all faces.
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
        // For each face, this writes PolygonPoints pairs, with points 1-based and α/β indexed
        // [point][face], followed by one line with rest, Alpha, air temperature and fixed
        // temperature.
        for (int p = 1; p <= PolygonPoints; ++p)
            w.PairLine(m.α[p][P], m.β[p][P]);
        w.Int(m.RestVanDeRand[P]).Blank().Real(m.Alpha[P]).Blank().Real(m.TempLucht[P]).Blank()
            .Real(m.TempVast[P]).End();
    }
    w.TextLine(EndLabel);

    // A list of shown categories that is missing or short shows every other category.
    TJobView3D view = JobView3D(m);
    if (view.TekenenCategorie.empty())
        view.TekenenCategorie.assign(size_t(categories), true);
    else if (view.TekenenCategorie.size() < size_t(categories))
        view.TekenenCategorie.resize(size_t(categories), true);
    // Without a kept view, the padded list is copied into the model, so the model matches what was
    // saved.
    if (!m.KeptView)
        m.TekenenCategorie = view.TekenenCategorie;
    w.TextLine(SecGraphics);
    w.TextLine(LblShowCategories);
    for (int i = 0; i < categories; ++i)
        w.FlagLine(view.TekenenCategorie[size_t(i)]);
    w.TextLine(LblShowPlane);
    w.IntLine(view.KeuzePlotVlak);
    // Only the range for the chosen axis is written (0 x, 1 y, 2 z); any other choice writes
    // nothing after the choice line.
    if (view.KeuzePlotVlak == 0)
        w.Real(view.MinXPlotVlak).Blank().Real(view.MaxXPlotVlak).End();
    else if (view.KeuzePlotVlak == 1)
        w.Real(view.MinYPlotVlak).Blank().Real(view.MaxYPlotVlak).End();
    else if (view.KeuzePlotVlak == 2)
        w.Real(view.MinZPlotVlak).Blank().Real(view.MaxZPlotVlak).End();
    w.TextLine(LblShowOuter);
    w.FlagLine(view.AlleenBuitenOmtrek);
    w.TextLine(LblShowLattice);
    w.IntLine(view.WelkVlakKnopenZichtbaar);
    w.TextLine(EndLabel);
    return w.Bytes();
}

bool CheckPathLength(const QString& FileName)
{
    // Names up to 255 characters pass; longer names show text 1006 and write nothing.
    if (FileName.size() <= 255)
        return true;
    LocalizedMessageDlg(LoadUIText(1006), mtError, mbOK);
    return false;
}

bool Write3DJobFile(const QString& FileName)
{
    QString name = FileName;
    // An extension is added only when the name has no suffix: "job" and "job." both become
    // "job.Calidrex3D", while "job.txt" is kept as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += name.endsWith(QLatin1Char('.')) ? QStringLiteral("Calidrex3D") : QStringLiteral(".Calidrex3D");
    if (!CheckPathLength(name)) {
        JobFailed = true;
        return false;
    }
    // The range check runs before anything is written, so a faulty job leaves the disk untouched.
    if (const TJobFault fault = JobFault3D()) {
        // Saved, it could not be read again.
        LocalizedMessageDlg(LoadUIText(JobText::NotSaved) + fault.Text(), mtError, mbOK);
        JobFailed = true;
        return false;
    }
    TBusyCursor busy;
    // Results are marked stale before the attempt, even when the save then fails.
    ResultsUpToDate = false;
    // Optionally beeps, shows the message and sets JobFailed; it returns false so each caller can
    // return fail(...) directly.
    auto fail = [](const QString& message) {
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        LocalizedMessageDlg(message, mtError, mbOK);
        JobFailed = true;
        return false;
    };
    // A non-empty reason means the file is in use; in that case no save is tried and the reason is
    // shown.
    QString reason = FileInUseReason(name);
    const bool inUse = !reason.isEmpty();
    if (inUse || !SaveJobFileBytes(name, Compose3DJobFile(), &reason)) {
        // A folder that cannot be written to takes precedence; otherwise text 945 (in use) or 946
        // (write failed) is shown, followed by 947 and the reason.
        if (const QString folder = FolderNotWritableText(name); !folder.isEmpty())
            return fail(folder);
        return fail(LoadUIText(inUse ? 945 : 946) + LoadUIText(947) + QLatin1Char('\n') + reason);
    }
    // The name, the 3D flag and the caption are recorded only after a successful save.
    JobFileOnDisk = name;
    JobFileOnDisk3D = true;
    SetDimensionCaption(DimensionCaption3D());
    return true;
}

void Parse3DJobBytes(QByteArray bytes, QStringList* notes)
{
    // Defaults are set before parsing, so the parser only overrides what the file holds.
    SetDefaultBoundaryConditions(true);
    BoundaryConditions.resize(FaceCount3D);
    // Not stored in the file: every read starts from one sine curve and car-tunnel RABT-ZTV times.
    DoubleSineCurve = false;
    for (int face = 0; face < FaceCount3D; ++face) {
        RabtZtvTrain[face] = false;
        SetRabtZtvTimes(face);
    }
    // Face data that InitializeJobData leaves with the model, and that a file of
    // an older version lacks: the previous job's may not stay.
    const TData3D fresh;
    Model3D.BrandInclBoltzMannStraling = fresh.BrandInclBoltzMannStraling;
    Model3D.EmissieOpp = fresh.EmissieOpp;
    Model3D.TypeDeelOppervlak = fresh.TypeDeelOppervlak;
    Model3D.AantalPolygoonPunten = fresh.AantalPolygoonPunten;
    Model3D.CategorieBeschrijvingen.clear();
    if (notes)
        notes->clear();
    // A copy is kept because the bytes are moved into the parser. On a format error, the copy and
    // the error are passed to RefuseCarriageReturnLineEnds before the original error is rethrown.
    TJobFileScanner::RefuseBareCarriageReturns(bytes);
    const QByteArray read = bytes;
    try {
        jobfile3d::Parse3DJobFile(std::move(bytes), notes);
    } catch (const TJobFileFormatError& e) {
        TJobFileScanner::RefuseCarriageReturnLineEnds(read, e);
        throw;
    }
}

bool Read3DJobFile(const QString& FileName, bool tellNotes)
{
    if (!Features3DEnabled) {
        // This build has no three-dimensional side to take the job.
        LocalizedMessageDlg(LoadUIText(1411) + FileName, mtError, mbOK);
        JobReadFailed = true;
        return false;
    }
    QStringList notes;
    // The parse lambda fills notes with the values that took their defaults; framing, failure
    // texts and flags are left to ReadJobFileFramed.
    const bool read = ReadJobFileFramed(FileName, true, DimensionCaption3D,
                                        [&notes](QByteArray bytes) { Parse3DJobBytes(std::move(bytes), &notes); });
    // Notes are shown only after a successful read, and only when the caller asks for them.
    if (read && tellNotes)
        TellReadNotes(notes, FileName);
    return read;
}
