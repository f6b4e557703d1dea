#include "crash/gui/KrlGuiWindows.h"

#include "crash/gui/KrlQtText.h"
#include "crash/KrlCrashHelper.h"
#include "crash/KrlReport.h"
#include "crash/KrlSettingsStore.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlExceptionBox.h"
#include "crash/gui/KrlProgressAlert.h"
#include "crash/gui/KrlXWindowCapture.h"
#include "crash/print/KrlReportPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace krl {

namespace {

// How long a call from another thread waits for the GUI thread to take it up.
// The GUI thread may itself wait for the calling thread (in a join): then the
// call is dropped and never runs.
constexpr int GuiThreadPatienceMs = 5000;

struct TGuiCall {
    enum TState { csQueued, csRunning, csDone, csDropped };
    std::mutex lock;
    std::condition_variable changed;
    TState state = csQueued;
    void Set(TState to)
    {
        {
            const std::lock_guard hold(lock);
            state = to;
        }
        changed.notify_all();
    }
};

// Runs f on the GUI thread and hands back its result; from another thread,
// false in *taken (and an empty result) when the GUI thread did not take the
// call up within the patience. Once taken up, the call runs to its end (a
// modal box as long as the user keeps it).
template <class F>
auto OnGuiThread(F f, int patienceMs = GuiThreadPatienceMs, bool* taken = nullptr) -> decltype(f())
{
    using R = decltype(f());
    if (taken)
        *taken = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    auto call = std::make_shared<TGuiCall>();
    std::conditional_t<std::is_void_v<R>, int, R> result{};
    QMetaObject::invokeMethod(
        app,
        [call, &f, &result] {
            {
                const std::lock_guard hold(call->lock);
                if (call->state == TGuiCall::csDropped)
                    return; // the caller has gone on without it
                call->state = TGuiCall::csRunning;
            }
            struct TDone {
                TGuiCall& call;
                ~TDone() { call.Set(TGuiCall::csDone); }
            } done{*call};
            if constexpr (std::is_void_v<R>) {
                f();
                result = 1;
            } else {
                result = f();
            }
        },
        Qt::QueuedConnection);
    std::unique_lock hold(call->lock);
    if (!call->changed.wait_for(hold, std::chrono::milliseconds(patienceMs),
                                [&] { return call->state != TGuiCall::csQueued; })) {
        call->state = TGuiCall::csDropped;
        if (taken)
            *taken = false;
        else
            std::fprintf(stderr, "Krellix: the GUI thread does not answer; a window of the report is left out\n");
        return R();
    }
    call->changed.wait(hold, [&] { return call->state == TGuiCall::csDone; });
    if constexpr (!std::is_void_v<R>)
        return result;
}

class TGuiWindows final : public TKrlWindows {
public:
    void PresentException(const IKXException& report) override
    {
        OnGuiThread([&] {
            switch (report->GetShowSetting()) {
            case TKXShowSetting::ssFullBox:
                TExceptionBox::RunExceptionBox(report, 0, true);
                break;
            case TKXShowSetting::ssAssistant:
                if (RunAssistantOf(report->GetShowAssistant(), report) == nvmInvalid)
                    TExceptionBox::RunExceptionBox(report, 0, true);
                break;
            case TKXShowSetting::ssDetailBox:
                TExceptionBox::RunExceptionBox(report, 2, true);
                break;
            case TKXShowSetting::ssSimpleBox:
                TExceptionBox::RunExceptionBox(report, 3, true);
                break;
            case TKXShowSetting::ssNothing:
                break;
            }
        });
    }
    void ShowDetails(const IKXException& report) override
    {
        OnGuiThread([&] {
            if (TExceptionBox* box = TExceptionBox::FindExceptionBox(report))
                box->DoDetails();
        });
    }
    void CloseBox(const IKXException& report) override
    {
        OnGuiThread([&] {
            if (TExceptionBox* box = TExceptionBox::FindExceptionBox(report))
                box->CloseMainWnd();
        });
    }
    TNVModalResult RunAssistant(const WideString& name, const IKXException& report) override
    {
        return OnGuiThread([&] { return RunAssistantOf(name, report); });
    }
    int CreateProgress(const WideString& title, bool activate) override
    {
        return OnGuiThread([&] {
            const int id = ++fLastAlert;
            fAlerts[id] = {std::make_unique<TProgressAlert>(Q(title)), activate};
            return id;
        });
    }
    void AddProgressArea(int alert, const WideString& text, std::int64_t weight) override
    {
        OnGuiThread([&] {
            if (auto it = fAlerts.find(alert); it != fAlerts.end())
                it->second.window->AddArea(Q(text), weight);
        });
    }
    void ShowProgress(int alert) override
    {
        OnGuiThread([&] {
            if (auto it = fAlerts.find(alert); it != fAlerts.end())
                it->second.window->Show(nullptr, it->second.activate);
        });
    }
    void ClearProgressAreas(int alert) override
    {
        OnGuiThread([&] {
            if (auto it = fAlerts.find(alert); it != fAlerts.end())
                it->second.window->ClearAreas();
        });
    }
    void SetProgress(int alert, int area, int position) override
    {
        OnGuiThread([&] {
            if (auto it = fAlerts.find(alert); it != fAlerts.end()) {
                it->second.window->SetCurrentArea(area);
                it->second.window->SetPosition(position);
            }
        });
    }
    void CloseProgress(int alert) override
    {
        OnGuiThread([&] {
            fAlerts.erase(alert);
        });
    }
    void ProcessMessages() override
    {
        // Other threads leave the GUI thread's own loop to do this.
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void MessageBox(const WideString& title, const WideString& text) override
    {
        OnGuiThread([&] { QMessageBox::information(TExceptionBox::OwnerOfNewWindows(), Q(title), Q(text)); });
    }
    void ErrorBox(const WideString& title, const WideString& text) override
    {
        OnGuiThread([&] { QMessageBox::critical(TExceptionBox::OwnerOfNewWindows(), Q(title), Q(text)); });
    }
    void LeaveTopmostBand(const IKXException& report) override
    {
        OnGuiThread([&] {
            if (TExceptionBox* box = TExceptionBox::FindExceptionBox(report))
                box->LeaveTopmostBand();
        });
    }
    WideString ChooseSaveFile(const WideString& proposed, const WideString& title) override
    {
        return OnGuiThread([&] {
            QFileDialog dialog(TExceptionBox::OwnerOfNewWindows(), Q(title), Q(proposed), QStringLiteral("*.txt (*.txt)"));
            dialog.setObjectName(QStringLiteral("KrlSaveDialog"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("txt"));
            dialog.selectFile(Q(proposed));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return WideString();
            return dialog.selectedFiles().constFirst().toStdU16String();
        });
    }
    bool PrintReport(const WideString& report, const WideString& documentName) override
    {
        return OnGuiThread(
            [&] { return PrintReportWithDialog(report, documentName, TExceptionBox::OwnerOfNewWindows()); });
    }
    void CopyToClipboard(const WideString& text) override
    {
        OnGuiThread([&] { QApplication::clipboard()->setText(Q(text)); });
    }
    bool OpenUrl(const WideString& url) override
    {
        return OnGuiThread([&] { return QDesktopServices::openUrl(QUrl(Q(url))); });
    }
    TScreenShot CaptureScreen(bool appOnly) override
    {
        return OnGuiThread([&]() -> TScreenShot {
            return BitmapFromImage(CaptureScreenImage(appOnly));
        });
    }
    void CancelMode() override
    {
        const QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return;
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            if (QApplication::activePopupWidget() == popup)
                popup->hide(); // it refused to close
            if (QApplication::activePopupWidget() == popup)
                break;
        }
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        if (QWidget* grabber = QWidget::keyboardGrabber())
            grabber->releaseKeyboard();
    }
    bool WindowThreadAnswers(int timeoutMs) override
    {
        bool taken = false;
        OnGuiThread([] {}, timeoutMs, &taken);
        return taken;
    }
    WideString DisplayMode() override
    {
        return OnGuiThread([]() -> WideString {
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen)
                return {};
            // In device pixels, as the screen really is.
            const QSize size = screen->geometry().size() * screen->devicePixelRatio();
            return QStringLiteral("%1x%2, %3 bit")
                .arg(size.width())
                .arg(size.height())
                .arg(screen->depth())
                .toStdU16String();
        });
    }

private:
    struct TAlert {
        std::unique_ptr<TProgressAlert> window;
        bool activate = true; // as it is to be shown
    };
    std::map<int, TAlert> fAlerts;
    int fLastAlert = 0;
};

} // namespace

std::shared_ptr<TKrlWindows> MakeGuiWindows() { return std::make_shared<TGuiWindows>(); }

void InstallGuiWindows()
{
    SetWindows(MakeGuiWindows());
    InstallWindowServices();
    ReleaseXGrabsOnFatalSignal();
    // The library's own messages (a damaged settings resource or form) in a message box.
    SetLibraryMessageSink([](const AnsiString& text, const AnsiString& caption) {
        if (auto w = Windows())
            w->MessageBox(Utf8ToWideStr(caption), Utf8ToWideStr(text));
        else
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
}

namespace {

bool IsSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

// A display the user sees is there to connect to. A platform plugin named in
// QT_QPA_PLATFORM (a list separated by ';', each with its options after ':')
// is taken first, as Qt takes it: offscreen and minimal show nothing, xcb and
// wayland need their display; without one, QApplication would end the process.
bool DisplayAvailable()
{
    const char* named = std::getenv("QT_QPA_PLATFORM");
    if (!named || !*named)
        return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
    for (const QString& entry : QString::fromLocal8Bit(named).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString platform = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (platform == QLatin1String("offscreen") || platform.startsWith(QLatin1String("minimal")))
            continue;
        if (platform == QLatin1String("xcb")) {
            if (IsSet("DISPLAY"))
                return true;
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            if (IsSet("WAYLAND_DISPLAY"))
                return true;
        } else {
            return true; // a screen of its own (eglfs, linuxfb, vnc...)
        }
    }
    return false;
}

} // namespace

void PrepareCrashHelperWindows(int argc, char** argv)
{
    static std::vector<std::string> args(argv, argv + std::max(argc, 0));
    SetCrashHelperWindowsStarter([] {
        if (!QCoreApplication::instance()) {
            if (!DisplayAvailable()) {
                std::fprintf(stderr, "Krellix: no display; the crash is reported without windows\n");
                return;
            }
            // Lives until the helper ends.
            static std::vector<char*> argvCopy;
            static int argcCopy = int(args.size());
            for (std::string& a : args)
                argvCopy.push_back(a.data());
            argvCopy.push_back(nullptr);
            new QApplication(argcCopy, argvCopy.data());
        }
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            InstallGuiWindows();
    });
}

QImage CaptureScreenImage(bool appOnly)
{
    // The mouse cursor is drawn in where the X server shows one.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!appOnly && x11) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QImage whole = screen->grabWindow(0).toImage();
            if (!whole.isNull()) {
                whole = whole.convertToFormat(QImage::Format_RGB32);
                // The screen's own pixels: the cursor goes where the X server has it.
                whole.setDevicePixelRatio(1);
                DrawXCursor(whole, screen->geometry().topLeft() * screen->devicePixelRatio());
                return whole;
            }
        }
    }
    // The program's windows as the X server shows them, in their stacking
    // order; parts that other programs' windows cover stay white. In the
    // crash helper they are those of the reported process (and the helper's
    // own, which stand in for the program's).
    if (appOnly && x11) {
        std::set<int> processes{int(getpid())};
        if (ReportedProcessId() > 0)
            processes.insert(ReportedProcessId());
        return CaptureXWindowsOf(processes);
    }
    // Elsewhere: the program's own visible windows on white, each as it draws itself.
    QList<QWidget*> windows;
    QRect box;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && (w->width() > 0 || w->height() > 0)) {
            windows << w;
            box |= w->frameGeometry();
        }
    if (windows.isEmpty() || box.isEmpty())
        return {};
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        for (QWidget* w : windows)
            p.drawPixmap(w->geometry().topLeft() - box.topLeft(), w->grab());
    }
    if (x11)
        DrawXCursor(image, box.topLeft());
    return image;
}

INVBitmap BitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    INVBitmap bmp = TINVBitmap::Create(rgb.width(), rgb.height());
    if (!bmp)
        return nullptr;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            bmp->SetPixel(x, y, line[x] & 0xFFFFFF);
    }
    return bmp;
}

QImage ImageFromBitmap(const TINVBitmap& bitmap)
{
    QImage image(bitmap.GetWidth(), bitmap.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            line[x] = 0xFF000000u | bitmap.Pixel(x, y);
    }
    return image;
}

} // namespace krl
