// The test driver end to end: a job file in, the temperatures at the output
// times out, checked against the exact solution of a semi-infinite body heated
// by convection (0.5 % of the rise of the gas); the report beside the job.

#include "ClosedFolder.h"
#include "DriverCsv.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double ConvectionToGas(double x, double t)
{
    const double a = 1e-6, k = 1, h = 25, T0 = 20, Tg = 1000;
    const double s = std::sqrt(a * t), xi = x / (2 * s), hk = h / k;
    return T0 + (Tg - T0) * (std::erfc(xi) - std::exp(hk * x + hk * hk * a * t) * std::erfc(xi + hk * s));
}

// A copy of a test job in `dir`, so that the report lands there.
QString CopyJob(const QTemporaryDir& dir, const QString& name)
{
    const QString copy = dir.filePath(name);
    QFile::copy(TestDataFolder() + QStringLiteral("/solver1d/") + name, copy);
    return copy;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in `folder` that end in ".part" (the scratch files of growing reports).
QStringList PartFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

int RunDriver(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(CALIDREX_RUN1D), args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class Run1DJob : public ::testing::TestWithParam<const char*> {};

TEST_P(Run1DJob, CalculatesTheJobFile)
{
    QTemporaryDir dir;
    const QString csvFile = dir.filePath(QStringLiteral("out.csv"));
    const QString job = CopyJob(dir, QLatin1String(GetParam()));
    ASSERT_EQ(RunDriver({job, QStringLiteral("--csv"), csvFile}), 0);
    const QByteArray report = FileBytes(QString(job).replace(QStringLiteral(".Calidrex"), QStringLiteral(".TMU")));
    EXPECT_TRUE(report.startsWith("{\\rtf1"));
    EXPECT_TRUE(report.endsWith("\\par *** End of calculation\r\n\\par }\r\n"));

    const Csv csv = ReadCsv(csvFile);
    ASSERT_EQ(csv.header.size(), 3);
    EXPECT_EQ(csv.header[0], "x_m");
    EXPECT_EQ(csv.header[1].toDouble(), 30);
    EXPECT_EQ(csv.header[2].toDouble(), 60);
    ASSERT_GT(csv.rows.size(), 100u);
    EXPECT_EQ(csv.rows.front()[0], 0);
    EXPECT_NEAR(csv.rows.back()[0], 0.4, 1e-12);
    const double tol = 0.005 * 980;
    for (const auto& row : csv.rows) {
        ASSERT_EQ(row.size(), 3u);
        if (row[0] > 0.1)
            break;
        EXPECT_NEAR(row[1], ConvectionToGas(row[0], 1800), tol) << "x = " << row[0];
        EXPECT_NEAR(row[2], ConvectionToGas(row[0], 3600), tol) << "x = " << row[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, Run1DJob,
                         ::testing::Values("convection_slab_implicit.Calidrex", "convection_slab_explicit.Calidrex"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Implicit" : "Explicit"); });

void PutFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The driver with its standard error.
int RunDriver(const QStringList& args, QByteArray& errors, std::function<void()> childSetup = {})
{
    QProcess p;
    if (childSetup)
        p.setChildProcessModifier(childSetup);
    p.start(QStringLiteral(CALIDREX_RUN1D), args);
    if (!p.waitForFinished(120000))
        return -1;
    errors = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A job cut after its back-radiation line, as a job of an older version ends,
// is calculated with the defaults of the lines it lacks, and standard error
// says where it ends and which values they are.
TEST(Run1DJobReport, JobCutAtALineSaysItsDefaults)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("cut.Calidrex"));
    PutFileBytes(job, FileBytes(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex")).left(507));
    QByteArray errors;
    ASSERT_EQ(RunDriver({job}, errors), 0) << errors.toStdString();
    for (const char* said : {"Line 86: the job ends here, as a job of an older version does; these values take their defaults:",
                             "side 1, radiation of the flames (flag): 1", "side 2, radiation of the flames (flag): 1",
                             "side 1, emission coefficient of the flames: 1", "side 2, emission coefficient of the flames: 1"})
        EXPECT_TRUE(errors.contains(said)) << said << "\n--- in:\n" << errors.toStdString();
}

// --plain writes plain text. A job the reader refuses says where and why; one
// the calculation's checks refuse leaves the earlier report as it was.
TEST(Run1DJobReport, PlainTextAndRefusedJobs)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    const QString report = dir.filePath(QStringLiteral("convection_slab_implicit.TMU"));
    ASSERT_EQ(RunDriver({QStringLiteral("--plain"), job}), 0);
    const QByteArray text = FileBytes(report);
    EXPECT_TRUE(text.startsWith("****   C a l i d r e x  **** -- 1D --\r\n"));
    EXPECT_EQ(text.count("Data given beneath holds for the point in time of "), 2);
    EXPECT_TRUE(text.endsWith("\r\n*** End of calculation\r\n"));

    // No time steps: the reader refuses the file, naming the line and the field.
    const QByteArray good = FileBytes(job);
    QByteArray bytes = good;
    PutFileBytes(job, bytes.replace("\r\n3600 2 ", "\r\n0 2 "));
    QByteArray errors;
    ASSERT_EQ(RunDriver({QStringLiteral("--plain"), job}, errors), 2);
    EXPECT_EQ(errors, "Reading of the file went wrong\nLine 71, number of time steps: "
                      "The number of time steps is not allowed to be smaller than 1\n" +
                          job.toUtf8() + "\n");
    EXPECT_EQ(FileBytes(report), text);

    // A cavity as the first layer: read, then refused before the report is touched.
    bytes = good;
    const qsizetype layerLine = bytes.indexOf("\r\n", bytes.indexOf("\r\n1 1 ") + 2) + 2;
    const qsizetype flags = bytes.indexOf(" 0 1 1 ", layerLine);
    ASSERT_GT(flags, layerLine);
    PutFileBytes(job, bytes.replace(flags, 7, " 1 1 1 "));
    ASSERT_EQ(RunDriver({QStringLiteral("--plain"), job}, errors), 1);
    EXPECT_EQ(errors, "A cavity may not be the first or the last layer.\n");
    EXPECT_EQ(FileBytes(report), text);
    EXPECT_EQ(PartFiles(dir.path()), QStringList());

    // The explicit job in two time steps: its surface would pass the gas
    // temperature. The run stops, naming the range the loads allow and asking
    // for more time steps, and the report says that it holds no results.
    const QString twoSteps = CopyJob(dir, QStringLiteral("convection_slab_explicit.Calidrex"));
    bytes = FileBytes(twoSteps);
    PutFileBytes(twoSteps, bytes.replace("\r\n10800 2 ", "\r\n2 2 "));
    ASSERT_EQ(RunDriver({QStringLiteral("--plain"), twoSteps}, errors), 1);
    EXPECT_TRUE(errors.startsWith("A temperature of ")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("has been calculated at grid point 1 at time step no. ")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("that the start, gas and prescribed temperatures allow")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Enlarging the number of time steps")) << errors.toStdString();
    EXPECT_TRUE(FileBytes(dir.filePath(QStringLiteral("convection_slab_explicit.TMU")))
                    .endsWith("\r\n*** The calculation was stopped; the report holds no results\r\n"));
}

// The CSV is replaced as the program saves: when the disk cannot take it the
// driver says so (exit 3) and the earlier CSV stays. The file-size limit of the
// driver lets the report through and stops the larger CSV (50 output times).
// A CSV into a folder that takes no new file: the run says that the folder
// cannot be written and that another folder is needed (exit code 3).
TEST(Run1DJobReport, CsvIntoAFolderThatCannotBeWrittenAsksForAnotherFolder)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    const QString folder = dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString csv = QDir(folder).filePath(QStringLiteral("out.csv"));
    const ClosedFolder closed(folder);
    if (!closed.Closed())
        GTEST_SKIP() << "this process writes into any folder (root on a file system without immutable folders)";
    QByteArray errors;
    EXPECT_EQ(RunDriver({QStringLiteral("--plain"), job, QStringLiteral("--csv"), csv}, errors), 3);
    EXPECT_TRUE(errors.contains(("The folder " + folder + " cannot be written").toUtf8())) << errors.toStdString();
    EXPECT_TRUE(errors.contains("choose another folder")) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(csv));
}

TEST(Run1DJobReport, CsvThatCannotBeWrittenKeepsTheOldOne)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    QByteArray bytes = FileBytes(job);
    QByteArray times = "3600 50";
    for (int k = 1; k <= 50; ++k)
        times += ' ' + QByteArray::number(1.2 * k);
    PutFileBytes(job, bytes.replace("3600 2 30 60", times));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const QByteArray old = "x_m,earlier\n0,1\n";
    PutFileBytes(csv, old);
    QByteArray errors;
    const int exit = RunDriver({QStringLiteral("--plain"), job, QStringLiteral("--csv"), csv}, errors, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{170000, 170000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_LT(FileBytes(dir.filePath(QStringLiteral("convection_slab_implicit.TMU"))).size(), 170000)
        << "the report must fit under the limit";
    EXPECT_EQ(exit, 3) << errors.toStdString();
    EXPECT_TRUE(errors.contains("cannot write")) << errors.toStdString();
    EXPECT_EQ(FileBytes(csv), old);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out.csv*")}, QDir::Files), QStringList{QStringLiteral("out.csv")});
}

// The names that come into `folder` while `run` runs, also those gone again
// (a report begun makes its scratch file there before anything is calculated).
QStringList NamesMadeDuring(const QString& folder, const std::function<void()>& run)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO), 0);
    run();
    QStringList names;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got;
    while ((got = ::read(watch, buffer, sizeof buffer)) > 0)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0)
                names << QFile::decodeName(event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    return names;
}

mode_t FileMode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// The CSV and the report go only over a regular file that may be written, or
// to a new path: a pipe, a device, a folder, a read-only file, the job itself
// and the files of other writers (a job, material properties, also cut short)
// are refused with their reason, before the calculation, and stay as they were.
TEST(Run1DJobSaves, RefusedTargetsStayAsTheyWere)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    // Few time steps: only where the files go counts here.
    QByteArray quick = FileBytes(job);
    PutFileBytes(job, quick.replace("\r\n3600 2 ", "\r\n60 2 "));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QByteArray material = "Calidrex material properties for a certain material\r\nconcrete\r\nSpecific mass\r\n"
                                "2400\r\nTemperature   Heat conduction coefficients\r\n20 1.5\r\n";
    const QByteArray jobBytes = FileBytes(job);
    const QString report = dir.filePath(QStringLiteral("convection_slab_implicit.TMU"));
    const char* const notRegular = "This is not a regular file but a folder, a device or a pipe";
    const struct {
        const char* what;
        QString target;
        std::function<void(const QString&)> make;
        bool isReport;
        const char* reason;
    } cases[] = {
        {"fifo", dir.filePath(QStringLiteral("fifo.csv")),
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0); }, false, notRegular},
        {"link to /dev/null", dir.filePath(QStringLiteral("null.csv")),
         [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), p)); }, false, notRegular},
        {"folder", dir.filePath(QStringLiteral("folder.csv")), [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); },
         false, notRegular},
        {"read-only file", dir.filePath(QStringLiteral("readonly.csv")),
         [](const QString& p) {
             PutFileBytes(p, "x_m,earlier\n");
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
         },
         false, "The file is read-only."},
        {"the job itself", job, [](const QString&) {}, false, "This is the job file being calculated."},
        {"material properties", dir.filePath(QStringLiteral("concrete.TempData")),
         [&](const QString& p) { PutFileBytes(p, material); }, false, "holds material properties"},
        {"material properties cut short", dir.filePath(QStringLiteral("cut.csv")),
         [](const QString& p) {
             PutFileBytes(p, FileBytes(TestDataFolder() + QStringLiteral("/corpus/tempdata/full.TempData")).left(400));
         },
         false, "holds material properties"},
        {"a name of material properties", dir.filePath(QStringLiteral("table.TEMPDATA")),
         [](const QString& p) { PutFileBytes(p, "x_m,earlier\n"); }, false, "holds material properties"},
        {"report a link to a folder", report,
         [&](const QString& p) {
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, p));
         },
         true, notRegular},
        {"report a link to /dev/null", report,
         [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), p)); }, true, notRegular},
        {"report holding a job", report, [&](const QString& p) { PutFileBytes(p, jobBytes); }, true, "holds a job"},
        {"report holding material properties", report, [&](const QString& p) { PutFileBytes(p, material); }, true,
         "holds material properties"},
        {"report a fifo", report,
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0); }, true, notRegular},
        {"report read-only", report,
         [](const QString& p) {
             PutFileBytes(p, "earlier report\r\n");
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
         },
         true, "The file is read-only."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(report);
        QDir(elsewhere).removeRecursively();
        c.make(c.target);
        const mode_t mode = FileMode(c.target);
        const QByteArray before = S_ISREG(mode) ? FileBytes(c.target) : QByteArray();
        QStringList args{QStringLiteral("--plain"), job};
        if (!c.isReport)
            args << QStringLiteral("--csv") << c.target;
        QByteArray errors;
        int exit = -1;
        const QStringList made = NamesMadeDuring(dir.path(), [&] { exit = RunDriver(args, errors); });
        EXPECT_EQ(exit, c.isReport ? 4 : 3) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.reason)) << errors.toStdString();
        // Refused before the calculation: no report was begun.
        EXPECT_TRUE(made.filter(QStringLiteral("calidrex-")).isEmpty()) << made.join(u' ').toStdString();
        EXPECT_EQ(FileMode(c.target), mode);
        if (S_ISREG(mode)) {
            EXPECT_EQ(FileBytes(c.target), before);
        }
        EXPECT_EQ(FileBytes(job), jobBytes);
        EXPECT_EQ(PartFiles(dir.path()), QStringList());
    }
}

// SIGTERM, SIGINT, SIGHUP and the other signals that end a process during a
// run remove the report that is still growing; the earlier report stays and
// the driver ends by the signal.
TEST(Run1DJobSignals, TerminationRemovesTheGrowingReport)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    QByteArray bytes = FileBytes(job);
    // Long enough to be still running when the signal comes.
    PutFileBytes(job, bytes.replace("\r\n3600 2 ", "\r\n300000 2 "));
    const QString report = dir.filePath(QStringLiteral("convection_slab_implicit.TMU"));
    PutFileBytes(report, "earlier report\r\n");
    const int endingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU};
    for (const int signalNumber : endingSignals) {
        SCOPED_TRACE(signalNumber);
        QProcess p;
        p.setChildProcessModifier([] {
            for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU})
                ::signal(s, SIG_DFL);
            // No core file of SIGQUIT and SIGXCPU.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
        });
        p.start(QStringLiteral(CALIDREX_RUN1D), {QStringLiteral("--plain"), job});
        ASSERT_TRUE(p.waitForStarted());
        for (int i = 0; i < 600 && PartFiles(dir.path()).isEmpty() && p.state() == QProcess::Running; ++i)
            p.waitForFinished(100);
        ASSERT_EQ(PartFiles(dir.path()).size(), 1) << p.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(p.processId()), signalNumber), 0);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), signalNumber);
        EXPECT_EQ(PartFiles(dir.path()), QStringList());
        EXPECT_EQ(FileBytes(report), QByteArray("earlier report\r\n"));
    }
}

// A run killed outright leaves the scratch file of its growing report. A later
// run removes the scratch files of runs that have ended, never one that a live
// run holds, and nothing that only looks like one: a user's file of such a
// name stays, also one that begins as a report does.
TEST(Run1DJobSignals, LaterRunRemovesTheScratchFilesOfKilledRuns)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    const QString shortJob = dir.filePath(QStringLiteral("short.Calidrex"));
    ASSERT_TRUE(QFile::copy(job, shortJob));
    QByteArray bytes = FileBytes(job);
    PutFileBytes(job, bytes.replace("\r\n3600 2 ", "\r\n300000 2 "));
    QProcess p;
    p.start(QStringLiteral(CALIDREX_RUN1D), {QStringLiteral("--plain"), job});
    ASSERT_TRUE(p.waitForStarted());
    // Once its scratch file holds the report's beginning.
    const auto written = [&dir] {
        const QStringList parts = PartFiles(dir.path());
        return !parts.isEmpty() && !FileBytes(dir.filePath(parts[0])).isEmpty();
    };
    for (int i = 0; i < 600 && !written() && p.state() == QProcess::Running; ++i)
        p.waitForFinished(100);
    const QStringList running = PartFiles(dir.path());
    ASSERT_EQ(running.size(), 1);
    const QString runFile = dir.filePath(running[0]);
    const QByteArray start = FileBytes(runFile).left(100);

    // Named as a run names its files, a user's files, some beginning as a report does.
    const QStringList alike = {QStringLiteral("calidrex-mynotes1.TMU.part"),
                               QStringLiteral("calidrex-abcdefgh.TMU.part"),
                               QStringLiteral("calidrex-deadbeef.TMU.part.x1y2z3w4.tmp"),
                               QStringLiteral("calidrex-ABCDEFGH.TMU.part"),
                               QStringLiteral("calidrex-abcdefgh.TMU.part.bak"),
                               QStringLiteral("calidrex-abcdefg.TMU.part"),
                               QStringLiteral("job.TMU.part"),
                               QStringLiteral("calidrex-abcdefgh.TMU.partx")};
    for (int k = 0; k < alike.size(); ++k)
        PutFileBytes(dir.filePath(alike[k]), k < 3 ? start : QByteArray("user's"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    PutFileBytes(victim, "user's");
    const QString link = dir.filePath(QStringLiteral("calidrex-linklink.TMU.part"));
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("calidrex-folder00.TMU.part")));

    // While the long run goes on, its file stays; once it is killed, the next run removes it.
    QByteArray errors;
    EXPECT_EQ(RunDriver({QStringLiteral("--plain"), shortJob}, errors), 0) << errors.toStdString();
    EXPECT_EQ(FileBytes(runFile).left(100), start) << "a live run's file";
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGKILL), 0);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(QFileInfo::exists(runFile));
    EXPECT_EQ(RunDriver({QStringLiteral("--plain"), shortJob}, errors), 0) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(runFile));
    for (int k = 0; k < alike.size(); ++k)
        EXPECT_EQ(FileBytes(dir.filePath(alike[k])), k < 3 ? start : QByteArray("user's")) << alike[k].toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FileBytes(victim), QByteArray("user's"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("calidrex-folder00.TMU.part"))).isDir());
}

// The report and the CSV take names of the run's own (the report's from the
// job's, the CSV's given to the driver): a link someone planted there goes and
// the output takes its place; what it led to (the user's file, another
// user's, nothing) stays as it was.
TEST(Run1DJobSaves, PlantedLinksAreReplacedNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    QByteArray quick = FileBytes(job);
    PutFileBytes(job, quick.replace("\r\n3600 2 ", "\r\n60 2 "));
    const QString report = dir.filePath(QStringLiteral("convection_slab_implicit.TMU"));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const struct {
        const char* what;
        bool exists;
        bool others; // owned by another user, read-only to us
    } cases[] = {{"the user's file", true, false}, {"another user's file", true, true}, {"nothing", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One target for each output.
        QStringList targets;
        for (const QString& output : {report, csv}) {
            QFile::remove(output);
            const QString target = output + QStringLiteral(".precious");
            QFile::remove(target);
            if (c.exists)
                PutFileBytes(target, "precious\n");
            if (c.others) {
                [[maybe_unused]] const int given = ::chown(QFile::encodeName(target).constData(), 65534, 65534);
                ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
            }
            ASSERT_TRUE(QFile::link(target, output));
            targets << target;
        }
        QByteArray errors;
        EXPECT_EQ(RunDriver({QStringLiteral("--plain"), job, QStringLiteral("--csv"), csv}, errors), 0)
            << errors.toStdString();
        for (const QString& target : targets) {
            EXPECT_EQ(QFileInfo::exists(target), c.exists);
            EXPECT_EQ(FileBytes(target), c.exists ? QByteArray("precious\n") : QByteArray());
            ::chmod(QFile::encodeName(target).constData(), 0644);
        }
        for (const QString& output : {report, csv})
            EXPECT_FALSE(QFileInfo(output).isSymLink()) << output.toStdString();
        EXPECT_TRUE(FileBytes(report).endsWith("*** End of calculation\r\n"));
        EXPECT_TRUE(FileBytes(csv).startsWith("x_m,"));
        EXPECT_EQ(PartFiles(dir.path()), QStringList());
    }
}

// A job file that does not fit in memory is refused with the memory message,
// not ended by a signal. The address sanitizer's allocation limit stands in
// for a small address space.
TEST(Run1DJobErrors, JobLargerThanMemoryIsRefused)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=64"));
    p.setProcessEnvironment(env);
    // A sparse file larger than the allocation limit.
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.Calidrex"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(200LL * 1024 * 1024));
    }
    p.start(QStringLiteral(CALIDREX_RUN1D), {large});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray errors = p.readAllStandardError();
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(p.exitCode(), 2) << errors.toStdString();
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    EXPECT_TRUE(errors.contains("There is not enough memory to read the file")) << errors.toStdString();
#endif
#endif
}

// A job path that is no regular file is refused at once with its reason: a
// pipe without a writer does not hold the driver. So is a 3D job.
TEST(Run1DJobErrors, JobThatIsNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.Calidrex"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.Calidrex"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString job3D = dir.filePath(QStringLiteral("solid.Calidrex"));
    PutFileBytes(job3D, "Calidrex 3D program by Vendraak.\r\n&HeaderText\r\n0\r\n&End\r\n");
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {fifo, "This is a pipe, not a job file."},
        {folder, "This is a folder, not a job file."},
        {QStringLiteral("/dev/null"), "This is a device, not a job file."},
        {dir.filePath(QStringLiteral("loop.Calidrex")), "Too many levels of symbolic links"},
        {job3D, "Line 2: this is a three-dimensional job"},
    };
    ASSERT_TRUE(QFile::link(cases[3].path, cases[3].path));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QProcess p;
        p.start(QStringLiteral(CALIDREX_RUN1D), {c.path});
        ASSERT_TRUE(p.waitForFinished(30000)) << "the driver waits";
        const QByteArray errors = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 2) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.reason)) << errors.toStdString();
    }
}

// No output of a run replaces the job, whatever its name and first line: a
// job named like a report keeps its file, its report taking its whole name
// with ".TMU" after it, and a CSV over the job or over the run's report is
// refused before the calculation (nothing written). A link of the user's named
// like the growing report stays as it was, and nothing is written through it.
TEST(Run1DJobSaves, NoOutputReplacesTheJob)
{
    QTemporaryDir dir;
    const QString source = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    QByteArray quick = FileBytes(source);
    quick.replace("\r\n3600 2 ", "\r\n60 2 ");
    const QByteArray body = quick.mid(quick.indexOf("\r\n"));
    const QString report = dir.filePath(QStringLiteral("job.TMU"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const struct {
        const char* what;
        const char* name;
        QByteArray firstLine;
        const char* csv;    // a name in the folder, or none
        int exit;
        const char* report; // the report written, or none
    } cases[] = {
        {"job named like a report, byte-order mark", "job.TMU", "\xEF\xBB\xBFWindowsversieBeideZijden", nullptr, 0,
         "job.TMU.TMU"},
        {"job named like a report, another first line", "job.TMU", "my own job", nullptr, 0, "job.TMU.TMU"},
        {"job named like a report, another letter case", "job.tmu", "WindowsversieBeideZijden", nullptr, 0,
         "job.tmu.TMU"},
        {"CSV over the job", "job.Calidrex", "WindowsversieBeideZijden", "job.Calidrex", 3, nullptr},
        {"CSV over a link to the job", "job.Calidrex", "WindowsversieBeideZijden", "link.csv", 3, nullptr},
        {"CSV over the report", "job.Calidrex", "WindowsversieBeideZijden", "job.TMU", 3, nullptr},
        {"a link named like the growing report", "job.Calidrex", "WindowsversieBeideZijden", nullptr, 0, "job.TMU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(dir.filePath(name));
        const QString job = dir.filePath(QLatin1String(c.name));
        const QByteArray jobBytes = c.firstLine + body;
        PutFileBytes(job, jobBytes);
        PutFileBytes(victim, "not a report\n");
        ASSERT_TRUE(QFile::link(job, dir.filePath(QStringLiteral("link.csv"))));
        ASSERT_TRUE(QFile::link(victim, report + QStringLiteral(".part")));
        QStringList args{QStringLiteral("--plain"), job};
        if (c.csv)
            args << QStringLiteral("--csv") << dir.filePath(QLatin1String(c.csv));
        QByteArray errors;
        EXPECT_EQ(RunDriver(args, errors), c.exit) << errors.toStdString();
        EXPECT_EQ(FileBytes(job), jobBytes);
        EXPECT_EQ(FileBytes(victim), QByteArray("not a report\n"));
        EXPECT_EQ(QFileInfo(report + QStringLiteral(".part")).symLinkTarget(), victim);
        EXPECT_EQ(PartFiles(dir.path()), QStringList{QStringLiteral("job.TMU.part")});
        if (c.report)
            EXPECT_TRUE(FileBytes(dir.filePath(QLatin1String(c.report))).endsWith("*** End of calculation\r\n"));
        else
            EXPECT_FALSE(QFile::exists(report)) << "written before the refusal";
    }
}

// A file-size limit is a write error like a full disk: the driver says so,
// the earlier report stays and nothing is left beside it.
TEST(Run1DJobSaves, FileSizeLimitIsAWriteError)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    const QString report = dir.filePath(QStringLiteral("convection_slab_implicit.TMU"));
    PutFileBytes(report, "earlier report\r\n");
    QByteArray errors;
    const int exit = RunDriver({QStringLiteral("--plain"), job}, errors, [] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(exit, 4) << errors.toStdString();
    EXPECT_TRUE(errors.contains(std::strerror(EFBIG))) << errors.toStdString();
    EXPECT_EQ(FileBytes(report), QByteArray("earlier report\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
}

bool ExistsAsBytes(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// Names that are not UTF-8 text are used as given: the job is read and its
// report and the CSV go under the very bytes given, not under the names a
// lossy reading gives (where a file stays untouched).
TEST(Run1DJobSaves, NamesThatAreNoUtf8TextKeepTheirBytes)
{
    QTemporaryDir dir;
    const QString source = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    QByteArray quick = FileBytes(source);
    quick.replace("\r\n3600 2 ", "\r\n60 2 ");
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray job = folder + "/job\xe9.Calidrex";
    {
        QFile f;
        const int fd = ::open(job.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write(quick);
    }
    const QString lossyCsv = dir.filePath(QStringLiteral("out\uFFFD.csv"));
    PutFileBytes(lossyCsv, "not this one\n");
    // The bytes reach the driver through the shell's printf.
    QProcess p;
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" --plain \"$(printf '%s/job\\351.Calidrex' \"$1\")\" "
                            "--csv \"$(printf '%s/out\\351.csv' \"$1\")\""),
             QStringLiteral(CALIDREX_RUN1D), dir.path()});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(ExistsAsBytes(folder + "/job\xe9.TMU"));
    EXPECT_TRUE(ExistsAsBytes(folder + "/out\xe9.csv"));
    EXPECT_EQ(PartFiles(dir.path()), QStringList());
    EXPECT_EQ(FileBytes(lossyCsv), QByteArray("not this one\n"));
    // Names the temporary folder cannot remove by itself.
    for (const char* name : {"/job\xe9.Calidrex", "/job\xe9.TMU", "/out\xe9.csv"})
        ::unlink((folder + name).constData());
}

// The run grows its report in a scratch file of a new name: a file, a folder,
// a pipe or a read-only file of the user's named "<job>.TMU.part" beside the
// job stays as it was, and the report is written whole.
TEST(Run1DJobSaves, UsersFileNamedLikeTheGrowingReportStays)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    QByteArray quick = FileBytes(job);
    PutFileBytes(job, quick.replace("\r\n3600 2 ", "\r\n60 2 "));
    const QString report = dir.filePath(QStringLiteral("convection_slab_implicit.TMU"));
    const QString users = report + QStringLiteral(".part");
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"file", [&] { PutFileBytes(users, "my notes\n"); }},
        {"read-only file",
         [&] {
             PutFileBytes(users, "my notes\n");
             ASSERT_EQ(::chmod(QFile::encodeName(users).constData(), 0444), 0);
         }},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(users)); }},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(users).constData(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(report);
        c.make();
        const mode_t mode = FileMode(users);
        const QByteArray before = S_ISREG(mode) ? FileBytes(users) : QByteArray();
        QByteArray errors;
        EXPECT_EQ(RunDriver({QStringLiteral("--plain"), job}, errors), 0) << errors.toStdString();
        EXPECT_TRUE(FileBytes(report).endsWith("*** End of calculation\r\n"));
        EXPECT_EQ(FileMode(users), mode);
        if (S_ISREG(mode)) {
            EXPECT_EQ(FileBytes(users), before);
        }
        EXPECT_EQ(PartFiles(dir.path()), QStringList{QFileInfo(users).fileName()});
        if (S_ISDIR(mode))
            QDir().rmdir(users);
        else
            QFile::remove(users);
    }
}

// Job names up to the longest a folder takes (255 bytes) are calculated: the
// report (and the scratch and temporary files on the way) fit beside them, an
// earlier report is replaced keeping its permissions, and nothing else stays.
TEST(Run1DJobSaves, LongestJobNamesAreCalculated)
{
    QTemporaryDir dir;
    QByteArray quick = FileBytes(CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex")));
    quick.replace("\r\n3600 2 ", "\r\n60 2 ");
    for (const int length : {240, 250, 255}) {
        SCOPED_TRACE(length);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        const QString stem(length - 9, QLatin1Char('w'));
        const QString job = dir.filePath(stem + QStringLiteral(".Calidrex"));
        const QString report = dir.filePath(stem + QStringLiteral(".TMU"));
        PutFileBytes(job, quick);
        PutFileBytes(report, "earlier report\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0640), 0);
        QByteArray errors;
        EXPECT_EQ(RunDriver({QStringLiteral("--plain"), job, QStringLiteral("--csv"), dir.filePath(QStringLiteral("out.csv"))},
                            errors),
                  0)
            << errors.toStdString();
        EXPECT_TRUE(FileBytes(report).endsWith("*** End of calculation\r\n"));
        EXPECT_EQ(FileMode(report) & 0777, 0640u);
        QStringList expected{QFileInfo(job).fileName(), QFileInfo(report).fileName(), QStringLiteral("out.csv")};
        expected.sort();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
                  expected);
    }
}

// An option given twice or with an empty (or no) value is refused before
// anything runs: a usage message, exit code 64 (as every argument error), no report, no CSV.
TEST(Run1DJobErrors, EmptyOrRepeatedValuesAreRefused)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    const QString a = dir.filePath(QStringLiteral("a.csv")), b = dir.filePath(QStringLiteral("b.csv"));
    const QString csv = QStringLiteral("--csv"), plain = QStringLiteral("--plain");
    const QStringList cases[] = {
        {job, csv, QString()},
        {job, csv, a, csv, b},
        {job, csv, a, csv, a},
        {job, plain, plain},
        {job, csv},
        {QString(), csv, a},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QByteArray errors;
        EXPECT_EQ(RunDriver(args, errors), 64);
        EXPECT_TRUE(errors.contains("usage: calidrex_run1d JOBFILE")) << errors.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(job).fileName()});
    }
}

TEST(Run1DJobErrors, MissingFileAndWrongArguments)
{
    QTemporaryDir dir;
    EXPECT_EQ(RunDriver({dir.filePath(QStringLiteral("none.Calidrex"))}), 2);
    EXPECT_EQ(RunDriver({}), 64);
    EXPECT_EQ(RunDriver({QStringLiteral("a"), QStringLiteral("b")}), 64);
}

} // namespace
