// Damaged and impossible jobs run through the job-file readers and the checks
// the Calculation command makes before it calculates (RunCalculation1D,
// RunCalculation3D): every one is refused with a message that names the line
// or the field, none is calculated, and no report is written.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"
#include "report/RunCalculation1D.h"
#include "solver3d/Run3DCalculation.h"
#include "solver3d/Solver3D.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A job file (CR LF line ends) and where its lines start, to make damaged
// copies of it.
class TLinedFile {
public:
    explicit TLinedFile(QByteArray bytes)
        : bytes_(std::move(bytes))
    {
        for (qsizetype at = 0; at < bytes_.size();) {
            starts_.push_back(at);
            const qsizetype lf = bytes_.indexOf('\n', at);
            at = lf < 0 ? bytes_.size() : lf + 1;
        }
        starts_.push_back(bytes_.size());
    }
    int Count() const { return int(starts_.size()) - 1; }
    const QByteArray& Bytes() const { return bytes_; }
    // Line n (from 1) without its line end.
    QByteArray Line(int n) const
    {
        QByteArray l = bytes_.mid(starts_[size_t(n - 1)], starts_[size_t(n)] - starts_[size_t(n - 1)]);
        while (l.endsWith('\n') || l.endsWith('\r'))
            l.chop(1);
        return l;
    }
    // Lines 1..n-1.
    QByteArray Before(int n) const { return bytes_.left(starts_[size_t(n - 1)]); }
    // Lines n to the end.
    QByteArray From(int n) const { return bytes_.mid(starts_[size_t(n - 1)]); }
    QByteArray WithLine(int n, const QByteArray& text) const
    {
        return Before(n) + text + "\r\n" + bytes_.mid(starts_[size_t(n)]);
    }
    // Token `token` (from 0) of line n replaced.
    QByteArray WithToken(int n, int token, const QByteArray& value) const
    {
        QList<QByteArray> tokens = Line(n).simplified().split(' ');
        tokens[token] = value;
        return WithLine(n, ' ' + tokens.join("  "));
    }

private:
    QByteArray bytes_;
    std::vector<qsizetype> starts_;
};

// True when the first token of the line is a number.
bool StartsWithNumber(const QByteArray& line)
{
    const QByteArray first = line.simplified().split(' ').value(0);
    bool ok = false;
    first.toDouble(&ok);
    return ok;
}

struct TCase {
    std::string what;
    QByteArray bytes;
    QString expected; // a part of the message: the line or the field (a pattern when `pattern`)
    bool pattern = false;
};

class DamagedJobs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void TearDown() override
    {
        std::cout << "damaged jobs tried: " << tried << ", refused: " << refused << std::endl;
        EXPECT_EQ(refused, tried);
    }

    static QByteArray Fixture(const char* path) { return FileBytes(TestDataFolder() + QLatin1Char('/') + QLatin1String(path)); }

    // Reads the job and, when it is read, runs the Calculation command's routine
    // on it: the job must be refused by one or the other with a message that
    // holds `c.expected`, and nothing calculated or written.
    void ExpectRefused(const TCase& c, bool threeDimensional)
    {
        SCOPED_TRACE(c.what);
        ++tried;
        const QString path = dir.filePath(threeDimensional ? QStringLiteral("job.Calidrex3D") : QStringLiteral("job.Calidrex"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        Mode3D = threeDimensional;
        InitializeJobData();
        JobReadFailed = JobFailed = false;
        messages.Clear();
        const bool read = threeDimensional ? Read3DJobFile(path) : Read1DJobFile(path);
        bool calculated = false;
        if (read) {
            JobFileName = path;
            if (threeDimensional) {
                Model3D.TN3D.clear();
                calculated = RunCalculation3D() || Calculation3DStepsDone() > 0 || !Model3D.TN3D.empty();
            } else {
                calculated = RunCalculation1D() != TCalculationOutcome::Refused;
            }
        }
        EXPECT_FALSE(calculated);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("job.TMU")))) << "a report was written";
        ASSERT_EQ(messages.Count(), 1);
        const QString text = messages.messages[0].text;
        const bool named = c.pattern ? text.contains(QRegularExpression(c.expected))
                                     : text.contains(c.expected, Qt::CaseInsensitive);
        EXPECT_TRUE(named) << text.toStdString() << "\n  expected: " << c.expected.toStdString();
        if (!calculated && named)
            ++refused;
    }

    // "Line n", then the field or the reason.
    static QString Line(int n) { return QRegularExpression::escape(LoadUIText(JobText::Line).arg(n)) + QStringLiteral("[,:]"); }
    static QString LineOnly(int n) { return LoadUIText(JobText::Line).arg(n); }

    QTemporaryDir dir;
    MessageRecorder messages;
    int tried = 0, refused = 0;
};

// One-dimensional default job: line 3 the layer count, 4-39 the left side,
// 40-75 the right side, 77 the counts and emissions, 78 the layer, 79 the
// time steps and output times, 80 the stability parameter, 88 the back
// radiation temperature, 95 the flame emissions.
TEST_F(DamagedJobs, OneDimensionalJobs)
{
    const TLinedFile job(Fixture("jobs/default.Calidrex"));
    ASSERT_EQ(job.Count(), 99);

    // Cut at the start and in the middle of every line; the file that ends
    // right after the back-radiation flag (line 92) is a complete older file.
    for (int n = 2; n <= job.Count(); ++n) {
        if (n == 93)
            continue;
        ExpectRefused({"cut before line " + std::to_string(n), job.Before(n), LoadUIText(654) + QStringLiteral("\nLine ")},
                      false);
        if (job.Line(n).size() > 2) {
            const QByteArray cut = job.Before(n) + job.Line(n).left(job.Line(n).size() / 2);
            ExpectRefused({"cut inside line " + std::to_string(n), cut, LineOnly(n)}, false);
        }
    }

    // A control byte or a letter inside the first number of every value line.
    for (int n = 2; n <= job.Count(); ++n) {
        if (!StartsWithNumber(job.Line(n)))
            continue;
        for (const char* inside : {"\x01", "\x1f", "x"}) {
            QByteArray line = job.Line(n);
            line.insert(line.indexOf(line.trimmed().left(1)) + 1, inside);
            ExpectRefused({"byte " + std::to_string(int(inside[0])) + " in line " + std::to_string(n), job.WithLine(n, line),
                           Line(n), true},
                          false);
        }
    }

    using namespace JobText;
    const auto side = [](int s, int text, int index = 0) { return SideField(s, text, index).Name(); };
    const auto layer = [](int text, int index = 0) { return LayerField(1, text, index).Name(); };
    const auto job1 = [](int text, int index = 0) { return JobField(text, index).Name(); };
    const TCase impossible[] = {
        {"output time 1e7 min", job.WithToken(79, 2, "1.00000000000000E+0007"), job1(OutputTime, 1)},
        {"output time 1e308 min", job.WithToken(79, 2, "1.00000000000000E+0308"), job1(OutputTime, 1)},
        {"descending output times", job.WithLine(79, "30000 2  6.0E+0001  3.0E+0001 N"), job1(OutputTime, 2)},
        {"negative output time", job.WithLine(79, "30000 2  -3.0E+0001  6.0E+0001 N"), job1(OutputTime, 1)},
        {"an output time within the first step", job.WithLine(79, "2 2  1.0E+0000  6.0E+0001 N"), job1(OutputTime, 1)},
        {"no time steps", job.WithToken(79, 0, "0"), job1(TimeSteps)},
        {"25000001 time steps", job.WithToken(79, 0, "25000001"), job1(TimeSteps)},
        {"2^31-1 time steps", job.WithToken(79, 0, "2147483647"), job1(TimeSteps)},
        {"26 layers", job.WithLine(3, "26"), job1(Layers)},
        {"density 1e-300", job.WithToken(78, 0, "1.0E-0300"), layer(Density)},
        {"density the largest double", job.WithToken(78, 0, "1.79769313486232E+0308"), layer(Density)},
        {"thickness 1e6 m", job.WithToken(78, 1, "1.0E+0006"), layer(Thickness)},
        {"thickness 0", job.WithToken(78, 1, "0.0E+0000"), LoadUIText(310)},
        {"layer at -300 °C", job.WithToken(78, 2, "-3.0E+0002"), layer(StartTemperature)},
        {"cavity emission 2", job.WithToken(78, 3, "2.0E+0000"), LoadUIText(249)},
        {"conductivity 0", job.WithToken(78, 9, "0.0E+0000"), layer(ConductivityValue, 1)},
        {"specific heat the smallest double", job.WithToken(78, 11, "4.94065645841247E-0324"), layer(HeatValue, 1)},
        {"a side starting at -1000 °C", job.WithLine(7, "-1.0E+0003"), side(0, StartTemperature)},
        // The value with the digits that show it outside (ten read "-273.15 ... -273.15 to 10000").
        {"a side starting just below absolute zero", job.WithLine(7, "-2.73150000000001E+0002"),
         side(0, StartTemperature) + QStringLiteral(": ") +
             LoadUIText(OutOfRange).arg(QStringLiteral("-273.150000000001"), QStringLiteral("-273.15"),
                                        QStringLiteral("10000"))},
        {"gas temperature 1e308 °C", job.WithLine(9, " 1.0E+0308"), side(0, GasTemperature)},
        {"ISO duration 0", job.WithLine(11, " 0.0E+0000"), LoadUIText(338)},
        // A period whose reciprocal overflows (the calculation divides by it).
        {"sine period 5e-324 min", job.WithLine(22, " 4.94065645841247E-0324"), side(0, SinePeriod, 1)},
        {"ISO duration of ten years", job.WithLine(11, " 5.256E+0006"), LoadUIText(339)},
        {"emissivity 2", job.WithToken(77, 2, "2.0E+0000"), side(0, SurfaceEmission)},
        {"emissivity 5", job.WithToken(77, 3, "5.0E+0000"), side(1, SurfaceEmission)},
        {"emissivity 1e308", job.WithToken(77, 2, "1.0E+0308"), side(0, SurfaceEmission)},
        {"emissivity -0.5", job.WithToken(77, 2, "-5.0E-0001"), LoadUIText(EmissionBelowZero)},
        {"flame emissivity 2", job.WithToken(95, 0, "2.0E+0000"), side(0, FlameEmission)},
        {"a flag of 2", job.WithLine(38, "2"), side(0, Prescribed)},
        {"a kind of condition 4", job.WithLine(5, "4"), side(0, BcKind)},
        {"a gas-temperature curve 10", job.WithLine(6, "10"), side(0, GasCurve)},
        {"a transition coefficient 1e308", job.WithLine(37, " 1.0E+0308"), side(0, Transfer)},
        {"stability parameter 1", job.WithLine(80, " 1.0E+0000"), LoadUIText(391)},
        {"back radiation at -300 °C", job.WithLine(88, "-3.0E+0002"), job1(BackRadiationTemp)},
        // The equivalent load: line 84 the reference point, 85 the point counts,
        // 86 the E-modulus, 87 the expansion, 89 the external normal force and moment.
        {"reference point 1e308 m", job.WithLine(84, " 1.0E+0308"), job1(ReferencePointField)},
        {"reference point -2000 m", job.WithLine(84, "-2.0E+0003"), job1(ReferencePointField)},
        {"a negative E-modulus", job.WithToken(86, 1, "-3.0E+0004"), layer(EModulusValue, 1)},
        {"E-modulus 1e308", job.WithToken(86, 1, "1.0E+0308"), layer(EModulusValue, 1)},
        {"expansion 1e3 * 1e-5/°C", job.WithToken(87, 1, "1.0E+0003"), layer(ExpansionValue, 1)},
        {"expansion -1e308", job.WithToken(87, 1, "-1.0E+0308"), layer(ExpansionValue, 1)},
        {"a negative compressive strength",
         TLinedFile(job.WithLine(85, "1 1 1")).WithLine(87, " 0.0E+0000  0.0E+0000\r\n 2.0E+0001 -5.0E+0001"),
         layer(StrengthValue, 1)},
        {"normal force 1e308 kN", job.WithToken(89, 0, "1.0E+0308"), job1(NormalForce)},
        {"moment -1e308 kN.m", job.WithToken(89, 1, "-1.0E+0308"), job1(Moment)},
        {"moment 1e8 kN.m", job.WithToken(89, 1, "1.0E+0008"), job1(Moment)},
        // Read, then refused by the calculation's check: no exchange with the fire.
        {"no transition to the fire", job.WithLine(37, " 0.0E+0000"), LoadUIText(1112)},
        {"a cavity as the only layer", job.WithToken(78, 5, "1"), LoadUIText(1122)},
        // Saved with the line ends of an old Macintosh.
        {"lines that end in CR alone", QByteArray(job.Bytes()).replace("\r\n", "\r"),
         LineOnly(1) + QStringLiteral(": ") + LoadUIText(BareCarriageReturns)},
        {"lines that end in CR alone, an LF at the end", QByteArray(job.Bytes()).replace("\r\n", "\r") + "\n",
         LineOnly(1) + QStringLiteral(": ") + LoadUIText(BareCarriageReturns)},
        {"the first ten lines end in CR alone", QByteArray(job.Before(11)).replace("\r\n", "\r") + job.From(11),
         LineOnly(1) + QStringLiteral(": ") + LoadUIText(BareCarriageReturns)},
    };
    for (const TCase& c : impossible)
        ExpectRefused(c, false);

    // Random bytes.
    QRandomGenerator random(62);
    for (int i = 0; i < 20; ++i) {
        QByteArray noise(64 + i * 37, Qt::Uninitialized);
        for (char& b : noise)
            b = char(random.bounded(256));
        ExpectRefused({"random bytes " + std::to_string(i), noise, LoadUIText(654) + QLatin1Char('\n')}, false);
    }
}

// The column job: sections and labels as the writer writes them; node
// categories on lines 21-482; line 490 the first conductivity point, 501 the
// first density, 505 the second start temperature, 514 the time steps, 516 the
// output times, 556 the gas temperature and transition coefficient of face 0,
// 587 its Boltzmann radiation, 589 its emission, 815 the end of the border
// conditions.
TEST_F(DamagedJobs, ThreeDimensionalJobs)
{
    const TLinedFile job(Fixture("report/column.Calidrex3D"));
    ASSERT_EQ(job.Count(), 826);
    ASSERT_EQ(job.Line(815), "&End");
    ASSERT_EQ(job.Line(816), "&Job dependent graphical setups");
    const auto sampled = [](int n) { return n < 21 || n > 482 || n % 23 == 0; };

    for (int n = 2; n <= job.Count(); ++n) {
        if (n == 816 || !sampled(n))
            continue;
        ExpectRefused({"cut before line " + std::to_string(n), job.Before(n), LoadUIText(654) + QStringLiteral("\nLine ")}, true);
        if (n % 3 == 0 && job.Line(n).trimmed().size() > 2) {
            const QByteArray cut = job.Before(n) + job.Line(n).left(job.Line(n).size() / 2);
            ExpectRefused({"cut inside line " + std::to_string(n), cut, LoadUIText(654) + QStringLiteral("\nLine ")}, true);
        }
    }

    // A typo in every section and label line (not the first line and the text lines).
    for (int n = 2; n <= job.Count(); ++n) {
        const QByteArray trimmed = job.Line(n).trimmed();
        const bool text = n == 4 || n == 5 || n == 508 || n == 509;
        if (text || trimmed.isEmpty() || StartsWithNumber(trimmed))
            continue;
        QByteArray line = job.Line(n);
        const qsizetype at = line.size() - trimmed.size() / 2 - 1;
        line[at] = line[at] == 'g' ? 'q' : 'g';
        ExpectRefused({"typo in line " + std::to_string(n) + " " + trimmed.toStdString(), job.WithLine(n, line),
                       LineOnly(n) + QStringLiteral(": \"") + QString::fromLatin1(line.trimmed())},
                      true);
    }

    // A control byte or a letter inside the first number of value lines.
    for (int n = 2; n <= job.Count(); n += 2) {
        if (!sampled(n) || !StartsWithNumber(job.Line(n)) || n == 4 || n == 5)
            continue;
        const char* inside = n % 4 ? "\x01" : "x";
        QByteArray line = job.Line(n);
        line.insert(line.indexOf(line.trimmed().left(1)) + 1, inside);
        ExpectRefused({"byte " + std::to_string(int(inside[0])) + " in line " + std::to_string(n), job.WithLine(n, line),
                       Line(n), true},
                      true);
    }

    using namespace JobText;
    const auto category = [](int c, int text, int index = 0) { return CategoryField(c, text, index).Name(); };
    const auto face = [](int f, int text) { return FaceField(f, text).Name(); };
    const auto job1 = [](int text, int index = 0) { return JobField(text, index).Name(); };
    const TCase impossible[] = {
        {"a category at -300 °C", job.WithLine(505, "-3.00000000000000E+0002"), category(2, StartTemperature)},
        {"a block of 1e308 m", job.WithToken(10, 0, "1.0E+0308"), job1(BlockSizeX, 1)},
        {"a grid of 1e12 nodes", job.WithLine(19, "10000 10000 10000"), job1(GridPoints)},
        {"1e9 time steps", job.WithLine(514, "1000000000 2"), job1(TimeSteps)},
        {"2^31-1 time steps", job.WithLine(514, "2147483647 2"), job1(TimeSteps)},
        {"descending output times", job.WithLine(516, " 6.0E+0001  3.0E+0001 "), job1(OutputTime, 2)},
        {"a negative output time", job.WithLine(516, " -3.0E+0001  6.0E+0001 "), job1(OutputTime, 1)},
        {"emissivity -0.5", job.WithLine(589, "-5.0E-0001"), face(0, SurfaceEmission)},
        {"conductivity 0", job.WithToken(490, 1, "0.0E+0000"), category(1, ConductivityValue, 1)},
        {"density 1e-300", job.WithLine(501, " 1.0E-0300"), category(1, Density)},
        {"method 3", job.WithLine(484, "3"), job1(Method)},
        {"a layer volume across axis 3", job.WithLine(548, " 0.0E+0000  5.0E-0002 1 3"),
         LineOnly(548) + QStringLiteral(", ") + job1(LayerVolumeAxis, 1)},

        // Read, then refused by the calculation's checks: a node of a category the
        // job does not have; a fire face that neither radiates nor takes heat by
        // transition (as in one dimension).
        {"category 3 of 2", job.WithLine(21, "3"), LoadUIText(3704) + QStringLiteral("1")},
        {"no transition to the fire", TLinedFile(job.WithToken(556, 1, "0.0E+0000")).WithLine(587, "0"),
         face(0, Transfer)},
        {"lines that end in CR alone", QByteArray(job.Bytes()).replace("\r\n", "\r"),
         LineOnly(1) + QStringLiteral(": ") + LoadUIText(BareCarriageReturns)},
        {"lines that end in CR alone, an LF at the end", QByteArray(job.Bytes()).replace("\r\n", "\r") + "\n",
         LineOnly(1) + QStringLiteral(": ") + LoadUIText(BareCarriageReturns)},
        {"the first ten lines end in CR alone", QByteArray(job.Before(11)).replace("\r\n", "\r") + job.From(11),
         LineOnly(1) + QStringLiteral(": ") + LoadUIText(BareCarriageReturns)},
    };
    for (const TCase& c : impossible)
        ExpectRefused(c, true);

    QRandomGenerator random(62);
    for (int i = 0; i < 20; ++i) {
        QByteArray noise(64 + i * 37, Qt::Uninitialized);
        for (char& b : noise)
            b = char(random.bounded(256));
        ExpectRefused({"random bytes " + std::to_string(i), noise, LoadUIText(654) + QStringLiteral("\nLine ")}, true);
    }
}

// A file that ends right after the border conditions lacks only the settings of
// the 3D picture: it is the whole job for a calculation.
TEST(DamagedJobs3D, FileEndingBeforeTheViewSettingsIsTheWholeJob)
{
    QTemporaryDir dir;
    MessageRecorder messages;
    const QString whole = TestDataFolder() + QStringLiteral("/report/column.Calidrex3D");
    Mode3D = true;
    InitializeJobData();
    ASSERT_TRUE(Read3DJobFile(whole));
    TJobData expected = Job;
    const TLinedFile job(FileBytes(whole));
    const QString path = dir.filePath(QStringLiteral("cut.Calidrex3D"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(job.Before(816));
    f.close();
    InitializeJobData();
    ASSERT_TRUE(Read3DJobFile(path)) << messages.messages.at(0).text.toStdString();
    TData3D& m = expected.Model3D;
    const TData3D& fresh = Model3D;
    m.TekenenCategorie = fresh.TekenenCategorie;
    m.KeuzePlotVlak = fresh.KeuzePlotVlak;
    m.AlleenBuitenOmtrek = fresh.AlleenBuitenOmtrek;
    m.WelkVlakKnopenZichtbaar = fresh.WelkVlakKnopenZichtbaar;
    EXPECT_TRUE(Job == expected);
}

} // namespace
