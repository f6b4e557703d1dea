// Damaged copies of the test jobs, made at every line of each: numbers broken
// apart by a blank, tab or CR, the last digit of a number replaced by a tab or
// a lone CR, lines duplicated or deleted, content after the end, numbers beyond
// the double's range, 3D sections and label groups moved or removed, plane
// blocks renumbered, swapped or removed, the partial loads cut or removed, the
// last labels of every plane block removed, volume sections of a count alone.
// Each copy is read in
// the program's own reader: it is refused with a line named at (or, where the
// damage shifts what follows, after) the damage, or read to the same job as
// the intact file.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"
#include "JobFileTestSupport.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Each read copies and resets the large job record: with a small quarantine
// the sanitizer reuses freed memory instead of touching fresh pages each time.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=4";
}
#endif
#endif

namespace {

struct TDamagedCopy {
    std::string what;
    QList<QByteArray> lines;
    int damagedLine = 0;  // the first line the damage touches (from 1)
    bool exact = false;   // the refusal names exactly that line
    bool mayRead = false; // an older file may lack this: read, the job may differ
};

class DamagedCopies : public JobFileTest {
protected:
    // Reads the intact job and keeps it.
    void Load(const QString& path, bool threeDimensional)
    {
        threeD_ = threeDimensional;
        original_ = SplitLines(FileBytes(path));
        ASSERT_FALSE(original_.isEmpty()) << qPrintable(path);
        file_ = Path(threeDimensional ? QStringLiteral("copy.Calidrex3D") : QStringLiteral("copy.Calidrex"));
        ASSERT_TRUE(ReadCopy(original_)) << qPrintable(path) << ": " << Message();
        intact_ = Job;
        // The free-text lines (problem text, descriptions): any content is theirs.
        texts_.clear();
        for (const QString& t : ProblemText)
            texts_.insert(t);
        for (const LaagBeschrijving& d : LayerDescriptions)
            for (const QString& t : d.Lines)
                texts_.insert(t);
        for (const LaagBeschrijving& d : Model3D.CategorieBeschrijvingen)
            for (const QString& t : d.Lines)
                texts_.insert(t);
    }

    bool ReadCopy(const QList<QByteArray>& lines)
    {
        PutFileBytes(file_, JoinLines(lines));
        messages.Clear();
        return threeD_ ? Read3DJobFile(file_) : Read1DJobFile(file_);
    }

    std::string Message() const
    {
        return messages.Count() > 0 ? messages.messages[0].text.toStdString() : std::string("(no message)");
    }

    bool IsText(int line) const
    {
        return texts_.contains(QString::fromLatin1(original_[line - 1])) && !original_[line - 1].trimmed().isEmpty();
    }

    // True when the line holds values only: its tokens are numbers.
    bool IsValueLine(int line) const
    {
        if (IsText(line))
            return false;
        const QList<QByteArray> tokens = original_[line - 1].simplified().split(' ');
        for (const QByteArray& t : tokens) {
            bool ok = false;
            t.toDouble(&ok);
            if (!ok)
                return false;
        }
        return !tokens.isEmpty() && !tokens[0].isEmpty();
    }

    void Expect(const TDamagedCopy& c)
    {
        ++tried_;
        if (ReadCopy(c.lines)) {
            if (!c.mayRead && !(Job == intact_))
                ADD_FAILURE() << c.what << ": read as another job:" << JobDifferences(Job, intact_);
            return;
        }
        const QString text = messages.Count() == 1 ? messages.messages[0].text : QString();
        const QStringList around = LoadUIText(JobText::Line).split(QStringLiteral("%1"));
        static const QRegularExpression lineNamed(QRegularExpression::escape(LoadUIText(654) + QLatin1Char('\n') + around.value(0)) +
                                                  QStringLiteral("(\\d+)") + QRegularExpression::escape(around.value(1)));
        const QRegularExpressionMatch m = lineNamed.match(text);
        if (!m.hasMatch()) {
            ADD_FAILURE() << c.what << ": no line named: " << text.toStdString();
            return;
        }
        const int named = m.captured(1).toInt();
        if (c.exact ? named != c.damagedLine : named < c.damagedLine - 1)
            ADD_FAILURE() << c.what << ": line " << named << " named: " << text.toStdString();
    }

    // Every class of damage at every line (every `step`-th line between
    // `sparseFrom` and `sparseTo`, the long lists of a 3D grid).
    void DamageEveryLine(int step = 1, int sparseFrom = 0, int sparseTo = -1)
    {
        const int count = int(original_.size());
        const auto sampled = [&](int n) { return n < sparseFrom || n > sparseTo || n % step == 0; };
        const char separators[] = {' ', '\t', '\r'};
        int turn = 0;
        for (int n = 2; n <= count; ++n) {
            if (!sampled(n))
                continue;
            const std::string at = " line " + std::to_string(n);
            // One damage a line, the kinds in turn: a separator inside a number,
            // the line duplicated, the line deleted, a number beyond the double's range.
            const bool values = IsValueLine(n);
            int kind = n % 4;
            if (!values && (kind == 0 || kind == 3))
                kind = kind == 0 ? 1 : 2;
            if (kind == 1 && original_[n - 1] == original_[n - 2])
                kind = 2;
            QList<QByteArray> copy = original_;
            if (kind == 0) {
                // At the start, middle or end of one of the numbers of the line, in turn.
                const QByteArray line = original_[n - 1];
                std::vector<std::pair<qsizetype, qsizetype>> tokens;
                for (qsizetype b = 0; b < line.size();) {
                    while (b < line.size() && line[b] == ' ')
                        ++b;
                    qsizetype e = b;
                    while (e < line.size() && line[e] != ' ')
                        ++e;
                    if (e - b > 1)
                        tokens.push_back({b, e - b});
                    b = e;
                }
                if (tokens.empty()) {
                    kind = 2;
                } else {
                    const auto [b, len] = tokens[size_t(turn % int(tokens.size()))];
                    const qsizetype p =
                        std::clamp<qsizetype>(std::array<qsizetype, 3>{1, len / 2, len - 1}[size_t(turn % 3)], 1, len - 1);
                    const char sep = separators[size_t(turn / 3 % 3)];
                    ++turn;
                    copy[n - 1].insert(b + p, sep);
                    Expect({"separator " + std::to_string(int(sep)) + " at " + std::to_string(b + p) + at, copy, n,
                            exactLines_});
                }
            }
            if (kind == 1) {
                copy.insert(n - 1, original_[n - 1]);
                Expect({"duplicated" + at, copy, n});
            } else if (kind == 2) {
                copy.removeAt(n - 1);
                Expect({"deleted" + at, copy, n});
            } else if (kind == 3) {
                QList<QByteArray> words = copy[n - 1].simplified().split(' ');
                words[(n / 4) % words.size()] = n % 8 == 3 ? QByteArray("1E+5000") : "0." + QByteArray(400, '0') + "1";
                copy[n - 1] = ' ' + words.join("  ");
                Expect({"out of range" + at, copy, n, exactLines_});
            }
        }

        // After the last field: only blank lines.
        const QList<QByteArray> after[] = {{"0"}, {" 1.00000000000000E+0000"}, {"", "junk"}, {"", "", "7"},
                                           {original_.last()}, original_};
        for (const QList<QByteArray>& extra : after) {
            QList<QByteArray> copy = original_ + extra;
            int first = count + 1;
            while (copy[first - 1].trimmed().isEmpty())
                ++first;
            // A file that ends before the flame tail reads what follows as the tail.
            Expect({"after the end: " + extra.last().left(20).toStdString(), copy, first, exactLines_});
        }
        QList<QByteArray> blanks = original_ + QList<QByteArray>{"", "  ", "\t"};
        Expect({"blank lines after the end", blanks, count + 1});
    }

    // The last digit of a number replaced by a tab or a lone CR (which separate
    // no values), a number of the line in turn: refused at that line, or read
    // to the intact job where the line is not read for values.
    void DamageLastDigits(int step = 1, int sparseFrom = 0, int sparseTo = -1)
    {
        int turn = 0;
        for (int n = 2; n <= int(original_.size()); ++n) {
            if ((n >= sparseFrom && n <= sparseTo && n % step != 0) || !IsValueLine(n))
                continue;
            const QByteArray line = original_[n - 1];
            std::vector<qsizetype> ends; // one past the last byte of each number
            for (qsizetype i = 0; i < line.size(); ++i)
                if (line[i] != ' ' && (i + 1 == line.size() || line[i + 1] == ' '))
                    ends.push_back(i + 1);
            const qsizetype end = ends[size_t(turn % int(ends.size()))];
            const char replacement = turn / 2 % 2 ? '\r' : '\t';
            ++turn;
            QList<QByteArray> copy = original_;
            copy[n - 1][end - 1] = replacement;
            Expect({std::string(replacement == '\t' ? "tab" : "lone CR") + " for the last digit at " +
                        std::to_string(end - 1) + " line " + std::to_string(n),
                    copy, n, exactLines_});
        }
    }

    void TearDown() override
    {
        std::cout << "damaged copies read: " << tried_ << std::endl;
        JobFileTest::TearDown();
    }

    bool threeD_ = false;
    bool exactLines_ = true; // the older layout reads values across lines
    QString file_;
    QList<QByteArray> original_;
    TJobData intact_;
    QSet<QString> texts_;
    int tried_ = 0;
};

TEST_F(DamagedCopies, OneDimensionalJobs)
{
    const struct {
        QString path;
        bool olderLayout;
    } jobs[] = {
        {TestDataFolder() + QStringLiteral("/jobs/default.Calidrex"), false},
        {TestDataFolder() + QStringLiteral("/jobs/older-layout.Calidrex"), true},
        {TestDataFolder() + QStringLiteral("/corpus/jobfile1d/layers3-cooling-rabt.Calidrex"), false},
        {TestDataFolder() + QStringLiteral("/../../share/examples/Example.Calidrex"), false},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.path.toStdString());
        Load(job.path, false);
        exactLines_ = !job.olderLayout;
        DamageEveryLine();
        DamageLastDigits();
    }
}

// The groups of a 3D file: a label or section line with the values after it.
struct TGroup {
    int first = 0; // line (from 1)
    int end = 0;   // one past the last line
    bool section = false;
};

class DamagedCopies3D : public DamagedCopies {
protected:
    std::vector<TGroup> Groups() const
    {
        std::vector<TGroup> groups;
        for (int n = 2; n <= int(original_.size()); ++n) {
            const QByteArray t = original_[n - 1].trimmed();
            if (t.isEmpty() || t == "&End" || IsText(n) || IsValueLine(n))
                continue;
            if (!groups.empty() && groups.back().end == 0)
                groups.back().end = n;
            groups.push_back({n, 0, t.startsWith('&')});
        }
        for (size_t i = 0; i + 1 < groups.size(); ++i)
            groups[i].end = groups[i + 1].first;
        groups.back().end = int(original_.size()) + 1;
        // A group ends before the "&End" of its section.
        for (TGroup& g : groups)
            for (int n = g.first + 1; n < g.end; ++n)
                if (original_[n - 1].trimmed() == "&End") {
                    g.end = n;
                    break;
                }
        return groups;
    }

    QList<QByteArray> Lines(int from, int to) const { return original_.mid(from - 1, to - from); }

    // Label groups removed and moved after the next one; sections likewise.
    void DamageGroups()
    {
        const std::vector<TGroup> groups = Groups();
        for (size_t i = 0; i < groups.size(); ++i) {
            const TGroup& g = groups[i];
            const std::string at = " group at line " + std::to_string(g.first) + " " + original_[g.first - 1].trimmed().toStdString();
            // The last label of a section, or the last section, may be missing from an older file.
            const bool last = g.end <= int(original_.size()) && original_[g.end - 1].trimmed() == "&End";
            // Removed and moved in turn, the turn shifted for each plane block (18 groups).
            const bool remove = (i + i / 18) % 2 == 0;
            if (!g.section && remove) {
                QList<QByteArray> copy = original_;
                copy.remove(g.first - 1, g.end - g.first);
                Expect({"removed" + at, copy, g.first, false, last});
            } else if (!g.section) {
                QList<QByteArray> copy;
                if (i + 1 < groups.size() && groups[i + 1].first == g.end && !groups[i + 1].section &&
                    Lines(g.first, g.end) != Lines(groups[i + 1].first, groups[i + 1].end)) {
                    const TGroup& h = groups[i + 1];
                    copy = Lines(1, g.first) + Lines(h.first, h.end) + Lines(g.first, g.end) +
                           Lines(h.end, int(original_.size()) + 1);
                    Expect({"moved after the next" + at, copy, g.first});
                }
            }
        }
        // Whole sections: from the section line to its "&End".
        std::vector<std::pair<int, int>> sections;
        for (const TGroup& g : groups)
            if (g.section) {
                int end = g.first + 1;
                while (end <= int(original_.size()) && original_[end - 1].trimmed() != "&End")
                    ++end;
                sections.push_back({g.first, end + 1});
            }
        for (size_t i = 0; i < sections.size(); ++i) {
            const auto [first, end] = sections[i];
            const std::string at = " section " + original_[first - 1].toStdString();
            QList<QByteArray> copy = original_;
            copy.remove(first - 1, end - first);
            Expect({"removed" + at, copy, first, false, i + 1 == sections.size()});
            if (i + 1 < sections.size()) {
                const auto [nextFirst, nextEnd] = sections[i + 1];
                copy = Lines(1, first) + Lines(nextFirst, nextEnd) + Lines(first, end) +
                       Lines(nextEnd, int(original_.size()) + 1);
                Expect({"moved after the next" + at, copy, first});
            }
        }
    }

    // The first line (from 1) that trims to `text` at or after `from`; 0 for none.
    int Find(const QByteArray& text, int from = 1) const
    {
        for (int n = from; n <= int(original_.size()); ++n)
            if (original_[n - 1].trimmed() == text)
                return n;
        return 0;
    }

    // The partial loads come whole or not at all: cut after their first or
    // second label they are refused where the section ends; without them the
    // file is an older one. A file with them holds whole plane blocks: without
    // the last two labels of every block (the surface's radiation) it is
    // refused where the first block ends, unless the partial loads go too.
    void DamagePartialLoads()
    {
        const int kinds = Find("Type border temperature conditions partly");
        const int points = Find("Number of polygon points", kinds);
        const int loads = Find("Border temperature conditions partly", points);
        const int end = Find("&End", loads);
        ASSERT_GT(kinds, 0);
        ASSERT_GT(end, loads);
        Expect({"partial loads without their loads", Lines(1, loads) + Lines(end, int(original_.size()) + 1), loads,
                true});
        Expect({"partial loads with their kinds only", Lines(1, points) + Lines(end, int(original_.size()) + 1),
                points, true});
        const QList<QByteArray> withoutPartial = Lines(1, kinds) + Lines(end, int(original_.size()) + 1);
        Expect({"no partial loads", withoutPartial, kinds, false, true});

        // Every plane block without its Boltzmann and emission labels and values.
        QList<QByteArray> copy;
        int firstBlockEnd = 0;
        for (int n = 1; n <= int(original_.size()); ++n) {
            const QByteArray t = original_[n - 1].trimmed();
            if (t == "Plane no." && n > Find("Plane no.") && firstBlockEnd == 0)
                firstBlockEnd = int(copy.size()) + 1;
            if (t == "Boltzmann radiation included" || t == "Emission of surface") {
                ++n; // and its value
                continue;
            }
            copy.push_back(original_[n - 1]);
        }
        ASSERT_GT(firstBlockEnd, 0);
        Expect({"no surface radiation labels in any plane block", copy, firstBlockEnd, true});
        // Without the partial loads too: an older file, read.
        const qsizetype from = copy.indexOf("Type border temperature conditions partly");
        qsizetype to = from;
        while (to < copy.size() && copy[to].trimmed() != "&End")
            ++to;
        ASSERT_GT(from, 0);
        copy.remove(from, to - from);
        ++tried_;
        EXPECT_TRUE(ReadCopy(copy)) << "neither surface radiation labels nor partial loads: " << Message();
    }

    // A volume section may hold its count alone when the count is 0; with
    // volumes, every label of the section is refused where the section ends.
    void DamageVolumeSections()
    {
        for (const QByteArray section : {"&8PointVolumes", "&CilinderVolumes", "&LayerVolumes"}) {
            const int first = Find(section);
            const int end = Find("&End", first);
            ASSERT_GT(first, 0);
            const QList<QByteArray> rest = Lines(end, int(original_.size()) + 1);
            const bool none = original_[first].trimmed() == "0";
            Expect({"count alone in " + section.toStdString(), Lines(1, first + 2) + rest, first + 2, true});
            if (none)
                continue;
            // The count 0 without labels stands for no volumes.
            QList<QByteArray> empty = Lines(1, first + 1) + QList<QByteArray>{"0"} + rest;
            ASSERT_TRUE(ReadCopy(empty)) << section.toStdString() << ": " << Message();
            const TJobData noVolumes = Job;
            empty.insert(first + 1, original_[first + 1]); // the first label, without values
            ASSERT_TRUE(ReadCopy(empty)) << section.toStdString() << ": " << Message();
            EXPECT_TRUE(Job == noVolumes) << section.toStdString() << JobDifferences(Job, noVolumes);
            // The last label of a section with volumes missing: named where the section ends.
            int last = end - 1;
            while (last > first && (IsValueLine(last) || original_[last - 1].trimmed().isEmpty()))
                --last;
            if (last > first + 2) {
                QList<QByteArray> copy = Lines(1, last) + rest;
                Expect({"last label missing in " + section.toStdString(), copy, last, true});
            }
        }
    }

    // Plane blocks: swapped with their numbers (the same job), renumbered, removed.
    void DamagePlanes()
    {
        std::vector<int> starts;
        int partial = 0;
        for (int n = 1; n <= int(original_.size()); ++n) {
            if (original_[n - 1].trimmed() == "Plane no.")
                starts.push_back(n);
            if (original_[n - 1].trimmed() == "Type border temperature conditions partly")
                partial = n;
        }
        ASSERT_EQ(starts.size(), 6u);
        starts.push_back(partial);
        const auto block = [&](int p) { return Lines(starts[size_t(p)], starts[size_t(p) + 1]); };
        for (int p = 0; p < 6; ++p) {
            const std::string at = " block " + std::to_string(p);
            // Every other block in its place.
            const int q = (p + 2) % 6;
            QList<QByteArray> copy = Lines(1, starts[0]);
            for (int k = 0; k < 6; ++k)
                copy += block(k == p ? q : k == q ? p : k);
            copy += Lines(partial, int(original_.size()) + 1);
            Expect({"swapped with " + std::to_string(q) + at, copy, starts[0]});
            for (const char* number : {"0", "5", "6", "-1", "99999", "2 x", "1.5"}) {
                if (QByteArray(number) == QByteArray::number(p))
                    continue;
                copy = original_;
                copy[starts[size_t(p)]] = number;
                // A number given twice is refused at the later block.
                const bool face = QByteArray(number).toInt() >= 0 && QByteArray(number).toInt() < 6 &&
                                  !QByteArray(number).contains('.');
                Expect({std::string("renumbered ") + number + at, copy, starts[size_t(p)] + 1, !face});
            }
            copy = original_;
            copy.remove(starts[size_t(p)] - 1, starts[size_t(p) + 1] - starts[size_t(p)]);
            Expect({"removed" + at, copy, starts[size_t(p)]});
        }
    }
};

TEST_F(DamagedCopies3D, ThreeDimensionalJobs)
{
    const QString jobs[] = {
        TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"),
        TestDataFolder() + QStringLiteral("/corpus/jobfile3d/blocks-categories-volumes.Calidrex3D"),
        TestDataFolder() + QStringLiteral("/corpus/jobfile3d/older-labels.Calidrex3D"),
    };
    for (const QString& path : jobs) {
        SCOPED_TRACE(path.toStdString());
        Load(path, true);
        DamageGroups();
        if (&path == &jobs[2])
            continue;
        DamageVolumeSections();
        DamagePartialLoads();
        if (&path != &jobs[0])
            continue;
        // The node categories: one a line, the same damage at every 29th.
        int nodesFrom = 0, nodesTo = -1;
        for (int n = 1; n <= int(original_.size()); ++n) {
            if (original_[n - 1].trimmed() == "Mesh blocks total dimensions")
                nodesFrom = n + 3;
            if (original_[n - 1].trimmed() == "Calculation method")
                nodesTo = n - 1;
        }
        DamageEveryLine(29, nodesFrom, nodesTo);
        DamageLastDigits(29, nodesFrom, nodesTo);
        DamagePlanes();
    }
}

// What the 3D reader shows of a line it does not expect: control bytes escaped.
TEST_F(DamagedCopies3D, ControlBytesOfAnUnexpectedLineAreShown)
{
    Load(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), true);
    const int at = int(original_.indexOf("&Times of output")) + 2;
    QList<QByteArray> copy = original_;
    copy[at - 1] = QByteArray("  Number\0of times", 17);
    EXPECT_FALSE(ReadCopy(copy));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("\"Number\\x00of times\" ")))
        << Message();
}

} // namespace
