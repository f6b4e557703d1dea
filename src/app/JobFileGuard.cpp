#include "app/JobFileGuard.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/JobFileCommon.h"
#include "app/JobFileName.h"
#include "app/ResourceLocalizer.h"
#include "platform/RegistryIni.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <exception>
#include <new>
#include <utility>

#include <unistd.h>

namespace {

constexpr int TextOpenJobFile = 3986, TextHoldsJob = 3987, TextOpenJobReport = 3989, TextSettingsFile = 3990,
              TextHoldsMaterial = 3991;

bool (*MaterialReader)(const QByteArray&) = nullptr;

QString ShownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The open job's report: that of the file the job was read from or saved to
// (a job that never was on disk has none).
QStringList OpenJobReports()
{
    if (JobFileOnDisk.isEmpty())
        return {};
    return {ReportFileOf(JobFileOnDisk)};
}

// The open job and its results, set aside while a reader reads a file into
// the job's fields, and everything else of the program's state a read changes
// (the session flags InitializeJobData sets, the first line read, the screen
// flag): all comes back exactly. No message of a new job is shown.
class TJobSetAside {
public:
    TJobSetAside() : job_(std::move(Job)), results_(std::move(Results))
    {
        Job = TJobData{};
        Results = TRunResults{};
        AnnounceJobReset = false;
    }
    ~TJobSetAside()
    {
        Job = std::move(job_);
        Results = std::move(results_);
        kept_.Restore();
    }
    TJobSetAside(const TJobSetAside&) = delete;
    TJobSetAside& operator=(const TJobSetAside&) = delete;

private:
    const TSessionKept kept_; // first: taken before anything changes
    TJobData job_;
    TRunResults results_;
};

// True when the reader of that dimension reads the bytes as a job.
bool ReadsAsJob(const QByteArray& bytes, bool threeDimensional)
{
    const TJobSetAside aside;
    try {
        Mode3D = threeDimensional;
        InitializeJobData();
        if (threeDimensional)
            Parse3DJobBytes(bytes);
        else
            Parse1DJobBytes(bytes);
        return true;
    } catch (const TJobFileFormatError&) {
        return false; // not a job of this kind
    } catch (const std::exception&) {
        return false; // out of memory, say: not read as a job either
    }
}

} // namespace

int JobKindByReaders(const QString& FileName)
{
    // The job lives on the main thread (whose thread id is the process id).
    if (::gettid() != ::getpid())
        return -1;
    QByteArray bytes;
    bool tooLarge = false;
    try {
        if (!ReadJobFileBytes(FileName, bytes, tooLarge))
            return 0;
    } catch (const std::bad_alloc&) {
        return 0; // the readers would not take it in either
    }
    if (ReadsAsJob(bytes, false))
        return 1;
    return ReadsAsJob(bytes, true) ? 3 : 0;
}

void SetMaterialFileReader(bool (*reads)(const QByteArray& bytes))
{
    MaterialReader = reads;
}

bool IsMaterialFile(const QString& path)
{
    // Its extension says what it is, whatever it holds now (a file cut short).
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) &&
        info.suffix().compare(QLatin1String("TempData"), Qt::CaseInsensitive) == 0)
        return true;
    if (!MaterialReader)
        return false;
    QByteArray bytes;
    bool tooLarge = false;
    try {
        if (!ReadJobFileBytes(path, bytes, tooLarge))
            return false;
    } catch (const std::bad_alloc&) {
        return false; // the reader would not take it in either
    }
    return MaterialReader(bytes);
}

bool IsSameFile(const QString& path, const QString& file)
{
    if (path.isEmpty() || file.isEmpty())
        return false;
    return SameFileOnDisk(path, file) ||
           QFileInfo(path).absoluteFilePath().compare(QFileInfo(file).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

bool IsOpenJobFile(const QString& path)
{
    return IsSameFile(path, JobFileOnDisk);
}

bool IsOpenJobReport(const QString& path)
{
    for (const QString& report : OpenJobReports())
        if (IsSameFile(path, report))
            return true;
    return false;
}

QString JobFileWriteFault(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (!SavingOwnFile(TOwnFile::Job)) {
        if (IsOpenJobFile(path))
            return LoadUIText(TextOpenJobFile).arg(ShownPath(JobFileOnDisk));
        // What a reader reads as a job, and a job whose reading went wrong
        // (its first lines say what it is).
        if (JobKindByContent(path) > 0 || JobKindByReaders(path) > 0)
            return LoadUIText(TextHoldsJob).arg(ShownPath(path));
    }
    if (!SavingOwnFile(TOwnFile::Report))
        for (const QString& report : OpenJobReports())
            if (IsSameFile(path, report))
                return LoadUIText(TextOpenJobReport).arg(ShownPath(report));
    if (!SavingOwnFile(TOwnFile::Settings))
        for (const QString& own : TRegistryIni::OwnFiles())
            if (IsSameFile(path, own))
                return LoadUIText(TextSettingsFile).arg(ShownPath(own));
    if (!SavingOwnFile(TOwnFile::Material) && IsMaterialFile(path))
        return LoadUIText(TextHoldsMaterial).arg(ShownPath(path));
    return {};
}
