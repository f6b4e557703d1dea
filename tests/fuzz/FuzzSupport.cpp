/*
 * Inputs become files in one temporary folder per process. Global state is reset either fully
 * through the program's own initializers or cheaply from a snapshot taken once. Message dialogs
 * get an answer from a presenter that shows nothing. A broken property aborts the run.
 */
#include "FuzzSupport.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

class SilentPresenter : public IMessagePresenter {
public:
    int ShowMessage(const QString&, TMsgDlgType, TMsgDlgButtons buttons, bool) override
    {
        // Picks OK if offered, else Yes, else Cancel, so a reader goes on without a user;
        // mbYes|mbNo gives mrYes.
        return (buttons & mbOK) ? mrOk : (buttons & mbYes) ? mrYes : mrCancel;
    }
};

QTemporaryDir& WorkFolder()
{
    // Created on first use; QTemporaryDir removes the folder and its files when the process ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/calidrex-fuzz-XXXXXX"));
    return dir;
}

} // namespace

QString FuzzInputFile(const QString& name, const QByteArray& bytes)
{
    const QString path = WorkFolder().filePath(name);
    QFile f(path);
    // Truncate lets the same name be reused for every input, each write replacing the last.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        FuzzFail("cannot write the input file");
    return path;
}

void FuzzFreshState()
{
    static SilentPresenter presenter;
    SetMessagePresenter(&presenter);
    ResetAll();
    InitializeDeclarations();
    Mode3D = false;
    InitializeJobData();
}

namespace {

struct TFreshState {
    TJobData job;
    TRunResults results;
    TSession session;
    TUserSettings settings;
    TView3DState view;
};

} // namespace

void FuzzRestoreState()
{
    // The snapshot is taken once, right after a full fresh start; later calls only copy these five
    // globals back.
    static const TFreshState fresh = [] {
        FuzzFreshState();
        return TFreshState{Job, Results, Session, UserSettings, View3D};
    }();
    Job = fresh.job;
    Results = fresh.results;
    Session = fresh.session;
    UserSettings = fresh.settings;
    View3D = fresh.view;
}

bool FuzzReadInput(const std::uint8_t* data, std::size_t size, const QString& suffix,
                   const std::function<bool(const QString&)>& reader)
{
    const QString path = FuzzInputFile(QStringLiteral("input") + suffix,
                                       QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzFreshState();
    return reader(path);
}

QByteArray FuzzFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void FuzzFail(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::fflush(stderr);
    // abort rather than exit, so the fuzzer treats it as a crash and keeps the input.
    std::abort();
}
