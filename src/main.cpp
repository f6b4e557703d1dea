#include "ProgramStart.h"
#include "app/gui/CalidrexMain.h"
#include "crash/KrlCapture.h"
#include "crash/KrlHandling.h"
#include "crash/KrlStartup.h"
#include "crash/gui/KrlGuiInstall.h"

#include <QApplication>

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
    krl::StartCrashLibrary(); // in the crash helper process this never returns
    TCalidrexApplication app(argc, argv);
    krl::InstallGuiWindows();
    // While the main thread waits for its report, its windows go on working.
    krl::SetMainThreadPump([] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return true;
    });
    StartCalidrexProgram();

    auto* form = new TMDIAppForm(QCoreApplication::arguments());
    QObject::connect(form, &TMDIAppForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form->showMaximized();
    const int rc = app.exec();

    // The job's globals go before the remaining windows.
    EndCalidrexProgram();
    delete form;
    FreeCalidrexProgram();
    krl::SetMainThreadPump(nullptr);
    krl::StopCrashLibrary();
    return rc;
}
