// The reader of the three-dimensional job file.
//
// Sections come in the order the writer writes them, and the labels inside a
// section too; a section ends at "&End" or an empty line. Older files lack only
// what comes later: the view settings, the last labels of a section, the last
// labels of every plane block alike. So a section or a label missing while a
// later one is present, a section or label out of order or repeated, a plane
// block missing or repeated, a line where a section or a label belongs that is
// none of them, and anything after the last section are damage; so is a file
// that ends inside a section or lacks what a calculation needs. Each is refused
// with the line and what was expected there. Every value is read for its field
// and the ranges of the whole job are checked at the end (JobChecks.h).

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile3D.h"
#include "app/JobFile3DLabels.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace jobfile3d {

namespace {

using namespace JobText;

// Category values are stored as std::uint8_t, so a count read within 0..MaxByte fits the byte it
// is cast to without wrapping.
constexpr int MaxByte = 255;

// Trims the label the way the reader trims file lines, so a message quotes "&End" or "Mesh blocks
// X-direction" without the leading spaces the writer puts before it.
QString Quoted(const QString& label)
{
    return QLatin1Char('"') + TrimControls(label) + QLatin1Char('"');
}

// Multiplies in 64 bits, not int: 3000·3000·3000 = 27,000,000,000 does not fit in int but does fit
// in qint64, and Nodes then refuses it as above MaxGridNodes3D.
qint64 NodeCount(const TData3D& m)
{
    return qint64(m.NX) * qint64(m.NY) * qint64(m.NZ);
}

// The sections in the order the writer writes them.
const std::array<const QString*, 10> Sections = {&SecHeaderText, &SecMesh,   &SecMaterial, &SecTimes,  &SecBaseCategory,
                                                 &Sec8Point,     &SecCylinder, &SecLayer,  &SecBorder, &SecGraphics};
// The sections without which no calculation can be made.
const std::array<const QString*, 4> RequiredSections = {&SecMesh, &SecMaterial, &SecTimes, &SecBorder};

// A label of a section, what reads its values, and what says the values the
// job takes without it (for a file of an older version, which lacks it).
struct TLabel {
    // Points at one of the label constants. It is compared trimmed against the file line and
    // quoted in messages and notes.
    const QString* Text;
    // Reads the value lines that belong to the label. Labels or Border call it right after the
    // label line has matched.
    std::function<void()> Read;
    // Stays empty for labels that take no values of their own. An empty one adds nothing to the
    // note that NoteMissingLabels builds, although the label is still named there.
    std::function<QStringList()> Taken = {};
};

// Reads one job file in a single pass. Run walks the sections in written order, and each section
// method reads its labels through Labels (Border has its own loop). Values go straight into
// Model3D through m_ and into the other job globals. Notes about values taken by default wait in
// taken_ until Check has passed. Any refusal throws TJobFileFormatError out of Run.
class TReader3D {
public:
    // The bytes are moved into the scanner. With notes null, no note is built or handed out.
    TReader3D(QByteArray bytes, QStringList* notes)
        : s_(std::move(bytes)), notes_(notes)
    {
    }

    void Run()
    {
        // This line is read and discarded without comparing it to FirstLine, so any title line is
        // accepted.
        s_.ReadLine(); // any first line
        // Index into Sections of the section started last; -1 before any.
        int last = -1;
        // Indexed like Sections; after the loop it tells which sections the file held.
        std::array<bool, Sections.size()> seen{};
        while (!s_.AtEnd()) {
            const QString line = TrimControls(s_.ReadLine());
            // Blank lines, and the end of a section that an empty line ended, are passed.
            if (line.isEmpty() || line == EndLabel)
                continue;
            // Only the next section in the written order may start here.
            const QString expected = last + 1 < int(Sections.size()) ? Quoted(*Sections[size_t(last + 1)])
                                                                     : LoadUIText(EndOfFile);
            // Only the section after `last` may start here. For example, after "&Mesh properties"
            // (last = 1) a "&Times of output" line is refused, because "&Material properties" is
            // expected. After the graphics section (last = 9), any further non-blank line is
            // refused with the end of the file expected.
            if (last + 1 >= int(Sections.size()) || line != *Sections[size_t(last + 1)])
                Unexpected(line, expected);
            ++last;
            seen[size_t(last)] = true;
            ReadSection(*Sections[size_t(last)]);
        }
        // Since no section can be skipped, a required section is unseen only when the file ended
        // before it. The refusal is given at the scanner's current line and names the section.
        for (const QString* name : RequiredSections)
            if (!seen[size_t(std::find(Sections.begin(), Sections.end(), name) - Sections.begin())])
                TJobFileScanner::FailAt(s_.Line(), LoadUIText(MissingSection).arg(Quoted(*name)));
        // Only the last section is left out by older versions.
        if (!seen.back())
            NoteTaken(s_.Line(), {Quoted(SecGraphics)}, [this] { return GraphicsTaken(); });
        // Notes in taken_ reach notes_ only after Check passes, so a refused file hands out none
        // of them. Body-length notes from TakeBlockLengths were already appended during the read.
        Check();
        // Each note becomes one string: its head, then one line per value, joined by newlines. The
        // Values functions run here, so they show what the job holds after the whole read and
        // Check.
        if (notes_)
            for (const TTakenNote& note : taken_)
                notes_->append((QStringList{note.Head} + note.Values()).join(QLatin1Char('\n')));
    }

private:
    // Chooses by address, not by text. `name` is always a reference into the Sections constants,
    // so comparing addresses is enough, and anything unmatched is the last section, Graphics.
    void ReadSection(const QString& name)
    {
        if (&name == &SecHeaderText)
            HeaderText();
        else if (&name == &SecMesh)
            Mesh();
        else if (&name == &SecMaterial)
            Material();
        else if (&name == &SecTimes)
            Times();
        else if (&name == &SecBaseCategory)
            BaseCategory();
        else if (&name == &Sec8Point)
            PrismVolumes();
        else if (&name == &SecCylinder)
            CylinderVolumes();
        else if (&name == &SecLayer)
            LayerVolumes();
        else if (&name == &SecBorder)
            Border();
        else
            Graphics();
    }

    // Values the job takes because the file lacks the labels `what` (quoted),
    // said once the job is read: the line where they would be, then each value.
    struct TTakenNote {
        // The DefaultsMissing text, filled with the line where the labels would stand and the
        // quoted labels.
        QString Head;
        // Evaluated only when Run hands out the notes, not when the note is made.
        std::function<QStringList()> Values;
    };
    // Queues a note. Its values are computed later, so they reflect the job at the end of the
    // read.
    void NoteTaken(int line, const QStringList& what, std::function<QStringList()> values)
    {
        taken_.push_back({LoadUIText(DefaultsMissing).arg(line).arg(what.join(QStringLiteral(", "))), std::move(values)});
    }
    // The labels from `first` on, which the section ending at the last line read lacks.
    void NoteMissingLabels(const std::vector<TLabel>& labels, size_t first)
    {
        QStringList what;
        std::vector<std::function<QStringList()>> taken;
        for (size_t i = first; i < labels.size(); ++i) {
            what << Quoted(*labels[i].Text);
            // Every missing label from `first` on is named in the head, but only those with a
            // Taken function add values.
            if (labels[i].Taken)
                taken.push_back(labels[i].Taken);
        }
        // Labels without values of their own (the lists of no volumes) take nothing.
        if (taken.empty())
            return;
        // LastLine is the "&End" or empty line that closed the section, where the missing labels
        // would have stood. The lambda copies the Taken functions, because `labels` is a temporary
        // that ends with the section.
        NoteTaken(s_.LastLine(), what, [taken] {
            QStringList out;
            for (const auto& values : taken)
                out << values();
            return out;
        });
    }
    // "face 0-5, start temperature [°C]: 10" when every face has the value,
    // else one line per face.
    static QStringList FaceValues(int text, int index, const std::function<double(int)>& value)
    {
        QStringList out;
        bool same = true;
        // Exact == against face 0. Values that differ only by rounding still give one line per
        // face.
        for (int P = 1; P < FaceCount3D; ++P)
            same = same && value(P) == value(0);
        // For example, when every face has start temperature 10, one line names faces "0-N" (N =
        // FaceCount3D - 1), with the field named without a face.
        if (same)
            return {LoadUIText(Face).arg(QStringLiteral("0-%1").arg(FaceCount3D - 1)) + QStringLiteral(", ") +
                    TakenValueText(JobField(text, index), value(0))};
        // Otherwise one line per face, each naming its face through FaceField.
        for (int P = 0; P < FaceCount3D; ++P)
            out << TakenValueText(FaceField(P, text, index), value(P));
        return out;
    }
    // Used when the whole graphics section is missing: one line per entry of TekenenCategorie as
    // it then stands (numbered from 1), then the plot plane, outer-only and lattice settings.
    QStringList GraphicsTaken() const
    {
        QStringList out;
        for (int c = 1; c <= int(m_.TekenenCategorie.size()); ++c)
            out << TakenValueText(JobField(ShownCategory, c), m_.TekenenCategorie[size_t(c - 1)]);
        out << TakenValueText(JobField(PlotPlane), m_.KeuzePlotVlak)
            << TakenValueText(JobField(OuterOnly), m_.AlleenBuitenOmtrek)
            << TakenValueText(JobField(LatticePlane), m_.WelkVlakKnopenZichtbaar);
        return out;
    }
    // What a plane label sets, on every face.
    static std::function<QStringList()> FacesTaken(std::vector<std::pair<TJobField, std::function<double(int)>>> fields)
    {
        // The returned function owns the field list, so it outlives the locals of PlaneLabels.
        // Each field yields either one line or one line per face through FaceValues.
        return [fields = std::move(fields)] {
            QStringList out;
            for (const auto& [field, value] : fields)
                out << FaceValues(field.Text, field.Index, value);
            return out;
        };
    }

    // The scanner's Fail throws, so this never returns. The message shows the offending line and
    // what was expected there.
    [[noreturn]] void Unexpected(const QString& line, const QString& expected) const
    {
        s_.Fail(LoadUIText(JobText::Unexpected).arg(ShownJobText(line), expected));
    }

    // The next line of a section, trimmed; the end of the file is refused.
    QString SectionLine(const QString& expected)
    {
        // A file that ends inside a section is refused here with what was expected. It is not
        // treated as an empty line, which would quietly close the section.
        if (s_.AtEnd())
            TJobFileScanner::FailAt(s_.Line(), LoadUIText(EndsHere).arg(expected));
        return TrimControls(s_.ReadLine());
    }

    // The labels of a section until "&End" or an empty line, in the order of
    // `labels`: each label follows the one before it. Older files lack only the
    // last ones; the first `required` are in every file. A missing one is
    // refused at the line where the section ends.
    void Labels(const std::vector<TLabel>& labels, size_t required)
    {
        // Index of the label expected next, which is also the number of labels read so far.
        size_t next = 0;
        // Evaluated at each use because `next` changes. Once all labels are read, only "&End" is
        // expected.
        const auto expected = [&] { return next < labels.size() ? Quoted(*labels[next].Text) : Quoted(EndLabel); };
        for (;;) {
            const QString label = SectionLine(expected());
            // An empty line closes a section just as "&End" does.
            if (label == EndLabel || label.isEmpty()) {
                // For example, the mesh section with required = 4 may end after the
                // total-dimensions label (next = 4). If it ends after the Z blocks (next = 3), it
                // is refused with the total-dimensions label expected.
                if (next < required)
                    Unexpected(label, expected());
                // Notes the labels from `next` on; when every label was read, nothing is noted.
                NoteMissingLabels(labels, next);
                return;
            }
            // The only accepted line is labels[next], so a label out of order, repeated, unknown
            // or beyond the last is refused here.
            if (next >= labels.size() || label != TrimControls(*labels[next].Text))
                Unexpected(label, expected());
            label_ = label;
            // Read consumes the label's value lines; the loop then expects the label after it.
            labels[next++].Read();
        }
    }

    // The "&End" of a section of one value.
    void SectionEnd()
    {
        // Used by the header text and base category sections, which hold one value. After that
        // value only "&End" or an empty line may follow.
        const QString line = SectionLine(Quoted(EndLabel));
        if (line != EndLabel && !line.isEmpty())
            Unexpected(line, Quoted(EndLabel));
    }

    // ---- values
    VectorType PointLine(const TJobField& field)
    {
        // x, y and z come from one line, all tagged with the same field; EndLine closes that line.
        VectorType p;
        p.x = s_.Real(field);
        p.y = s_.Real(field);
        p.z = s_.Real(field);
        s_.EndLine();
        return p;
    }
    // A corner of an eight-point volume, refused at its line when it lies far outside the body.
    VectorType CornerLine(const TJobField& field)
    {
        // VolumeCornerFault checks each axis in turn, and the first non-empty reason is thrown.
        const VectorType p = PointLine(field);
        const double coordinates[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis)
            if (const QString reason = VolumeCornerFault(coordinates[axis], axis); !reason.isEmpty()) {
                // Refused at LastLine, the corner's own line just ended by PointLine. The field
                // name says which volume the corner belongs to.
                TJobFileFormatError e(s_.LastLine(), reason);
                e.SetField(field.Name());
                throw e;
            }
        return p;
    }
    // Reads `count` lines of one time and one value each into indices 1..count; index 0 is not
    // written. With count 0 no line is read.
    void PairLines(XYBEL& x, XYBEL& y, int count, int face, int timeText, int valueText)
    {
        for (int i = 1; i <= count; ++i) {
            x[i] = s_.Real(FaceField(face, timeText, i));
            y[i] = s_.Real(FaceField(face, valueText, i));
            s_.EndLine();
        }
    }
    // Counts of lists that grow as they are read: bounded by what is left of the file.
    int ListCountLine(int text)
    {
        // The remaining bytes bound the count, capped at MaxJobFileBytes. For example, a file with
        // 200 bytes left cannot claim a million items, and the count is refused before any list
        // grows.
        return s_.CountLine(JobField(text), 0, int(std::min<qint64>(s_.Remaining(), MaxJobFileBytes)));
    }

    // ---- sections
    void HeaderText()
    {
        // Lines are appended below, so the text is cleared first and only this file's lines
        // remain.
        ProblemText.clear();
        const int lines = ListCountLine(ProblemLines);
        // Lines are taken raw, not trimmed, so the text keeps its leading spaces and empty lines,
        // and such a line never closes the section.
        for (int i = 0; i < lines; ++i)
            ProblemText.append(s_.ReadLine());
        SectionEnd();
    }

    // `axis` (0, 1, 2) offsets the field texts, so axis 2 reports BlockCountX + 2, the Z count.
    // The count is at least 1 and at most the lesser of the remaining bytes and MaxGridNodes3D.
    void Blocks(int axis, int& count, std::vector<double>& sizes, std::vector<int>& intervals)
    {
        const int n = s_.CountLine(JobField(BlockCountX + axis), 1,
                                   int(std::min<qint64>(s_.Remaining(), MaxGridNodes3D)));
        // Lists are rebuilt one block per line: size, then number of intervals.
        sizes.clear();
        intervals.clear();
        for (int i = 0; i < n; ++i) {
            sizes.push_back(s_.Real(JobField(BlockSizeX + axis, i + 1)));
            intervals.push_back(s_.Int(JobField(BlockIntervalsX + axis, i + 1)));
            s_.EndLine();
        }
        // The count is set only after every block line is read, so it matches the list sizes.
        count = n;
    }

    void Nodes()
    {
        // Each count alone is bounded by 1..MaxGridNodes3D; their product is checked next.
        m_.NX = s_.Count(JobField(GridPointsX), 1, int(MaxGridNodes3D));
        m_.NY = s_.Count(JobField(GridPointsX + 1), 1, int(MaxGridNodes3D));
        m_.NZ = s_.Count(JobField(GridPointsX + 2), 1, int(MaxGridNodes3D));
        s_.EndLine();
        const qint64 nodes = NodeCount(m_);
        // For example, 300·300·200 = 18,000,000 is refused at the counts' line, even though each
        // count alone passes.
        if (nodes > MaxGridNodes3D) {
            TJobFileFormatError e(s_.LastLine(), CountFault(nodes, 1, MaxGridNodes3D));
            e.SetField(JobField(GridPoints).Name());
            throw e;
        }
        // The three body lengths follow on the next line. TakeBlockLengths needs the block lists,
        // which Labels guarantees are read before the total-dimensions label.
        double* lengths[3] = {&m_.MaxXCoord, &m_.MaxYCoord, &m_.MaxZCoord};
        for (int axis = 0; axis < 3; ++axis)
            *lengths[axis] = s_.Real(JobField(BodyLengthX + axis));
        TakeBlockLengths(s_.LastLine());
        s_.EndLine();
        // The list is 1-based: index 0 holds a placeholder 0, and node n sits at index n.
        m_.CategorieNummer.clear();
        // Grows as values come, so a short file cannot claim a large block of memory.
        m_.CategorieNummer.reserve(size_t(std::min<qint64>(nodes, s_.Remaining() / 2) + 1));
        m_.CategorieNummer.push_back(0);
        // One node a line: the line of a node follows from that of the first, so
        // the lines of a large grid need not be kept.
        firstNodeLine_ = s_.Line();
        // One line per node. For example, a 20·10·5 grid gives 1000 lines.
        for (qint64 n = 1; n <= nodes; ++n) {
            try {
                // Each category is only bounded by 0..MaxCategories here. A category above the
                // job's own count is left to JobFault3D in Check.
                m_.CategorieNummer.push_back(std::uint8_t(s_.ReadCount(0, MaxCategories)));
            } catch (TJobFileFormatError& e) {
                e.SetField(JobField(NodeCategory, int(n)).Name());
                throw;
            }
            s_.EndLine();
        }
        // Tells Mesh that the total-dimensions label was present and the node list read.
        nodesRead_ = true;
    }

    // The body is as long as its blocks together: a length that says
    // otherwise (beyond the rounding of the written digits) is replaced by
    // theirs, and the note says so.
    void TakeBlockLengths(int line)
    {
        const std::vector<double>* blocks[3] = {&m_.BlokXCoord, &m_.BlokYCoord, &m_.BlokZCoord};
        double* lengths[3] = {&m_.MaxXCoord, &m_.MaxYCoord, &m_.MaxZCoord};
        for (int axis = 0; axis < 3; ++axis) {
            double sum = 0;
            for (const double block : *blocks[axis])
                sum += block;
            const double written = *lengths[axis];
            // Relative tolerance of 1e-9 of the larger magnitude. For example, written 2.5 against
            // blocks 1.2 + 1.3 passes despite rounding, while written 2.6 is replaced by 2.5.
            if (std::fabs(written - sum) <= 1e-9 * std::max(std::fabs(written), std::fabs(sum)))
                continue;
            *lengths[axis] = sum;
            // Without notes the length is still replaced, only not reported.
            if (!notes_)
                continue;
            // The error object is built only for its line-and-field text and is never thrown. Both
            // lengths are shown with 15 significant digits.
            TJobFileFormatError note(line,
                                     LoadUIText(BodyLengthTaken).arg(SignificantText(written, 15), SignificantText(sum, 15)));
            note.SetField(JobField(BodyLengthX + axis).Name());
            notes_->append(note.Text());
        }
    }

    // The first four labels are required; only the calculation method may be missing, and its note
    // reports Method3D as the job holds it.
    void Mesh()
    {
        Labels({{&LblBlocksX, [this] { Blocks(0, m_.AantalBlokkenXRichting, m_.BlokXCoord, m_.NXBlok); }},
                {&LblBlocksY, [this] { Blocks(1, m_.AantalBlokkenYRichting, m_.BlokYCoord, m_.NYBlok); }},
                {&LblBlocksZ, [this] { Blocks(2, m_.AantalBlokkenZRichting, m_.BlokZCoord, m_.NZBlok); }},
                {&LblTotal, [this] { Nodes(); }},
                {&LblMethod, [this] { Method3D = s_.IntLine(JobField(Method)); },
                 [] { return QStringList{TakenValueText(JobField(Method), Method3D)}; }}},
               4);
        // Refused at the line that closed the section if the node list never came.
        if (!nodesRead_)
            TJobFileScanner::FailAt(s_.LastLine(), LoadUIText(MissingSection).arg(Quoted(LblTotal)));
    }

    // For each category 1..NCategorien: a count line checked by TablePointsFault, then that many
    // lines of temperature and value. Each table gets points + 1 entries, so points are 1-based.
    void CategoryTables(std::vector<std::uint8_t>& counts, TCategorieEigenschappen& tables, int countText,
                        int tempText, int valueText)
    {
        for (int c = 1; c <= m_.NCategorien; ++c) {
            const int points = s_.CountLine(CategoryField(c, countText), TablePointsFault);
            counts[c] = std::uint8_t(points);
            tables[c].assign(size_t(points) + 1, TEigenschapPunt{});
            for (int p = 1; p <= points; ++p) {
                tables[c][p].Temp = s_.Real(CategoryField(c, tempText, p));
                tables[c][p].Waarde = s_.Real(CategoryField(c, valueText, p));
                s_.EndLine();
            }
        }
    }

    // For each category: a count of 0..MaxDescriptionLines, then that many raw lines into
    // Lines[1..Count]. This replaces the category's whole description.
    void Descriptions()
    {
        for (int c = 1; c <= m_.NCategorien; ++c) {
            LaagBeschrijving d;
            d.Count = s_.CountLine(CategoryField(c, DescriptionLines), 0, MaxDescriptionLines);
            for (int i = 1; i <= d.Count; ++i)
                d.Lines[i] = s_.ReadLine();
            m_.CategorieBeschrijvingen[c] = d;
        }
    }

    void Material()
    {
        // The category count stands on the line after the section title, before any label.
        // SizeCategoryLists must run before the labels fill the per-category lists.
        m_.NCategorien = s_.CountLine(JobField(Categories), 1, MaxCategories);
        m_.SizeCategoryLists();
        // One value per line, one line per category, at indices 1..NCategorien.
        const auto perCategory = [this](std::vector<double>& list, int text) {
            for (int c = 1; c <= m_.NCategorien; ++c)
                list[size_t(c)] = s_.RealLine(CategoryField(c, text));
        };
        // Four labels are required; the description may be missing, and its note lists each
        // category's description line count as the job holds it.
        Labels({{&LblConduction, [this] { CategoryTables(m_.LabdaN, m_.Labda, ConductivityCount, ConductivityTemp, ConductivityValue); }},
                {&LblCapacity, [this] { CategoryTables(m_.SWN, m_.SW, HeatCount, HeatTemp, HeatValue); }},
                {&LblMass, [&] { perCategory(m_.SM, Density); }},
                {&LblCategoryStart, [&] { perCategory(m_.StartTemp, StartTemperature); }},
                {&LblDescription, [this] { Descriptions(); },
                 [this] {
                     QStringList out;
                     for (int c = 1; c <= m_.NCategorien; ++c)
                         out << TakenValueText(CategoryField(c, DescriptionLines),
                                               m_.CategorieBeschrijvingen[size_t(c)].Count);
                     return out;
                 }}},
               4);
    }

    void Times()
    {
        Labels({{&LblTimeCounts,
                 [this] {
                     // Both counts sit on one line; their ranges come from the two fault
                     // functions.
                     TimeStepCount = s_.Count(JobField(TimeSteps), TimeStepCountFault);
                     OutputTimeCount = s_.Count(JobField(OutputCount), OutputTimeCountFault);
                     s_.EndLine();
                 }},
                {&LblTimes, [this] {
                     // All output times sit on one line, at indices 1..OutputTimeCount, which
                     // depends on the count label read before it.
                     for (int i = 1; i <= OutputTimeCount; ++i)
                         OutputTimes[i] = s_.Real(JobField(OutputTime, i));
                     s_.EndLine();
                 }}},
               2);
    }

    void BaseCategory()
    {
        // Bounded here only by 1..MaxCategories.
        m_.BasisMatCat = s_.CountLine(JobField(JobText::BaseCategory), 1, MaxCategories);
        SectionEnd();
    }

    void ReadCategories(std::vector<std::uint8_t>& list, int count, int text)
    {
        list.clear();
        // One category per line, 0..MaxByte, replacing the list.
        for (int v = 0; v < count; ++v)
            list.push_back(std::uint8_t(s_.CountLine(JobField(text, v + 1), 0, MaxByte)));
    }

    void PrismVolumes()
    {
        // The volume count comes right after the section title. With zero volumes both labels may
        // be missing (required 0); a positive count requires both.
        m_.NVolumes8Point = ListCountLine(PrismCount);
        m_.PrismaVorm.clear();
        m_.PrismaVormCategorie.clear();
        Labels({{&Lbl8Coords,
                 [this] {
                     // Cleared again so the list ends up exactly NVolumes8Point long, one
                     // TPrismaVorm8 per volume, one corner per line.
                     m_.PrismaVorm.clear();
                     for (int v = 0; v < m_.NVolumes8Point; ++v) {
                         TPrismaVorm8 corners;
                         for (VectorType& p : corners)
                             p = CornerLine(JobField(CornerPoints, v + 1));
                         m_.PrismaVorm.push_back(corners);
                     }
                 }},
                {&Lbl8Categories, [this] { ReadCategories(m_.PrismaVormCategorie, m_.NVolumes8Point, PrismCategory); }}},
               m_.NVolumes8Point > 0 ? 2 : 0);
    }

    void CylinderVolumes()
    {
        // A positive count requires all three labels: the axis ends, the radii and the categories.
        m_.NVolumesCilinder = ListCountLine(CylinderCount);
        m_.CilinderVorm = TCilinderVorm{};
        m_.CilinderCategorie.clear();
        Labels({{&LblCylCoords,
                 [this] {
                     m_.CilinderVorm.Coordinaten.clear();
                     for (int v = 0; v < m_.NVolumesCilinder; ++v) {
                         std::array<VectorType, 2> axis;
                         // Each cylinder takes two lines, the two end points of its axis.
                         axis[0] = PointLine(JobField(AxisPoints, v + 1));
                         axis[1] = PointLine(JobField(AxisPoints, v + 1));
                         m_.CilinderVorm.Coordinaten.push_back(axis);
                     }
                 }},
                {&LblCylRadius,
                 [this] {
                     m_.CilinderVorm.Straal.clear();
                     for (int v = 0; v < m_.NVolumesCilinder; ++v)
                         m_.CilinderVorm.Straal.push_back(s_.RealLine(JobField(CylinderRadius, v + 1)));
                 }},
                {&LblCylCategories, [this] { ReadCategories(m_.CilinderCategorie, m_.NVolumesCilinder, CylinderCategory); }}},
               m_.NVolumesCilinder > 0 ? 3 : 0);
    }

    void LayerVolumes()
    {
        // One label holds everything, required only when the count is positive.
        m_.NVolumesLagen = ListCountLine(LayerVolumeCount);
        m_.LagenVorm = TLagenVorm{};
        m_.LagenVormCategorie.clear();
        Labels({{&LblLayerCoords, [this] {
                     m_.LagenVorm = TLagenVorm{};
                     m_.LagenVormCategorie.clear();
                     for (int v = 0; v < m_.NVolumesLagen; ++v) {
                         // One line per volume: low value, high value, category (0..MaxByte) and
                         // axis.
                         m_.LagenVorm.LaagsteWaarde.push_back(s_.Real(JobField(LayerVolumeLow, v + 1)));
                         m_.LagenVorm.HoogsteWaarde.push_back(s_.Real(JobField(LayerVolumeHigh, v + 1)));
                         m_.LagenVormCategorie.push_back(
                             std::uint8_t(s_.Count(JobField(LayerVolumeCategory, v + 1), 0, MaxByte)));
                         m_.LagenVorm.Richting.push_back(s_.Int(JobField(LayerVolumeAxis, v + 1)));
                         s_.EndLine();
                     }
                 }}},
               m_.NVolumesLagen > 0 ? 1 : 0);
    }

    void Border();
    std::vector<TLabel> PlaneLabels();
    std::vector<TLabel> PlaneLoadLabels();
    void PartialLoads();

    void Graphics()
    {
        // No label is required, so the section may stop after any of them. Each Taken reports the
        // value the job keeps.
        Labels({{&LblShowCategories,
                 [this] {
                     // One flag per line for categories 1..NCategorien, stored 0-based. The
                     // material section, read earlier, gives the count.
                     m_.TekenenCategorie.assign(size_t(m_.NCategorien), false);
                     for (int i = 0; i < m_.NCategorien; ++i)
                         m_.TekenenCategorie[size_t(i)] = s_.FlagLine(JobField(ShownCategory, i + 1));
                 },
                 [this] {
                     QStringList out;
                     for (int c = 1; c <= int(m_.TekenenCategorie.size()); ++c)
                         out << TakenValueText(JobField(ShownCategory, c), m_.TekenenCategorie[size_t(c - 1)]);
                     return out;
                 }},
                {&LblShowPlane,
                 [this] {
                     m_.KeuzePlotVlak = s_.IntLine(JobField(PlotPlane));
                     double* limits[3][2] = {{&m_.MinXPlotVlak, &m_.MaxXPlotVlak},
                                             {&m_.MinYPlotVlak, &m_.MaxYPlotVlak},
                                             {&m_.MinZPlotVlak, &m_.MaxZPlotVlak}};
                     // A limits line follows only when the plane choice is 0, 1 or 2, and it sets
                     // that axis' pair. For example, 1 sets MinYPlotVlak and MaxYPlotVlak; other
                     // choices have no limits line.
                     if (m_.KeuzePlotVlak >= 0 && m_.KeuzePlotVlak <= 2) {
                         *limits[m_.KeuzePlotVlak][0] = s_.Real(JobField(PlotLimits, 1));
                         *limits[m_.KeuzePlotVlak][1] = s_.Real(JobField(PlotLimits, 2));
                         s_.EndLine();
                     }
                 },
                 [this] { return QStringList{TakenValueText(JobField(PlotPlane), m_.KeuzePlotVlak)}; }},
                {&LblShowOuter, [this] { m_.AlleenBuitenOmtrek = s_.FlagLine(JobField(OuterOnly)); },
                 [this] { return QStringList{TakenValueText(JobField(OuterOnly), m_.AlleenBuitenOmtrek)}; }},
                {&LblShowLattice, [this] { m_.WelkVlakKnopenZichtbaar = s_.IntLine(JobField(LatticePlane)); },
                 [this] { return QStringList{TakenValueText(JobField(LatticePlane), m_.WelkVlakKnopenZichtbaar)}; }}},
               0);
    }

    // ---- the model as a whole
    void Check()
    {
        // Sized again with NCategorien as finally read, before the checks.
        m_.SizeCategoryLists();
        // A non-empty flag list is brought to NCategorien entries, with new ones true; an empty
        // one stays empty.
        if (!m_.TekenenCategorie.empty())
            m_.TekenenCategorie.resize(size_t(m_.NCategorien), true);
        // Lists shorter than their count: a label with the values is missing.
        const auto complete = [this](size_t size, int count, const QString& label) {
            // A list whose size differs from its volume count is refused as a missing label at the
            // current line.
            if (size != size_t(count))
                TJobFileScanner::FailAt(s_.Line(), LoadUIText(MissingSection).arg(Quoted(label)));
        };
        complete(m_.PrismaVorm.size(), m_.NVolumes8Point, Lbl8Coords);
        complete(m_.PrismaVormCategorie.size(), m_.NVolumes8Point, Lbl8Categories);
        complete(m_.CilinderVorm.Coordinaten.size(), m_.NVolumesCilinder, LblCylCoords);
        complete(m_.CilinderVorm.Straal.size(), m_.NVolumesCilinder, LblCylRadius);
        complete(m_.CilinderCategorie.size(), m_.NVolumesCilinder, LblCylCategories);
        complete(m_.LagenVorm.LaagsteWaarde.size(), m_.NVolumesLagen, LblLayerCoords);
        const TJobFault fault = JobFault3D();
        if (fault && fault.Field.Text == NodeCategory) {
            TJobFileFormatError e(firstNodeLine_ + fault.Field.Index - 1, fault.Reason);
            e.SetField(fault.Field.Name());
            throw e;
        }
        // Refuse handles any other fault, or none.
        s_.Refuse(fault);
    }

    // Holds the bytes, counts lines and reads every value.
    TJobFileScanner s_;
    QStringList* notes_ = nullptr;
    // The reader writes straight into the global Model3D. BoundaryConditions, Method3D and the
    // time globals are written directly too.
    TData3D& m_ = Model3D;
    bool nodesRead_ = false;
    // Line of node 1, from which Check derives the line of any node.
    int firstNodeLine_ = 0;
    // Face of the current plane block, -1 before the first. The plane label lambdas read it when
    // called, not when built.
    int plane_ = -1;
    QString label_; // the label whose values are read
    std::vector<TTakenNote> taken_;
};

// The labels of one plane block, for the plane read last: its loads, then its surface.
std::vector<TLabel> TReader3D::PlaneLabels()
{
    // Load labels first, then the surface labels, in written order.
    std::vector<TLabel> labels = PlaneLoadLabels();
    // Looks up plane_ at each call, so the one label list serves every block.
    const auto bc = [this]() -> TTempRandvoorwaarden& { return BoundaryConditions[size_t(plane_)]; };
    const auto f = [this](int text, int index = 0) { return FaceField(plane_, text, index); };
    // Reads any face, for the notes that cover all faces.
    const auto on = [](int P) -> const TTempRandvoorwaarden& { return BoundaryConditions[size_t(P)]; };
    const TData3D& m = m_;
    std::vector<TLabel> surface = {
        {&LblRwsCooling, [=, this] { bc().RWSBrandkromme.InclAfkoelfase = s_.FlagLine(f(RwsCooling)); },
         FacesTaken({{JobField(RwsCooling), [on](int P) { return on(P).RWSBrandkromme.InclAfkoelfase; }}})},
        {&LblPlaneStart, [=, this] { bc().TEMPTNUL = s_.RealLine(f(StartTemperature)); },
         FacesTaken({{JobField(StartTemperature), [on](int P) { return on(P).TEMPTNUL; }}})},
        {&LblVirtual, [=, this] { bc().VirtueleRand = s_.FlagLine(f(VirtualEdge)); },
         FacesTaken({{JobField(VirtualEdge), [on](int P) { return on(P).VirtueleRand; }}})},
        {&LblDirect, [=, this] { bc().DirectOpgelegdeTemp = s_.FlagLine(f(Prescribed)); },
         FacesTaken({{JobField(Prescribed), [on](int P) { return on(P).DirectOpgelegdeTemp; }}})},
        {&LblConstant, [=, this] { bc().ConstanteTemp = s_.RealLine(f(ConstantTemperature)); },
         FacesTaken({{JobField(ConstantTemperature), [on](int P) { return on(P).ConstanteTemp; }}})},
        {&LblBoltzmann, [=, this] { m_.BrandInclBoltzMannStraling[size_t(plane_)] = s_.FlagLine(f(Boltzmann)); },
         FacesTaken({{JobField(Boltzmann), [&m](int P) { return m.BrandInclBoltzMannStraling[size_t(P)]; }}})},
        {&LblEmission, [=, this] { m_.EmissieOpp[size_t(plane_)] = s_.RealLine(f(SurfaceEmission)); },
         FacesTaken({{JobField(SurfaceEmission), [&m](int P) { return m.EmissieOpp[size_t(P)]; }}})},
    };
    // The surface labels are appended after the load labels.
    labels.insert(labels.end(), surface.begin(), surface.end());
    return labels;
}

std::vector<TLabel> TReader3D::PlaneLoadLabels()
{
    const auto bc = [this]() -> TTempRandvoorwaarden& { return BoundaryConditions[size_t(plane_)]; };
    const auto f = [this](int text, int index = 0) { return FaceField(plane_, text, index); };
    const auto on = [](int P) -> const TTempRandvoorwaarden& { return BoundaryConditions[size_t(P)]; };
    // The points of a table of every face, as many as the faces' counts say.
    const auto points = [on](int countText, int timeText, int valueText, auto count, auto x, auto y) {
        return [=] {
            int most = 0;
            for (int P = 0; P < FaceCount3D; ++P)
                most = std::max(most, std::clamp(count(on(P)), 0, MaxTablePoints));
            QStringList out = FaceValues(countText, 0, [=](int P) { return count(on(P)); });
            for (int i = 1; i <= most; ++i) {
                out << FaceValues(timeText, i, [=](int P) { return x(on(P))[size_t(i)]; });
                out << FaceValues(valueText, i, [=](int P) { return y(on(P))[size_t(i)]; });
            }
            return out;
        };
    };
    return {
        {&LblKind,
         [=, this] {
             // The kind and both curve choices sit on one line.
             bc().TypeRandvoorwaarde = s_.Int(f(BcKind));
             bc().TEMPVERLOOP = s_.Int(f(GasCurve));
             bc().VERLOOPSTRALING = s_.Int(f(RadiationCurve));
             s_.EndLine();
         },
         FacesTaken({{JobField(BcKind), [on](int P) { return on(P).TypeRandvoorwaarde; }},
                     {JobField(GasCurve), [on](int P) { return on(P).TEMPVERLOOP; }},
                     {JobField(RadiationCurve), [on](int P) { return on(P).VERLOOPSTRALING; }}})},
        {&LblAir,
         [=, this] {
             bc().LUCHTTEMP = s_.Real(f(GasTemperature));
             bc().Alfa = s_.Real(f(Transfer));
             s_.EndLine();
         },
         FacesTaken({{JobField(GasTemperature), [on](int P) { return on(P).LUCHTTEMP; }},
                     {JobField(Transfer), [on](int P) { return on(P).Alfa; }}})},
        {&LblTableCounts,
         [=, this] {
             // Only the counts are read here. The table labels that follow read that many points,
             // so they depend on this label coming first.
             bc().WillekeurigTempVerloop.NPUNTENL = s_.Count(f(GasPoints), TablePointsFault);
             bc().WillekeurigStralingVerloop.NPUNTENSTR = s_.Count(f(RadiationPoints), TablePointsFault);
             s_.EndLine();
         },
         FacesTaken({{JobField(GasPoints), [on](int P) { return on(P).WillekeurigTempVerloop.NPUNTENL; }},
                     {JobField(RadiationPoints), [on](int P) { return on(P).WillekeurigStralingVerloop.NPUNTENSTR; }}})},
        {&LblGasTable,
         [=, this] {
             WillekeurigTempVerloopTyp& gas = bc().WillekeurigTempVerloop;
             // Reads NPUNTENL point lines for the face plane_.
             PairLines(gas.XBRANDL, gas.YBRANDL, gas.NPUNTENL, plane_, GasTime, GasValue);
         },
         points(GasPoints, GasTime, GasValue, [](const TTempRandvoorwaarden& b) { return b.WillekeurigTempVerloop.NPUNTENL; },
                [](const TTempRandvoorwaarden& b) { return b.WillekeurigTempVerloop.XBRANDL; },
                [](const TTempRandvoorwaarden& b) { return b.WillekeurigTempVerloop.YBRANDL; })},
        {&LblRadTable,
         [=, this] {
             WillekeurigStralingVerloopTyp& rad = bc().WillekeurigStralingVerloop;
             PairLines(rad.XBRANDSTR, rad.YBRANDSTR, rad.NPUNTENSTR, plane_, RadiationTime, RadiationValue);
         },
         points(RadiationPoints, RadiationTime, RadiationValue,
                [](const TTempRandvoorwaarden& b) { return b.WillekeurigStralingVerloop.NPUNTENSTR; },
                [](const TTempRandvoorwaarden& b) { return b.WillekeurigStralingVerloop.XBRANDSTR; },
                [](const TTempRandvoorwaarden& b) { return b.WillekeurigStralingVerloop.YBRANDSTR; })},
        {&LblBlock,
         [=, this] {
             bc().BlokvormigTempVerloop.Q = s_.Real(f(BlockTemperature));
             bc().BlokvormigTempVerloop.Qduur = s_.Real(f(BlockDuration));
             bc().BlokvormigStralingsVerloop.Q = s_.Real(f(BlockRadiation));
             bc().BlokvormigStralingsVerloop.Qduur = s_.Real(f(BlockRadiationDuration));
             s_.EndLine();
         },
         FacesTaken({{JobField(BlockTemperature), [on](int P) { return on(P).BlokvormigTempVerloop.Q; }},
                     {JobField(BlockDuration), [on](int P) { return on(P).BlokvormigTempVerloop.Qduur; }},
                     {JobField(BlockRadiation), [on](int P) { return on(P).BlokvormigStralingsVerloop.Q; }},
                     {JobField(BlockRadiationDuration), [on](int P) { return on(P).BlokvormigStralingsVerloop.Qduur; }}})},
        {&LblIsoEuro,
         [=, this] {
             bc().IsoQDUUR = s_.Real(f(IsoDuration));
             bc().EuroCodeDuur = s_.Real(f(EurocodeDuration));
             s_.EndLine();
         },
         FacesTaken({{JobField(IsoDuration), [on](int P) { return on(P).IsoQDUUR; }},
                     {JobField(EurocodeDuration), [on](int P) { return on(P).EuroCodeDuur; }}})},
        {&LblSine,
         [=, this] {
             SinusvormigTempVerloopTyp& sine = bc().SinusvormigTempVerloop;
             // Two lines, one per sine: duration, period, mean and amplitude; k picks the first or
             // second set.
             for (int k = 1; k <= 2; ++k) {
                 (k == 1 ? sine.TotDuurSinus : sine.TotDuurSinus2) = s_.Real(f(SineDuration, k));
                 (k == 1 ? sine.DUURSinus : sine.DUURSinus2) = s_.Real(f(SinePeriod, k));
                 (k == 1 ? sine.TempGemSinus : sine.TempGemSinus2) = s_.Real(f(SineMean, k));
                 (k == 1 ? sine.TempAmplSinus : sine.TempAmplSinus2) = s_.Real(f(SineAmplitude, k));
                 s_.EndLine();
             }
         },
         FacesTaken({{JobField(SineDuration, 1), [on](int P) { return on(P).SinusvormigTempVerloop.TotDuurSinus; }},
                     {JobField(SinePeriod, 1), [on](int P) { return on(P).SinusvormigTempVerloop.DUURSinus; }},
                     {JobField(SineMean, 1), [on](int P) { return on(P).SinusvormigTempVerloop.TempGemSinus; }},
                     {JobField(SineAmplitude, 1), [on](int P) { return on(P).SinusvormigTempVerloop.TempAmplSinus; }},
                     {JobField(SineDuration, 2), [on](int P) { return on(P).SinusvormigTempVerloop.TotDuurSinus2; }},
                     {JobField(SinePeriod, 2), [on](int P) { return on(P).SinusvormigTempVerloop.DUURSinus2; }},
                     {JobField(SineMean, 2), [on](int P) { return on(P).SinusvormigTempVerloop.TempGemSinus2; }},
                     {JobField(SineAmplitude, 2), [on](int P) { return on(P).SinusvormigTempVerloop.TempAmplSinus2; }}})},
        {&LblHalfSine,
         [=, this] {
             HalfSinusStralingsverloopTyp& half = bc().HalfSinusStralingsverloop;
             half.TotDUURSinusStraling = s_.Real(f(HalfSineDuration));
             half.DUURSinusStraling = s_.Real(f(HalfSinePeriod));
             half.StralingMaximum = s_.Real(f(HalfSineMaximum));
             s_.EndLine();
         },
         FacesTaken({{JobField(HalfSineDuration), [on](int P) { return on(P).HalfSinusStralingsverloop.TotDUURSinusStraling; }},
                     {JobField(HalfSinePeriod), [on](int P) { return on(P).HalfSinusStralingsverloop.DUURSinusStraling; }},
                     {JobField(HalfSineMaximum), [on](int P) { return on(P).HalfSinusStralingsverloop.StralingMaximum; }}})},
        {&LblRws,
         [=, this] {
             RWSBrandkrommeTyp& rws = bc().RWSBrandkromme;
             // This label holds its own point count, then the points, then a line with the
             // duration.
             rws.NPUNTENLTan = s_.CountLine(f(RwsPoints), TablePointsFault);
             PairLines(rws.XBRANDLTan, rws.YBRANDLTan, rws.NPUNTENLTan, plane_, RwsTime, RwsValue);
             rws.QDuurTan = s_.RealLine(f(RwsDuration));
         },
         FacesTaken({{JobField(RwsDuration), [on](int P) { return on(P).RWSBrandkromme.QDuurTan; }}})},
    };
}

// For each face: PolygonPoints lines of α and β, each checked by PolygonFractionFault, then one
// line with rest kind, transfer, gas temperature and fixed temperature.
void TReader3D::PartialLoads()
{
    for (int P = 0; P < FaceCount3D; ++P) {
        for (int p = 1; p <= PolygonPoints; ++p) {
            m_.α[p][P] = s_.Real(FaceField(P, PolygonAlpha, p), PolygonFractionFault);
            m_.β[p][P] = s_.Real(FaceField(P, PolygonBeta, p), PolygonFractionFault);
            s_.EndLine();
        }
        // The rest kind is bounded by 0..MaxByte before its byte cast.
        m_.RestVanDeRand[P] = std::uint8_t(s_.Count(FaceField(P, RestKind), 0, MaxByte));
        m_.Alpha[P] = s_.Real(FaceField(P, RestTransfer));
        m_.TempLucht[P] = s_.Real(FaceField(P, RestGasTemperature));
        m_.TempVast[P] = s_.Real(FaceField(P, RestFixedTemperature));
        s_.EndLine();
    }
}

void TReader3D::Border()
{
    // Built once; its lambdas read plane_ at call time.
    const std::vector<TLabel> block = PlaneLabels();
    // The partial-load labels come whole or not at all, and only after every plane block.
    const std::vector<TLabel> partial = {
        {&LblPartKind, [this] {
             for (int P = 0; P < FaceCount3D; ++P)
                 m_.TypeDeelOppervlak[P] = s_.IntLine(FaceField(P, PartialKind));
         },
         FacesTaken({{JobField(PartialKind), [this](int P) { return m_.TypeDeelOppervlak[size_t(P)]; }}})},
        {&LblPartPoints, [this] {
             for (int P = 0; P < FaceCount3D; ++P)
                 m_.AantalPolygoonPunten[P] = s_.CountLine(FaceField(P, PolygonCount), 0, PolygonPoints);
         }},
        {&LblPartLoads, [this] { PartialLoads(); }},
    };
    // Compared trimmed, like every file line.
    const QString plane = TrimControls(LblPlane);
    // Records the faces that already have a block, so a repeat or a missing face is refused.
    std::array<bool, FaceCount3D> seen{};
    // Number of plane lines read so far.
    int planes = 0;
    int firstPlane = -1;
    size_t firstLength = 0; // the labels of the first block: every block has them
    size_t inBlock = 0;     // labels read in the current block
    size_t inPartial = 0;   // partial-load labels read
    int firstEndLine = 0;   // the line after the first block
    // Before the first block closes, any label of the full list may come. After that, the first
    // block's length limits every block.
    const auto blockLength = [&] { return firstPlane < 0 ? block.size() : firstLength; };
    // Names what may come next, for messages: a partial label, the next block label, "Plane no."
    // while faces remain, or the partial-kind label once all have come.
    const auto expected = [&] {
        if (inPartial > 0)
            return inPartial < partial.size() ? Quoted(*partial[inPartial].Text) : Quoted(EndLabel);
        if (planes > 0 && inBlock < blockLength())
            return Quoted(*block[inBlock].Text);
        return planes < FaceCount3D ? Quoted(LblPlane) : Quoted(LblPartKind);
    };
    // Every plane block holds the labels of the first.
    const auto closeBlock = [&] {
        // Nothing to close before the first plane line.
        if (planes == 0)
            return;
        // The first block fixes the label count for all the others.
        if (firstPlane < 0) {
            firstPlane = plane_;
            firstLength = inBlock;
            firstEndLine = s_.LastLine();
        } else if (inBlock < firstLength) {
            // For example, if the first block held 14 labels and a later one stops at 12, it is
            // refused, naming the 13th label.
            s_.Fail(LoadUIText(PlaneShort).arg(plane_).arg(Quoted(*block[inBlock].Text)).arg(firstPlane));
        }
    };
    for (;;) {
        const QString label = SectionLine(expected());
        // The end of the plane blocks: every face has one.
        const bool ending = label == EndLabel || label.isEmpty();
        // The plane blocks end at the section end or at the first partial label.
        if (inPartial == 0 && (ending || label == TrimControls(LblPartKind))) {
            closeBlock();
            // Every face from 0 to FaceCount3D - 1 must have had a block.
            for (int P = 0; P < FaceCount3D; ++P)
                if (!seen[size_t(P)])
                    s_.Fail(LoadUIText(PlaneMissing).arg(P));
            // Only a file without partial loads is old enough to lack the last labels of a block.
            if (!ending && firstLength < block.size())
                TJobFileScanner::FailAt(firstEndLine, LoadUIText(PlaneShortBeforePartial)
                                                          .arg(firstPlane)
                                                          .arg(Quoted(*block[firstLength].Text)));
            // Missing block and partial labels are noted only when the section ends before any
            // partial load.
            if (ending) {
                NoteMissingLabels(block, firstLength);
                NoteMissingLabels(partial, 0);
            }
        }
        // The partial loads come whole or not at all.
        if (ending && inPartial > 0 && inPartial < partial.size())
            Unexpected(label, expected());
        if (ending)
            return;
        label_ = label;
        // A block label is taken only inside a block and in order.
        if (inPartial == 0 && planes > 0 && inBlock < block.size() && label == TrimControls(*block[inBlock].Text)) {
            // For example, if the first block held 12 labels, a 13th in a later block is refused.
            if (firstPlane >= 0 && inBlock >= firstLength)
                s_.Fail(LoadUIText(PlaneShort).arg(firstPlane).arg(Quoted(label)).arg(plane_));
            block[inBlock++].Read();
        } else if (inPartial == 0 && label == plane && planes < FaceCount3D) {
            closeBlock();
            // Each face once; its block goes where its number says.
            const int number = s_.CountLine(JobField(PlaneNumber), 0, FaceCount3D - 1);
            // A face given twice is refused at its number line.
            if (seen[size_t(number)]) {
                TJobFileFormatError e(s_.LastLine(), LoadUIText(PlaneTwice).arg(number));
                e.SetField(JobField(PlaneNumber).Name());
                throw e;
            }
            seen[size_t(number)] = true;
            plane_ = number;
            ++planes;
            // A new block starts its label count from zero.
            inBlock = 0;
        } else if (inPartial < partial.size() && label == TrimControls(*partial[inPartial].Text) &&
                   (inPartial > 0 || planes == FaceCount3D)) {
            // Partial labels are taken in order, and the first only after all FaceCount3D blocks.
            partial[inPartial++].Read();
        } else {
            // Any other line, wherever it stands, is refused.
            Unexpected(label, expected());
        }
    }
}

} // namespace

// Uses a fresh reader for each call; any refusal leaves as TJobFileFormatError.
void Parse3DJobFile(QByteArray bytes, QStringList* notes)
{
    TReader3D(std::move(bytes), notes).Run();
}

} // namespace jobfile3d
