/*
 * Runs TTrackerClient's uploads to FogBugz, Bugzilla and Mantis against servers on the loopback.
 * One kind is a TFakeServer whose handler builds canned HTTP replies. The other is a Python
 * XML-RPC server that logs each call as a JSON line, which a second Python script then checks.
 * Handlers record each request through the fixture's note. After the client call returns, the test
 * checks the progress callbacks, the lists the client filled, the fields of the request that filed
 * the issue, and how a tracker's fault ends up as the last error.
 */
#include "crash/KrlTrackers.h"

#include "TestFiles.h"
#include "KrlFakeServer.h"
#include "crash/KrlCrypt.h"
#include "crash/KrlMailText.h"
#include "crash/KrlSmtp.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

// Holds <, >, &, and both kinds of quote, so every tracker's escaping is exercised in one field.
const WideString Title = u"Calidrex <2.1> & \"crash\" in 'Save'";
// Control characters XML cannot carry reach the trackers' XML calls as nothing.
const WideString Description = u"error details: a < b && c > d \"quoted\"\r\nline 2 \u00e9 \x1b[1mbold\x1b[0m\x01";
// Description as the XML calls receive it: ESC and \x01 are removed, while CR LF and é are kept.
const WideString DescriptionInXml = u"error details: a < b && c > d \"quoted\"\r\nline 2 \u00e9 [1mbold[0m";

// Baseline issue. Project "calidrex" and area "gui" are written in lowercase, so the checks below
// see them fitted to the trackers' own spelling, such as "Calidrex" and "GUI". The crc list
// becomes Bugzilla's alias "$11111111$22222222$33333333", and the os becomes Mantis's "Debian 12".
TTrackerIssue Issue()
{
    TTrackerIssue issue;
    issue.title = Title;
    issue.description = Description;
    issue.project = u"calidrex";
    issue.area = u"gui";
    issue.version = u"2.1";
    issue.computer = u"WS-7";
    issue.os = u"Debian 12 build 5";
    issue.crc = u"$11111111, $22222222, $33333333";
    issue.email = u"Krellix <crash@example.org>";
    return issue;
}

// The value of a form field of a multipart body (names and values as the client encodes them).
std::string FormField(const std::string& body, const std::string& name)
{
    const std::string key = "name=\"=?UTF-8?B?" + Base64EncodeStr(name) + "?=\"";
    const size_t at = body.find(key);
    if (at == std::string::npos)
        return "<none>";
    const size_t start = body.find("\r\n\r\n", at) + 4;
    return Base64DecodeStr(body.substr(start, body.find("\r\n--", start) - start));
}

class KrlTrackersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SocketLoopbackOnly = true;
        SmtpTimeoutSecs = 5;
    }
    // The handlers and the test body both use requests, so note appends to it under this mutex.
    std::mutex lock;
    std::vector<THttpRequest> requests;
    // Records the request and answers 200 with the given body and no extra headers.
    THttpResponse note(const THttpRequest& r, const std::string& body)
    {
        std::lock_guard guard(lock);
        requests.push_back(r);
        return {200, body, {}};
    }
};

} // namespace

TEST_F(KrlTrackersTest, FogBugzCaseWithLogonByPost)
{
    // GET replies keyed by the cmd= value in the target. The projects list mixes CDATA with &amp;
    // so that both decodings are checked.
    const std::map<std::string, std::string> replies = {
        {"listProjects", "<response><projects><project><ixProject>1</ixProject><sProject><![CDATA[Calidrex]]>"
                         "</sProject></project><project><sProject>Web &amp; Docs</sProject></project></projects>"
                         "</response>"},
        {"listAreas", "<response><areas><area><sArea>Misc</sArea><sProject>Calidrex</sProject></area>"
                      "<area><sArea>not spam</sArea><sProject>Calidrex</sProject></area>"
                      "<area><sArea>Site</sArea><sProject>Web &amp; Docs</sProject></area></areas></response>"},
        {"listCategories", "<response><categories><category><sCategory>Bug</sCategory></category>"
                           "<category><sCategory>Feature</sCategory></category></categories></response>"},
        {"listPriorities", "<response><priorities><priority><sPriority>Must Fix</sPriority></priority>"
                           "</priorities></response>"},
        {"listPeople", "<response><people><person><sFullName>Anna Smith</sFullName></person></people></response>"},
        {"logoff", "<response></response>"},
    };
    TFakeServer server(
        [&](TFakeConn& c) {
            ServeHttp(c, [&](const THttpRequest& r) {
                // The first call asks api.xml for the version range and the path the API runs
                // under ("api.asp?"). A POST is either a logon, which returns token tok123, or the
                // new case. Any other cmd gets error code 9.
                if (r.target == "/fb/api.xml")
                    return note(r, "<?xml version=\"1.0\"?><response><version>8.8.5</version>"
                                   "<minversion>8</minversion><url>api.asp?</url></response>");
                if (r.method == "POST" && r.body.rfind("cmd=logon&", 0) == 0)
                    return note(r, "<response><token>tok123</token></response>");
                if (r.method == "POST")
                    return note(r, "<response><case ixBug=\"17\" operations=\"edit\"></case></response>");
                const size_t cmd = r.target.find("cmd=") + 4;
                const auto reply = replies.find(r.target.substr(cmd, r.target.find('&', cmd) - cmd));
                return note(r, reply == replies.end() ? "<response><error code=\"9\">no</error></response>"
                                                      : reply->second);
            });
        },
        11);
    THttp http("http://127.0.0.1/fb", false, server.port());
    // The password "pw&x y" has characters that must be percent-encoded in the logon body.
    TTrackerClient client(http, u"anna@example.org", u"pw&x y");
    std::vector<std::pair<int, int>> progress;
    client.SetProgress([&](int file, int perMille) { progress.emplace_back(file, perMille); });
    TTrackerIssue issue = Issue();
    issue.assignTo = u"Nobody";
    // The extra field "sTitle" is replaced by the issue's own title, while "Extra" goes through
    // unchanged.
    ASSERT_TRUE(client.UploadBugToFogBugz(issue, {{u"Extra", u"kept"}, {u"sTitle", u"replaced"}},
                                          {{u"Attach1", u"bugreport.txt", "report"}}))
        << http.lastError();
    // Each step of the connection and the lists, then the connection done.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{
                            {-1, 111}, {-1, 222}, {-1, 333}, {-1, 444}, {-1, 555}, {-1, 666}, {-1, 777}, {-1, 888},
                            {-1, 1000}}));
    EXPECT_EQ(client.FProjects, (std::vector<WideString>{u"Calidrex", u"Web & Docs"}));
    EXPECT_EQ(client.FUsers, (std::vector<WideString>{u"Anna Smith"}));
    ASSERT_EQ(requests.size(), 11u);
    int logons = 0;
    for (const THttpRequest& r : requests) {
        // The password may appear only in the POST bodies of the logons. The e-mail address has
        // '.' encoded too, as %2E.
        EXPECT_EQ(r.target.find("pw"), std::string::npos) << r.target; // never in a URL
        if (r.body.rfind("cmd=logon&", 0) == 0) {
            ++logons;
            EXPECT_EQ(r.target, "/fb/api.asp");
            EXPECT_EQ(r.body, "cmd=logon&email=anna%40example%2Eorg&password=pw%26x%20y");
        }
    }
    EXPECT_EQ(logons, 2);
    // GETs carry the token from the logon and fWrite=1.
    EXPECT_EQ(requests[2].target, "/fb/api.asp?cmd=listProjects&fWrite=1&token=tok123");
    const std::string& made = requests[9].body;
    EXPECT_EQ(FormField(made, "cmd"), "new");
    EXPECT_EQ(FormField(made, "sTitle"), WideStrToUtf8(Title));
    EXPECT_EQ(FormField(made, "sEvent"), WideStrToUtf8(Description));
    EXPECT_EQ(FormField(made, "sProject"), "Calidrex");
    EXPECT_EQ(FormField(made, "sArea"), "not spam");
    EXPECT_EQ(FormField(made, "sCategory"), "Bug");
    // "Nobody" is not among the people listed, so no one is assigned.
    EXPECT_EQ(FormField(made, "sPersonAssignedTo"), "");
    EXPECT_EQ(FormField(made, "nFileCount"), "1");
    EXPECT_EQ(FormField(made, "Extra"), "kept");
    // The attachment goes as field File1 with its own file name, whatever field name it was given.
    EXPECT_NE(made.find("filename=\"=?UTF-8?B?" + Base64EncodeStr("bugreport.txt") + "?=\""), std::string::npos);
    EXPECT_NE(made.find("name=\"=?UTF-8?B?" + Base64EncodeStr("File1") + "?=\""), std::string::npos);
    EXPECT_NE(requests[10].target.find("cmd=logoff"), std::string::npos);
}

TEST_F(KrlTrackersTest, FogBugzTooNewIsNotUsed)
{
    TFakeServer server(
        [&](TFakeConn& c) {
            ServeHttp(c, [&](const THttpRequest& r) {
                // A minversion of 9 makes the client refuse the server after the first request,
                // without any logon.
                return note(r, "<response><version>9</version><minversion>9</minversion><url>api.asp?</url></response>");
            });
        },
        2);
    THttp http("http://127.0.0.1/fb", false, server.port());
    TTrackerClient client(http, u"anna", u"pw");
    EXPECT_FALSE(client.UploadBugToFogBugz(Issue(), {}, {}));
    EXPECT_FALSE(client.FServerOk);
    EXPECT_EQ(requests.size(), 1u);
}

namespace {

// A Bugzilla stand-in on Python's XML-RPC server, which rejects malformed
// requests; it writes every call it took as one JSON line.
const char BugzillaServer[] = R"PY(
import json, sys, base64
from xmlrpc.server import SimpleXMLRPCServer
from xmlrpc.client import Fault
log = open(sys.argv[1], 'w')
class Handler:
    def _dispatch(self, method, params):
        p = params[0] if params else {}
        if 'Bugzilla_login' in p and (p['Bugzilla_login'], p['Bugzilla_password']) != ('bert', 'pw<&>'):
            raise Fault(300, 'wrong password')
        record = {k: (base64.b64encode(v.data).decode() if hasattr(v, 'data') else v) for k, v in p.items()}
        log.write(json.dumps([method, record]) + '\n'); log.flush()
        if method == 'Bugzilla.version': return {'version': '5.0.4'}
        if method == 'Product.get_enterable_products': return {'ids': [1, 2]}
        if method == 'Product.get':
            assert p['ids'] == [1, 2]
            return {'products': [
                {'id': 1, 'name': 'Calidrex', 'components': [{'name': 'Solver'}, {'name': 'GUI'}],
                 'versions': [{'name': 'unspecified'}, {'name': '2.1'}]},
                {'id': 2, 'name': "Tom's & <Co>", 'components': [{'name': 'Misc'}], 'versions': [{'name': '1.0'}]}]}
        if method == 'Bug.fields':
            return {'fields': [{'name': 'priority', 'values': [{'name': 'P1'}, {'name': 'P2'}]},
                               {'name': 'severity', 'values': [{'name': 'critical'}, {'name': 'normal'}]},
                               {'name': 'op_sys', 'values': [{'name': 'Linux'}, {'name': 'other'}]},
                               {'name': 'platform', 'values': [{'name': 'PC'}]}]}
        if method == 'Bug.create': return {'id': 42}
        if method == 'Bug.add_attachment': return {'ids': [7]}
        if method == 'User.get':
            return {'users': [{'id': 3, 'name': n} for n in p['names'] if n == 'anna<&>@example.org']}
        raise Fault(32000, 'unknown method ' + method)
server = SimpleXMLRPCServer(('127.0.0.1', 0), logRequests=False)
server.RequestHandlerClass.rpc_paths = ('/bz/xmlrpc.cgi',)
server.register_instance(Handler())
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

} // namespace

TEST_F(KrlTrackersTest, BugzillaAgainstAnXmlRpcServer)
{
    // The Bugzilla tests need a Python interpreter for the XML-RPC server.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is missing";
    const fs::path dir = fs::temp_directory_path() / ("krl-bugzilla-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "server.py") << BugzillaServer;
    // The shell starts the server in the background and echoes its pid. The server then prints its
    // port, which is why fscanf reads pid first and port second. The final "wait" keeps the shell
    // alive until the server ends, so pclose returns after the kill.
    const std::string command = "python3 " + (dir / "server.py").string() + " " + (dir / "calls").string() +
                                " & echo $!; wait";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int pid = 0, port = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d", &pid, &port), 2);
    THttp http("http://127.0.0.1/bz", false, port);
    TTrackerClient client(http, u"bert", u"pw<&>");
    std::vector<std::pair<int, int>> progress;
    client.SetProgress([&](int file, int perMille) { progress.emplace_back(file, perMille); });
    const bool uploaded =
        client.UploadBugToBugZilla(Issue(), {{u"Empty", u"empty.txt", ""},
                                              {u"BugReport", u"bug<report>.txt", "report \x01\xff bytes"}});
    // The server is stopped before the ASSERT, so it does not outlive a failed upload.
    kill(pid, SIGTERM);
    pclose(pipe);
    ASSERT_TRUE(uploaded) << http.lastError();
    // The empty file is not attached: only the second one fills its area.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{
                            {-1, 167}, {-1, 333}, {-1, 500}, {-1, 667}, {-1, 833}, {-1, 1000}, {1, 1000}}));
    EXPECT_EQ(client.FVersion, u"5.0.4");
    EXPECT_EQ(client.FSeverities, (std::vector<WideString>{u"critical", u"normal"}));
    // Components and versions of every product, whatever its name holds.
    EXPECT_EQ(client.FAreas, (std::vector<WideString>{u"Solver", u"GUI", u"Misc"}));
    // FAreaProjects and FVersionProjects run parallel to FAreas and the versions: each entry names
    // the product of the entry at the same index.
    EXPECT_EQ(client.FAreaProjects, (std::vector<WideString>{u"Calidrex", u"Calidrex", u"Tom's & <Co>"}));
    EXPECT_EQ(client.FVersionProjects, (std::vector<WideString>{u"Calidrex", u"Calidrex", u"Tom's & <Co>"}));

    // Checks the logged calls. Bugzilla.version is called twice before the products are read.
    // Bug.create carries the fitted values and the alias joined from the crc list. The
    // attachment's bytes, \x01 and \xff included, decode back unchanged from base64.
    const std::string check = R"PY(
import json, sys, base64
calls = [json.loads(l) for l in open(sys.argv[1])]
methods = [c[0] for c in calls]
assert methods == ['Bugzilla.version', 'Bugzilla.version', 'Product.get_enterable_products', 'Product.get',
                   'Bug.fields', 'Bug.create', 'Bug.add_attachment'], methods
bug = calls[5][1]
expected = {'Bugzilla_login': 'bert', 'Bugzilla_password': 'pw<&>', 'product': 'Calidrex', 'component': 'GUI',
            'summary': 'Calidrex <2.1> & "crash" in \'Save\'',
            'description': 'error details: a < b && c > d "quoted"\r\nline 2 \u00e9 [1mbold[0m', 'version': '2.1',
            'op_sys': 'other', 'alias': '$11111111$22222222$33333333', 'priority': 'P2', 'severity': 'normal',
            'platform': 'PC'}
assert bug == expected, bug
att = calls[6][1]
assert att['ids'] == [42] and att['file_name'] == 'bug<report>.txt' and att['exclude_fields'] == ['data'], att
assert base64.b64decode(att['data']) == b'report \x01\xff bytes', att
assert att['content_type'] == 'text/plain', att
print('ok')
)PY";
    std::ofstream(dir / "check.py") << check;
    const std::string run = "python3 " + (dir / "check.py").string() + " " + (dir / "calls").string() + " > " +
                            (dir / "result").string() + " 2>&1";
    // The exit status is not used. The result file holds "ok\n" on success, or Python's assertion
    // message, which EXPECT_EQ then prints.
    std::system(run.c_str());
    EXPECT_EQ(ReadFileBytes(dir / "result"), "ok\n");
    fs::remove_all(dir);
}

TEST_F(KrlTrackersTest, BugzillaUserIsVerifiedWithTheLogon)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is missing";
    const fs::path dir = fs::temp_directory_path() / ("krl-bzuser-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "server.py") << BugzillaServer;
    const std::string command = "python3 " + (dir / "server.py").string() + " " + (dir / "calls").string() +
                                " & echo $!; wait";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int pid = 0, port = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d", &pid, &port), 2);
    THttp http("http://127.0.0.1/bz", false, port);
    TTrackerClient client(http, u"bert", u"pw<&>");
    // User.get returns a user only when the name matches exactly, so "nobody" is unknown. A wrong
    // password makes the server raise Fault 300, which the client reports as false.
    const bool known = client.VerifyBugZillaUser(u"anna<&>@example.org");
    const bool unknown = client.VerifyBugZillaUser(u"nobody@example.org");
    TTrackerClient wrongLogon(http, u"bert", u"wrong");
    const bool refused = wrongLogon.VerifyBugZillaUser(u"anna<&>@example.org");
    kill(pid, SIGTERM);
    pclose(pipe);
    EXPECT_TRUE(known) << http.lastError();
    EXPECT_FALSE(unknown);
    EXPECT_FALSE(refused);
    const std::string calls = ReadFileBytes(dir / "calls");
    // The logged parameters show "<&>" as plain text, so escaping in the request and decoding on
    // the server give back the original.
    EXPECT_NE(calls.find(R"(["User.get", {"Bugzilla_login": "bert", "Bugzilla_password": "pw<&>", "names": ["anna<&>@example.org"]}])"),
              std::string::npos)
        << calls;
    fs::remove_all(dir);
}

namespace {

// Builds array items in the form Mantis sends references: an id and a name, each with an xsi:type.
std::string Items(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string out;
    for (const auto& [id, name] : items)
        out += "<item xsi:type=\"tns:ObjectRef\"><id xsi:type=\"xsd:integer\">" + id +
               "</id><name xsi:type=\"xsd:string\">" + name + "</name></item>";
    return out;
}

// Wraps a reply in a SOAP envelope. The Mantis handlers pass each method's canned content through
// it.
std::string SoapReturn(const std::string& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/"
           "soap/envelope/\"><SOAP-ENV:Body><ns1:r><return>" +
           content + "</return></ns1:r></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Text of the elements of that local name in a namespace-checked parse; "<error …>" when not well-formed.
std::vector<std::string> ElementTexts(const std::string& xml, const QString& name)
{
    // The namespace-aware reader matches on local names, so "Envelope" finds SOAP-ENV:Envelope.
    // IncludeChildElements joins the text of nested elements. A parse error replaces all results
    // with one "<error …>" entry, so comparisons fail visibly.
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::vector<std::string> texts;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            texts.push_back(reader.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    }
    if (reader.hasError())
        return {"<error " + reader.errorString().toStdString() + ">"};
    return texts;
}

} // namespace

TEST_F(KrlTrackersTest, MantisIssueFromCannedReplies)
{
    // Project items as Mantis sends them: status, view state and access level
    // are references with an id and a name of their own.
    const auto refs = [](const std::string& n) {
        // Status, view state and access level each carry an <id> and <name> of their own, so the
        // client has to skip them when it reads a project's id and name.
        return "<status><id>10</id><name>development</name></status><enabled>true</enabled><view_state><id>" + n +
               "0</id><name>public</name></view_state><access_min><id>10</id><name>viewer</name></access_min>";
    };
    // Calidrex (1) contains Solver (3), which contains Grid (4). Other puts its id " 2 " last and
    // padded, and it is read back as "2".
    const std::string tree =
        "<item><id>1</id><name>Calidrex</name>" + refs("1") + "<subprojects><item>" + refs("2") +
        "<id>3</id><name>Solver</name><subprojects><item><id>4</id><name>Grid</name>" + refs("3") +
        "<subprojects/></item></subprojects></item></subprojects></item>"
        "<item><name>Other</name><subprojects/>" + refs("4") + "<id> 2 </id></item>";
    const std::map<std::string, std::string> replies = {
        {"mc_version", "2.25.0"},
        {"mc_projects_get_user_accessible", tree},
        {"mc_enum_access_levels", Items({{"10", "viewer"}, {"55", "developer"}})},
        {"mc_project_get_categories", "<item>General</item><item>GUI</item>"},
        {"mc_project_get_versions", Items({{"8", "2.1"}})},
        {"mc_project_get_users", Items({{"5", "anna"}})},
        {"mc_enum_priorities", Items({{"30", "normal"}, {"40", "high"}})},
        {"mc_enum_severities", Items({{"50", "minor"}, {"70", "crash"}})},
        {"mc_issue_add", "99"},
        {"mc_issue_attachment_add", "1"},
    };
    TFakeServer server(
        [&](TFakeConn& c) {
            ServeHttp(c, [&](const THttpRequest& r) {
                // The method name is the text between "<ns1:" and the next space. replies.at
                // throws for any method without a canned reply.
                const size_t at = r.body.find("<ns1:") + 5;
                const std::string method = r.body.substr(at, r.body.find(' ', at) - at);
                return note(r, SoapReturn(replies.at(method)));
            });
        },
        24);
    THttp http("http://127.0.0.1/mantis", false, server.port());
    TTrackerClient client(http, u"anna", u"pw<&>");
    std::vector<std::pair<int, int>> progress;
    client.SetProgress([&](int file, int perMille) { progress.emplace_back(file, perMille); });
    TTrackerIssue issue = Issue();
    issue.assignTo = u"anna";
    ASSERT_TRUE(client.UploadBugToMantis(issue, {{u"BugReport", u"bugreport.txt", "report"}})) << http.lastError();
    // Four projects share 700 per mille in whole steps of 700 / 4 / 3 = 58, one per read.
    std::vector<std::pair<int, int>> expected{{-1, 50}, {-1, 100}, {-1, 150}};
    for (int read = 1; read <= 12; ++read)
        expected.emplace_back(-1, 150 + 58 * read);
    expected.insert(expected.end(), {{-1, 900}, {-1, 950}, {-1, 1000}, {0, 1000}});
    EXPECT_EQ(progress, expected);
    // Subproject names are joined to their parents' names with "/", in the order of a depth-first
    // walk.
    EXPECT_EQ(client.FProjects,
              (std::vector<WideString>{u"Calidrex", u"Calidrex/Solver", u"Calidrex/Solver/Grid", u"Other"}));
    EXPECT_EQ(client.FProjectIds, (std::vector<WideString>{u"1", u"3", u"4", u"2"}));
    EXPECT_EQ(MantisIssueId, "99");

    const THttpRequest* add = nullptr;
    const THttpRequest* attach = nullptr;
    for (const THttpRequest& r : requests) {
        EXPECT_EQ(r.target, "/mantis/api/soap/mantisconnect.php");
        EXPECT_EQ(ElementTexts(r.body, "Envelope").size(), 1u) << r.body;
        if (r.body.find("mc_project_get_users") != std::string::npos) {
            // The user list is asked for at access level 55, the id of "developer" in the enum.
            EXPECT_EQ(ElementTexts(r.body, "access"), std::vector<std::string>{"55"});
        }
        if (r.body.find("<ns1:mc_issue_add ") != std::string::npos)
            add = &r;
        if (r.body.find("<ns1:mc_issue_attachment_add ") != std::string::npos)
            attach = &r;
    }
    ASSERT_TRUE(add && attach);
    EXPECT_EQ(ElementTexts(add->body, "summary"), std::vector<std::string>{WideStrToUtf8(Title)});
    EXPECT_EQ(ElementTexts(add->body, "description"), std::vector<std::string>{WideStrToUtf8(DescriptionInXml)});
    EXPECT_EQ(ElementTexts(add->body, "password"), std::vector<std::string>{"pw<&>"});
    EXPECT_EQ(ElementTexts(add->body, "os"), std::vector<std::string>{"Debian 12"});
    EXPECT_EQ(ElementTexts(add->body, "category"), std::vector<std::string>{"GUI"});
    EXPECT_EQ(ElementTexts(add->body, "version"), std::vector<std::string>{"2.1"});
    // project, handler, priority and severity objects carry the ids.
    EXPECT_EQ(ElementTexts(add->body, "id"), (std::vector<std::string>{"1", "5", "30", "70"}));
    EXPECT_EQ(ElementTexts(attach->body, "issue_id"), std::vector<std::string>{"99"});
    EXPECT_EQ(ElementTexts(attach->body, "content"), std::vector<std::string>{Base64EncodeStr("report")});
    EXPECT_EQ(ElementTexts(attach->body, "file_type"), std::vector<std::string>{"text/plain"});
}

// A tracker with hundreds of projects, where whole steps per read would all
// be 0: the bar still moves with every read, up to 850.
TEST_F(KrlTrackersTest, MantisProgressMovesThroughTheListsOfManyProjects)
{
    // 3 * 240 = 720 reads share 700 per mille, so 700 / 720 is 0 in whole steps.
    constexpr int Projects = 240;
    std::string tree;
    for (int i = 1; i <= Projects; ++i)
        tree += "<item><id>" + std::to_string(i) + "</id><name>P" + std::to_string(i) + "</name></item>";
    TFakeServer server(
        [&](TFakeConn& c) {
            ServeHttp(c, [&](const THttpRequest& r) {
                const auto is = [&](const char* method) { return r.body.find(method) != std::string::npos; };
                return THttpResponse{200,
                                     SoapReturn(is("mc_version")                        ? "2.25.0"
                                                : is("mc_projects_get_user_accessible") ? tree
                                                                                        : "<item/>"),
                                     {}};
            });
        },
        3 * Projects + 10);
    THttp http("http://127.0.0.1/mantis", false, server.port());
    TTrackerClient client(http, u"anna", u"pw");
    std::vector<int> bar;
    client.SetProgress([&](int, int perMille) { bar.push_back(perMille); });
    ASSERT_TRUE(client.InitMantis()) << http.lastError();
    // The three opening steps, three reads per project, and two steps after the reads.
    ASSERT_EQ(bar.size(), 3u + 3 * Projects + 2);
    // The bar never moves back during the reads.
    for (size_t i = 3; i < 3 + 3 * Projects; ++i)
        EXPECT_LE(bar[i - 1], bar[i]) << i;
    // 150 + 700 / 720 = 150 in integer arithmetic.
    EXPECT_EQ(bar[3], 150 + 700 / (3 * Projects));
    EXPECT_GT(bar[3 + 3 * Projects / 2], 450); // half the reads done
    // The last read brings the bar to 150 + 700 = 850.
    EXPECT_EQ(bar[2 + 3 * Projects], 850);
}

// A tracker that gives the account no project gets no issue: a project name
// is never sent as its id.
TEST_F(KrlTrackersTest, MantisWithoutProjectsFilesNothing)
{
    TFakeServer server(
        [&](TFakeConn& c) {
            ServeHttp(c, [&](const THttpRequest& r) {
                const auto is = [&](const char* method) { return r.body.find(method) != std::string::npos; };
                return note(r, SoapReturn(is("mc_version")                        ? "2.25.0"
                                          : is("mc_projects_get_user_accessible") ? "<item><name>Calidrex</name></item>"
                                          : is("mc_issue_add")                    ? "99"
                                                                                  : "<none/>"));
            });
        },
        8);
    THttp http("http://127.0.0.1/mantis", false, server.port());
    TTrackerClient client(http, u"anna", u"pw");
    EXPECT_FALSE(client.UploadBugToMantis(Issue(), {}));
    for (const THttpRequest& r : requests)
        EXPECT_EQ(r.body.find("mc_issue_add"), std::string::npos);
    EXPECT_FALSE(http.lastError().empty());
}

// A tracker that answers its fault with a failing status (500, as SOAP
// servers do) still tells its reason: the fault's text, entities decoded and
// UTF-8 kept, is the last error, not the status text.
TEST_F(KrlTrackersTest, FaultWithAFailingStatusTellsItsReason)
{
    // The fault's text with an entity and the UTF-8 bytes of é. told is the same text decoded,
    // with the bytes kept.
    const std::string reason = "Project &amp; category denied \xc3\xa9";
    const std::string told = "Project & category denied \xc3\xa9";
    struct Case {
        const char* name;
        const char* path;
        std::string fault; // the reply to every call but FogBugz's api.xml
        std::function<bool(TTrackerClient&)> upload;
    };
    const Case cases[] = {
        {"Mantis", "/mantis",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/"
         "envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
             reason + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
         [](TTrackerClient& c) { return c.UploadBugToMantis(Issue(), {}); }},
        {"Bugzilla", "/bz",
         "<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode</name><value><int>51"
         "</int></value></member><member><name>faultString</name><value><string>" +
             reason + "</string></value></member></struct></value></fault></methodResponse>",
         [](TTrackerClient& c) { return c.UploadBugToBugZilla(Issue(), {}); }},
        {"FogBugz", "/fb", "<?xml version=\"1.0\"?><response><error code=\"1\">" + reason + "</error></response>",
         [](TTrackerClient& c) { return c.UploadBugToFogBugz(Issue(), {}, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        TFakeServer server(
            [&](TFakeConn& conn) {
                ServeHttp(conn, [&](const THttpRequest& r) {
                    // FogBugz first reads api.xml, which is answered normally so that the client
                    // reaches a call that fails.
                    if (r.target == "/fb/api.xml")
                        return note(r, "<?xml version=\"1.0\"?><response><version>8.8.5</version>"
                                       "<minversion>8</minversion><url>api.asp?</url></response>");
                    // The request is recorded before the status is turned into 500.
                    THttpResponse failed = note(r, c.fault);
                    failed.status = 500;
                    failed.reason = "Internal Server Error";
                    return failed;
                });
            },
            2);
        THttp http(std::string("http://127.0.0.1") + c.path, false, server.port());
        TTrackerClient client(http, u"anna", u"pw");
        // HttpLastErrorText is global and persists across clients and tests, so it is cleared
        // before each case and after the loop.
        HttpLastErrorText.clear();
        EXPECT_FALSE(c.upload(client));
        EXPECT_EQ(http.lastError(), told);
        EXPECT_EQ(HttpLastErrorText, Utf8ToWideStr(told));
        // The status text "Internal Server Error" does not become the error: the fault's reason
        // does, with HttpLastError set to -1.
        EXPECT_EQ(HttpLastError, -1);
        EXPECT_FALSE(requests.empty());
    }
    HttpLastErrorText.clear();
}

TEST_F(KrlTrackersTest, MantisFaultEndsTheUpload)
{
    TFakeServer server(
        [&](TFakeConn& c) {
            ServeHttp(c, [&](const THttpRequest& r) {
                // A fault sent with status 200. The SOAP-ENV prefix is never declared, and the
                // client still reads the faultstring.
                return note(r, "<SOAP-ENV:Envelope><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>Server</faultcode>"
                               "<faultstring>Access denied &amp; logged</faultstring></SOAP-ENV:Fault>"
                               "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
            });
        },
        2);
    THttp http("http://127.0.0.1/mantis", false, server.port());
    TTrackerClient client(http, u"anna", u"pw");
    EXPECT_FALSE(client.UploadBugToMantis(Issue(), {}));
    EXPECT_EQ(http.lastError(), "Access denied & logged");
    // The tracker's reason outlives the client.
    EXPECT_EQ(HttpLastErrorText, u"Access denied & logged");
    EXPECT_EQ(HttpLastError, -1);
    // The upload stops at the first fault, so no further call is made.
    EXPECT_EQ(requests.size(), 1u);
}
