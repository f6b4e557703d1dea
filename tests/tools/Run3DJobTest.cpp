// The three-dimensional test driver end to end: a job file in, the node
// temperatures at the output times out.

#include "DriverCsv.h"
#include "Job3D.h"
#include "TestEnvironment.h"
#include "app/JobFile3D.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <sys/stat.h>

namespace {

int RunDriver(const QStringList& args, QByteArray* errors = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(CALIDREX_RUN3D), args);
    if (!p.waitForFinished(120000))
        return -1;
    if (errors)
        *errors = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A 0.2 × 0.2 × 0.1 m block at 20 °C whose face 1 (Z max) sees the ISO fire
// by radiation only (α = 0, emissivity 0.8) when `radiation`; every other face
// is virtual.
QString WriteJob(const QTemporaryDir& dir, bool radiation, const QString& name = QString(),
                 const std::function<void()>& edit = {})
{
    NewJob3D();
    TData3D& m = Model3D;
    m.BlokXCoord = {0.2};
    m.BlokYCoord = {0.2};
    m.BlokZCoord = {0.1};
    m.NXBlok = {4};
    m.NYBlok = {4};
    m.NZBlok = {10};
    m.NX = 5;
    m.NY = 5;
    m.NZ = 11;
    m.MaxXCoord = 0.2;
    m.MaxYCoord = 0.2;
    m.MaxZCoord = 0.1;
    m.CategorieNummer.assign(5 * 5 * 11 + 1, 1);
    SetCategory3D(1, 1.0, 2300, 1000, 20);
    m.Labda[1] = {{0, 0}, {20, 1.6}, {1200, 0.6}};
    m.LabdaN[1] = 2;
    SetGasFace(1, 20, 0.0, radiation, 0.8);
    TTempRandvoorwaarden& bc = BoundaryConditions[1];
    bc.TEMPVERLOOP = CurveIso;
    bc.IsoQDUUR = 600;
    SetTimes({10, 30}, 600);
    if (edit)
        edit();
    const QString file = dir.filePath(!name.isEmpty() ? name
                                      : radiation      ? QStringLiteral("rad.Calidrex3D")
                                                       : QStringLiteral("none.Calidrex3D"));
    EXPECT_TRUE(Write3DJobFile(file));
    return file;
}

TEST(Run3DJob, GasWithRadiationHeatsItsFace)
{
    QTemporaryDir dir;
    const QString csvFile = dir.filePath(QStringLiteral("out.csv"));
    ASSERT_EQ(RunDriver({WriteJob(dir, true), QStringLiteral("--csv"), csvFile}), 0);
    const Csv csv = ReadCsv(csvFile);
    ASSERT_EQ(csv.header.size(), 6);
    EXPECT_EQ(csv.header[0], "node");
    EXPECT_EQ(csv.header[3], "z_m");
    EXPECT_EQ(csv.header[5].toDouble(), 30.0);
    ASSERT_EQ(csv.rows.size(), size_t(5 * 5 * 11));
    for (const auto& row : csv.rows) {
        ASSERT_EQ(row.size(), 6u);
        const double z = row[3];
        if (z > 0.0999) {
            // ISO gas at 10 min about 680 °C: εσ(T_g⁴ − T⁴) is some 20 kW/m² or more.
            EXPECT_GT(row[4], 150.0) << "node " << row[0];
            EXPECT_GT(row[5], row[4]);
        }
        if (z < 0.0001) {
            // 0.1 m deep the heat arrives late (erfc(1.4) of the surface rise).
            EXPECT_LT(row[4], 25.0) << "node " << row[0];
            EXPECT_LT(row[5], 60.0) << "node " << row[0];
        }
    }
    EXPECT_EQ(csv.rows[10][0], 11.0);
    EXPECT_DOUBLE_EQ(csv.rows[11][2], 0.05); // node 12: i 1, j 2, k 1
}

// A fire face without radiation and without transition takes nothing from its
// fire: the job is refused, naming the face, rather than calculated cold.
TEST(Run3DJob, FireFaceWithoutRadiationOrTransferIsRefused)
{
    QTemporaryDir dir;
    const QString csvFile = dir.filePath(QStringLiteral("out.csv"));
    QByteArray errors;
    ASSERT_EQ(RunDriver({WriteJob(dir, false), QStringLiteral("--csv"), csvFile}, &errors), 1);
    EXPECT_TRUE(errors.startsWith("The job is not calculated, because a value lies outside its range: "
                                  "Face 1, transition coefficient")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(csvFile));
}

// The CSV never goes over the job itself or a pipe; both stay as they were.
TEST(Run3DJob, CsvOverTheJobOrAPipeIsRefused)
{
    QTemporaryDir dir;
    const QString job = WriteJob(dir, true);
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray jobBytes = f.readAll();
    f.close();
    const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString& target : {job, fifo}) {
        QByteArray errors;
        EXPECT_EQ(RunDriver({job, QStringLiteral("--csv"), target}, &errors), 3) << errors.toStdString();
        EXPECT_TRUE(errors.startsWith("cannot write")) << errors.toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jobBytes);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The fire face given a table curve without points is refused as the
// one-dimensional calculation refuses such a side, naming the face.
TEST(Run3DJob, TableFireCurveWithoutPointsIsRefused)
{
    QTemporaryDir dir;
    const QString csvFile = dir.filePath(QStringLiteral("out.csv"));
    const QString job = WriteJob(dir, true, QStringLiteral("empty-table.Calidrex3D"), [] {
        BoundaryConditions[1].TEMPVERLOOP = CurveTable;
        BoundaryConditions[1].WillekeurigTempVerloop.NPUNTENL = 0;
    });
    QByteArray errors;
    EXPECT_EQ(RunDriver({job, QStringLiteral("--csv"), csvFile}, &errors), 1);
    EXPECT_TRUE(errors.contains("The number of points of a load table lies outside the range 1 to 50 at side no. 2 (X-Y plane; Z=Zmax)"))
        << errors.toStdString();
    EXPECT_FALSE(QFile::exists(csvFile));
}

// The fire face's polygon written as the whole face from another corner, the
// other way round, or a rounding inside the corners: the intact job's
// temperatures, node for node.
TEST(Run3DJob, WholeFacePolygonInAnyCornerOrderGivesTheIntactResult)
{
    QTemporaryDir dir;
    const auto results = [&](const QString& name, const std::array<double, 4>& alpha,
                             const std::array<double, 4>& beta) {
        const QString job = WriteJob(dir, true, name + QStringLiteral(".Calidrex3D"), [&] {
            for (int p = 1; p <= 4; ++p) {
                Model3D.α[size_t(p)][1] = alpha[size_t(p - 1)];
                Model3D.β[size_t(p)][1] = beta[size_t(p - 1)];
            }
            Model3D.RestVanDeRand[1] = 2; // a rest would stay cold
        });
        const QString csvFile = dir.filePath(name + QStringLiteral(".csv"));
        EXPECT_EQ(RunDriver({job, QStringLiteral("--csv"), csvFile}), 0) << name.toStdString();
        return ReadCsv(csvFile).rows;
    };
    const auto intact = results(QStringLiteral("intact"), {0, 0, 1, 1}, {0, 1, 1, 0});
    ASSERT_EQ(intact.size(), size_t(5 * 5 * 11));
    const double e = 1e-14;
    EXPECT_EQ(results(QStringLiteral("other-corner"), {1, 1, 0, 0}, {1, 0, 0, 1}), intact);
    EXPECT_EQ(results(QStringLiteral("other-way"), {0, 1, 1, 0}, {0, 0, 1, 1}), intact);
    EXPECT_EQ(results(QStringLiteral("rounding"), {e, e, 1 - e, 1 - e}, {e, 1 - e, 1 - e, e}), intact);
}

// A job path that is no regular file is refused at once; a CSV over the job
// before the calculation.
TEST(Run3DJob, PipeOrFolderAsTheJobIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.Calidrex3D"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.Calidrex3D"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {fifo, folder}) {
        QProcess p;
        p.start(QStringLiteral(CALIDREX_RUN3D), {path});
        ASSERT_TRUE(p.waitForFinished(30000)) << "the driver waits on " << path.toStdString();
        const QByteArray errors = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 2) << errors.toStdString();
        EXPECT_TRUE(errors.contains(", not a job file.")) << errors.toStdString();
    }
}

// Too few time steps: the explicit scheme refuses a step beyond its stability
// rule, and an implicit run whose surface passes the fire stops. Both say so,
// exit with 1 and write no CSV.
TEST(Run3DJob, TooFewStepsEndWithAMessageAndNoResults)
{
    struct Case {
        const char* method;
        int steps;
        const char* message;
    };
    const Case cases[] = {
        {"5", 10, "The time step of 180 s is larger than the explicit calculation method allows"},
        {"1", 1, "A temperature of "},
        {"2", 1, "A temperature of "}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString job =
            WriteJob(dir, true, QStringLiteral("coarse.Calidrex3D"), [&] { SetTimes({30}, c.steps); });
        const QString csvFile = dir.filePath(QStringLiteral("out.csv"));
        QByteArray errors;
        EXPECT_EQ(RunDriver({job, QStringLiteral("--method"), QString::fromLatin1(c.method),
                             QStringLiteral("--csv"), csvFile},
                            &errors),
                  1)
            << c.method;
        EXPECT_TRUE(errors.startsWith(c.message)) << errors.toStdString();
        EXPECT_TRUE(errors.contains("Enlarging the number of time steps")) << errors.toStdString();
        EXPECT_FALSE(QFile::exists(csvFile)) << c.method;
    }
}

TEST(Run3DJob, ExitCodes)
{
    QTemporaryDir dir;
    const QString job = WriteJob(dir, true);
    EXPECT_EQ(RunDriver({job, QStringLiteral("--method"), QStringLiteral("4")}), 1);
    EXPECT_EQ(RunDriver({dir.filePath(QStringLiteral("missing.Calidrex3D"))}), 2);
    EXPECT_EQ(
        RunDriver({job, QStringLiteral("--csv"), dir.filePath(QStringLiteral("no/such/folder/out.csv"))}), 3);
    EXPECT_EQ(RunDriver({}), 64);
}

// An option given twice or with an empty value is refused before anything
// runs: a usage message, exit code 64 (as every argument error), no CSV.
TEST(Run3DJob, EmptyOrRepeatedValuesAreRefused)
{
    QTemporaryDir dir;
    const QString job = WriteJob(dir, true);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const QString a = dir.filePath(QStringLiteral("a.csv")), b = dir.filePath(QStringLiteral("b.csv"));
    const QString csv = QStringLiteral("--csv"), method = QStringLiteral("--method");
    const QStringList cases[] = {
        {job, csv, QString()},
        {job, csv, a, csv, b},
        {job, method, QStringLiteral("4"), method, QStringLiteral("4")},
        {job, method, QString()},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QByteArray errors;
        EXPECT_EQ(RunDriver(args, &errors), 64);
        EXPECT_TRUE(errors.contains("usage: calidrex_run3d JOBFILE")) << errors.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    }
}

} // namespace
