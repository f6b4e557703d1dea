#include "crash/KrlCapture.h"

#include "crash/KrlException.h"
#include "crash/KrlHandling.h"
#include "crash/KrlWindows.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace krl {

namespace {

std::terminate_handler PreviousTerminate = nullptr;
bool TerminateInstalled = false;
QtMessageHandler PreviousMessageHandler = nullptr;
bool MessageHookInstalled = false;

[[noreturn]] void TerminateHook()
{
    std::exception_ptr object = std::current_exception();
    if (!object)
        object = std::make_exception_ptr(VyrTermination(u"Abnormal program termination"));
    ProcessException(TExceptType::etNormal, object, 0, false, 0, 0,
                     TExceptSource::esVyrAbnormalProgramTermination);
    // Not handled here (raised in the handling thread, or nothing runs): the old way.
    if (PreviousTerminate)
        PreviousTerminate();
    std::abort();
}

void MessageHook(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const auto text = message.toStdU16String();
        ProcessException(TExceptType::etNormal,
                         std::make_exception_ptr(KrlException(WideString(text.begin(), text.end()))),
                         0, false, 0, 0, TExceptSource::esRuntimeError);
    }
    if (PreviousMessageHandler)
        PreviousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Runs the thread's events for a short while in a loop of its own; false when
// the application has been told to quit: that loop ends at once then.
bool PumpMainThreadEvents()
{
    QEventLoop loop;
    bool ran = false;
    QTimer::singleShot(20, &loop, [&] {
        ran = true;
        loop.exit(0);
    });
    loop.exec();
    return ran;
}

} // namespace

void InstallQtMainThreadPump() { SetMainThreadPump(PumpMainThreadEvents); }

void RemoveQtMainThreadPump() { SetMainThreadPump(nullptr); }

void InstallTerminateHook()
{
    if (TerminateInstalled)
        return;
    PreviousTerminate = std::set_terminate(TerminateHook);
    TerminateInstalled = true;
}

void RemoveTerminateHook()
{
    if (!TerminateInstalled)
        return;
    std::set_terminate(PreviousTerminate);
    TerminateInstalled = false;
}

void InstallQtMessageHook()
{
    if (MessageHookInstalled)
        return;
    PreviousMessageHandler = qInstallMessageHandler(MessageHook);
    MessageHookInstalled = true;
}

void RemoveQtMessageHook()
{
    if (!MessageHookInstalled)
        return;
    qInstallMessageHandler(PreviousMessageHandler);
    MessageHookInstalled = false;
}

void ReportEventHandlerException(const void* receiver)
{
    // An open menu would keep the box from the user's clicks and keys.
    if (const std::shared_ptr<TKrlWindows> windows = Windows())
        windows->CancelMode();
    ProcessException(TExceptType::etNormal, std::current_exception(), 0, true, 0, 0,
                     TExceptSource::esApplicationHandleException, receiver);
}

} // namespace krl
