// The exception box of the crash target, shown in its crash helper.

#include "KrlCrashGuiTarget.h"

#include "crash/KrlBitmap.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlReport.h"
#include "crash/KrlSettings.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlDetailsView.h"
#include "crash/gui/KrlExceptionBox.h"
#include "crash/gui/KrlGuiInstall.h"
#include "crash/gui/KrlGuiWindows.h"
#include "crash/gui/KrlProgressAlert.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QPalette>
#include <QPoint>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Set by ShowCrashBox or ShowRealCrashBox before the box shows, and read later in BoxShown's and
// NoteDetails' timer callbacks, so they must be set before the report is shown.
std::string BoxMode, BoxPicture;

// Notes each window shown on the screen: "shown <object name or class> <X window id>".
class TShownWindows : public QObject {
public:
    // Installed on the whole application. Only Show events of top-level widgets give a line, named
    // by the object name or, when that is empty, the meta-object's class name. Returning false
    // passes every event on to its target unchanged.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType())
            if (auto* w = static_cast<QWidget*>(object); w->isWindow()) {
                const QString name = w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className())
                                                                : w->objectName();
                // winId is the X window id, the same number outside key senders address.
                AppendLine("shown " + name.toStdString() + " " + std::to_string(w->winId()));
            }
        return false;
    }
};
// The cells of a table row, joined by "|".
std::string RowText(const QTableWidget& table, int row)
{
    // A missing cell gives empty text but keeps its separator, so the column positions stay fixed:
    // three columns with the middle one missing give "a||c".
    std::string text;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QTableWidgetItem* cell = table.item(row, column);
        text += (column > 0 ? "|" : "") + (cell ? cell->text().toStdString() : std::string());
    }
    return text;
}

// The page of a tab once it is a table; null before.
const QTableWidget* TablePage(krl::TDetailsView& view, const QString& title)
{
    for (int i = 0; i < view.count(); ++i)
        if (view.tabText(i) == title) {
            // The tab is made current before PageView is read. The cast yields null while that
            // page is not yet a table. Calling this also leaves the tab current, which NoteDetails
            // relies on by asking for "cpu regs" last.
            view.setCurrentIndex(i);
            return qobject_cast<const QTableWidget*>(view.PageView());
        }
    // No tab has that title.
    return nullptr;
}

// Details of a real report: once the call stacks and the registers are
// tables, the row of the crashing call and the first and last registers.
void NoteDetails(QWidget* box)
{
    auto* view = box->findChild<krl::TDetailsView*>();
    // With no details view yet, this presses the details button and returns without starting the
    // poll.
    if (!view) {
        box->findChild<QPushButton*>(QStringLiteral("FDetails"))->click();
        return;
    }
    // Parented to the box, so the timer goes with the box. It fires every 200 ms until both tables
    // are complete.
    auto* poll = new QTimer(box);
    QObject::connect(poll, &QTimer::timeout, box, [box, view, poll] {
        const QTableWidget* stacks = TablePage(*view, QStringLiteral("call stacks"));
        int crashing = -1;
        // The first row whose joined cells contain ReadNear, the target's function that reads near
        // address 0, is the crashing call; the loop stops at that first match.
        for (int row = 0; stacks && row < stacks->rowCount() && crashing < 0; ++row)
            if (RowText(*stacks, row).find("ReadNear") != std::string::npos)
                crashing = row;
        const QTableWidget* regs = TablePage(*view, QStringLiteral("cpu regs"));
        // The stack row or the register rows are not there yet; the next tick tries again.
        if (crashing < 0 || !regs || regs->rowCount() == 0)
            return; // still being completed
        // Stopped before writing, so the three lines are written only once.
        poll->stop();
        AppendLine("stack " + RowText(*stacks, crashing));
        AppendLine("regs " + RowText(*regs, 0));
        AppendLine("regs " + RowText(*regs, regs->rowCount() - 1));
        // After a further 500 ms the picture is taken, with the registers' tab current, and FClose
        // ends the box.
        QTimer::singleShot(500, box, [box] { // the registers' page painted
            box->grab().save(QString::fromStdString(BoxPicture));
            box->findChild<QPushButton*>(QStringLiteral("FClose"))->click();
        });
    });
    poll->start(200);
}

// In the helper: notes the box's buttons, keeps its picture and answers it.
void BoxShown(QWidget* box, bool)
{
    // Only in "keys-send". The static pointer makes the filter install once per helper process; it
    // is never removed.
    if (BoxMode == "keys-send") {
        static TShownWindows* shown = nullptr;
        if (!shown) {
            shown = new TShownWindows; // lives as long as the helper
            qApp->installEventFilter(shown);
        }
    }
    // The 50 ms delay lets the box lay out and paint before its title, buttons and picture are
    // taken. Parenting the timer to the box means it cannot fire after the box is destroyed.
    QTimer::singleShot(50, box, [box] {
        std::string line = "box " + box->windowTitle().toStdString();
        // Each button present adds its name with "+" if enabled or "-" if not; absent buttons are
        // left out, for example "box <title> FSave+ FClose-".
        for (const char* name : {"FSend", "FSave", "FPrint", "FDetails", "FContinue", "FRestart", "FClose"})
            if (auto* b = box->findChild<QPushButton*>(QLatin1String(name)))
                line += std::string(" ") + name + (b->isEnabled() ? "+" : "-");
        AppendLine(line);
        // Keys come from outside, through the X server, to this window.
        if (BoxMode.rfind("keys", 0) == 0)
            AppendLine("window " + std::to_string(box->winId()));
        box->grab().save(QString::fromStdString(BoxPicture));
        // In "details" the answer comes from NoteDetails, once the report's tables are complete.
        if (BoxMode == "details") {
            NoteDetails(box);
            return;
        }
        // Only "close", "restart" and the two join modes are answered here; every other mode
        // leaves the box to keys from outside or to being killed.
        const QString press = BoxMode == "close"                                ? QStringLiteral("FClose")
                              : BoxMode == "restart"                            ? QStringLiteral("FRestart")
                              : BoxMode == "joinworker" || BoxMode == "joinpthread" ? QStringLiteral("FContinue")
                                                                                    : QString();
        if (!press.isEmpty())
            box->findChild<QPushButton*>(press)->click();
    });
}

// Notes each assistant form shown, each item that acts and each move of the
// keyboard focus: "form <name>", "item <name>", "focus <widget> <window>".
void NoteAssistant()
{
    // Runs for each assistant created. The focus connection is made once per process, guarded by
    // the static flag, and only once a QApplication exists. OnAction is set again on every new
    // assistant.
    krl::AssistantCreatedHook = [](krl::TNVAssistant& assistant, const krl::IKXException&) {
        static bool focusNoted = false;
        if (!focusNoted && qApp) {
            focusNoted = true;
            // The line gives the object names of the focused widget and of its window; either may
            // be empty.
            QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
                if (now)
                    AppendLine("focus " + now->objectName().toStdString() + " " +
                               now->window()->objectName().toStdString());
            });
        }
        assistant.OnAction() = [](krl::TNVForm& form, krl::TNVAction action, krl::TNVItem* item,
                                  const krl::IKXException&) {
            if (action == krl::nvaFormShow)
                AppendLine("form " + form.Name().toStdString());
            else if (action == krl::nvaItemEvent && item)
                AppendLine("item " + item->name.toStdString());
        };
    };
}

} // namespace

// Builds a report from the facts passed in and shows it. The action is read only after Show
// returns. It stays 0, continue, unless the close service sets 2 or the restart service sets 1,
// which matches the values the header promises.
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
    // A freeze is marked with type etFrozen and not as an external exception.
    facts.extException = !frozen;
    if (frozen)
        facts.type = krl::etFrozen;
    krl::IKXException report = krl::TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    report->SetCanContinue(continueAllowed);
    // Driven by keys, send goes straight to the routes: the send assistant's
    // forms are a road of their own, walked in "keys-assistant".
    if (mode == "keys-assistant")
        NoteAssistant();
    else if (mode.rfind("keys", 0) == 0)
        report->SetSendAssistant(u"");
    int action = 0;
    // The services capture the local action by reference; they write it only while Show runs.
    krl::ReportServices().closeProgram = [&](const krl::IKXException&) { action = 2; };
    krl::ReportServices().restartProgram = [&](const krl::IKXException&) { action = 1; };
    krl::ExceptionBoxShownHook = BoxShown;
    report->Show();
    if (mode == "keys-assistant") {
        // What the assistant's forms put into the report.
        AppendLine("contact " + krl::WideStrToUtf8(report->GetBugReportHeader()->GetContent(u"contact name")));
        AppendLine("details " + krl::WideStrToUtf8(report->GetBugReportSections()->GetContent(u"error details")));
    }
    // "gui 1" when the running core application is a QApplication, i.e. the box ran with widgets.
    AppendLine("action " + std::to_string(action) + " gui " +
               std::to_string(int(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)));
    return action;
}

krl::TEndAction ShowRealCrashBox(krl::TKXExceptionFacts& facts, const std::string& bugFile,
                                 const std::string& mode)
{
    // The box's picture goes beside the bug file with ".png" appended: "report.txt" gives
    // "report.txt.png".
    BoxMode = mode;
    BoxPicture = bugFile + ".png";
    const krl::IKXModuleSettings settings = krl::SettingsOfModule(0);
    settings->SetPropStr("Plugins", u"");
    // Module 0's settings are set to show the full box, to save automatically even when not sent,
    // and to save into bugFile. The library's own HandleExceptionRequest then runs the handling,
    // and its end action is handed back to the sequence.
    settings->SetGeneralShowSetting(krl::TKXShowSetting::ssFullBox);
    settings->SetAutoSave(true);
    settings->SetAutoSaveIfNotSent(true);
    settings->SetBugReportFile(krl::Utf8ToWideStr(bugFile));
    if (mode == "keys-send")
        NoteAssistant();
    else
        settings->SetSendAssistant(u"");
    krl::ExceptionBoxShownHook = BoxShown;
    return krl::HandleExceptionRequest(facts);
}

namespace {

// The QApplication and the window are statics created on the first call and reused, so later calls
// recolour and move the same window. argc and argv are static because QApplication keeps referring
// to them while it exists. Events are pumped for ms milliseconds so the window maps and paints
// before this returns.
void ShowPlainWindow(QRgb colour, const QRect& place, int ms)
{
    static int argc = 1;
    static char name[] = "krl_crash_gui_target";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(colour));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(place);
    window.show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

void ShowColouredWindow() { ShowPlainWindow(ColouredWindowRgb, QRect(120, 140, 320, 200), 1500); }

void OpenMenuOverWindow()
{
    // A shorter wait than ShowColouredWindow, since the menu's own second of pumping follows.
    ShowPlainWindow(ColouredWindowRgb, QRect(120, 140, 320, 200), 500);
    krl::InstallGuiWindows();
    static QMenu menu;
    menu.addAction(QStringLiteral("First"));
    menu.addAction(QStringLiteral("Second"));
    // (160, 180) lies inside the window at (120, 140) sized 320 by 200. After a second of pumping,
    // the line tells whether the menu is still up.
    menu.popup(QPoint(160, 180));
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    AppendLine(menu.isVisible() ? "menu open" : "menu closed");
}

void StartCover(const char* program, const std::string& outFile)
{
    // Detached, so the cover runs on its own. "-" fills the picture argument because main needs
    // all three arguments and returns 64 otherwise.
    QProcess::startDetached(QString::fromLocal8Bit(program),
                            {QStringLiteral("cover"), QString::fromStdString(outFile), QStringLiteral("-")});
}

namespace {

// Until the crash's screenshots are made (a "shot" line), at most 15 s.
void WaitForShot(const std::string& outFile, bool pumpEvents)
{
    // The whole file is reread about every 50 ms. Any line containing "shot" ends the wait, and
    // that includes "no shot". Events are pumped only for covers with Qt windows; the raw xcb
    // cover has no Qt application and just sleeps.
    QElapsedTimer stays;
    stays.start();
    while (stays.elapsed() < 15000) {
        if (pumpEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(outFile);
        for (std::string line; std::getline(in, line);)
            if (line.find("shot") != std::string::npos)
                return;
    }
}

} // namespace

int ShowInputOnlyCover(const std::string& outFile, const QRect& place)
{
    // A connection of its own to the display of the environment; on failure the cover ends with 2.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    // Override-redirect keeps the window manager from framing or moving the window, so it sits
    // exactly at place.
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(c, 0, w, screen->root, std::int16_t(place.x()), std::int16_t(place.y()),
                      std::uint16_t(place.width()), std::uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(c, w);
    // A round trip: the window is mapped once the answer comes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    AppendLine("inputonly");
    WaitForShot(outFile, false);
    // The window belongs to this connection, so disconnecting removes it from the screen.
    xcb_disconnect(c);
    return 0;
}

int ShowCover(const std::string& outFile, const QRect& place)
{
    // A black window for one second of pumping, then "cover" tells the crashing program it is
    // there.
    ShowPlainWindow(0xFF000000, place, 1000);
    AppendLine("cover");
    WaitForShot(outFile, true);
    return 0;
}

// Runs in the helper. A fresh report carrying only the class name and message is asked for a
// screenshot of the program's windows alone. "shot" is written only when a screenshot exists and
// SaveBmp succeeds.
void SaveReportScreenShot(const std::string& picture, const krl::WideString& className, const krl::WideString& message)
{
    krl::TExceptionFacts facts;
    facts.className = className;
    facts.message = message;
    facts.extException = true;
    krl::IKXException report = krl::TIKXException::NewExceptionReport(0, facts);
    report->SetPropBool("ScrShotAppOnly", true);
    report->SetCreateScreenShot(true);
    const krl::TScreenShot shot = report->GetScreenShot();
    AppendLine(shot && shot->SaveBmp(picture) ? "shot" : "no shot");
}

namespace {

// The rectangle a window takes on the screen frame and all, as the X server
// has it: the window's ancestor just below the root. Not the widget's frame
// geometry, which is only what the widget has learnt of its frame.
QRect ServerFrame(const QWidget& w)
{
    // Walks up the window tree until the parent is the root or none. That ancestor is the window
    // manager's frame, or the window itself when it is unframed. The result is an empty QRect when
    // the connection or any request fails.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QRect frame;
    if (!xcb_connection_has_error(c)) {
        xcb_window_t top = xcb_window_t(w.winId());
        for (;;) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
            if (!tree)
                break;
            const bool belowRoot = tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE;
            const xcb_window_t parent = tree->parent;
            const xcb_window_t root = tree->root;
            std::free(tree);
            if (belowRoot) {
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
                xcb_translate_coordinates_reply_t* at =
                    xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, top, root, 0, 0), nullptr);
                // The geometry's own x and y are relative to the parent, so the origin comes from
                // translating to the root instead. The border counts on both sides: a 200 by 100
                // window with border 1 gives 202 by 102.
                if (g && at)
                    frame = QRect(at->dst_x, at->dst_y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
                std::free(g);
                std::free(at);
                break;
            }
            top = parent;
        }
    }
    xcb_disconnect(c);
    return frame;
}

// Whether the window manager has put the window into a frame larger than it.
bool ServerFramed(const QWidget& w)
{
    const QRect frame = ServerFrame(w);
    // An empty frame counts as not framed. An unframed window's frame has its own size, which also
    // gives false.
    return frame.isValid() && frame.size() != w.size();
}

} // namespace

// Three alerts are shown without activation and their slots noted. Events are then pumped about
// every 20 ms until the release file exists or 180000 ms pass. Clearing the vector destroys the
// alerts while the QApplication still exists.
int HoldAlerts(const std::string& outFile)
{
    static int argc = 1;
    static char name[] = "krl_crash_gui_target";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<krl::TProgressAlert>> alerts;
    std::string taken;
    for (int i = 0; i < 3; ++i) {
        alerts.push_back(std::make_unique<krl::TProgressAlert>(QStringLiteral("Sending bug report...")));
        alerts.back()->Show(nullptr, false);
        taken += " " + std::to_string(alerts.back()->Slot());
    }
    AppendLine("held" + taken);
    const std::string release = outFile + ".release";
    QElapsedTimer waited;
    waited.start();
    while (access(release.c_str(), F_OK) != 0 && waited.elapsed() < 180000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    alerts.clear();
    return 0;
}

int ShowAlerts(const std::string& picture)
{
    static int argc = 1;
    static char name[] = "krl_crash_gui_target";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<krl::TProgressAlert>> alerts;
    for (int i = 0; i < 3; ++i) {
        alerts.push_back(std::make_unique<krl::TProgressAlert>(QStringLiteral("Sending bug report...")));
        if (i == 0)
            alerts.back()->AddArea(QStringLiteral("Sending the bug report to the tracker of the project, with the "
                                                  "screenshot and the report's text as its attachments"),
                                   1000);
        alerts.back()->Show(nullptr, false);
    }
    // True only when every alert's server frame differs in size from the alert itself.
    const auto framed = [&] {
        for (const auto& a : alerts)
            if (!ServerFramed(*a))
                return false;
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    while (!framed() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The places they take once framed.
    const qint64 settle = waited.elapsed() + 600;
    while (waited.elapsed() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (const auto& a : alerts) {
        const QRect f = ServerFrame(*a);
        // The line's last two numbers are the size of the alert's FLabel text label.
        const QLabel* text = a->findChild<QLabel*>(QStringLiteral("FLabel"));
        AppendLine("alert " + std::to_string(a->Slot()) + " " + std::to_string(f.x()) + " " + std::to_string(f.y()) +
                   " " + std::to_string(f.width()) + " " + std::to_string(f.height()) + " " +
                   std::to_string(text->width()) + " " + std::to_string(text->height()));
    }
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    AppendLine("work " + std::to_string(work.x()) + " " + std::to_string(work.y()) + " " +
               std::to_string(work.width()) + " " + std::to_string(work.height()));
    // Grabbing window 0 takes the whole screen.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(picture));
    alerts.clear();
    return 0;
}

namespace {

// What a window asks the window manager for and what the window manager
// allows, read from the X server on a connection of its own: "wm <first
// window type> dialog <the dialog type listed> motif <the Motif hints' flags>
// <functions> transient <WM_TRANSIENT_FOR is the parent> allows minimise
// <0/1> maximise <0/1>". Names of atoms go without their _NET_WM_ prefixes.
std::string WindowManagerRequests(xcb_window_t window, xcb_window_t parent)
{
    // Every query uses this connection and it is closed before returning. A missing property gives
    // an empty list and prints as "none".
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return "wm none";
    }
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const auto values = [c](xcb_window_t w, xcb_atom_t property) {
        std::vector<std::uint32_t> out;
        // Reads at most the first 64 32-bit units of any type; values of other formats are
        // dropped.
        if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr)) {
            if (r->format == 32) {
                const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
                out.assign(v, v + xcb_get_property_value_length(r) / 4);
            }
            std::free(r);
        }
        return out;
    };
    const auto nameOf = [c](xcb_atom_t a) {
        std::string name = "none";
        if (xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr)) {
            name.assign(xcb_get_atom_name_name(r), std::size_t(xcb_get_atom_name_name_length(r)));
            std::free(r);
        }
        // 8 is the length of "_NET_WM_": "_NET_WM_WINDOW_TYPE_DIALOG" becomes
        // "WINDOW_TYPE_DIALOG".
        return name.rfind("_NET_WM_", 0) == 0 ? name.substr(8) : name;
    };
    const std::vector<std::uint32_t> types = values(window, atom("_NET_WM_WINDOW_TYPE"));
    const std::vector<std::uint32_t> motif = values(window, atom("_MOTIF_WM_HINTS"));
    const std::vector<std::uint32_t> transient = values(window, XCB_ATOM_WM_TRANSIENT_FOR);
    const std::vector<std::uint32_t> allowed = values(window, atom("_NET_WM_ALLOWED_ACTIONS"));
    const auto has = [](const std::vector<std::uint32_t>& list, xcb_atom_t a) {
        return std::find(list.begin(), list.end(), a) != list.end();
    };
    // Each bool goes through std::to_string as 0 or 1. The Motif hints print their first two
    // words, flags then functions. "transient 1" needs exactly one value, and it must equal the
    // parent's id.
    std::string line = "wm " + (types.empty() ? std::string("none") : nameOf(types[0])) + " dialog " +
                       std::to_string(has(types, atom("_NET_WM_WINDOW_TYPE_DIALOG"))) + " motif " +
                       (motif.size() >= 2 ? std::to_string(motif[0]) + " " + std::to_string(motif[1]) : "none none") +
                       " transient " + std::to_string(transient.size() == 1 && transient[0] == parent) +
                       " allows minimise " + std::to_string(has(allowed, atom("_NET_WM_ACTION_MINIMIZE"))) +
                       " maximise " + std::to_string(has(allowed, atom("_NET_WM_ACTION_MAXIMIZE")));
    xcb_disconnect(c);
    return line;
}

} // namespace

int ShowAlertAndMinimise(const std::string& picture)
{
    static int argc = 1;
    static char name[] = "krl_crash_gui_target";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Pumps events until done holds or ms pass. The final call to done means a condition met just
    // at the timeout still counts. Given a condition that is always false, it simply pumps for ms.
    const auto wait = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // The box the alert of a send sits above.
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Calidrex"));
    parent.setGeometry(100, 100, 500, 300);
    parent.show();
    krl::TProgressAlert alert(QStringLiteral("Sending bug report..."));
    // Shown above the parent with activation, unlike the alerts of the other modes.
    alert.Show(&parent, true);
    alert.SetPosition(1000);
    const bool framed = wait([&] { return ServerFramed(alert); }, 10000);
    wait([] { return false; }, 500);
    const QRect frame = ServerFrame(alert);
    AppendLine("framed " + std::to_string(framed) + " frame " + std::to_string(frame.width()) + " " +
               std::to_string(frame.height()));
    AppendLine(WindowManagerRequests(xcb_window_t(alert.winId()), xcb_window_t(parent.winId())));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(picture));
    // Asked to minimise all the same: the window manager refuses, or it comes
    // back at once; the parent stays disabled.
    alert.showMinimized();
    wait([] { return false; }, 500);
    // Back means visible, not minimised and the active window again within 5 seconds.
    const bool back = wait([&] { return alert.isVisible() && !alert.isMinimized() && alert.isActiveWindow(); }, 5000);
    AppendLine("back " + std::to_string(back) + " parentenabled " + std::to_string(parent.isEnabled()));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(picture + ".after.png"));
    alert.Close();
    // Whether the parent is enabled again once the alert is closed.
    AppendLine("closed parentenabled " + std::to_string(parent.isEnabled()));
    return 0;
}

void CaptureScreenWithPointer(const std::string& picture)
{
    // (200, 200) lies inside the coloured window, which spans 120 to 440 across and 140 to 340
    // down; 300 ms of events let the pointer settle before the capture.
    QCursor::setPos(200, 200);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage screen = krl::CaptureScreenImage(false);
    AppendLine(screen.save(QString::fromStdString(picture + ".screen.png")) ? "screen" : "no screen");
}

namespace {

// The colour of the screen's pixel at (x, y) of the X screen, in its own pixels.
QRgb ScreenPixel(const QImage& screen, int x, int y)
{
    // The alpha is masked off so pixels compare as 0xRRGGBB. Outside the image this returns
    // 0x123456, which equals none of the colours the callers compare against.
    return screen.valid(x, y) ? screen.pixel(x, y) & 0xFFFFFF : 0x123456;
}

} // namespace

// Three stages, each polling a screen grab about every 100 ms for up to 30 s. First red must be
// over blue. Then blue is raised, the two cover processes start, and the in-process screenshot is
// saved. Finally red is raised and a second screenshot taken.
int CaptureStackedWindows(const char* program, const std::string& outFile, const std::string& picture)
{
    static int argc = 1;
    static char name[] = "krl_crash_gui_target";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const auto plain = [](QWidget& w, QRgb colour, const QRect& place) {
        QPalette palette = w.palette();
        palette.setColor(QPalette::Window, QColor(colour));
        w.setPalette(palette);
        w.setAutoFillBackground(true);
        w.setGeometry(place);
        w.show();
    };
    QWidget blue, red; // blue made first, red shown over it, then blue raised
    plain(blue, 0xFF0000FF, QRect(250, 380, 300, 200));
    plain(red, 0xFFFF0000, QRect(100, 300, 300, 200));
    // The pointer is put away from all the windows.
    QCursor::setPos(900, 700);
    const auto settle = [](int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shown;
    QElapsedTimer waited;
    // Both shown, red over blue, before blue is raised.
    waited.start();
    bool ready = false;
    while (!ready && waited.elapsed() < 30000) {
        settle(100);
        shown = screen->grabWindow(0).toImage();
        // (320, 450) lies where red (100..400, 300..500) and blue (250..550, 380..580) overlap, so
        // red there means red is on top; (500, 550) lies in blue alone.
        ready = ScreenPixel(shown, 320, 450) == 0xFF0000 && ScreenPixel(shown, 500, 550) == 0x0000FF;
    }
    if (!ready) {
        shown.save(QString::fromStdString(picture + ".screen.png"));
        AppendLine("windows not shown");
        return 2;
    }
    blue.raise();
    // The other program, which ends once the screenshots are made, and an
    // InputOnly window of a third one over red (it draws nothing).
    QProcess cover, inputOnly;
    for (QProcess* p : {&cover, &inputOnly})
        p->setProcessChannelMode(QProcess::ForwardedChannels);
    cover.start(QString::fromLocal8Bit(program),
                {QStringLiteral("cover-low"), QString::fromStdString(outFile), QStringLiteral("-")});
    inputOnly.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("cover-inputonly"), QString::fromStdString(outFile), QStringLiteral("-")});
    // On failure both helper processes are killed. Either way each is waited for up to 20 s, and
    // the code is passed through as the program's result.
    const auto done = [&](int code) {
        for (QProcess* p : {&cover, &inputOnly}) {
            if (code != 0)
                p->kill();
            p->waitForFinished(20000);
        }
        return code;
    };
    const auto inputOnlyMapped = [&] {
        std::ifstream in(outFile);
        for (std::string line; std::getline(in, line);)
            if (line == "inputonly")
                return true;
        return false;
    };
    // Until the screen shows blue over red and the other program's black window over red.
    waited.restart();
    ready = false;
    while (!ready && waited.elapsed() < 30000) {
        settle(100);
        shown = screen->grabWindow(0).toImage();
        // (320, 450) is blue once blue is raised. (150, 340) lies in red outside both covers.
        // (160, 450) lies in red alone, inside the "cover-low" window at 110..210, 420..470, so
        // black there means the cover is above red.
        ready = ScreenPixel(shown, 320, 450) == 0x0000FF && ScreenPixel(shown, 150, 340) == 0xFF0000 &&
                ScreenPixel(shown, 160, 450) == 0x000000 && inputOnlyMapped();
    }
    // Saved whether or not the screen got ready, so a failure leaves the screen as it last looked.
    shown.save(QString::fromStdString(picture + ".screen.png"));
    if (!ready) {
        AppendLine("screen not ready");
        return done(3);
    }
    // The union of both windows' frames as Qt knows them.
    const QRect box = red.frameGeometry() | blue.frameGeometry();
    AppendLine("box " + std::to_string(box.x()) + " " + std::to_string(box.y()) + " " +
               std::to_string(box.width()) + " " + std::to_string(box.height()));
    const QImage shot = krl::CaptureScreenImage(true);
    if (!shot.save(QString::fromStdString(picture))) {
        AppendLine("no shot");
        return done(4);
    }
    // The other way round: red raised over blue (and over the other program's window).
    red.raise();
    waited.restart();
    ready = false;
    while (!ready && waited.elapsed() < 30000) {
        settle(100);
        shown = screen->grabWindow(0).toImage();
        // Red at (160, 450) means red is now above the black cover too.
        ready = ScreenPixel(shown, 320, 450) == 0xFF0000 && ScreenPixel(shown, 160, 450) == 0xFF0000;
    }
    const QImage second = krl::CaptureScreenImage(true);
    // Either line contains "shot", which ends both cover processes' WaitForShot so done(0) can
    // wait for them to exit.
    AppendLine(ready && second.save(QString::fromStdString(picture + ".red-raised.png")) ? "shot"
                                                                                         : "no shot");
    return done(0);
}
