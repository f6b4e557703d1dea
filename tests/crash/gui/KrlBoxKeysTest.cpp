// Return in the exception box acts on the button that has the focus, in the
// full box and in the detail box; the focused look is on that button only.
#include "crash/KrlThreads.h"
#include "crash/gui/KrlDetailsView.h"
#include "crash/gui/KrlExceptionBox.h"
#include "crash/gui/KrlGuiWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

using namespace krl;

namespace {

void PressBoxKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

// Calls f once with the next shown exception box.
void OnNextBox(std::function<void(TExceptionBox*)> f)
{
    auto* timer = new QTimer;
    // Polls every 20 ms from whatever event loop is running, including the box's own modal loop.
    // The timer has no parent and deletes itself with deleteLater.
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TExceptionBox*>(w); box && box->isVisible()) {
                // The timer stops before processEvents; otherwise that call could run this timeout
                // again and call f a second time.
                timer->stop();
                timer->deleteLater();
                QApplication::processEvents();
                f(box);
                return;
            }
    });
    timer->start();
}

class KrlBoxKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        AttachThreadRegistry();
        ReportServices() = {};
        InstallGuiWindows();
        ReportServices().runHandlers = [this](TExceptAction a, const IKXException&) {
            if (a == eaShowBugReport)
                done.push_back("details");
            if (a == eaContinueApplication)
                done.push_back("continue");
            return false;
        };
        ReportServices().closeProgram = [this](const IKXException&) { done.push_back("close"); };
        ReportServices().restartProgram = [this](const IKXException&) { done.push_back("restart"); };
        ReportServices().sendBugReport = [this](const WideString&, const IKXException&) {
            done.push_back("send");
            return true;
        };
    }
    void TearDown() override
    {
        // Undoes SetUp: the window host and message sink are cleared, the services emptied and the
        // thread registry detached.
        SetWindows(nullptr);
        SetLibraryMessageSink(nullptr);
        ReportServices() = {};
        DetachThreadRegistry();
    }

    static IKXException NewReport()
    {
        TExceptionFacts facts;
        facts.className = u"std::runtime_error";
        facts.message = u"The layer count is zero.";
        facts.exceptAddr = 0x401000;
        facts.crashedThreadId = CurrentThreadId();
        IKXException report = TIKXException::NewExceptionReport(0, facts);
        report->SetPropStr("Plugins", u"");
        // The cases press Continue, so the report has to allow continuing.
        report->SetCanContinue(true);
        return report;
    }

    std::vector<std::string> done;
};

} // namespace

TEST_F(KrlBoxKeys, ReturnPressesTheFocusedButton)
{
    struct Case {
        int mode; // 0 full box, 2 detail box
        int tabs; // from the button focused at the start
        const char* focused;
        std::vector<std::string> done; // what the first box did, then the box with details
    };
    // done lists the services reached by the whole run. Send leaves the box open, so the test
    // closes it afterwards. Show opens a second box with details, which the test closes with that
    // box's close button. In the detail box (mode 2) the focus starts on Continue, and one Tab
    // moves it to Show.
    const Case cases[] = {
        {0, 0, "FSend", {"send", "close"}},
        {0, 1, "FDetails", {"details", "close"}},
        {0, 2, "FContinue", {"continue"}},
        {0, 3, "FRestart", {"restart"}},
        {0, 4, "FClose", {"close"}},
        {2, 0, "FContinue", {"continue"}},
        {2, 1, "FDetails", {"details", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        SCOPED_TRACE(c.mode);
        done.clear();
        IKXException report = NewReport();
        int boxes = 0;
        std::function<void(TExceptionBox*)> onBox = [&](TExceptionBox* box) {
            if (++boxes > 1) {
                // The box that shows the details: closed by its own close button.
                EXPECT_NE(box->Details(), nullptr);
                box->findChild<QPushButton*>(QStringLiteral("FClose"))->click();
                return;
            }
            // Tabs move the focus from where the box put it; each press goes to whichever widget
            // holds the focus at that moment.
            for (int i = 0; i < c.tabs; ++i)
                PressBoxKey(box->focusWidget(), Qt::Key_Tab);
            auto* target = box->findChild<TBoxButton*>(QLatin1String(c.focused));
            ASSERT_NE(target, nullptr);
            ASSERT_EQ(box->focusWidget(), target);
            // Only the focused button looks focused: in the full box by its
            // face, in the detail box as the default button.
            const QImage look = box->grab().toImage();
            for (TBoxButton* b : box->findChildren<TBoxButton*>()) {
                const bool focused = b == target;
                if (c.mode == 0) {
                    // A point one pixel in from the left edge, at half height, lies on the
                    // button's face.
                    const QPoint inside = b->mapTo(box, QPoint(1, b->height() / 2));
                    EXPECT_EQ(look.pixelColor(inside).rgb(), b->SteadyColours(focused).second.rgb())
                        << b->objectName().toStdString();
                } else
                    EXPECT_EQ(b->isDefault(), focused) << b->objectName().toStdString();
            }
            // Return on Show leads to a second box, and the press may not return before that box
            // closes, so the poll for it has to start first.
            if (c.done.front() == "details")
                OnNextBox(onBox);
            PressBoxKey(box->focusWidget(), Qt::Key_Return);
            if (c.done.front() == "send") {
                // The box stays; the press leaves Send in its focused look only.
                EXPECT_TRUE(box->isVisible());
                EXPECT_EQ(box->focusWidget(), target);
                // Tab moves the focus on, so Send must now show its unfocused face.
                PressBoxKey(box->focusWidget(), Qt::Key_Tab);
                const QImage after = box->grab().toImage();
                const QPoint inside = target->mapTo(box, QPoint(1, target->height() / 2));
                EXPECT_EQ(after.pixelColor(inside).rgb(), target->SteadyColours(false).second.rgb());
                box->findChild<QPushButton*>(QStringLiteral("FClose"))->click();
            }
        };
        OnNextBox(onBox);
        // RunExceptionBox returns only when the box, and any box it led to, has closed; done is
        // checked after that.
        TExceptionBox::RunExceptionBox(report, c.mode, false);
        EXPECT_EQ(done, c.done);
    }
}

TEST_F(KrlBoxKeys, ReturnInTheDetailsPressesNoButton)
{
    IKXException report = NewReport();
    // With auto-show the first box opens with its details view already in place, which the
    // callback asserts.
    report->SetAutoShowBugReport(true);
    bool checked = false;
    OnNextBox([&](TExceptionBox* box) {
        ASSERT_NE(box->Details(), nullptr);
        QWidget* page = box->Details()->PageView();
        ASSERT_NE(page, nullptr);
        page->setFocus();
        QApplication::processEvents();
        PressBoxKey(page, Qt::Key_Return);
        PressBoxKey(page, Qt::Key_Enter);
        EXPECT_TRUE(done.empty());
        EXPECT_TRUE(box->isVisible());
        checked = true;
        box->findChild<QPushButton*>(QStringLiteral("FClose"))->click();
    });
    TExceptionBox::RunExceptionBox(report, 0, false);
    EXPECT_TRUE(checked);
    // Only the explicit click on the close button reaches a service.
    EXPECT_EQ(done, std::vector<std::string>{"close"});
}
