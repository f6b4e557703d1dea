#include "ProgramStart.h"
#include "app/CalidrexDecla.h"
#include "app/Settings.h"
#include "app/Version.h"
#include "app/gui/CalidrexMain.h"
#include "crash/KrlCapture.h"
#include "crash/KrlHandling.h"
#include "crash/KrlSettings.h"
#include "crash/KrlStartup.h"
#include "crash/KrlStrings.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlGuiInstall.h"
#include "platform/PathBytes.h"
#include "platform/RegistryIni.h"
#include "platform/TerminationCleanup.h"
#include "solver3d/ParallelFor3D.h"
#include "utility/LibraryStartup.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>

#include <memory>

namespace {

// Exceptions that escape an event handler go to the crash library; the event
// loop goes on.
class TCalidrexApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            krl::ReportEventHandlerException(receiver);
            return false;
        }
    }
};

} // namespace

int main(int argc, char* argv[])
{
    krl::PrepareCrashHelperWindows(argc, argv);
    // The crash helper is this program started again: its forms remember the
    // contact data in the program's settings and show the program's language.
    krl::ContactMemoryFile = TRegistryIni::FileName();
    // A settings file that cannot be used is told in the main window.
    TRegistryIni::HoldFileNotices();
    LanguageOffset = ReadLanguageSetting() ? 10000 : 20000;
    // The "version" of its crash reports.
    krl::SetProgramVersionVar(krl::AnsiToWide(ProgramFileVersionText));
    krl::StartCrashLibrary(); // in the crash helper process this never returns
    InstallTerminationCleanup();
    qul::InitializeQulLibrary();
    TCalidrexApplication app(argc, argv);
    krl::InstallGuiWindows();
    // While the main thread waits for its report, its windows go on working.
    krl::InstallQtMainThreadPump();
    // An exception in a worker of the 3D solver is reported in the thread that
    // waits for the workers; the calculation then stops with its message.
    SetWorkerErrorReporter3D([] { krl::ReportCurrentException(krl::TExceptSource::esThreadFrame); });
    StartCalidrexProgram();

    // File names as given, also those that are not UTF-8 text.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << PathFromBytes(QByteArray(argv[i]));
    std::unique_ptr<TMDIAppForm> form;
    const int rc = RunCalidrexMainWindow(arguments, form);

    // The job's globals go before the remaining windows.
    EndCalidrexProgram();
    form.reset();
    FreeCalidrexProgram();
    krl::RemoveQtMainThreadPump();
    // The library's registered objects go now, last registered first, while the
    // crash library still watches.
    qul::FinalizeQulLibrary();
    krl::StopCrashLibrary();
    return rc;
}
