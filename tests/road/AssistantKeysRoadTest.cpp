// The send assistant over the program's main window, driven with the keyboard
// only: the user types into the fields, tabs to "Continue" and presses Return
// on each of its three forms; the entries land in the bug report. And the same
// assistant after a real crash of a program in a child process, opened from
// its exception box, with keys through the X server.
#include "RoadSupport.h"

#include "crash/KrlReport.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlGuiWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace {

class AssistantKeysRoad : public RoadTest {
protected:
    void TearDown() override
    {
        krl::SetWindows(nullptr);
        krl::ContactMemoryFile.clear();
        RoadTest::TearDown();
    }

    // Tabs from the focused control until the named button has the focus; false when it never does.
    static bool TabTo(QWidget* form, const QString& button)
    {
        for (int i = 0; i < 12; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->objectName() == button)
                return true;
            Key(focus ? focus : form, Qt::Key_Tab);
        }
        return false;
    }

    // Types the text key by key into the widget.
    static void TypeText(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &release);
        }
        Settle();
    }

    // Checks the shown form, saves its picture, tabs to Continue and presses Return there.
    void ContinueWithReturn(QWidget* form, const QString& shot)
    {
        shown << form->objectName();
        EXPECT_EQ(ClippedTexts(form), QStringList()) << shot.toStdString();
        ASSERT_TRUE(TabTo(form, QStringLiteral("ContinueBtn"))) << shot.toStdString();
        SaveShot(OnScreen(form), shot);
        Key(QApplication::focusWidget(), Qt::Key_Return);
    }

    QStringList shown;
    QTemporaryDir memory;
};

} // namespace

TEST_F(AssistantKeysRoad, ReturnOnTheFocusedContinueButtonGoesThroughEveryForm)
{
    StartProgram();
    krl::SetWindows(krl::MakeGuiWindows());
    krl::InstallWindowServices(); // the screenshot comes from these windows
    krl::ContactMemoryFile = memory.filePath(QStringLiteral("contact.ini"));
    krl::TExceptionFacts facts;
    facts.className = u"std::runtime_error";
    facts.message = u"The wall file could not be read.";
    krl::IKXException report = krl::TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    report->SetScreenShotDepth(8);
    report->SetCreateScreenShot(true); // the program's window, as the crash left it
    report->SetAppendScreenShot(true);

    OnNextModal([&](QWidget* contact) {
        auto* name = contact->findChild<QLineEdit*>(QStringLiteral("NameEdit"));
        auto* mail = contact->findChild<QLineEdit*>(QStringLiteral("EmailEdit"));
        ASSERT_TRUE(name && mail);
        TypeKeys(name, QStringLiteral("Jan Smit"));
        Key(name, Qt::Key_Return); // Return in a one-line field moves on to the next
        EXPECT_EQ(QApplication::focusWidget(), mail);
        TypeKeys(mail, QStringLiteral("jan@example.org"));
        ContinueWithReturn(contact, QStringLiteral("assistant-keys-contact"));
        OnNextModal([&](QWidget* details) {
            auto* memo = details->findChild<QPlainTextEdit*>(QStringLiteral("DetailsMemo"));
            ASSERT_TRUE(memo);
            memo->setFocus();
            Settle();
            TypeText(memo, QStringLiteral("Saving"));
            Key(memo, Qt::Key_Return); // a new line in the nine-line field
            TypeText(memo, QStringLiteral("twice"));
            EXPECT_EQ(memo->toPlainText(), QStringLiteral("Saving\ntwice"));
            ContinueWithReturn(details, QStringLiteral("assistant-keys-details"));
            OnNextModal([&](QWidget* screenshot) {
                // This form starts on Continue.
                EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ContinueBtn"));
                auto* picture = screenshot->findChild<QLabel*>(QStringLiteral("ScrShotImg"));
                ASSERT_TRUE(picture);
                EXPECT_GT(picture->width(), 100);
                ContinueWithReturn(screenshot, QStringLiteral("assistant-keys-screenshot"));
            });
        });
    });
    EXPECT_EQ(krl::RunAssistantOf(u"SendAssistant", report), krl::nvmOk);
    EXPECT_EQ(shown, (QStringList{"TNVForm_ContactForm", "TNVForm_DetailsForm", "TNVForm_ScrShotForm"}));
    EXPECT_EQ(report->GetBugReportHeader()->GetContent(u"contact name"), u"Jan Smit");
    EXPECT_EQ(report->GetBugReportHeader()->GetContent(u"contact email"), u"jan@example.org");
    EXPECT_EQ(report->GetBugReportSections()->GetContent(u"error details"), u"Saving\ntwice");
    EXPECT_EQ(report->GetMailFrom(), u"Jan Smit <jan@example.org>");
}

namespace {

// The crashed program's notes, read as the user's keys go in.
class CrashNotes {
public:
    explicit CrashNotes(QString file) : file_(std::move(file)) {}
    int Count(const QString& line) const { return int(OutLines(file_).count(line)); }
    // The widget that has the keyboard, as "focus <widget> <window>".
    QString Focus() const
    {
        const QStringList focus = WaitForLines(file_, QStringLiteral("focus "), 0, 0);
        return focus.isEmpty() ? QString() : focus.back();
    }
    // Until the widget has the keyboard; in the named window when one is given
    // (forms have widgets of the same name).
    bool WaitFocus(const QString& widget, int ms = 10000, const QString& window = {}) const
    {
        const auto there = [&] {
            const QString focus = Focus();
            return focus.section(QLatin1Char(' '), 1, 1) == widget &&
                   (window.isEmpty() || focus.section(QLatin1Char(' '), 2, 2) == window);
        };
        QElapsedTimer waited;
        waited.start();
        while (!there()) {
            if (waited.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }
    // Until the line has come `count` times.
    bool WaitCount(const QString& line, int count, int ms = 10000) const
    {
        QElapsedTimer waited;
        waited.start();
        while (Count(line) < count) {
            if (waited.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }
    // Tab presses until the widget has the keyboard.
    // Each Tab is waited for (its focus note) before the next, so that a slow
    // machine does not tab past the widget.
    bool TabTo(const QString& widget) const
    {
        for (int i = 0; i < 12; ++i) {
            if (WaitFocus(widget, 400))
                return true;
            const qsizetype moves = WaitForLines(file_, QStringLiteral("focus "), 0, 0).size();
            Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
            QElapsedTimer waited;
            waited.start();
            while (WaitForLines(file_, QStringLiteral("focus "), 0, 0).size() == moves && waited.elapsed() < 60000)
                QThread::msleep(50);
        }
        return false;
    }

private:
    QString file_;
};

} // namespace

TEST_F(AssistantKeysRoad, KeypadEnterAndReturnPressTheFocusedButtonsAfterARealCrash)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // The mail program's helper of this desktop: notes that it got the mail.
    const QString helper = dir.filePath(QStringLiteral("xdg-email"));
    {
        QFile script(helper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\ntouch " + dir.filePath(QStringLiteral("mailed")) + "\n").toUtf8());
    }
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QProcess target;
    target.setProcessEnvironment(environment);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET),
                 {QStringLiteral("keys-assistant"), out, dir.filePath(QStringLiteral("box.png"))});
    ASSERT_TRUE(target.waitForStarted());
    // Whatever happens, the crashed program does not outlive the test.
    struct Reaper {
        QProcess& p;
        ~Reaper()
        {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished();
            }
        }
    } reaper{target};
    const auto key = [](const char* k) { return Xdotool({QStringLiteral("key"), QLatin1String(k)}); };
    const auto type = [](const QString& text) {
        return Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    };
    const CrashNotes notes(out);

    // The box, with "send bug report" focused: Return opens the send assistant.
    const QStringList windows = WaitForLines(out, QStringLiteral("window "), 1);
    ASSERT_EQ(windows.size(), 1);
    QElapsedTimer waited;
    waited.start();
    while (FocusedWindow() != windows[0].mid(7) && waited.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_EQ(FocusedWindow(), windows[0].mid(7));
    ASSERT_TRUE(key("Return"));

    // Contact: a name, Return to the next field, an address, Tab to Continue, keypad Enter.
    ASSERT_TRUE(notes.WaitCount(QStringLiteral("form ContactForm"), 1));
    ASSERT_TRUE(notes.WaitFocus(QStringLiteral("NameEdit"))) << notes.Focus().toStdString();
    ASSERT_TRUE(type(QStringLiteral("Jan Smit")));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(notes.WaitFocus(QStringLiteral("EmailEdit")));
    ASSERT_TRUE(type(QStringLiteral("jan@example.org")));
    ASSERT_TRUE(notes.TabTo(QStringLiteral("ContinueBtn")));
    SaveShot(Screen(), QStringLiteral("assistant-crash-contact"));
    ASSERT_TRUE(key("KP_Enter"));
    EXPECT_TRUE(notes.WaitCount(QStringLiteral("item ContinueBtn"), 1)) << "keypad Enter on Continue";
    ASSERT_TRUE(notes.WaitCount(QStringLiteral("form DetailsForm"), 1));

    // Details: a line of text, Tab to "show the bug report", Return opens the report.
    ASSERT_TRUE(notes.WaitFocus(QStringLiteral("DetailsMemo")));
    ASSERT_TRUE(type(QStringLiteral("Saving twice")));
    ASSERT_TRUE(notes.TabTo(QStringLiteral("ShowReportBtn")));
    SaveShot(Screen(), QStringLiteral("assistant-crash-details"));
    ASSERT_TRUE(key("Return"));
    waited.restart();
    while (!notes.Focus().endsWith(QLatin1String(" ReportView")) && waited.elapsed() < 60000)
        QThread::msleep(50);
    ASSERT_TRUE(notes.Focus().endsWith(QLatin1String(" ReportView"))) << notes.Focus().toStdString();
    QThread::msleep(500);
    SaveShot(Screen(), QStringLiteral("assistant-crash-report"));
    ASSERT_TRUE(key("Escape"));
    EXPECT_TRUE(notes.WaitCount(QStringLiteral("item ShowReportBtn"), 1));
    // The keyboard is back on the form's button.
    ASSERT_TRUE(notes.WaitFocus(QStringLiteral("ShowReportBtn")));
    ASSERT_TRUE(notes.TabTo(QStringLiteral("ContinueBtn")));
    ASSERT_TRUE(key("KP_Enter"));
    ASSERT_TRUE(notes.WaitCount(QStringLiteral("item ContinueBtn"), 2));

    // The screenshot form, when the report has a picture, starts on Continue;
    // without one the report goes to the mail program at once.
    const QString mailed = dir.filePath(QStringLiteral("mailed"));
    waited.restart();
    while (notes.Count(QStringLiteral("form ScrShotForm")) == 0 && !QFile::exists(mailed) && waited.elapsed() < 60000)
        QThread::msleep(50);
    if (notes.Count(QStringLiteral("form ScrShotForm")) > 0) {
        ASSERT_TRUE(notes.WaitFocus(QStringLiteral("ContinueBtn"), 10000, QStringLiteral("TNVForm_ScrShotForm")))
            << notes.Focus().toStdString();
        SaveShot(Screen(), QStringLiteral("assistant-crash-screenshot"));
        ASSERT_TRUE(key("KP_Enter"));
        ASSERT_TRUE(notes.WaitCount(QStringLiteral("item ContinueBtn"), 3));
    }

    // The report went to the mail program; back in the box, Tab to close and Return.
    waited.restart();
    while (!QFile::exists(dir.filePath(QStringLiteral("mailed"))) && waited.elapsed() < 60000)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("mailed"))));
    // The box has the keyboard again: the X server gives it the input focus
    // back (slowly on a busy machine) before a key can reach it.
    waited.restart();
    while (FocusedWindow() != windows[0].mid(7) && waited.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_EQ(FocusedWindow(), windows[0].mid(7));
    ASSERT_TRUE(notes.TabTo(QStringLiteral("FClose"))) << notes.Focus().toStdString();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(target.waitForFinished(180000)) << OutLines(out).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(target.exitCode(), 1);
    const QStringList lines = OutLines(out);
    EXPECT_TRUE(lines.contains(QStringLiteral("contact Jan Smit"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("details Saving twice"))) << lines.join(QLatin1Char('|')).toStdString();
}
