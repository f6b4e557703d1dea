// The check for a newer version against a small HTTP server on this computer.
#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ShellCommands.h"
#include "app/gui/UpdateCheck.h"
#include "platform/RegistryIni.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Answers every request with one body.
class TinyHttpServer {
public:
    // Listens on a free local port. Each connection's bytes go into its own heap buffer, which is
    // freed when that connection ends.
    explicit TinyHttpServer(QByteArray body, int status = 200)
        : body_(std::move(body))
        , status_(status)
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto* request = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
                    delete request;
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    // A request is only answered once the blank line ending its headers has
                    // arrived, so one split across reads is counted once.
                    if (!request->contains("\r\n\r\n"))
                        return;
                    ++requests;
                    lastRequest = *request;
                    // The reply's status comes from the constructor, and its length is that of the
                    // body. Closing the connection afterwards lets the client see the end of the
                    // body.
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: text/plain\r\n"
                                       "Content-Length: " + QByteArray::number(body_.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body_;
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // Builds the address from the port the server actually got; the path is the version file the
    // update check asks for.
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/VersieCalidrex.txt").arg(server_.serverPort()); }

    // Counts complete requests, so tests can tell whether the check contacted the server at all.
    int requests = 0;
    QByteArray lastRequest;

private:
    QTcpServer server_;
    QByteArray body_;
    int status_;
};

// Lists which of the watched texts each recorded message contains, message by message, in the
// fixed order of this list. One message holding texts 64, 65 and 66 yields all three. The texts
// are trimmed, so surrounding whitespace in them does not stop a match.
std::vector<int> TextNumbers(const MessageRecorder& recorder)
{
    std::vector<int> numbers;
    for (const RecordedMessage& m : recorder.messages)
        for (int n : {63, 64, 65, 66, 67, 68, 69, 61, 1350, 1353})
            if (m.text.contains(T(n).trimmed()))
                numbers.push_back(n);
    return numbers;
}

} // namespace

TEST_F(MainWindowTest, UpdateCheckFromTheMenuAndAtStartUp)
{
    struct Case {
        const char* body;
        bool atStartUp;
        std::vector<int> texts;
        bool homePage;
    };
    // From the menu, a body of 5.30 or 5.2 shows text 63. Bodies that are not a number, such as
    // empty, abc or 5,400, show 68 and open the home page. At start-up these cases stay silent. A
    // body of 5.40 gives 64, 65 and 66 either way, even with leading spaces and trailing words.
    const Case cases[] = {
        {"5.30", false, {63}, false},
        {"5.30\r\n", true, {}, false},
        {"abc", false, {68}, true},
        {"abc", true, {}, false},
        {"", false, {68}, true},
        {"5.40", false, {64, 65, 66}, false},
        {"  5.40 newest\r\n", true, {64, 65, 66}, false},
        {"5.2", false, {63}, false},
        {"5,400", false, {68}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + (c.atStartUp ? " at start-up" : " from the menu"));
        TinyHttpServer server(c.body);
        messages->Clear();
        messages->answers.clear();
        // Answers No to any question, so a newer version found here leads no further.
        messages->Answer(mrNo);
        opened.clear();
        if (c.atStartUp) {
            WriteVersionFileAddress(server.Url());
            Start();
        } else {
            // With no address at start-up, no request is made; the address is written only
            // afterwards, for the menu action.
            WriteVersionFileAddress(QString());
            Start();
            EXPECT_EQ(server.requests, 0);
            WriteVersionFileAddress(server.Url());
            form->Controlevoornieuwereversie1->trigger();
        }
        EXPECT_EQ(server.requests, 1);
        EXPECT_EQ(TextNumbers(*messages), c.texts);
        EXPECT_EQ(opened.size(), c.homePage ? 1u : 0u);
        if (!c.texts.empty() && c.texts.front() == 64) {
            const RecordedMessage& m = messages->messages.front();
            // The question joins the texts with the current 5.30 and the offered 5.40, and offers
            // Yes and No.
            EXPECT_EQ(m.text, T(64) + QStringLiteral("5.30--") + T(65) + QStringLiteral(" 5.40") + T(66));
            EXPECT_EQ(m.buttons, TMsgDlgButtons(mbYes | mbNo));
            EXPECT_FALSE(m.localized);
        }
        EXPECT_TRUE(form->OpGestart);
        // Dropping the form makes the next case start the program afresh.
        form.reset();
    }
}

TEST_F(MainWindowTest, NewerVersionAcceptedAsksToExitAndOpensTheHomePage)
{
    TinyHttpServer server("5.40");
    Start();
    ShowAndActivate();
    WriteVersionFileAddress(server.Url());
    // With the job marked modified, the accepted update goes on to texts 67 and 61 before deciding
    // whether to exit.
    JobModified = true;

    // Yes, OK, then No to the exit question: the program stays.
    messages->Clear();
    messages->Answer(mrYes);
    messages->Answer(mrOk);
    messages->Answer(mrNo);
    form->Controlevoornieuwereversie1->trigger();
    EXPECT_EQ(TextNumbers(*messages), (std::vector<int>{64, 65, 66, 67, 61}));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(ClosingForUpdate);

    // Yes, OK, Yes: the program closes and the home page opens after it.
    messages->Clear();
    opened.clear();
    messages->Answer(mrYes);
    messages->Answer(mrOk);
    messages->Answer(mrYes);
    form->Controlevoornieuwereversie1->trigger();
    EXPECT_FALSE(form->isVisible());
    // Accepting all three questions hides and clears the main form and sets ClosingForUpdate, and
    // the home page is still opened.
    EXPECT_EQ(MDIAppForm, nullptr);
    EXPECT_TRUE(ClosingForUpdate);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(MainWindowTest, UpdateCheckWithoutConnectionOrAddress)
{
    Start();
    messages->Clear();

    // With no address set, text 1350 appears and nothing is fetched.
    form->Controlevoornieuwereversie1->trigger();
    EXPECT_EQ(TextNumbers(*messages), std::vector<int>{1350});

    // A port nobody listens on.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    messages->Clear();
    WriteVersionFileAddress(QStringLiteral("http://127.0.0.1:%1/VersieCalidrex.txt").arg(port));
    form->Controlevoornieuwereversie1->trigger();
    EXPECT_EQ(TextNumbers(*messages), std::vector<int>{69});
    EXPECT_FALSE(messages->messages.back().localized);

    // An error page is no version file.
    TinyHttpServer missing("Not found", 404);
    messages->Clear();
    WriteVersionFileAddress(missing.Url());
    form->Controlevoornieuwereversie1->trigger();
    EXPECT_EQ(TextNumbers(*messages), std::vector<int>{69});

    // Plain http to another computer is refused before anything is sent.
    messages->Clear();
    // A plain http address to a non-local host is turned down with 1353, and no home page is
    // opened.
    WriteVersionFileAddress(QStringLiteral("http://example.org/VersieCalidrex.txt"));
    form->Controlevoornieuwereversie1->trigger();
    EXPECT_EQ(TextNumbers(*messages), std::vector<int>{1353});
    EXPECT_TRUE(opened.empty());
}

// Out of the box the check asks the maker's web server, the home page's, for
// its version file; an empty address is the user's way to switch it off.
TEST(UpdateCheck, VersionFileIsOnTheMakersServerUnlessSwitchedOff)
{
    // Removing the settings file makes the defaults apply.
    QFile::remove(TRegistryIni::FileName());
    const QUrl address(ReadVersionFileAddress());
    const QUrl home(ReadHomePageAddress());
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(address.host().isEmpty());
    EXPECT_EQ(address.host(), home.host());
    EXPECT_EQ(address.path(), QStringLiteral("/VersieCalidrex.txt"));
    EXPECT_TRUE(address.query().isEmpty() && address.fragment().isEmpty());
    EXPECT_TRUE(IsAllowedWebAddress(address));

    // An empty address can be written and reads back empty, which is how the check is switched
    // off.
    ASSERT_TRUE(WriteVersionFileAddress(QString()));
    EXPECT_TRUE(ReadVersionFileAddress().isEmpty());
}

TEST(UpdateCheck, DownloadKeepsAtMostAFewKilobytesInTheCacheFolder)
{
    QByteArray body = "5.45\r\n";
    // The body is far larger than MaxVersionFileBytes. The file written must stop within that
    // limit yet still start with the version line, which parses as 5.45.
    body += QByteArray(100000, 'x');
    TinyHttpServer server(body);
    const QString local = ProgramFolder + VersionCheckFileName;
    EXPECT_TRUE(ProgramFolder.startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
    ASSERT_TRUE(QDir().mkpath(ProgramFolder));
    ASSERT_TRUE(DownloadToFile(server.Url(), local));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_LE(f.size(), MaxVersionFileBytes);
    EXPECT_TRUE(f.readAll().startsWith("5.45\r\nxxx"));
    double version = 0;
    EXPECT_TRUE(ReadVersionNumber(local, version));
    EXPECT_DOUBLE_EQ(version, 5.45);
    EXPECT_TRUE(server.lastRequest.startsWith("GET /VersieCalidrex.txt HTTP/1.1"));
}

TEST(UpdateCheck, OnlySecureOrLocalAddressesAreFetched)
{
    const QString file = ProgramFolder + QStringLiteral("never.txt");
    // The fetch is refused for an ftp address even on this computer, and for a file address, an
    // https address with no host and text that is no address. No file is created in any of these
    // cases.
    for (const char* address : {"http://example.org/v.txt", "ftp://127.0.0.1/v.txt", "file:///etc/hostname",
                                "https://", "not an address"})
        EXPECT_FALSE(DownloadToFile(QString::fromLatin1(address), file)) << address;
    EXPECT_FALSE(QFile::exists(file));
}

// A server that sends its body a byte at a time, never quite stalling: the
// download ends at its deadline, not when the server pleases.
TEST(UpdateCheck, DownloadThatTricklesEndsAtItsDeadline)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTimer drip;
    QTcpSocket* client = nullptr;
    int dripped = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        client = server.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, client, [&] {
            client->readAll();
            // The headers promise 4000 bytes but only one arrives. After that a space follows
            // every 100 ms, so the body is never complete.
            client->write("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n5");
            drip.start(100);
        });
    });
    // At most 8 s: then the server gives up itself.
    QObject::connect(&drip, &QTimer::timeout, &server, [&] {
        if (++dripped > 80)
            client->abort();
        else
            client->write(" ");
    });
    const QString file = ProgramFolder + QStringLiteral("trickled.txt");
    QElapsedTimer waited;
    waited.start();
    // The last argument, 1000, is the deadline. The test allows up to 5000 ms in all, far less
    // than the 8 s the server would keep dripping.
    EXPECT_FALSE(DownloadToFile(QStringLiteral("http://127.0.0.1:%1/v.txt").arg(server.serverPort()), file, 1000));
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_FALSE(QFile::exists(file));
    // Stops the drip so the timer does not write to the socket after the download has given up.
    drip.stop();
}
