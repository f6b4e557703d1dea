#include "crash/KrlMailClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace krl;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fake program that writes its arguments, one per line, then "end".
class KrlMailClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("krlmailclient-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fake = dir / "fake-opener";
        std::ofstream(fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << (dir / "args.tmp").string()
                            << "\nmv " << (dir / "args.tmp").string() << " " << (dir / "args").string() << "\n";
        fs::permissions(fake, fs::perms::owner_all);
    }
    void TearDown() override
    {
        MailClientProgram = "xdg-email";
        UrlOpenerProgram = "xdg-open";
        fs::remove_all(dir);
    }
    std::string arguments()
    {
        for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return ReadAll(dir / "args");
    }
    fs::path dir;
    fs::path fake;
};

} // namespace

TEST_F(KrlMailClientTest, MailtoUrlDecodesToTheMail)
{
    if (std::system("python3 -c 'import urllib.parse' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is missing";
    UrlOpenerProgram = fake.string();
    std::u16string body = u"Line 1\r\nA & B = 50% caf\u00e9;\r\n";
    ASSERT_TRUE(SendViaMailto(u"a@example.org; b@example.org", u"Bug report: Calidrex?", body));
    std::string args = arguments();
    ASSERT_EQ(std::count(args.begin(), args.end(), '\n'), 1) << args; // one argument
    std::ofstream(dir / "url") << args.substr(0, args.size() - 1);
    std::string command = "python3 -c \"import urllib.parse as u,sys\n"
                          "r=u.urlsplit(open(sys.argv[1]).read())\n"
                          "q=u.parse_qs(r.query)\n"
                          "open(sys.argv[2],'w',newline='').write(r.scheme+'|'+u.unquote(r.path)+'|'+q['subject'][0]+'|'+q['body'][0])\" " +
                          (dir / "url").string() + " " + (dir / "decoded").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(dir / "decoded"), "mailto|a@example.org,b@example.org|Bug report: Calidrex?|Line 1\r\nA & B = 50% caf\xC3\xA9;\r\n");
}

TEST_F(KrlMailClientTest, MailClientGetsRecipientsTextAndNamedAttachments)
{
    MailClientProgram = fake.string();
    std::ofstream(dir / "work-123.zip") << "zipdata";
    ASSERT_TRUE(SendViaMailClient(u"support@example.org", u"Bug report", u"Body text", {(dir / "work-123.zip").u16string()},
                                  {u"bugreport.zip"}));
    std::string args = arguments();
    fs::path attached = dir / ("send-" + std::to_string(getpid())) / "bugreport.zip";
    EXPECT_EQ(args, "--utf8\n--subject\nBug report\n--body\nBody text\n--attach\n" + attached.string() +
                        "\nsupport@example.org\n");
    EXPECT_EQ(ReadAll(attached), "zipdata");
}

TEST(KrlMailClient, MissingProgramIsAFailure)
{
    UrlOpenerProgram = "/nonexistent/opener";
    EXPECT_FALSE(SendViaMailto(u"a@example.org", u"s", u"b"));
    UrlOpenerProgram = "xdg-open";
}
