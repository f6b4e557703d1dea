// Modal runs of the crash library above the exception box, while a handler
// throws: whatever kind of handler it is, the box is enabled again afterwards
// and no form keeps a pointer to its window or its controls.
#include "crash/KrlThreads.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlExceptionBox.h"
#include "crash/gui/KrlGuiWindows.h"
#include "crash/gui/KrlProgressAlert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace krl;

namespace modal_throw_test {

// Calls f once with the shown top-level window of that object name.
void WhenWindowShown(const QString& name, std::function<void(QWidget*)> f)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == name) {
                timer->stop();
                timer->deleteLater();
                QApplication::processEvents();
                f(w);
                return;
            }
    });
    timer->start();
}

IKXException NewReport()
{
    TExceptionFacts facts;
    facts.className = u"std::runtime_error";
    facts.message = u"The layer count is zero.";
    facts.crashedThreadId = CurrentThreadId();
    IKXException report = TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    return report;
}

enum class TThrower { FormShow, ItemEvent, TextChange, FormClose, TimerTick, AlertStep, BoxHandler };

struct TThrowCase {
    const char* name;
    TThrower thrower;
    bool escapes; // the throw reaches the box's Send handler (else the form's window catches it)
};

// An assistant of one form with an edit and an extra button; its handler
// throws at the chosen action. Seen: whether the form's window was enabled
// while the box below it was not.
struct TThrowingAssistant {
    std::unique_ptr<TNVAssistant> assistant;
    TNVForm* form = nullptr;
    bool usable = false;

    bool parentDisabled = false; // seen when the form is about to show

    TThrowingAssistant(TThrower thrower, QWidget* parent)
    {
        auto f = std::make_unique<TNVForm>(QStringLiteral("ThrowForm"), QString(), nullptr);
        TNVItem& note = f->AddItem(TNVItemKind::Edit, QStringLiteral("NoteEdit"));
        note.optional = true;
        f->AddItem(TNVItemKind::Button, QStringLiteral("ExtraBtn"), QStringLiteral("Extra"));
        if (thrower == TThrower::TimerTick)
            f->SetTimer(20);
        f->SetOnAction([this, thrower, parent](TNVForm&, TNVAction action, TNVItem* item, const IKXException&) {
            if (action == nvaFormShow)
                parentDisabled = parent && !parent->isEnabled();
            const bool now = (thrower == TThrower::FormShow && action == nvaFormShow) ||
                             (thrower == TThrower::FormClose && action == nvaFormClose) ||
                             (thrower == TThrower::TimerTick && action == nvaItemEvent && !item) ||
                             (thrower == TThrower::ItemEvent && action == nvaItemEvent && item &&
                              item->name == QLatin1String("ExtraBtn")) ||
                             (thrower == TThrower::TextChange && action == nvaItemEvent && item &&
                              item->name == QLatin1String("NoteEdit"));
            if (now)
                throw std::runtime_error("handler failed");
        });
        form = f.get();
        std::vector<std::unique_ptr<TNVForm>> forms;
        forms.push_back(std::move(f));
        assistant = NewAssistant(QStringLiteral("Send Assistant"), std::move(forms), nullptr);
    }

    // Drives the shown form into its throwing handler, then ends it with Cancel.
    void Drive(TThrower thrower)
    {
        WhenWindowShown(QStringLiteral("TNVForm_ThrowForm"), [this, thrower](QWidget* w) {
            usable = w->isEnabled();
            if (thrower == TThrower::ItemEvent)
                w->findChild<QPushButton*>(QStringLiteral("ExtraBtn"))->click();
            if (thrower == TThrower::TextChange)
                w->findChild<QLineEdit*>(QStringLiteral("NoteEdit"))->setText(QStringLiteral("x"));
            const auto cancel = [w] {
                if (auto* b = w->findChild<QPushButton*>(QStringLiteral("CancelBtn")))
                    b->click();
            };
            if (thrower == TThrower::TimerTick)
                QTimer::singleShot(100, w, cancel); // a few ticks first
            else
                cancel();
        });
    }
};

} // namespace modal_throw_test

using namespace modal_throw_test;

TEST(KrlModalThrow, EveryHandlerThatThrowsLeavesTheBoxEnabledAndNoWindowBehind)
{
    AttachThreadRegistry();
    ReportServices() = {};
    InstallGuiWindows();
    const TThrowCase cases[] = {
        {"assistant form shown", TThrower::FormShow, true},
        {"assistant item event", TThrower::ItemEvent, false},
        {"assistant text change", TThrower::TextChange, false},
        {"assistant form closed", TThrower::FormClose, false},
        {"assistant timer tick", TThrower::TimerTick, false},
        {"progress alert step", TThrower::AlertStep, true},
        {"exception-box handler", TThrower::BoxHandler, true},
    };
    for (const TThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TThrowingAssistant> assistant;
        bool boxDisabledMeanwhile = false, escaped = false, checked = false;
        // The Send button of the box runs the work that throws; the box is the
        // owner of every window opened meanwhile.
        ReportServices().runHandlers = [&](TExceptAction a, const IKXException&) {
            if (a != eaSendBugReport)
                return false;
            QWidget* box = TExceptionBox::OwnerOfNewWindows();
            switch (c.thrower) {
            case TThrower::AlertStep: {
                TProgressAlert alert(QStringLiteral("Sending bug report..."));
                alert.Show(box, true);
                boxDisabledMeanwhile = box && !box->isEnabled();
                throw std::runtime_error("step failed");
            }
            case TThrower::BoxHandler:
                throw std::runtime_error("handler failed");
            default:
                assistant = std::make_unique<TThrowingAssistant>(c.thrower, box);
                if (c.thrower != TThrower::FormShow)
                    assistant->Drive(c.thrower);
                try {
                    assistant->assistant->RunModal(box);
                } catch (...) {
                    boxDisabledMeanwhile = assistant->parentDisabled;
                    throw;
                }
                boxDisabledMeanwhile = assistant->parentDisabled;
                EXPECT_TRUE(assistant->usable);
                return true;
            }
        };
        const IKXException report = NewReport();
        WhenWindowShown(QStringLiteral("TExceptionBox"), [&](QWidget* box) {
            // What the box's Send button runs (called here: a throw must not
            // unwind through Qt's own code).
            try {
                report->SendBugReport();
            } catch (const std::runtime_error&) {
                escaped = true;
            }
            EXPECT_EQ(escaped, c.escapes);
            EXPECT_TRUE(box->isEnabled());
            if (c.thrower != TThrower::BoxHandler)
                EXPECT_TRUE(boxDisabledMeanwhile);
            if (assistant) {
                EXPECT_EQ(assistant->form->Window(), nullptr);
                for (int i = 0; i < assistant->form->ItemCount(); ++i)
                    EXPECT_EQ(assistant->form->Item(i)->control, nullptr) << i;
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                EXPECT_FALSE(w->isVisible() && w != box) << qPrintable(w->objectName());
            checked = true;
            box->findChild<QPushButton*>(QStringLiteral("FContinue"))->click();
        });
        TExceptionBox::RunExceptionBox(report, 0, false);
        EXPECT_TRUE(checked);
    }
    SetWindows(nullptr);
    ReportServices() = {};
    DetachThreadRegistry();
}
