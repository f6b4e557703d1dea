// The exception box, its details view, the assistants and the progress alert,
// driven offscreen; pictures of each go to <build>/gallery/crash.
#include "crash/KrlFormStream.h"
#include "crash/KrlPlugins.h"
#include "crash/KrlSettingsStore.h"
#include "crash/KrlThreads.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlDetailsView.h"
#include "crash/gui/KrlExceptionBox.h"
#include "crash/gui/KrlGuiWindows.h"
#include "crash/gui/KrlProgressAlert.h"
#include "platform/RegistryIni.h"

#include "PipeWatchdog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace krl;

namespace {

QString GalleryDir()
{
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(dir);
    return dir;
}

void Save(QWidget* w, const char* name)
{
    // Renders w as it stands now and fails the test, naming the file, if the picture cannot be
    // written.
    EXPECT_TRUE(w->grab().save(GalleryDir() + QLatin1Char('/') + QLatin1String(name))) << name;
}

template <class W>
W* Shown(const char* objectNamePrefix)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName().startsWith(QLatin1String(objectNamePrefix)))
            if (auto* t = qobject_cast<W*>(w))
                return t;
    return nullptr;
}

// Calls f with the first shown top-level window of that name once the event loop runs.
template <class W>
void WhenShown(const char* name, std::function<void(W*)> f)
{
    // Polls every 20 ms. name is kept as a pointer, so it must outlive the poll; every caller
    // passes a literal. The timer stops before processEvents so that the timeout cannot fire again
    // inside that call, and f runs once.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, f] {
        if (W* w = Shown<W>(name)) {
            timer->stop();
            timer->deleteLater();
            QApplication::processEvents();
            f(w);
        }
    });
    timer->start();
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

class KrlBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        AttachThreadRegistry();
        ClearReportPlugins();
        ReportServices() = {};
        InstallGuiWindows();
        // Every action the box asks the handlers for is kept in actions, in order, for Has to look
        // up.
        ReportServices().runHandlers = [this](TExceptAction a, const IKXException&) {
            actions.push_back(a);
            return false;
        };
        // The three program services only set flags, so no test really closes, restarts or sends
        // anything.
        ReportServices().closeProgram = [this](const IKXException&) { closed = true; };
        ReportServices().restartProgram = [this](const IKXException&) { restarted = true; };
        ReportServices().sendBugReport = [this](const WideString&, const IKXException&) { return sent = true; };
        // The remembered contact goes to a file in a temporary directory made for each test, so
        // tests never see one another's contact. TearDown clears the global path again.
        ContactMemoryFile = memoryDir.filePath(QStringLiteral("contact.ini"));
    }
    void TearDown() override
    {
        SetWindows(nullptr);
        SetLibraryMessageSink(nullptr);
        ReportServices() = {};
        ClearReportPlugins();
        DetachThreadRegistry();
        ContactMemoryFile.clear();
    }

    static IKXException NewReport()
    {
        TExceptionFacts facts;
        facts.className = u"std::runtime_error";
        facts.message = u"The wall file could not be read. The layer count is zero.";
        facts.exceptAddr = 0x401000;
        facts.crashedThreadId = CurrentThreadId();
        // A register context with small distinct values, its rip equal to the exception address,
        // gives the report a context record to show.
        TContextRecord c;
        c.rax = 1, c.rbx = 2, c.rcx = 3, c.rdx = 4, c.rsi = 5, c.rdi = 6;
        c.rip = 0x401000, c.rsp = 0x7ffc0010, c.rbp = 0x7ffc0040;
        facts.context = c;
        IKXException report = TIKXException::NewExceptionReport(0, facts);
        report->SetPropStr("Plugins", u"");
        return report;
    }

    bool Has(TExceptAction a) const { return std::find(actions.begin(), actions.end(), a) != actions.end(); }

    std::vector<TExceptAction> actions;
    bool closed = false, restarted = false, sent = false;
    QTemporaryDir memoryDir;
};

} // namespace

TEST_F(KrlBox, FullBoxButtonsFocusAndKeys)
{
    IKXException report = NewReport();
    bool checked = false;
    WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
        for (const char* name : {"FSend", "FDetails", "FContinue", "FRestart", "FClose"}) {
            auto* b = box->findChild<QPushButton*>(QLatin1String(name));
            EXPECT_TRUE(b && b->isVisible()) << name;
        }
        EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("FSave")), nullptr);
        EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("FPrint")), nullptr);
        // The full box has the five buttons above, no Save or Print, and opens with the focus on
        // Send.
        EXPECT_EQ(box->focusWidget(), box->findChild<QPushButton*>(QStringLiteral("FSend")));
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("FHeadline"))->text(),
                  QStringLiteral("An error occurred in the application."));
        EXPECT_EQ(box->Details(), nullptr);
        Save(box, "exception-box.png");
        // Key does not run the event loop, so the help action must be recorded within the press
        // itself.
        Key(box->focusWidget(), Qt::Key_F1);
        EXPECT_TRUE(Has(eaHelp));
        Key(box->focusWidget(), Qt::Key_C, Qt::ControlModifier);
        // Without the details the clipboard gets the message.
        EXPECT_EQ(QApplication::clipboard()->text(),
                  QStringLiteral("The wall file could not be read. The layer count is zero."));
        EXPECT_FALSE(Has(eaContinueApplication));
        Key(box->focusWidget(), Qt::Key_Escape); // Escape: continue, as the close rule says
        checked = true;
    });
    // The box runs modally, and the callback runs from the poll inside that loop; RunExceptionBox
    // returns only after Escape has closed the box.
    TExceptionBox::RunExceptionBox(report, 0, false);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Has(eaContinueApplication));
    EXPECT_FALSE(closed);
    // Once the run is over, the box is no longer found for the report.
    EXPECT_EQ(TExceptionBox::FindExceptionBox(report), nullptr);
}

namespace {

// Runs `open`, which opens a modal window and waits for it, and gives the
// owner of the window it opened (cancelled at once); null when none opened.
QWidget* OwnerOfWindowOpenedBy(const QWidget* box, const std::function<void()>& open)
{
    QPointer<QWidget> owner;
    bool opened = false;
    // The poll can live on this stack frame because open() blocks in the modal window's own loop
    // until the poll rejects that window.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The box is modal too, so only a different modal widget counts as the opened window.
        if (!modal || modal == box)
            return;
        poll.stop();
        opened = true;
        // The QPointer turns to null if the owner is destroyed before open returns.
        owner = modal->parentWidget();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    poll.start();
    open();
    return opened ? owner.data() : nullptr;
}

} // namespace

// The box stays on top of other windows: every window it opens is its own, so
// that it shows above the box, and a send takes the box out of the top band
// (the mail program's windows are to come over it).
TEST_F(KrlBox, WindowsOpenedFromTheBoxAreItsOwn)
{
    IKXException report = NewReport();
    report->SetSendAssistant(u"");
    bool checked = false;
    WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
        const std::shared_ptr<TKrlWindows> host = Windows();
        // Each entry opens one kind of window through the host, and each must come up with the box
        // as its parent.
        const std::pair<const char*, std::function<void()>> opens[] = {
            {"send failure", [&] { host->ErrorBox({}, u"Sorry, sending the bug report didn't work."); }},
            {"message", [&] { host->MessageBox(u"Information", u"Saved."); }},
            {"save dialog", [&] { host->ChooseSaveFile(u"bugreport.txt", u"save bug report"); }},
            {"print dialog", [&] { host->PrintReport(u"report", u"print bug report"); }},
            {"assistant", [&] { host->RunAssistant(u"SendAssistant", report); }},
        };
        for (const auto& [name, open] : opens)
            EXPECT_EQ(OwnerOfWindowOpenedBy(box, open), box) << name;
        EXPECT_TRUE(box->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        report->SendBugReport();
        EXPECT_TRUE(sent);
        EXPECT_FALSE(box->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(box->isVisible());
        checked = true;
        // CloseMainWnd ends the box's run, so RunExceptionBox returns.
        box->CloseMainWnd();
    });
    TExceptionBox::RunExceptionBox(report, 0, false);
    EXPECT_TRUE(checked);
    // Without an open box the windows have no owner.
    EXPECT_EQ(TExceptionBox::OwnerOfNewWindows(), nullptr);
}

// The box (but the one with the details view, which can be sized) and the
// assistant's forms cannot be minimised: a window manager that minimises
// them all the same gets them back at once.
TEST_F(KrlBox, BoxAndAssistantFormsComeBackWhenMinimised)
{
    // Asks for the minimised state, then waits up to a second, running events every 10 ms, for the
    // window to undo it. The result is true only if the window stayed minimised the whole time.
    const auto staysMinimised = [](QWidget* w) {
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
        QElapsedTimer waited;
        waited.start();
        while (w->isMinimized() && waited.elapsed() < 1000) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        return w->isMinimized();
    };
    struct Case {
        int mode;
        bool autoShow;
    };
    // Each box kind is tried: modes 0, 2 and 3, and the full box opened with its details at once.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, false}, Case{0, true}}) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.autoShow);
        IKXException report = NewReport();
        report->SetAutoShowBugReport(c.autoShow);
        bool checked = false;
        WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
            EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(staysMinimised(box));
            checked = true;
            box->CloseMainWnd();
        });
        TExceptionBox::RunExceptionBox(report, c.mode, false);
        EXPECT_TRUE(checked);
    }

    IKXException report = NewReport();
    bool formBack = false;
    WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
        // The form's poll is set up inside the box's callback, because the assistant is run from
        // there and blocks until the form is cancelled.
        WhenShown<QDialog>("TNVForm_ContactForm", [&](QDialog* form) {
            EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
            formBack = !staysMinimised(form);
            form->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
        });
        Windows()->RunAssistant(u"SendAssistant", report);
        box->CloseMainWnd();
    });
    TExceptionBox::RunExceptionBox(report, 0, false);
    EXPECT_TRUE(formBack);
}

TEST_F(KrlBox, CountdownClicksTheConfiguredButton)
{
    struct Case {
        bool autoContinue;
        std::uint32_t autoClose;
        TExceptAction action;
    } cases[] = {{true, 0, eaContinueApplication}, {false, 1, eaCloseApplication}};
    for (const Case& c : cases) {
        actions.clear();
        closed = false;
        IKXException report = NewReport();
        report->SetAutoContinue(c.autoContinue);
        report->SetAutoClose(c.autoClose);
        report->SetAutoDelay(1);
        bool running = false;
        WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
            running = box->CountdownButton() != nullptr;
            // The picture is taken half a second in, while the countdown still runs. The box is
            // the timer's context, so the shot is dropped if the box has closed first.
            QTimer::singleShot(500, box, [box] { Save(box, "exception-box-countdown.png"); });
        });
        TExceptionBox::RunExceptionBox(report, 0, false);
        EXPECT_TRUE(running);
        EXPECT_TRUE(Has(c.action)) << int(c.action);
        EXPECT_EQ(closed, c.action == eaCloseApplication);
    }
}

TEST_F(KrlBox, ShowOpensTheDetailsWithOneTabPerSection)
{
    IKXException report = NewReport();
    int boxes = 0;
    QStringList tabs;
    std::function<void(TExceptionBox*)> onBox = [&](TExceptionBox* box) {
        ++boxes;
        if (boxes == 1) {
            // Show closes this box and opens a new one with the details, so the poll for that box
            // is set up again before returning.
            box->findChild<QPushButton*>(QStringLiteral("FDetails"))->click();
            WhenShown<TExceptionBox>("TExceptionBox", onBox);
            return;
        }
        TDetailsView* view = box->Details();
        ASSERT_NE(view, nullptr);
        // The details box has no Show button and does not count down.
        EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("FDetails")), nullptr);
        EXPECT_EQ(box->CountdownButton(), nullptr);
        for (int i = 0; i < view->count(); ++i)
            tabs << view->tabText(i);
        ASSERT_NE(view->PageView(), nullptr);
        EXPECT_EQ(view->PageView()->objectName(), QStringLiteral("FEdit"));
        Save(box, "exception-box-details.png");
        view->setCurrentIndex(1);
        QApplication::processEvents();
        Save(box, "exception-box-details-callstack.png");
        // Ctrl+C in the page copies the report text, which names the exception class.
        Key(view->PageView(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("std::runtime_error")));
        box->findChild<QPushButton*>(QStringLiteral("FClose"))->click();
    };
    WhenShown<TExceptionBox>("TExceptionBox", onBox);
    TExceptionBox::RunExceptionBox(report, 0, false);
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(Has(eaShowBugReport));
    EXPECT_TRUE(closed);
    QStringList expected;
    // The tabs must match, in order, the titles derived from the report's own pages.
    for (const WideString& t : DetailsTabTitles(ReportPagesOf(report)))
        expected << QString::fromStdU16String(t);
    EXPECT_EQ(tabs, expected);
    EXPECT_EQ(tabs.value(0), QStringLiteral("general"));
    EXPECT_GE(tabs.size(), 3);
}

TEST_F(KrlBox, MessageBoxLooks)
{
    struct Case {
        int mode;
        bool details;
        const char* picture;
    } cases[] = {{2, true, "detail-box.png"}, {3, false, "simple-box.png"}};
    for (const Case& c : cases) {
        IKXException report = NewReport();
        WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("FContinue"));
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
            EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("FDetails")) != nullptr, c.details);
            EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("FSend")), nullptr);
            // The raw message, broken after its first sentence.
            EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("FHeadline"))->text().contains(QStringLiteral("read.\r\nThe")));
            Save(box, c.picture);
            ok->click();
        });
        TExceptionBox::RunExceptionBox(report, c.mode, false);
        EXPECT_TRUE(Has(eaContinueApplication));
    }
}

TEST_F(KrlBox, SendAssistantForms)
{
    IKXException report = NewReport();
    report->SetCreateScreenShot(true); // as the handling's filter sets it for depth 8
    const auto def = report->GetAssistant(u"SendAssistant");
    ASSERT_TRUE(def);
    auto names = [&](TNVAssistant& a) {
        QStringList n;
        for (int i = 0; i < a.FormCount(); ++i)
            n << a.Form(i)->Name();
        return n;
    };
    report->SetScreenShotDepth(8);
    auto full = MakeAssistant(*def, report);
    // The screenshot form belongs to the assistant only while a screenshot depth is set: depth 8
    // gives three forms, depth 0 two.
    EXPECT_EQ(names(*full), (QStringList{"ContactForm", "DetailsForm", "ScrShotForm"}));
    report->SetScreenShotDepth(0);
    auto noShot = MakeAssistant(*def, report);
    EXPECT_EQ(names(*noShot), (QStringList{"ContactForm", "DetailsForm"}));
    // The captions of the check boxes are real texts.
    EXPECT_EQ(full->Form(0)->FindCheckBox(QStringLiteral("MemCheck"))->caption,
              QStringLiteral("remember my name and e-mail address"));
    EXPECT_EQ(full->Form(2)->FindCheckBox(QStringLiteral("AttachCheck"))->caption,
              QStringLiteral("attach this screenshot to the bug report"));
}

TEST_F(KrlBox, ContactFormValidatesAndRemembers)
{
    IKXException report = NewReport();
    auto form = MakeDefaultForm(QStringLiteral("ContactForm"), report);
    form->SetTitle(QStringLiteral("Send Assistant"));
    WhenShown<QDialog>("TNVForm_ContactForm", [&](QDialog* w) {
        auto* cont = w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"));
        auto* mail = w->findChild<QLineEdit*>(QStringLiteral("EmailEdit"));
        ASSERT_TRUE(cont && mail);
        EXPECT_FALSE(cont->isEnabled()); // the address is required
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("SkipBtn"))->isEnabled());
        struct Step {
            const char* text;
            bool enabled;
        } steps[] = {{"jan", false}, {"jan@", false}, {"jan@example.org", true}, {"jan@example.org ", false},
                     {"jan@example.org", true}};
        for (const Step& s : steps) {
            mail->setText(QLatin1String(s.text));
            EXPECT_EQ(cont->isEnabled(), s.enabled) << s.text;
        }
        w->findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Jan Smit"));
        w->findChild<QCheckBox*>(QStringLiteral("MemCheck"))->click();
        Save(w, "assistant-contact.png");
        cont->click();
    });
    EXPECT_EQ(form->RunModal(nullptr), nvmOk);
    // Continue stores the sender in the report as the name followed by the address in angle
    // brackets.
    EXPECT_EQ(report->GetMailFrom(), u"Jan Smit <jan@example.org>");
    QSettings memory(ContactMemoryFile, QSettings::IniFormat);
    // With the memory box checked, the address is saved under ContactForm/RememberEmail in the
    // test's own file.
    EXPECT_EQ(memory.value(QStringLiteral("ContactForm/RememberEmail")).toString(), QStringLiteral("jan@example.org"));
    // The next form starts filled in, checked, with Continue ready.
    auto again = MakeDefaultForm(QStringLiteral("ContactForm"), report);
    EXPECT_EQ(again->FindEdit(QStringLiteral("NameEdit"))->text, QStringLiteral("Jan Smit"));
    EXPECT_TRUE(again->FindCheckBox(QStringLiteral("MemCheck"))->checked);
    // A remembered contact makes Continue the control that holds the focus at the start.
    EXPECT_EQ(again->ActiveControl(), QStringLiteral("ContinueBtn"));
    // Closed with OK while unchecked: forgotten. Cancelled: left alone.
    WhenShown<QDialog>("TNVForm_ContactForm", [](QDialog* w) {
        w->findChild<QCheckBox*>(QStringLiteral("MemCheck"))->click();
        w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
    });
    EXPECT_EQ(again->RunModal(nullptr), nvmOk);
    // sync reloads the file, which the form changed behind this QSettings object's back.
    memory.sync();
    EXPECT_FALSE(memory.contains(QStringLiteral("ContactForm/RememberEmail")));
}

TEST_F(KrlBox, ContactMemoryThatIsNoRegularFileIsNotUsed)
{
    // A pipe in its place (or in place of its lock file) would hold the form
    // for ever: the contact is then neither filled in nor remembered, and the
    // form still goes on.
    for (const QString& odd : {ContactMemoryFile, ContactMemoryFile + QStringLiteral(".lock")}) {
        SCOPED_TRACE(odd.toStdString());
        // A pipe takes the place of the file, or of its lock, watched for 1.5 seconds; Fired
        // afterwards means something waited on it that long.
        PipeWatchdog pipe(odd, std::chrono::milliseconds(1500));
        ASSERT_TRUE(pipe.Made());
        IKXException report = NewReport();
        auto form = MakeDefaultForm(QStringLiteral("ContactForm"), report);
        // Nothing is read from the pipe, so the name field starts empty.
        EXPECT_TRUE(form->FindEdit(QStringLiteral("NameEdit"))->text.isEmpty());
        WhenShown<QDialog>("TNVForm_ContactForm", [](QDialog* w) {
            w->findChild<QLineEdit*>(QStringLiteral("EmailEdit"))->setText(QStringLiteral("jan@example.org"));
            w->findChild<QCheckBox*>(QStringLiteral("MemCheck"))->click();
            w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
        });
        EXPECT_EQ(form->RunModal(nullptr), nvmOk);
        // Without a name, the sender is the bare address.
        EXPECT_EQ(report->GetMailFrom(), u"jan@example.org");
        EXPECT_FALSE(pipe.Fired()) << "the form waited on the pipe";
        // The pipe was not replaced by a regular file either.
        EXPECT_FALSE(QFileInfo(odd).isFile());
        // Removed so that the second pass starts from a free path.
        QFile::remove(odd);
    }
}

// The contact memory a link to a job: the job is never written; the contact
// is kept for the run (the next form is filled in), and the user told once.
TEST_F(KrlBox, ContactMemoryThatLeadsToAJobIsNeverWritten)
{
    const QString job = memoryDir.filePath(QStringLiteral("wall.Calidrex"));
    // The content of a job file that the contact memory must never overwrite.
    const QByteArray jobBytes = "WindowsversieBeideZijden\r\n\r\n6\r\n0\r\n";
    {
        QFile f(job);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(jobBytes), jobBytes.size());
    }
    // The contact memory path becomes a symbolic link to the job.
    ASSERT_TRUE(QFile::link(job, ContactMemoryFile));
    QStringList told;
    // Each notice about a file the ini layer refuses is collected as the path, a bar and the
    // reason.
    TRegistryIni::SetFileNotice([&](const QString& f, const QString& why) { told += f + QLatin1Char('|') + why; });
    IKXException report = NewReport();
    auto form = MakeDefaultForm(QStringLiteral("ContactForm"), report);
    WhenShown<QDialog>("TNVForm_ContactForm", [](QDialog* w) {
        w->findChild<QLineEdit*>(QStringLiteral("EmailEdit"))->setText(QStringLiteral("jan@example.org"));
        w->findChild<QCheckBox*>(QStringLiteral("MemCheck"))->click();
        w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
    });
    EXPECT_EQ(form->RunModal(nullptr), nvmOk);
    auto again = MakeDefaultForm(QStringLiteral("ContactForm"), report);
    // The contact outlasts the form for this run, though nothing was written.
    EXPECT_EQ(again->FindEdit(QStringLiteral("EmailEdit"))->text, QStringLiteral("jan@example.org"));
    TRegistryIni::SetFileNotice(nullptr);
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jobBytes) << "the contact was written into the job";
    // There is one notice in all, about the link's path, though the form was built twice and run
    // once.
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told[0].startsWith(ContactMemoryFile + QLatin1Char('|'))) << told[0].toStdString();
    QFile::remove(ContactMemoryFile);
}

TEST_F(KrlBox, DetailsAndScreenshotForms)
{
    IKXException report = NewReport();
    QImage shot(640, 400, QImage::Format_RGB32);
    shot.fill(QColor(0xE0, 0xE8, 0xF0));
    // A checker board of 40-pixel squares inside a light border gives the preview something to
    // show.
    for (int y = 40; y < 360; ++y)
        for (int x = 60; x < 580; ++x)
            shot.setPixel(x, y, (x / 40 + y / 40) % 2 ? qRgb(0x30, 0x60, 0xA0) : qRgb(0xF0, 0xF0, 0xF0));
    report->SetScreenShot(BitmapFromImage(shot));
    report->SetAppendScreenShot(true);
    auto details = MakeDefaultForm(QStringLiteral("DetailsForm"), report);
    WhenShown<QDialog>("TNVForm_DetailsForm", [](QDialog* w) {
        EXPECT_NE(w->findChild<QPushButton*>(QStringLiteral("ShowReportBtn")), nullptr);
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->isEnabled());
        Save(w, "assistant-details.png");
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(details->RunModal(nullptr), nvmCancel);

    auto screenshot = MakeDefaultForm(QStringLiteral("ScrShotForm"), report);
    int ticks = 0;
    // The wrapper counts item events that carry no item and passes every action on, unchanged, to
    // HandleScreenshotForm, so the form behaves as it does without the wrapper.
    screenshot->SetOnAction([&, inner = HandleScreenshotForm](TNVForm& f, TNVAction a, TNVItem* i, const IKXException& e) {
        if (a == nvaItemEvent && !i)
            ++ticks;
        inner(f, a, i, e);
    });
    WhenShown<QDialog>("TNVForm_ScrShotForm", [&](QDialog* w) {
        auto* img = w->findChild<QLabel*>(QStringLiteral("ScrShotImg"));
        ASSERT_NE(img, nullptr);
        EXPECT_FALSE(img->pixmap().isNull());
        EXPECT_TRUE(w->findChild<QCheckBox*>(QStringLiteral("AttachCheck"))->isChecked());
        Save(w, "assistant-screenshot.png");
        w->findChild<QCheckBox*>(QStringLiteral("AttachCheck"))->click();
        // Cancelling after 600 ms leaves the form's timer time to tick at least once.
        QTimer::singleShot(600, w, [w] { w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click(); });
    });
    EXPECT_EQ(screenshot->RunModal(nullptr), nvmCancel);
    EXPECT_GE(ticks, 1); // the form's timer ticks
    // Unchecked and cancelled: the screenshot no longer goes along.
    EXPECT_FALSE(report->GetAppendScreenShot());
}

TEST_F(KrlBox, ProgressAlert)
{
    TProgressAlert alert(QStringLiteral("Information"));
    alert.AddArea(QStringLiteral("Building the bug report..."), 1000);
    alert.AddArea(QStringLiteral("Sending the bug report..."), 3000);
    // Show returns true only the first time; a second Show on an alert already shown gives false.
    EXPECT_TRUE(alert.Show(nullptr, true));
    EXPECT_FALSE(alert.Show(nullptr, true));
    // The areas weigh 1000 and 3000. Position 500 in the first is 500 of 4000, an eighth, so the
    // bar reads 125, which fits a 0 to 1000 scale. Once the first area is done, position 0 in the
    // second already counts its 1000: 250.
    alert.SetPosition(500);
    EXPECT_EQ(alert.BarValue(), 125);
    alert.AreaDone();
    alert.SetPosition(0);
    EXPECT_EQ(alert.BarValue(), 250);
    alert.SetPosition(400);
    QApplication::processEvents();
    Save(&alert, "progress-alert.png");
    alert.close(); // the user cannot close it
    EXPECT_TRUE(alert.isVisible());
    // Close, unlike QWidget::close, does hide the alert.
    alert.Close();
    EXPECT_FALSE(alert.isVisible());
}

TEST_F(KrlBox, CaptureOfTheProgramsWindowsOnly)
{
    EXPECT_TRUE(CaptureScreenImage(true).isNull()); // no window shown
    QWidget w;
    w.setObjectName(QStringLiteral("Captured"));
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    w.setPalette(pal);
    w.resize(120, 80);
    w.show();
    QApplication::processEvents();
    const QImage image = CaptureScreenImage(true);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 120);
    // The capture covers at least the window, and its middle pixel has the window's palette
    // colour.
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, 0x123456u);
    // The host's capture must agree with the Qt image in width and in its centre colour.
    const TScreenShot shot = Windows()->CaptureScreen(true);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetWidth(), image.width());
    EXPECT_EQ(shot->Pixel(shot->GetWidth() / 2, shot->GetHeight() / 2), 0x123456u);
}

TEST_F(KrlBox, ScreenshotsTakeTheProgramsWindowsByDefault)
{
    IKXException report = NewReport();
    EXPECT_TRUE(report->GetScreenShotAppOnly());
}

TEST_F(KrlBox, FocusAndPressFades)
{
    struct Frame {
        QString button;
        QColor text, back;
    };
    // frames is static so that the hook, a lambda without captures, can reach it.
    static std::vector<Frame> frames;
    frames.clear();
    BoxButtonFadeHook = [](TBoxButton* b, QColor text, QColor back) { frames.push_back({b->objectName(), text, back}); };
    IKXException report = NewReport();
    WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
        auto* send = box->findChild<TBoxButton*>(QStringLiteral("FSend"));
        auto* details = box->findChild<TBoxButton*>(QStringLiteral("FDetails"));
        auto* close = box->findChild<TBoxButton*>(QStringLiteral("FClose"));
        ASSERT_TRUE(send && details && close);
        const auto focused = send->SteadyColours(true), normal = send->SteadyColours(false);
        frames.clear();
        details->setFocus(); // the focus leaves Send and arrives at Show
        QApplication::processEvents();
        // A focus move fades the old button out in eight frames and then the new one in over eight
        // more: 16 in all.
        ASSERT_EQ(frames.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(frames[std::size_t(i)].button, QLatin1String(i < 8 ? "FSend" : "FDetails")) << i;
        // Eight frames from one look to the other; the last is the target look exactly.
        EXPECT_EQ(frames[0].back.rgb(), QColor::fromRgb(FadeColour(focused.second.rgb(), normal.second.rgb(), 7)).rgb());
        EXPECT_EQ(frames[7].back.rgb(), normal.second.rgb());
        EXPECT_EQ(frames[7].text.rgb(), normal.first.rgb());
        EXPECT_EQ(frames[15].back.rgb(), focused.second.rgb());
        EXPECT_EQ(frames[15].text.rgb(), focused.first.rgb());
        // Show fades into the face (the box then closes to reopen with the details).
        frames.clear();
        // PressAnimation(true) takes eight frames, and both text and background end on the
        // button-face colour.
        details->PressAnimation(true);
        ASSERT_EQ(frames.size(), 8u);
        const QRgb face = details->palette().color(QPalette::Button).rgb();
        EXPECT_EQ(frames[7].back.rgb(), face);
        EXPECT_EQ(frames[7].text.rgb(), face);
        // A press soon after a fade shows no animation, a later one fades out and in.
        frames.clear();
        close->setFocus();
        QApplication::processEvents();
        frames.clear();
        // Waiting 250 ms takes the click out of the short time after a fade, so it animates out
        // and back in over 16 frames.
        QThread::msleep(250);
        close->click();
        ASSERT_EQ(frames.size(), 16u);
        EXPECT_EQ(frames[7].back.rgb(), normal.second.rgb());
        EXPECT_EQ(frames[15].back.rgb(), focused.second.rgb());
    });
    TExceptionBox::RunExceptionBox(report, 0, false);
    EXPECT_TRUE(closed);
    // The hook is global and has to be cleared for later tests.
    BoxButtonFadeHook = nullptr;
}

TEST_F(KrlBox, PresentExceptionRunsTheAssistant)
{
    IKXException report = NewReport();
    // With the assistant show setting and a depth of 8, Show runs the three forms in turn and
    // opens no box.
    report->SetShowSetting(TKXShowSetting::ssAssistant);
    report->SetShowAssistant(u"SendAssistant");
    report->SetScreenShotDepth(8);
    QImage shot(320, 200, QImage::Format_RGB32);
    shot.fill(QColor(0x40, 0x80, 0xC0));
    report->SetScreenShot(BitmapFromImage(shot));
    QStringList shown;
    WhenShown<QDialog>("TNVForm_ContactForm", [&](QDialog* w) {
        shown << w->objectName();
        EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("FSteps")), nullptr); // three steps
        w->findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Jan Smit"));
        w->findChild<QLineEdit*>(QStringLiteral("EmailEdit"))->setText(QStringLiteral("jan@example.org"));
        Save(w, "assistant-step-1.png");
        w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
        // Each later form is awaited from inside the previous form's callback, so the three are
        // answered in order.
        WhenShown<QDialog>("TNVForm_DetailsForm", [&](QDialog* d) {
            shown << d->objectName();
            d->findChild<QPlainTextEdit*>(QStringLiteral("DetailsMemo"))->setPlainText(QStringLiteral("Saving.\nTwice."));
            Save(d, "assistant-step-2.png");
            d->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
            WhenShown<QDialog>("TNVForm_ScrShotForm", [&](QDialog* s) {
                shown << s->objectName();
                Save(s, "assistant-step-3.png");
                s->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
            });
        });
    });
    report->Show();
    EXPECT_EQ(shown, (QStringList{"TNVForm_ContactForm", "TNVForm_DetailsForm", "TNVForm_ScrShotForm"}));
    // The typed values end up in the bug report's header and sections under these names.
    EXPECT_EQ(report->GetBugReportHeader()->GetContent(u"contact name"), u"Jan Smit");
    EXPECT_EQ(report->GetBugReportHeader()->GetContent(u"contact email"), u"jan@example.org");
    EXPECT_EQ(report->GetBugReportSections()->GetContent(u"error details"), u"Saving.\nTwice.");
    EXPECT_EQ(TExceptionBox::FindExceptionBox(report), nullptr); // no box after the assistant

    // The form cache: the next run starts with what was typed, ready to go on.
    bool cached = false;
    WhenShown<QDialog>("TNVForm_ContactForm", [&](QDialog* w) {
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("NameEdit"))->text(), QStringLiteral("Jan Smit"));
        EXPECT_EQ(w->focusWidget(), w->findChild<QPushButton*>(QStringLiteral("ContinueBtn")));
        w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
        WhenShown<QDialog>("TNVForm_DetailsForm", [&](QDialog* d) {
            cached = d->findChild<QPlainTextEdit*>(QStringLiteral("DetailsMemo"))->toPlainText() ==
                     QStringLiteral("Saving.\nTwice.");
            d->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
        });
    });
    report->Show();
    EXPECT_TRUE(cached);

    // An assistant the settings do not know: the box instead.
    IKXException other = NewReport();
    other->SetShowSetting(TKXShowSetting::ssAssistant);
    other->SetShowAssistant(u"NoSuchAssistant");
    bool box = false;
    WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* b) {
        box = true;
        b->findChild<QPushButton*>(QStringLiteral("FClose"))->click();
    });
    other->Show();
    EXPECT_TRUE(box);
}

TEST_F(KrlBox, DamagedStoredFormIsReportedInAMessageBox)
{
    // Registers these bytes under the DetailsForm name in place of the built-in form; the test
    // expects loading them to fail.
    RegisterFormResource(u"DetailsForm", {'T', 'P', 'F', '0', 1, 'T', 1, 'F', 3, 'S', 'e', 't', 0x0B, 0, 0});
    QString title, text;
    QTimer poll;
    // The message box is modal and blocks LoadAssistantForm, so a poll reads it and clicks its
    // first button.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            title = box->windowTitle();
            text = box->text();
            box->buttons().value(0)->click();
        }
    });
    poll.start(20);
    IKXException report = NewReport();
    auto form = LoadAssistantForm(QStringLiteral("DetailsForm"), report);
    // Unregistered at once so that later tests get the built-in form.
    UnregisterFormResource(u"DetailsForm");
    EXPECT_EQ(title, QStringLiteral("Krellix"));
    EXPECT_EQ(text, QStringLiteral("Internal error: Invalid assistant resource ($b)."));
    EXPECT_EQ(form->ItemCount(), 3); // the main buttons, nothing of the built-in form
}

TEST_F(KrlBox, UnbrokenMessagesByClassOrAncestor)
{
    struct Case {
        const char16_t* unbrokenClass;
        bool broken;
    } cases[] = {{u"", true},          {u"EWallFile", true},       {u"krl::EWallError", false},
                 {u"EWallError", false}, {u"runtime_error", false}, {u"Exception", false},
                 {u"std::logic_error", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.unbrokenClass).toStdString());
        TExceptionFacts facts;
        facts.className = u"krl::EWallError";
        facts.classBases = {u"std::runtime_error", u"std::exception"};
        facts.message = u"The wall file could not be read. The layer count is zero.";
        IKXException report = TIKXException::NewExceptionReport(0, facts);
        report->SetPropStr("Plugins", u"");
        UnbrokenMessageClass = c.unbrokenClass;
        QString headline;
        WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
            headline = box->findChild<QLabel*>(QStringLiteral("FHeadline"))->text();
            box->findChild<QPushButton*>(QStringLiteral("FContinue"))->click();
        });
        // Mode 3, the simple box, shows the raw message in its headline.
        TExceptionBox::RunExceptionBox(report, 3, false);
        EXPECT_EQ(headline.contains(QStringLiteral("read.\r\nThe")), c.broken) << headline.toStdString();
        EXPECT_EQ(headline.contains(QStringLiteral("read. The")), !c.broken) << headline.toStdString();
    }
    // UnbrokenMessageClass is global and is cleared for later tests.
    UnbrokenMessageClass.clear();
}

TEST_F(KrlBox, FontSizeIncreaseGrowsEveryFontOfTheBox)
{
    struct Seen {
        int headline = 0, button = 0, buttonHeight = 0, report = 0;
    };
    const auto look = [&](int increase) {
        // The increase is global, so it is set before each run and reset after both.
        BoxFontSizeIncrease = increase;
        IKXException report = NewReport();
        // The details are shown at once, so that the report text, in an edit or a table view, is
        // there to measure.
        report->SetAutoShowBugReport(true);
        Seen seen;
        WhenShown<TExceptionBox>("TExceptionBox", [&](TExceptionBox* box) {
            seen.headline = QFontInfo(box->findChild<QLabel*>(QStringLiteral("FHeadline"))->font()).pixelSize();
            auto* close = box->findChild<QPushButton*>(QStringLiteral("FClose"));
            seen.button = QFontInfo(close->font()).pixelSize();
            seen.buttonHeight = close->height();
            if (auto* text = box->findChild<QPlainTextEdit*>())
                seen.report = QFontInfo(text->font()).pixelSize();
            else if (auto* table = box->findChild<QAbstractItemView*>())
                seen.report = QFontInfo(table->font()).pixelSize();
            if (increase)
                Save(box, "box-larger-fonts.png");
            close->click();
        });
        TExceptionBox::RunExceptionBox(report, 0, false);
        return seen;
    };
    const Seen plain = look(0);
    const Seen larger = look(6);
    BoxFontSizeIncrease = 0;
    // Each font, and the button height, grows by exactly the increase in pixels.
    EXPECT_EQ(larger.headline, plain.headline + 6);
    EXPECT_EQ(larger.button, plain.button + 6);
    EXPECT_EQ(larger.buttonHeight, plain.buttonHeight + 6);
    EXPECT_GT(plain.report, 0);
    EXPECT_EQ(larger.report, plain.report + 6);
}

TEST_F(KrlBox, AssistantHooksSeeNewAssistantsAndEscapedExceptions)
{
    IKXException report = NewReport();
    QStringList created;
    AssistantCreatedHook = [&](TNVAssistant& a, const IKXException& e) {
        // The hook sees the new assistant's form count and whether it was made for this report.
        created << QString::number(a.FormCount()) + (e == report ? QStringLiteral(" report") : QString());
    };
    auto assistant = LoadAssistantForms(QStringLiteral("Send Assistant"), {u"ContactForm", u"DetailsForm"}, report);
    AssistantCreatedHook = nullptr;
    EXPECT_EQ(created, QStringList{QStringLiteral("2 report")});

    // A handler that fails on every click of the form's own button.
    for (const bool withHook : {true, false}) {
        SCOPED_TRACE(withHook);
        auto form = MakeDefaultForm(QStringLiteral("DetailsForm"), report);
        form->SetOnAction([](TNVForm&, TNVAction action, TNVItem* item, const IKXException&) {
            if (action == nvaItemEvent && item && item->name == QLatin1String("ShowReportBtn"))
                throw std::runtime_error("handler broke");
        });
        QString caught;
        if (withHook)
            AssistantExceptionHook = [&] {
                try {
                    throw;
                } catch (const std::exception& e) {
                    caught = QString::fromUtf8(e.what());
                }
            };
        WhenShown<QDialog>("TNVForm_DetailsForm", [&](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("ShowReportBtn"))->click();
            // The form is still there and still answers.
            EXPECT_TRUE(w->isVisible());
            w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
        });
        EXPECT_EQ(form->RunModal(nullptr), nvmCancel);
        AssistantExceptionHook = nullptr;
        // With no hook the exception is still stopped, and the form keeps answering.
        EXPECT_EQ(caught, withHook ? QStringLiteral("handler broke") : QString());
    }
}

// Where the alerts go; that they leave the focus alone is seen on a real X
// server (the offscreen platform activates every window it shows).
TEST_F(KrlBox, InactiveProgressAlertsStackAtTheBottomRight)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    std::vector<std::unique_ptr<TProgressAlert>> alerts;
    for (int i = 0; i < 3; ++i) {
        alerts.push_back(std::make_unique<TProgressAlert>(QStringLiteral("Sending bug report...")));
        alerts.back()->AddArea(QStringLiteral("Sending mail..."), 1000);
        // Show with false does not activate the alert, so each one takes a slot in the corner
        // stack.
        EXPECT_TRUE(alerts.back()->Show(nullptr, false));
    }
    QApplication::processEvents();
    std::set<int> places;
    for (const auto& alert : alerts) {
        const QRect frame = alert->frameGeometry();
        places.insert(alert->Slot());
        // Its bottom right two pixels inside the work area's, one window height per place.
        EXPECT_EQ(frame.x() + frame.width(), work.x() + work.width() - 2);
        // For slot n the bottom edge lies n frame heights above the work area's bottom less two:
        // slot 0 at bottom - 2, slot 1 one frame height higher.
        EXPECT_EQ(frame.y() + frame.height(), work.y() + work.height() - 2 - alert->Slot() * frame.height());
    }
    EXPECT_EQ(places.size(), 3u);
    // A closed alert gives its place up to the next one.
    const int freed = alerts[1]->Slot();
    alerts[1]->Close();
    TProgressAlert next(QStringLiteral("Sending bug report..."));
    next.Show(nullptr, false);
    // A new alert takes the slot given up by the closed one.
    EXPECT_EQ(next.Slot(), freed);
    // An alert that activates sits in the middle of the screen.
    TProgressAlert active(QStringLiteral("Please wait"));
    active.Show(nullptr, true);
    QApplication::processEvents();
    // Slot -1 marks an alert outside the stack.
    EXPECT_EQ(active.Slot(), -1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(std::abs(active.frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(active.frameGeometry().center().y() - screen.center().y()), 2);
}

TEST_F(KrlBox, FindersMatchNameAndKind)
{
    auto form = MakeDefaultForm(QStringLiteral("ContactForm"), NewReport());
    EXPECT_NE(form->FindEdit(QStringLiteral("NameEdit")), nullptr);
    // A finder looks only at controls of its own kind, so an edit's name finds no label.
    EXPECT_EQ(form->FindLabel(QStringLiteral("NameEdit")), nullptr);
    EXPECT_NE(form->FindLabel(QStringLiteral("NameLabel")), nullptr);
    // FindButton also covers the main buttons, returning the form's own Cancel button.
    EXPECT_EQ(form->FindButton(QStringLiteral("CancelBtn")), &form->CancelButton());
    // Names are compared with case.
    EXPECT_EQ(form->FindButton(QStringLiteral("cancelbtn")), nullptr);
}
