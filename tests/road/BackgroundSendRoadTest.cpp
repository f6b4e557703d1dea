// A bug report that goes out in the background shows its progress window at
// the bottom right of the screen, above the program, and the user keeps
// typing where they were.
#include "RoadSupport.h"

#include "crash/KrlNetProbe.h"
#include "crash/KrlSendDriver.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlGuiWindows.h"
#include "crash/gui/KrlProgressAlert.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

// An upload script on 127.0.0.1 that answers its one request after a while.
class TSlowScript {
public:
    explicit TSlowScript(int holdMs)
    {
        fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fListener < 0 || bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fListener, 4) != 0 || getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        fPort = ntohs(address.sin_port);
        fThread = std::thread([this, holdMs] {
            pollfd p{fListener, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                return;
            const int c = accept(fListener, nullptr, nullptr);
            if (c < 0)
                return;
            char buffer[4096];
            pollfd in{c, POLLIN, 0};
            // Read what comes, then keep the client waiting.
            while (poll(&in, 1, 300) > 0 && read(c, buffer, sizeof buffer) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            [[maybe_unused]] const ssize_t n = write(c, reply.data(), reply.size());
            close(c);
        });
    }
    ~TSlowScript()
    {
        if (fThread.joinable())
            fThread.join();
        if (fListener >= 0)
            close(fListener);
    }
    int port() const { return fPort; }

private:
    int fListener = -1;
    int fPort = 0;
    std::thread fThread;
};

class BackgroundSendRoad : public RoadTest {
protected:
    void TearDown() override
    {
        krl::SetWindows(nullptr);
        krl::AssumeInternetConnection = false;
        RoadTest::TearDown();
    }
};

} // namespace

TEST_F(BackgroundSendRoad, ProgressWindowSitsBottomRightAndLeavesTheKeyboardAlone)
{
    TMDIAppForm& main = StartProgram();
    QWindow* const keyboard = QGuiApplication::focusWindow();
    ASSERT_EQ(keyboard, main.windowHandle());
    QWidget* const typing = QApplication::focusWidget();

    krl::SetWindows(krl::MakeGuiWindows());
    krl::SocketLoopbackOnly = true;
    krl::AssumeInternetConnection = true;
    TSlowScript script(1500);
    krl::TSendRequest request;
    request.silent = true;
    request.progressWhenSilent = true;
    request.progressTitle = u"Sending bug report...";
    request.connectText = u"Connecting to server...";
    request.sendAttText = u"Sending attachments...";
    request.finalText = u"Finalizing...";
    request.viaHttp = true;
    request.httpUrl = "http://127.0.0.1/upload.php";
    request.httpPort = script.port();
    request.mail.attachments = {{u"bugreport.txt", std::string(20000, 'r')}};
    request.attachmentFields = {u"BugReport"};
    auto sent = std::async(std::launch::async, [&] { return krl::SendReport(request, {}); });
    const auto done = [&] { return !sent.valid() || sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    // The send's window calls wait for this thread: it pumps until the send ends, whatever happens.
    const std::shared_ptr<void> finish(nullptr, [&](void*) { WaitFor(done, 20000); });

    krl::TProgressAlert* alert = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        alert = Find<krl::TProgressAlert>(QStringLiteral("TIProgressAlert"));
        return alert && alert->windowHandle() && alert->windowHandle()->isExposed();
    }));
    Pump(300);
    const QRect work = alert->screen()->availableGeometry();
    const QRect frame = alert->frameGeometry();
    EXPECT_EQ(frame.x() + frame.width(), work.x() + work.width() - 2);
    EXPECT_EQ(frame.y() + frame.height(), work.y() + work.height() - 2 - alert->Slot() * frame.height());
    // Above the program, and the keyboard still where the user was typing.
    EXPECT_EQ(QGuiApplication::focusWindow(), keyboard);
    EXPECT_EQ(QApplication::focusWidget(), typing);
    EXPECT_TRUE(main.isActiveWindow());
    const QImage screen = Screen();
    SaveShot(screen, QStringLiteral("background-send-progress"));
    EXPECT_GT(InkPixels(screen, frame.adjusted(4, 4, -4, -4)), 50);

    ASSERT_TRUE(WaitFor(done, 20000));
    EXPECT_EQ(sent.get(), krl::TSendResult::Delivered);
    Pump(100);
    EXPECT_EQ(Find<krl::TProgressAlert>(QStringLiteral("TIProgressAlert")), nullptr);
}
