/*
 * Gives the job-file tests their shared tools: a field-by-field comparison of two jobs, a way to
 * set and snapshot the state that lies outside the job, reading and writing whole files as bytes,
 * and splitting and joining CR LF lines. JobFileTest installs recording lambdas into the shell
 * hooks in SetUp, and removes them again in TearDown. ForeignRecordLock and OpenFileLock hold a
 * lock on a file for as long as the object lives. The first uses an fcntl record lock held in a
 * child process, and the second uses flock on a descriptor of its own.
 */
#pragma once
// Helpers of the job-file tests: a private folder, byte files, the main
// window's hooks recorded, and a lock held by another process.

#include "app/CalidrexDecla.h"
#include "MessageRecorder.h"
#include "app/ShellHooks.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The names of the job fields in which two jobs differ, for failure messages.
inline std::string JobDifferences(const TJobData& a, const TJobData& b)
{
    // Each listed field that differs adds a space and its name as written, so a job with another
    // layer count and thickness yields " LayerCount LayerThickness".
    std::string out;
#define CALIDREX_CMP(field)                                                                                   \
    if (!(a.field == b.field))                                                                                \
        out += " " #field;
    // Each macro use expands to a complete if statement, which is why the uses can follow one
    // another without separators.
    CALIDREX_CMP(Mode3D) CALIDREX_CMP(LayerCount) CALIDREX_CMP(LayerThickness) CALIDREX_CMP(LayerStartTemperature)
    CALIDREX_CMP(LayerDensity) CALIDREX_CMP(LayerIsCavity) CALIDREX_CMP(CavityRadiationOnly)
    CALIDREX_CMP(LayerSpareFlag) CALIDREX_CMP(LayerMax100) CALIDREX_CMP(CavityEmission)
    CALIDREX_CMP(LayerDescriptions) CALIDREX_CMP(ConductivityPoints) CALIDREX_CMP(SpecificHeatPoints)
    CALIDREX_CMP(EModulusPoints) CALIDREX_CMP(ExpansionPoints) CALIDREX_CMP(CompressiveStrengthPoints)
    CALIDREX_CMP(ConductivityTable) CALIDREX_CMP(SpecificHeatTable) CALIDREX_CMP(EModulusTable)
    CALIDREX_CMP(ExpansionTable) CALIDREX_CMP(CompressiveStrengthTable) CALIDREX_CMP(TimeStepCount)
    CALIDREX_CMP(TotalTime) CALIDREX_CMP(OutputTimeCount) CALIDREX_CMP(OutputTimes) CALIDREX_CMP(PlaceStepInterval)
    CALIDREX_CMP(StabilityParameter) CALIDREX_CMP(CrankNicolson1D) CALIDREX_CMP(Explicit1D) CALIDREX_CMP(Method3D)
    CALIDREX_CMP(EmissionLeft) CALIDREX_CMP(EmissionRight) CALIDREX_CMP(FlameEmissionLeft)
    CALIDREX_CMP(FlameEmissionRight) CALIDREX_CMP(RadiationFlameLeft) CALIDREX_CMP(RadiationFlameRight)
    CALIDREX_CMP(BackRadiation) CALIDREX_CMP(BackRadiationTemperature) CALIDREX_CMP(DoubleSineCurve)
    CALIDREX_CMP(RabtZtvTrain) CALIDREX_CMP(RabtZtvRiseEnd) CALIDREX_CMP(RabtZtvHoldEnd) CALIDREX_CMP(RabtZtvCoolEnd)
    CALIDREX_CMP(OldFileRightTemperature) CALIDREX_CMP(OldFileRightAlfa) CALIDREX_CMP(StoredJobFlag)
    CALIDREX_CMP(OldLayoutJobFile) CALIDREX_CMP(EquivalentLoadRequested) CALIDREX_CMP(SinglePassEquivalentLoad)
    CALIDREX_CMP(ReferencePoint) CALIDREX_CMP(ExternalNormalForce) CALIDREX_CMP(ExternalMoment)
    CALIDREX_CMP(ProblemText) CALIDREX_CMP(BoundaryConditions.size())
    for (size_t i = 0; i < std::min(a.BoundaryConditions.size(), b.BoundaryConditions.size()); ++i)
        if (!(a.BoundaryConditions[i] == b.BoundaryConditions[i]))
            out += " BoundaryConditions[" + std::to_string(i) + "]";
    CALIDREX_CMP(Model3D.TypeDeelOppervlak) CALIDREX_CMP(Model3D.AantalPolygoonPunten) CALIDREX_CMP(Model3D.α)
    CALIDREX_CMP(Model3D.β) CALIDREX_CMP(Model3D.RestVanDeRand) CALIDREX_CMP(Model3D.Alpha)
    CALIDREX_CMP(Model3D.TempLucht) CALIDREX_CMP(Model3D.TempVast) CALIDREX_CMP(Model3D.BrandInclBoltzMannStraling)
    CALIDREX_CMP(Model3D.EmissieOpp) CALIDREX_CMP(Model3D.NX) CALIDREX_CMP(Model3D.NY) CALIDREX_CMP(Model3D.NZ)
    CALIDREX_CMP(Model3D.BlokXCoord) CALIDREX_CMP(Model3D.NXBlok) CALIDREX_CMP(Model3D.CategorieNummer)
    CALIDREX_CMP(Model3D.NCategorien) CALIDREX_CMP(Model3D.Labda) CALIDREX_CMP(Model3D.LabdaN)
    CALIDREX_CMP(Model3D.SW) CALIDREX_CMP(Model3D.SWN) CALIDREX_CMP(Model3D.SM) CALIDREX_CMP(Model3D.StartTemp)
    CALIDREX_CMP(Model3D.CategorieBeschrijvingen) CALIDREX_CMP(Model3D.PrismaVorm)
    CALIDREX_CMP(Model3D.CilinderVorm) CALIDREX_CMP(Model3D.LagenVorm) CALIDREX_CMP(Model3D.TekenenCategorie)
#undef CALIDREX_CMP
    if (out.empty() && !(a == b))
        out = " (other fields)";
    // A difference in a field not listed above still shows as " (other fields)". The result is
    // empty only when the two jobs compare equal.
    return out;
}

// Sets the session, the settings and the 3D view to values that no new job
// (InitializeJobData) and no read of a job leaves: the example's copy open
// (no save before a calculation), a result graph shown last, a first line
// read, the message of a new job asked for, the screen flag set.
inline void SetStateUnlikeANewJob()
{
    // Differences in TStateOutsideTheJob compares several of these globals by name, so changing
    // one here also changes what a later snapshot holds.
    SuppressAutoSave = true;
    GraphShowsInput = false;
    GraphOfResults = false;
    GraphKind = 13;
    AnnounceJobReset = true;
    JobFileLine = QStringLiteral("the open job's first line");
    JobFileOnDisk = QStringLiteral("/nowhere/open.Calidrex");
    ScratchText = QStringLiteral("scratch");
    CurrentLayer = 3;
    ValCode = 7;
    ScreenInfo.DPIGewijzigd = true;
    GraphPerOutputTime = true;
    ViewFlags3D[4] = true;
    EyePoint3D = {1, 2, 3};
    ZoomFactor3D = 2.5;
    TemperatureAtOutputs.assign(2, {1.0f, 2.0f});
    TotalThickness = 0.3;
}

// Which of the records outside the job differ from those kept, for failure messages.
struct TStateOutsideTheJob {
    // The copies are taken when the object is constructed, so it must be built after the state to
    // be kept has been set.
    TSession session = Session;
    TRunResults results = Results;
    TUserSettings settings = UserSettings;
    TView3DState view = View3D;

    std::string Differences() const
    {
        // A few fields are checked by name first, then each whole record. A changed JobFileLine
        // therefore reports " JobFileLine (Session)", and an empty result means nothing changed.
        std::string out;
        if (!(session.SuppressAutoSave == SuppressAutoSave))
            out += " SuppressAutoSave";
        if (!(session.GraphShowsInput == GraphShowsInput))
            out += " GraphShowsInput";
        if (!(session.JobFileLine == JobFileLine))
            out += " JobFileLine";
        if (!(session == Session))
            out += " (Session)";
        if (!(settings.ScreenInfo == ScreenInfo))
            out += " ScreenInfo";
        if (!(settings == UserSettings))
            out += " (UserSettings)";
        if (!(results == Results))
            out += " (Results)";
        if (!(view == View3D))
            out += " (View3D)";
        return out;
    }
};

// A file that cannot be opened returns empty bytes, the same result as an empty file.
inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Any existing content is truncated. A failed ASSERT returns only from this helper, and the
// calling test carries on.
inline void PutFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QString JobFixture(const QString& name)
{
    return TestDataFolder() + QStringLiteral("/jobs/") + name;
}

// The lines of a job file without their CR LF, and back.
inline QList<QByteArray> SplitLines(const QByteArray& bytes)
{
    // Splitting "a\r\nb\r\n" on LF gives "a\r", "b\r" and "". The trailing empty piece is dropped,
    // and the CRs are then chopped to leave "a" and "b". An empty input gives an empty list.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

inline QByteArray JoinLines(const QList<QByteArray>& lines)
{
    // Every line gets CR LF, including the last, so joining "a" and "b" gives "a\r\nb\r\n". A file
    // that used bare LF comes back with CR LF.
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

// What the readers and writers asked of the main window.
struct ShellRecord {
    // Captions and mesh-button states are kept in the order they were asked for. busyDepth is the
    // net count of busy-on minus busy-off, while busyCalls counts only the busy-on calls.
    QStringList captions;
    std::vector<bool> meshButton;
    int beeps = 0;
    int busyDepth = 0;
    int busyCalls = 0;
};

// Gives each test a private folder, a message recorder and recorded shell hooks.
class JobFileTest : public ::testing::Test {
protected:
    // The lambdas capture this, so they must not outlive the fixture.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TShellHooks& h = ShellHooks();
        h.SetBusyCursor = [this](bool busy) {
            shell.busyDepth += busy ? 1 : -1;
            if (busy)
                ++shell.busyCalls;
        };
        h.SetDimensionCaption = [this](const QString& text) { shell.captions << text; };
        h.SetMeshButtonVisible = [this](bool visible) { shell.meshButton.push_back(visible); };
        h.Beep = [this](TBeepKind) { ++shell.beeps; };
    }

    void TearDown() override
    {
        // The hooks are reset before the check, so a failing test cannot leave lambdas pointing at
        // a fixture that is gone.
        ShellHooks() = TShellHooks{};
        EXPECT_EQ(shell.busyDepth, 0) << "the cursor was left busy";
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // With an effective user id of 0, file permission bits do not refuse access.
    static bool RunningAsRoot() { return ::geteuid() == 0; }

    // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder when the
    // fixture is destroyed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/calidrex-jobfile-XXXXXX")};
    MessageRecorder messages;
    ShellRecord shell;
};

// A record lock (fcntl) on a whole file, held by a child process until destroyed.
class ForeignRecordLock {
public:
    // An fcntl record lock belongs to the process that holds it, so a child process takes the
    // lock. Two pipes carry the handshake: ready reports the result, and release tells the child
    // when to let go. If either pipe cannot be made, the constructor returns and Locked stays
    // false.
    explicit ForeignRecordLock(const QString& path)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        const QByteArray name = QFile::encodeName(path);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // The memset leaves l_start and l_len at zero, so the write lock covers the whole file
            // from its start.
            const int fd = ::open(name.constData(), O_RDWR);
            struct flock lk;
            std::memset(&lk, 0, sizeof lk);
            lk.l_type = F_WRLCK;
            lk.l_whence = SEEK_SET;
            // The child writes 1 or 0 on ready, blocks on release, and then leaves with _exit,
            // which skips the exit handlers and destructors copied from the test process.
            const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lk) == 0) ? 1 : 0;
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1); // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The parent closed its read end of release, so once it closes this write end the child's
        // read returns.
        releaseFd_ = release[1];
        char ok = 0;
        // If the fork failed, or the child ended without writing, the read does not yield 1 and
        // Locked is false.
        locked_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~ForeignRecordLock()
    {
        // Closing the release pipe wakes the child, which exits and so drops its lock. waitpid
        // then reaps it, so the lock is gone by the time the destructor returns.
        if (releaseFd_ >= 0)
            ::close(releaseFd_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool Locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

// A lock by flock() on its own open file.
class OpenFileLock {
public:
    // An flock lock belongs to an open file description, so it conflicts even with other opens of
    // the file in this same process. LOCK_NB makes a conflict fail at once rather than wait. A
    // read-only descriptor is enough to take the lock.
    explicit OpenFileLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~OpenFileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Locked() const { return locked_; }

private:
    // The value is -1 when the open failed. The lock lasts until this descriptor is closed in the
    // destructor.
    int fd_;
    bool locked_ = false;
};
