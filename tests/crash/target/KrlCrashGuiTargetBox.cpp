// The exception box of the crash target, shown in its crash helper.

#include "KrlCrashGuiTarget.h"

#include "crash/KrlReport.h"
#include "crash/gui/KrlExceptionBox.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

std::string BoxMode, BoxPicture;

// In the helper: notes the box's buttons, keeps its picture and answers it.
void BoxShown(QWidget* box, bool)
{
    QTimer::singleShot(50, box, [box] {
        std::string line = "box " + box->windowTitle().toStdString();
        for (const char* name : {"FSend", "FSave", "FPrint", "FDetails", "FContinue", "FRestart", "FClose"})
            if (auto* b = box->findChild<QPushButton*>(QLatin1String(name)))
                line += std::string(" ") + name + (b->isEnabled() ? "+" : "-");
        AppendLine(line);
        // Keys come from outside, through the X server, to this window.
        if (BoxMode.rfind("keys", 0) == 0)
            AppendLine("window " + std::to_string(box->winId()));
        box->grab().save(QString::fromStdString(BoxPicture));
        const QString press = BoxMode == "close" ? QStringLiteral("FClose") : BoxMode == "restart" ? QStringLiteral("FRestart") : QString();
        if (!press.isEmpty())
            box->findChild<QPushButton*>(press)->click();
    });
}

} // namespace

int ShowCrashBox(const std::string& mode, const std::string& picture, const krl::WideString& className,
                 const krl::WideString& message, std::uintptr_t address, krl::TThreadId threadId,
                 bool continueAllowed, bool frozen)
{
    BoxMode = mode;
    BoxPicture = picture;
    krl::TExceptionFacts facts;
    facts.className = className;
    facts.message = message;
    facts.exceptAddr = address;
    facts.crashedThreadId = threadId;
    facts.extException = !frozen;
    if (frozen)
        facts.type = krl::etFrozen;
    krl::IKXException report = krl::TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    report->SetCanContinue(continueAllowed);
    // Driven by keys, send goes straight to the routes: the send assistant's
    // forms are a road of their own.
    if (mode.rfind("keys", 0) == 0)
        report->SetSendAssistant(u"");
    int action = 0;
    krl::ReportServices().closeProgram = [&](const krl::IKXException&) { action = 2; };
    krl::ReportServices().restartProgram = [&](const krl::IKXException&) { action = 1; };
    krl::ExceptionBoxShownHook = BoxShown;
    report->Show();
    AppendLine("action " + std::to_string(action) + " gui " +
               std::to_string(int(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)));
    return action;
}

