/*
 * Tests the mail-text helpers: address-list cleanup and encoding, header and escape helpers, MIME
 * composition, dot stuffing and body truncation. The fixture gives each test a temporary folder
 * named after the process id, and sets the global AlwaysUseUtf8 back to true before and after
 * every test, because several tests change it. Composed messages are checked by writing the
 * message and a small python3 script into that folder and comparing what the script prints. Tests
 * that need this skip when python3 with the email and zipfile modules cannot run.
 */
#include "crash/KrlMailText.h"

#include "TestFiles.h"
#include "crash/KrlTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

using namespace krl;
namespace fs = std::filesystem;

namespace {

// Runs python3 through the shell; a nonzero status, from a missing interpreter or a failed import,
// makes the python-based tests skip instead of fail.
bool HavePython() { return std::system("python3 -c 'import email, zipfile' >/dev/null 2>&1") == 0; }

class KrlMail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running at the same time from sharing
        // one folder.
        dir = fs::temp_directory_path() / ("krlmail-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // Starting from a known value means a test that left the global false cannot change the
        // next test's expected output.
        AlwaysUseUtf8 = true;
    }
    void TearDown() override
    {
        AlwaysUseUtf8 = true;
        // Removes the folder together with every file the test wrote, check.py and message.eml
        // included.
        fs::remove_all(dir);
    }
    // Runs a python3 program on the message file; its output, or "ERROR …".
    std::string Python(const std::string& program, const std::string& message)
    {
        // Both files are rewritten on each call, so a test may call this more than once; the
        // message is written in binary mode so its CR LF line ends reach python unchanged.
        std::ofstream(dir / "check.py") << program;
        std::ofstream(dir / "message.eml", std::ios::binary) << message;
        const fs::path out = dir / "out.txt";
        // Standard error goes to the same file, so a failed python assertion or a traceback shows
        // up in the returned text.
        const std::string cmd = "python3 " + (dir / "check.py").string() + " " +
                                (dir / "message.eml").string() + " > " + out.string() + " 2>&1";
        // A nonzero exit puts "ERROR " before the output, so any comparison with the expected
        // clean output fails and the test log shows the traceback.
        return std::system(cmd.c_str()) == 0 ? ReadFileBytes(out) : "ERROR " + ReadFileBytes(out);
    }
    // Temporary folder of the current test, created in SetUp and removed in TearDown.
    fs::path dir;
};

// Fails if any CR LF separated line of the raw message is longer than 78 bytes. Otherwise it
// prints the content type, To, From, Subject, the number of parts and the repr of the first part's
// text. For each later part it prints the type, the file name and the decoded size, and a zip part
// also lists each member with its text.
const char* ParseProgram = R"(
import sys, email, email.policy, io, zipfile
raw = open(sys.argv[1], 'rb').read()
assert all(len(l) <= 78 for l in raw.split(b'\r\n')), 'line too long'
m = email.message_from_bytes(raw, policy=email.policy.default)
print(m.get_content_type())
print(m['To'])
print(m['From'])
print(m['Subject'])
parts = list(m.iter_parts())
print(len(parts))
body = parts[0].get_content()
print(repr(body))
for p in parts[1:]:
    data = p.get_payload(decode=True)
    print(p.get_content_type(), p.get_filename(), len(data))
    if p.get_content_type() == 'application/zip':
        z = zipfile.ZipFile(io.BytesIO(data))
        for i in z.infolist():
            print(' ', i.filename, z.read(i).decode())
)";

} // namespace

TEST(KrlMailAddresses, NormalizedListsAndEncodedAddresses)
{
    // Empty entries between separators are dropped, spaces are trimmed and the rest are joined by
    // commas; the return value counts the addresses kept, here 2.
    WideString list = u" a@b.c ;; , Name <d@e.f>, ";
    EXPECT_EQ(NormalizeAddressList(list), 2);
    EXPECT_EQ(list, u"a@b.c,Name <d@e.f>");
    WideString empty = u" ;, ";
    // A list made only of separators and spaces counts zero.
    EXPECT_EQ(NormalizeAddressList(empty), 0);

    // One address to encode: the UTF-8 setting, the input, whether the display name is kept, and
    // the expected header text; an empty expected text means the address is refused.
    struct Case {
        bool utf8;
        const char16_t* address;
        bool withName;
        const char* expected;
    };
    // With UTF-8 a non-ASCII name becomes a base64 encoded word and the double space before the
    // bracket becomes one. A bare address gets angle brackets, and without the name only the
    // bracketed part stays. An input already in brackets keeps a leading space. Input holding CR
    // or LF gives an empty string, so it cannot add protocol or header lines.
    const Case cases[] = {
        {true, u"J\u00f6rg Smit  <j@x.nl>", true, "=?UTF-8?B?SsO2cmcgU21pdA==?= <j@x.nl>"},
        {false, u"Jan Smit <j@x.nl>", true, "Jan Smit <j@x.nl>"},
        {false, u"Jan Smit <j@x.nl>", false, "<j@x.nl>"},
        {true, u"j@x.nl", true, "<j@x.nl>"},
        {true, u"j@x.nl", false, "<j@x.nl>"},
        {false, u"<j@x.nl>", true, " <j@x.nl>"},
        {true, u"j@x.nl>\r\nRCPT TO:<evil@y>", false, ""},
        {true, u"j@x.nl\nDATA", true, ""},
    };
    for (const Case& c : cases) {
        // Each case sets the global before encoding because the encoded form depends on it.
        AlwaysUseUtf8 = c.utf8;
        EXPECT_EQ(EncodeMailAddress(c.address, c.withName), c.expected) << WideStrToUtf8(c.address);
    }
    AlwaysUseUtf8 = false;
    // With UTF-8 off, header text is encoded as ISO-8859-1 quoted-printable, and the space is
    // written as =20.
    EXPECT_EQ(EncodeHeaderText(u"bug report", true), "=?ISO-8859-1?Q?bug=20report?=");
    AlwaysUseUtf8 = true;
    // Only the space is escaped with the given '%' character; the dot and the at sign are left as
    // they are.
    EXPECT_EQ(EscapeChars("a.b@c d", EscapeSetB(), '%'), "a.b@c%20d");
    // The extension is matched regardless of case, and a dot in a folder name is not taken as the
    // extension.
    EXPECT_EQ(MimeTypeOfFile(u"/x.y/BUG.TXT"), u"text/plain");
    EXPECT_EQ(MimeTypeOfFile(u"shot.JPEG"), u"image/jpeg");
    // A name with no extension gets the generic binary type.
    EXPECT_EQ(MimeTypeOfFile(u"noext"), u"application/octet-stream");
    // Two calls return the same boundary text.
    EXPECT_EQ(MimeBoundary(), MimeBoundary());
    // Day, three-letter month, four-digit year, time and the zone written UT.
    EXPECT_TRUE(std::regex_match(MailDateText(), std::regex(R"(\d{1,2} [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d UT)")));
    // Sixteen lowercase hex digits and a fixed domain inside angle brackets.
    EXPECT_TRUE(std::regex_match(NewMessageId(), std::regex(R"(<[0-9a-f]{16}@Krellix>)")));
}

TEST_F(KrlMail, MessageParsesAsMimeWithZippedAttachments)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    std::ofstream(dir / "a.txt") << "alpha";
    std::ofstream(dir / "b.log") << "beta";
    std::ofstream(dir / "c.txt") << "gamma";
    // Two attachments go into the same zip, once named with a parent-folder path and once in
    // capitals; the last file does not exist.
    IKXAttachments attachments = CreateAttachmentList();
    attachments->Add(Utf8ToWideStr((dir / "a.txt").string()), u"", u"", u"");
    attachments->Add(Utf8ToWideStr((dir / "b.log").string()), u"b.log", u"../../logs.zip", u"");
    attachments->Add(Utf8ToWideStr((dir / "c.txt").string()), u"c.txt", u"LOGS.zip", u"");
    attachments->Add(Utf8ToWideStr((dir / "missing.txt").string()), u"", u"", u"");
    const TSendFiles files = CollectAttachments(*attachments);
    // The missing file is left out and both zip-bound files are merged into one entry, so two
    // files remain.
    ASSERT_EQ(files.files.size(), 2u);
    // The zip is sent as logs.zip in lowercase, without any folder part.
    EXPECT_EQ(files.sendAs[1], u"logs.zip");
    // Adding a file name to the temp folder and comparing folders checks where the zip was written
    // without depending on the zip's own file name.
    EXPECT_EQ(FolderOfPath(files.files[1]), FolderOfPath(GetBugReportTempFolder() + u"x"));

    TMailMessage m;
    m.sender = u"Calidrex <bugs@calidrex.example>";
    m.recipients = u"support@calidrex.example; other@calidrex.example";
    m.subject = u"bug report \u00e9";
    // The 300-character line is longer than the 78-byte limit the python script asserts, so the
    // composed message must encode or wrap it for the check to pass.
    m.body = u"Line one\r\n" + WideString(300, u'x') + u"\r\nM\u00fcller";
    for (size_t i = 0; i < files.files.size(); ++i)
        m.attachments.push_back({files.sendAs[i], ReadFileBytes(WideStrToUtf8(files.files[i]))});
    const std::string text = ComposeMailMessage(m);
    const std::string out = Python(ParseProgram, text);
    // Only the first recipient appears in To; the subject's accented letter and the body come back
    // decoded, and the zip lists both members with their contents.
    EXPECT_EQ(out, "multipart/mixed\n"
                   "support@calidrex.example\n"
                   "Calidrex <bugs@calidrex.example>\n"
                   "bug report \u00e9\n"  // decoded by the parser
                   "3\n"
                   "'Line one\\r\\n" + std::string(300, 'x') + "\\r\\nM\u00fcller'\n"
                   "text/plain a.txt 5\n"
                   "application/zip logs.zip " + std::to_string(ReadFileBytes(WideStrToUtf8(files.files[1])).size()) + "\n"
                   "  b.log beta\n"
                   "  c.txt gamma\n");
}

TEST_F(KrlMail, LinesStartingWithAFullStopAreStuffed)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    AlwaysUseUtf8 = false;
    TMailMessage m;
    m.sender = u"a@b.c";
    m.recipients = u"d@e.f";
    m.subject = u"two words";
    // Covers a lone full stop, a leading full stop before text, and two leading full stops.
    m.body = u"first\r\n.\r\n.hidden\r\n..two";
    const std::string mime = ComposeMailMessage(m);
    const std::string data = DotStuffed(mime);
    // Every line that starts with a full stop gets one more. A line holding only "." would
    // otherwise end the SMTP data, and here it becomes "..".
    EXPECT_NE(data.find("\r\nfirst\r\n..\r\n..hidden\r\n...two\r\n"), std::string::npos);
    // The receiving server removes one leading full stop of every line.
    const char* unstuff = R"(
import sys, email, email.policy
raw = open(sys.argv[1], 'rb').read()
lines = [l[1:] if l.startswith(b'.') else l for l in raw.split(b'\r\n')]
m = email.message_from_bytes(b'\r\n'.join(lines), policy=email.policy.default)
print(m['Subject'])
print(repr(list(m.iter_parts())[0].get_content()))
)";
    // After one leading full stop is removed from each line, python recovers the subject and the
    // original body exactly.
    EXPECT_EQ(Python(unstuff, data), "two words\n'first\\r\\n.\\r\\n.hidden\\r\\n..two'\n");
}

TEST(KrlMailBody, CutBodyEndsWithAVisibleNote)
{
    const WideString body = WideString(50, u'a') + u"\r\n" + WideString(50, u'b');
    // A body within the limit is returned unchanged.
    EXPECT_EQ(TruncatedMailBody(body, 500, u"/x"), body);
    const WideString cut = TruncatedMailBody(body, 90, u"/home/u/bugreport.txt");
    // With a limit of 90, the result including its note fits in 90 characters.
    EXPECT_LE(cut.size(), 90u);
    const WideString note = u"[report truncated \u2014 full report saved in /home/u/bugreport.txt]";
    // The note naming the saved file ends the text.
    EXPECT_EQ(cut.substr(cut.size() - note.size()), note);
    // Not saved anywhere: no file is named.
    const WideString unsaved = TruncatedMailBody(body, 90, u"");
    // The shorter note is used, and the cut falls at the line break after the first 50 characters:
    // 50 + 2 + 18 = 70 characters, with the b line dropped whole.
    EXPECT_EQ(unsaved, WideString(50, u'a') + u"\r\n[report truncated]");
}

// Without the UTF-8 forms a name still stays inside its quotes and its header
// line, and the 8-bit body goes with CR LF line ends only.
TEST_F(KrlMail, Latin1NamesAndBodyKeepToTheirLines)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    AlwaysUseUtf8 = false;
    TMailMessage m;
    m.sender = u"a@b.c";
    m.recipients = u"d@e.f";
    m.subject = u"s";
    // The body mixes bare LF, bare CR and CR LF; each must come out as CR LF, which the script's
    // first two assertions check across the whole raw message.
    m.body = u"one\ntwo\rthree\r\nfour\n.\n";
    // The file name holds a quote, a CR LF, a header line and a blank line; it must stay inside
    // the attachment's file name instead of adding a header or ending the part's headers.
    const WideString evil = u"r\"\r\nX-Injected: yes\r\n\r\n.txt";
    m.attachments = {{u"plain.txt", "p"}, {evil, "e"}};
    const std::string program = R"(
import sys, email, email.policy
from email.header import decode_header, make_header
raw = open(sys.argv[1], 'rb').read()
assert b'\r' not in raw.replace(b'\r\n', b''), 'bare CR'
assert b'\n' not in raw.replace(b'\r\n', b''), 'bare LF'
m = email.message_from_bytes(raw, policy=email.policy.compat32)
parts = [p for p in m.walk() if not p.is_multipart()]
print(repr(parts[0].get_payload(decode=True).decode('latin-1')))
for p in parts[1:]:
    print(sorted(p.keys()), repr(str(make_header(decode_header(p.get_filename())))), p.get_payload(decode=True))
)";
    // Each attachment part has exactly its three content headers, and the hostile name decodes
    // back to its original text.
    EXPECT_EQ(Python(program, ComposeMailMessage(m)),
              "'one\\r\\ntwo\\r\\nthree\\r\\nfour\\r\\n.\\r\\n'\n"
              "['Content-Disposition', 'Content-Transfer-Encoding', 'Content-Type'] 'plain.txt' b'p'\n"
              "['Content-Disposition', 'Content-Transfer-Encoding', 'Content-Type'] "
              "'r\"\\r\\nX-Injected: yes\\r\\n\\r\\n.txt' b'e'\n");
}
