#include "crash/KrlSendDriver.h"

#include "KrlFakeServer.h"
#include "crash/KrlMailClient.h"

#include <gtest/gtest.h>

using namespace krl;
using namespace krltest;

namespace {

// An SMTP server that accepts everything but closes after the end of data.
void CloseAfterData(TFakeConn& c)
{
    c.write("220 ready\r\n");
    std::string line;
    while (c.readLine(line)) {
        if (line == "DATA") {
            c.write("354 go\r\n");
            c.readUntil("\r\n.\r\n", line);
            return;
        }
        c.write(line.rfind("EHLO", 0) == 0 ? "250 fake\r\n" : "250 ok\r\n");
    }
}

} // namespace

TEST(KrlSendDriver, FailedRoutesShowTheFailureAndMailProgramIsOnlyAHandOff)
{
    TFakeServer server(CloseAfterData, 2); // the connectivity probe, then the mail
    TSendRequest r;
    r.mail = {u"a@example.org", u"b@example.org", {}, u"Bug", u"Body", {{u"bugreport.txt", "text"}}};
    r.viaSmtpClient = true;
    r.smtpServer = "localhost";
    r.smtpPort = server.port();
    r.failureText = u"Sorry";
    WideString shown;
    TSendWindows windows{[&](const WideString& text) { shown = text; }};
    EXPECT_EQ(SendReport(r, windows), TSendResult::Failed);
    EXPECT_EQ(shown, u"Sorry");

    shown.clear();
    r.viaSmtpClient = false;
    r.viaMailClient = true;
    MailClientProgram = "/bin/true";
    EXPECT_EQ(SendReport(r, windows), TSendResult::HandedOff);
    EXPECT_TRUE(shown.empty());
    MailClientProgram = "xdg-email";
}
