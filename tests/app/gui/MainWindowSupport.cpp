/*
 * Gives each main-window test a window whose side effects stay inside the test. SetUp installs
 * hooks that record every link, help page and program start in opened and started and return
 * openSucceeds or startSucceeds. It also writes three small help pages, points help at them and
 * makes the wallpaper lookup find nothing. TearDown closes the window and removes every hook and
 * counted command again. Start replaces any previous window, so a test can start several in turn;
 * Count swaps a command for one that tallies its calls in calls.
 */
#include "MainWindowSupport.h"

#include "app/gui/CalidrexHelp.h"
#include "app/gui/MainCommands.h"
#include "app/gui/ShellCommands.h"
#include "TestEnvironment.h"
#include "app/gui/Wallpaper.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSet>

namespace {

// Names registered through Count. They are kept in one static set so TearDown can unregister each
// of them.
QSet<QString>& CountedNames()
{
    static QSet<QString> names;
    return names;
}

} // namespace

void MainWindowTest::SetUp()
{
    messages = std::make_unique<MessageRecorder>();
    SetUrlOpener([this](const QUrl& url) {
        opened.push_back(url);
        return openSucceeds;
    });
    SetProgramStarter([this](const QString& program, const QStringList& arguments) {
        started.push_back(QStringList{program} + arguments);
        return startSucceeds;
    });
    SetHelpOpener([this](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    helpFolder = TestUserFolder() + QStringLiteral("/help");
    // Only these three pages exist: the English and Dutch indexes and the English page for context
    // 220, which the help tests expect.
    for (const char* page : {"en/index.html", "nl/index.html", "en/context-220.html"}) {
        const QString path = helpFolder + QLatin1Char('/') + QLatin1String(page);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("<html></html>");
    }
    SetHelpFolderOverride(helpFolder);
    SetWallpaperLookup([] { return QString(); });
}

void MainWindowTest::TearDown()
{
    if (form) {
        form->close();
        form.reset();
    }
    ProcessEvents();
    // Passing nullptr unregisters each name that Count registered during the test.
    for (const QString& name : CountedNames())
        RegisterMainCommand(name, nullptr);
    CountedNames().clear();
    SetUrlOpener(nullptr);
    SetProgramStarter(nullptr);
    SetHelpOpener(nullptr);
    SetHelpFolderOverride(QString());
    SetWallpaperLookup(nullptr);
    messages.reset();
}

TMDIAppForm& MainWindowTest::Start(const QStringList& arguments)
{
    form = std::make_unique<TMDIAppForm>(arguments);
    return *form;
}

void MainWindowTest::ShowAndActivate()
{
    form->resize(1200, 800);
    form->show();
    form->activateWindow();
    // Polls events in 10 ms slices for up to three seconds, then fails the test if the window is
    // still not active.
    QDeadlineTimer deadline(3000);
    while (!form->isActiveWindow() && !deadline.hasExpired())
        ProcessEvents(10);
    ASSERT_TRUE(form->isActiveWindow());
}

void MainWindowTest::Count(const QString& name)
{
    CountedNames().insert(name);
    RegisterMainCommand(name, [this, name](int) { ++calls[name]; });
}

void MainWindowTest::ProcessEvents(int ms)
{
    // Runs pending events for up to ms milliseconds first.
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    // Twice: a deletion may ask for another.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MainWindowTest::Click(QWidget* w, Qt::MouseButton button)
{
    // The middle of the widget, for example (50, 10) for a 100 by 20 label.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // The release reports no buttons held, as a real release does.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}
