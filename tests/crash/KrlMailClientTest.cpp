/*
 * Tests for handing a bug report to the user's mail program. The fixture writes a fake shell
 * program that writes each argument on its own line to args.tmp, then renames it to args, so
 * arguments() only ever reads a complete file. Tests point the global settings MailClientProgram,
 * UrlOpenerProgram and MailtoHandlerQuery at such scripts, and TearDown restores the defaults.
 * Cases cover mailto encoding (decoded with Python), argument order and attachment copies, removal
 * of old hand-off folders, cleanup after failure or SIGTERM, and the recipient separator chosen by
 * the default mailto handler.
 */
#include "crash/KrlMailClient.h"

#include "TestFiles.h"
#include "crash/KrlTools.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace krl;
namespace fs = std::filesystem;

namespace {

// A fake program that writes its arguments, one per line, then "end".
class KrlMailClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("krlmailclient-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fake = dir / "fake-opener";
        // Writing to args.tmp and then renaming means args appears only once all arguments are in
        // it.
        std::ofstream(fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << (dir / "args.tmp").string()
                            << "\nmv " << (dir / "args.tmp").string() << " " << (dir / "args").string() << "\n";
        fs::permissions(fake, fs::perms::owner_all);
        // Points the handler query at a path with no program, so the query fails unless a test
        // installs its own script.
        MailtoHandlerQuery = (dir / "no-xdg-mime").string();
    }
    void TearDown() override
    {
        // These settings are globals shared by every test, so each is reset here whatever the test
        // changed.
        MailtoHandlerQuery = "xdg-mime";
        MailClientProgram = "xdg-email";
        UrlOpenerProgram = "xdg-open";
        fs::remove_all(dir);
    }
    std::string arguments()
    {
        // Waits up to 200 times 25 ms, about 5 s, for the args file; after that it reads whatever
        // is there.
        for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return ReadFileBytes(dir / "args");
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
    // The whole mailto URL must arrive as one argument, which gives exactly one newline.
    ASSERT_EQ(std::count(args.begin(), args.end(), '\n'), 1) << args; // one argument
    // Drops the newline that printf added after the argument, leaving just the URL.
    std::ofstream(dir / "url") << args.substr(0, args.size() - 1);
    std::string command = "python3 -c \"import urllib.parse as u,sys\n"
                          "r=u.urlsplit(open(sys.argv[1]).read())\n"
                          "q=u.parse_qs(r.query)\n"
                          "open(sys.argv[2],'w',newline='').write(r.scheme+'|'+u.unquote(r.path)+'|'+q['subject'][0]+'|'+q['body'][0])\" " +
                          (dir / "url").string() + " " + (dir / "decoded").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Addresses given with "; " come out joined by ',', and CRLF and the accented letter (UTF-8 C3
    // A9) survive encoding.
    EXPECT_EQ(ReadFileBytes(dir / "decoded"), "mailto|a@example.org,b@example.org|Bug report: Calidrex?|Line 1\r\nA & B = 50% caf\xC3\xA9;\r\n");
}

TEST_F(KrlMailClientTest, MailClientGetsRecipientsTextAndNamedAttachments)
{
    MailClientProgram = fake.string();
    // The attachments include a name with "../" and two names that differ only in case.
    ASSERT_TRUE(SendViaMailClient(u"support@example.org, second@example.org", u"Bug report", u"Body text",
                                  {{u"bugreport.zip", "zipdata"}, {u"../shot.png", "png"}, {u"BUGREPORT.ZIP", "z2"}}));
    std::istringstream lines(arguments());
    std::vector<std::string> args;
    for (std::string line; std::getline(lines, line);)
        args.push_back(line);
    // 13 arguments are the 5 leading options, then an --attach and a path for each of 3
    // attachments, then the 2 recipients.
    ASSERT_EQ(args.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
              (std::vector<std::string>{"--utf8", "--subject", "Bug report", "--body", "Body text"}));
    EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()),
              (std::vector<std::string>{"support@example.org", "second@example.org"}));
    // Copies named by their send-as names, in a private folder of the work folder.
    const fs::path work = WideStrToUtf8(GetBugReportTempFolder());
    const std::pair<const char*, const char*> expected[] = {
        {"bugreport.zip", "zipdata"}, {"shot.png", "png"}, {"BUGREPORT.ZIP", "z2"}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(args[5 + 2 * i], "--attach");
        const fs::path attached = args[6 + 2 * i];
        // "../shot.png" is attached as plain "shot.png", so the copy stays inside the hand-off
        // folder.
        EXPECT_EQ(attached.filename(), expected[i].first);
        EXPECT_EQ(ReadFileBytes(attached), expected[i].second);
        EXPECT_EQ(attached.string().rfind(work.string(), 0), 0u);
    }
    const fs::path folder = fs::path(args[6]).parent_path();
    // The hand-off folder has owner permissions only.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The third copy, whose name differs from the first only in case, lies one folder deeper than
    // the others.
    EXPECT_EQ(fs::path(args[10]).parent_path().parent_path(), folder);
    fs::remove_all(folder);
}

namespace {

void SetAge(const fs::path& p, std::chrono::hours age)
{
    // Backdates the modification time by age, which the cleanup judges as the folder's age.
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

} // namespace

TEST_F(KrlMailClientTest, NextHandOffRemovesOldHandOffFolders)
{
    using std::chrono::hours;
    const fs::path work = fs::path(WideStrToUtf8(GetBugReportTempFolder())).parent_path();
    ASSERT_FALSE(work.empty());
    const std::string name = work.filename().string();
    // Keeps the name up to and including the 9-character marker, so "x.Krellix.abc" gives
    // "x.Krellix.", the prefix other runs' work folders share.
    const std::string family = name.substr(0, name.find(".Krellix.") + 9);
    const fs::path outside = dir / "outside.txt";
    std::ofstream(outside) << "keep";
    // Each hand-off holds a nested file, a link to a file outside and a link to the fixture
    // folder. The age is set last, because adding entries would refresh the folder's time.
    auto handOff = [&](const fs::path& folder, hours age) {
        fs::create_directories(folder / "1");
        std::ofstream(folder / "1" / "report.txt") << "r";
        fs::create_symlink(outside, folder / "link");
        fs::create_directory_symlink(dir, folder / "dirlink");
        SetAge(folder, age);
    };
    // A 48-hour hand-off is old enough to go, a 2-hour one stays, and a plain file with the
    // hand-off prefix stays.
    handOff(work / "send-old", hours(48));
    handOff(work / "send-young", hours(2));
    std::ofstream(work / "send-file") << "not a folder";
    SetAge(work / "send-file", hours(48));

    // Work folders of other runs that ended: gone only when old and holding
    // nothing but old hand-offs. A folder only named like one (a user's) stays
    // as it is.
    struct Other {
        const char* suffix;
        bool otherFile;
        hours age;
        bool stays;
        bool marked = true;
    };
    // Only leftA, old, marked and holding nothing else, is removed. leftB has an extra file, leftC
    // is young, and users is unmarked.
    const Other others[] = {{"leftA", false, hours(48), false},
                            {"leftB", true, hours(48), true},
                            {"leftC", false, hours(1), true},
                            {"users", false, hours(48), true, false}};
    for (const Other& o : others) {
        const fs::path folder = work.parent_path() / (family + o.suffix);
        handOff(folder / "send-x", hours(48));
        // Closing the returned descriptor at once leaves these folders as ones whose run has
        // ended.
        if (o.marked)
            close(MarkWorkFolder(folder.string()));
        if (o.otherFile)
            std::ofstream(folder / "bugreport.txt") << "b";
        SetAge(folder, o.age);
    }

    MailClientProgram = fake.string();
    ASSERT_TRUE(SendViaMailClient(u"support@example.org", u"s", u"b", {{u"bugreport.txt", "new"}}));
    std::istringstream lines(arguments());
    std::string line;
    // Skips to the first --attach; the next line is the path of the hand-off just made.
    while (std::getline(lines, line) && line != "--attach") {
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(ReadFileBytes(line), "new"); // the hand-off just made stays
    EXPECT_FALSE(fs::exists(work / "send-old"));
    EXPECT_TRUE(fs::exists(work / "send-young" / "1" / "report.txt"));
    EXPECT_TRUE(fs::exists(work / "send-file"));
    EXPECT_EQ(ReadFileBytes(outside), "keep"); // links removed, never followed
    EXPECT_TRUE(fs::exists(dir / "fake-opener"));
    for (const Other& o : others) {
        SCOPED_TRACE(o.suffix);
        const fs::path folder = work.parent_path() / (family + o.suffix);
        // Hand-offs inside marked folders go even where the folder stays; only the unmarked folder
        // keeps its send-x.
        EXPECT_EQ(fs::exists(folder / "send-x"), !o.marked);
        EXPECT_EQ(fs::exists(folder), o.stays);
        fs::remove_all(folder);
    }
    fs::remove_all(fs::path(line).parent_path());
    fs::remove_all(work / "send-young");
    fs::remove(work / "send-file");
}

// A hand-off that did not start leaves no files behind: the mail program is
// missing, or its helper ends with a failure.
TEST_F(KrlMailClientTest, FailedHandOffLeavesNoFilesBehind)
{
    const fs::path work = WideStrToUtf8(GetBugReportTempFolder());
    ASSERT_FALSE(work.empty());
    // Collects the names of hand-off folders in the work folder, so a failed send can be shown to
    // leave the set unchanged.
    const auto handOffs = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(work))
            if (entry.path().filename().string().rfind(HandOffFolderPrefix, 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = handOffs();
    const fs::path failing = dir / "failing-mailer";
    std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
    fs::permissions(failing, fs::perms::owner_all);
    // Tries a path with no program, then a script that exits with status 3.
    for (const std::string& program : {(dir / "no-such-mailer").string(), failing.string()}) {
        SCOPED_TRACE(program);
        MailClientProgram = program;
        EXPECT_FALSE(SendViaMailClient(u"support@example.org", u"s", u"b", {{u"bugreport.zip", "zipdata"}}));
        EXPECT_EQ(handOffs(), before);
    }
}

// A process told to end (SIGTERM) while its mail program has not yet taken
// the attachments leaves no hand-off behind; one the mail program took stays
// for it after the process ended.
TEST_F(KrlMailClientTest, HandOffNotYetTakenGoesWhenTheProcessIsTerminated)
{
    struct Case {
        const char* what;
        const char* mailer; // script body
        bool terminate;
        bool stays;
    } cases[] = {{"terminated while the mail program starts", "sleep 30\nexit 1\n", true, false},
                 {"taken by the mail program", "exit 0\n", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path cache = dir / "cache";
        fs::remove_all(cache);
        fs::create_directories(cache);
        const fs::path mailer = dir / "mailer";
        std::ofstream(mailer) << "#!/bin/sh\n" << c.mailer;
        fs::permissions(mailer, fs::perms::owner_all);
        QProcess target;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without XDG_RUNTIME_DIR and with XDG_CACHE_HOME set to a fresh folder, the target's work
        // folder lands under cache, where handOffs looks.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cache.string()));
        target.setProcessEnvironment(env);
        target.start(QStringLiteral(KRL_HANDOFF_TARGET), {QString::fromStdString(mailer.string()), QStringLiteral("20000")});
        ASSERT_TRUE(target.waitForStarted(5000));
        // The hand-off folders of the target's work folder, with what is in them.
        const auto handOffs = [&] {
            std::vector<std::string> found;
            for (const auto& work : fs::directory_iterator(cache))
                for (const auto& entry : fs::recursive_directory_iterator(work.path()))
                    if (entry.path().string().find(HandOffFolderPrefix) != std::string::npos)
                        found.push_back(entry.path().string());
            return found;
        };
        if (c.terminate) {
            // SIGTERM is sent only once all four entries exist, while the mailer is still sleeping
            // and has not taken them.
            for (int i = 0; i < 200 && handOffs().size() < 4; ++i) // the folder, two files, a folder for the second
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            ASSERT_EQ(handOffs().size(), 4u);
            target.terminate();
        }
        ASSERT_TRUE(target.waitForFinished(30000));
        // A terminated target prints nothing, and one that finished prints "handed off".
        EXPECT_EQ(target.readAllStandardOutput().trimmed(), c.terminate ? QByteArray() : QByteArray("handed off"));
        EXPECT_EQ(handOffs().size(), c.stays ? 4u : 0u);
    }
}

TEST_F(KrlMailClientTest, AddressThatLooksLikeAnOptionStartsNothing)
{
    MailClientProgram = fake.string();
    // A recipient beginning with "--" makes the send fail before any program starts; the wait
    // gives a wrongly started fake time to write args.
    EXPECT_FALSE(SendViaMailClient(u"--attach=/etc/passwd", u"s", u"b", {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(dir / "args"));
}

TEST_F(KrlMailClientTest, OutlookGetsSemicolonsBetweenAddresses)
{
    struct Case {
        const char* handler;
        const char* recipients;
    };
    // The query script answers only the exact query arguments. The second handler gets ';' (%3B)
    // between addresses, and the others, including an empty answer, get ',' (%2C).
    for (const Case& c : {Case{"thunderbird.desktop", "a@example.org%2Cb@example.org"},
                          Case{"com.microsoft.OUTLOOK.desktop", "a@example.org%3Bb@example.org"},
                          Case{"", "a@example.org%2Cb@example.org"}}) {
        SCOPED_TRACE(c.handler);
        const fs::path query = dir / "xdg-mime";
        std::ofstream(query) << "#!/bin/sh\n[ \"$*\" = 'query default x-scheme-handler/mailto' ] && echo '" << c.handler
                             << "'\n";
        fs::permissions(query, fs::perms::owner_all);
        MailtoHandlerQuery = query.string();
        UrlOpenerProgram = fake.string();
        // Removing args makes each case wait for the fake's fresh output rather than the last
        // case's.
        fs::remove(dir / "args");
        ASSERT_TRUE(SendViaMailto(u"a@example.org; b@example.org", u"s", u"b"));
        EXPECT_EQ(arguments(), std::string("mailto:") + c.recipients + "?subject=s&body=b\n");
    }
}

TEST(KrlMailClient, MissingProgramIsAFailure)
{
    // Outside the fixture, this test sets the globals itself and restores the defaults at the end;
    // with both programs missing the send fails.
    UrlOpenerProgram = "/nonexistent/opener";
    MailtoHandlerQuery = "/nonexistent/xdg-mime";
    EXPECT_FALSE(SendViaMailto(u"a@example.org", u"s", u"b"));
    UrlOpenerProgram = "xdg-open";
    MailtoHandlerQuery = "xdg-mime";
}
