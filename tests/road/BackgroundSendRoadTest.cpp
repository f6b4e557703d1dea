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
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

// A server on 127.0.0.1 that takes one connection and hands it to its script;
// the script is told to stop when the server goes.
class TLoopbackServer {
public:
    using TScript = std::function<void(int client, const std::atomic<bool>& stop)>;

    explicit TLoopbackServer(TScript script)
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
        fThread = std::thread([this, script = std::move(script)] {
            // The client comes when it comes, until the server goes.
            pollfd p{fListener, POLLIN, 0};
            while (!fStop && poll(&p, 1, 100) == 0) {
            }
            if (fStop || !(p.revents & POLLIN))
                return;
            const int c = accept(fListener, nullptr, nullptr);
            if (c < 0)
                return;
            script(c, fStop);
            close(c);
        });
    }
    ~TLoopbackServer()
    {
        fStop = true;
        if (fThread.joinable())
            fThread.join();
        if (fListener >= 0)
            close(fListener);
    }
    int port() const { return fPort; }

private:
    int fListener = -1;
    int fPort = 0;
    std::atomic<bool> fStop{false};
    std::thread fThread;
};

// An upload script that answers its one request once `answer` is set.
TLoopbackServer::TScript HeldScript(const std::atomic<bool>& answer)
{
    return [&answer](int c, const std::atomic<bool>& stop) {
        char buffer[4096];
        pollfd in{c, POLLIN, 0};
        // Read what comes, then keep the client waiting.
        while (poll(&in, 1, 300) > 0 && read(c, buffer, sizeof buffer) > 0) {
        }
        while (!answer && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        [[maybe_unused]] const ssize_t n = write(c, reply.data(), reply.size());
    };
}

// A mail server that takes the connection and then passes the start of its
// TLS handshake a byte every half second for five minutes, never finishing it.
// `outlasted` is set when the client was still there at the end.
TLoopbackServer::TScript StallingTlsServer(std::atomic<bool>& outlasted)
{
    return [&outlasted](int c, const std::atomic<bool>& stop) {
        char hello[4096];
        pollfd in{c, POLLIN, 0};
        if (poll(&in, 1, 60000) <= 0 || read(c, hello, sizeof hello) <= 0)
            return;
        // The head of a 16 KB handshake record, then its body byte by byte.
        const std::string record = std::string("\x16\x03\x03\x40\x00", 5) + std::string(600, '\0');
        for (size_t i = 0; i < record.size(); ++i) {
            if (stop || send(c, record.data() + i, 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        outlasted = true;
    };
}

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
    // The send waits for its answer until the progress window has been looked at.
    std::atomic<bool> answer{false};
    TLoopbackServer script(HeldScript(answer));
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
    const std::shared_ptr<void> finish(nullptr, [&](void*) {
        answer = true;
        WaitFor(done, 120000);
    });

    krl::TProgressAlert* alert = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        alert = Find<krl::TProgressAlert>(QStringLiteral("TIProgressAlert"));
        return alert && alert->windowHandle() && alert->windowHandle()->isExposed();
    }));
    Settle();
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

    answer = true;
    ASSERT_TRUE(WaitFor(done, 120000));
    EXPECT_EQ(sent.get(), krl::TSendResult::Delivered);
    EXPECT_TRUE(WaitFor([] { return Find<krl::TProgressAlert>(QStringLiteral("TIProgressAlert")) == nullptr; }))
        << "the progress window stays";
}

// A mail server that stalls its TLS handshake does not hold the send: the
// progress window goes once the time for an answer (2 s here) has passed, long
// before the server would have ended its handshake.
TEST_F(BackgroundSendRoad, StallingMailServerIsGivenUpInTime)
{
    StartProgram();
    krl::SetWindows(krl::MakeGuiWindows());
    krl::SocketLoopbackOnly = true;
    krl::AssumeInternetConnection = true;
    const int timeout = krl::SmtpTimeoutSecs.exchange(2);
    std::atomic<bool> outlasted{false};
    TLoopbackServer server(StallingTlsServer(outlasted));
    krl::TSendRequest request;
    request.silent = true;
    request.progressWhenSilent = true;
    request.progressTitle = u"Sending bug report...";
    request.connectText = u"Connecting to server...";
    request.sendMailText = u"Sending mail...";
    request.finalText = u"Finalizing...";
    request.mail = {u"crash@example.org", u"support@example.org", {}, u"Bug", u"Body", {}};
    request.viaSmtpClient = true;
    request.smtpServer = "localhost";
    request.smtpPort = server.port();
    request.smtpSsl = true;
    const auto start = std::chrono::steady_clock::now();
    auto sent = std::async(std::launch::async, [&] { return krl::SendReport(request, {}); });
    const auto done = [&] { return !sent.valid() || sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    const std::shared_ptr<void> finish(nullptr, [&](void*) {
        WaitFor(done, 120000);
        krl::SmtpTimeoutSecs = timeout;
    });

    krl::TProgressAlert* alert = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        alert = Find<krl::TProgressAlert>(QStringLiteral("TIProgressAlert"));
        return alert && alert->windowHandle() && alert->windowHandle()->isExposed();
    }));
    Settle();
    SaveShot(Screen(), QStringLiteral("stalling-mail-server-progress"));
    ASSERT_TRUE(WaitFor(done, 120000));
    EXPECT_FALSE(outlasted) << "the send waited for the server";
    // Far below the server's five minutes, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(sent.get(), krl::TSendResult::Failed);
    EXPECT_TRUE(WaitFor([] { return Find<krl::TProgressAlert>(QStringLiteral("TIProgressAlert")) == nullptr; }))
        << "the progress window stays";
    SaveShot(Screen(), QStringLiteral("stalling-mail-server-given-up"));
}
