/*
 * Tests the mail-server DNS lookup and the connectivity probe against fakes on the loopback
 * address. Replies are assembled with DnsRecord, DnsReplyBytes and the helpers here, and TFakeDns
 * serves them; its handler is called once per query and may return several datagrams.
 * FindMailServer takes an e-mail address, takes the domain from it, asks the given servers in turn
 * and returns the exchanger's name, or an empty string when no usable reply arrives. The fixture
 * restricts sockets to loopback and shortens the DNS timeout, and TearDown restores the port and
 * the timeout. Tests that change other globals, such as RootNameServers or ResolvConfPath, set
 * them back themselves.
 */
#include "crash/KrlNetProbe.h"

#include "KrlFakeServer.h"
#include "crash/KrlSmtp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

const std::string QuestionName("\xC0\x0C", 2); // pointer to the name of the question

// The preference is written as two bytes, high byte first, so 10 gives bytes 0 and 10; the
// exchange must already be in wire form.
std::string Mx(const std::string& owner, int preference, const std::string& exchange)
{
    std::string data;
    data += char(preference >> 8);
    data += char(preference & 0xFF);
    return DnsRecord(owner, DnsTypeMx, data + exchange);
}

// The name asked in a query (labels joined by ".").
std::string AskedName(const std::string& query)
{
    std::string name;
    // The walk starts after the 12-byte header. Each length byte is followed by that many
    // characters, and the walk stops at a zero length or at the end of the query.
    for (size_t at = 12; at < query.size() && query[at] != 0; at += size_t(query[at]) + 1)
        name += (name.empty() ? "" : ".") + query.substr(at + 1, size_t(query[at]));
    return name;
}

class KrlDnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lookups may reach only the loopback address, and an unanswered query gives up after half
        // a second instead of the 5000 ms that TearDown puts back.
        SocketLoopbackOnly = true;
        DnsTimeoutMs = 500;
    }
    void TearDown() override
    {
        DnsPort = 53;
        DnsTimeoutMs = 5000;
    }
    AnsiString lookUp(TFakeDns& dns, const AnsiString& email, std::vector<AnsiString> servers = {"127.0.0.1"})
    {
        // DnsPort is a global, so each lookup points it at this fake's port just before asking.
        DnsPort = dns.port();
        return FindMailServer(email, servers);
    }
};

} // namespace

TEST(KrlDns, QueryPacketIsTheRfcLayout)
{
    const std::string expected("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00"
                               "\x07" "example" "\x03" "org" "\x00"
                               "\x00\x0f\x00\x01",
                               29);
    EXPECT_EQ(BuildDnsQuery(0x1234, "example.org", DnsTypeMx), expected);
    // A trailing dot yields the very same query.
    EXPECT_EQ(BuildDnsQuery(0x1234, "example.org.", DnsTypeMx), expected);
    // An empty name, an empty label and a leading dot are each refused with an empty string.
    for (const char* bad : {"", "a..b", ".example.org"})
        EXPECT_EQ(BuildDnsQuery(1, bad, DnsTypeMx), "") << bad;
    // A 64-character label is refused, while 63 characters is accepted and gives an 85-byte query.
    EXPECT_EQ(BuildDnsQuery(1, std::string(64, 'a') + ".org", DnsTypeMx), "");
    EXPECT_EQ(BuildDnsQuery(1, std::string(63, 'a') + ".org", DnsTypeMx).size(), 18u + 67u);
}

TEST_F(KrlDnsTest, MailExchangerAsTheReplyGivesIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        const char* expected;
    };
    const std::string alias = DnsName("alias.example.net");
    const Case cases[] = {
        {"compression pointer", {Mx(QuestionName, 10, "\x03mx1" + QuestionName)}, "mx1.example.org"},
        {"CNAME first", {DnsRecord(QuestionName, DnsTypeCname, alias), Mx(alias, 5, DnsName("mail.example.net"))},
         "mail.example.net"},
        {"first record, not lowest preference",
         {Mx(QuestionName, 20, "\x01" "b" + QuestionName), Mx(QuestionName, 10, "\x01" "a" + QuestionName)},
         "b.example.org"},
        {"pointer forward", {Mx(QuestionName, 10, std::string("\xC0\xFF", 2))}, ""},
        {"pointer to itself", {Mx(QuestionName, 10, std::string("\xC0\x2B", 2))}, ""},
        {"record longer than the reply",
         {Mx(QuestionName, 10, "\x03mx1" + QuestionName).substr(0, 14)}, ""},
        {"no records", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each query gets one reply with rcode 0 that carries the case's answers.
        TFakeDns dns([&](const std::string& q) { return std::vector<TDnsOut>{{DnsReplyBytes(q, 0, c.answers)}}; });
        EXPECT_EQ(lookUp(dns, "support@example.org"), c.expected);
    }
}

TEST_F(KrlDnsTest, RepliesThatAnswerNothingAskedAreIgnored)
{
    TFakeDns dns([](const std::string& q) {
        const std::string evil = Mx(QuestionName, 1, "\x04" "evil" + QuestionName);
        std::string otherQuestion = q;
        // Byte 13 is the first character of the first label, so this reply's question names a
        // different domain.
        otherQuestion[13] = 'x'; // another name asked
        // Three forged replies arrive first. Only the fourth matches the source port, the id and
        // the question, so its exchanger is the one returned.
        return std::vector<TDnsOut>{
            {DnsReplyBytes(q, 0, {evil}), true},      // from another source port
            {DnsReplyBytes(q, 0, {evil}, 1)},         // another id
            {DnsReplyBytes(otherQuestion, 0, {evil})}, // another question
            {DnsReplyBytes(q, 0, {Mx(QuestionName, 10, "\x02mx" + QuestionName)})},
        };
    });
    EXPECT_EQ(lookUp(dns, "support@example.org"), "mx.example.org");
}

TEST_F(KrlDnsTest, ErrorReplyIsSkippedForTheNextServer)
{
    std::mutex lock;
    int asked = 0;
    TFakeDns dns([&](const std::string& q) {
        std::lock_guard guard(lock);
        // Only the first query gets an error rcode, so the answer must come from the second
        // server, and the handler runs twice.
        const int rcode = asked++ == 0 ? 2 : 0; // the first server fails
        return std::vector<TDnsOut>{{DnsReplyBytes(q, rcode, {Mx(QuestionName, 10, "\x02mx" + QuestionName)})}};
    });
    EXPECT_EQ(lookUp(dns, "support@example.org", {"127.0.0.1", "127.0.0.1"}), "mx.example.org");
    EXPECT_EQ(asked, 2);
}

TEST_F(KrlDnsTest, LongDomainIsRetriedWithItsLastThreeLabels)
{
    std::mutex lock;
    std::vector<std::string> names;
    TFakeDns dns([&](const std::string& q) {
        std::lock_guard guard(lock);
        names.push_back(AskedName(q));
        std::vector<std::string> answers;
        if (names.back() == "corp.example.org")
            answers.push_back(Mx(QuestionName, 10, "\x02mx" + QuestionName));
        return std::vector<TDnsOut>{{DnsReplyBytes(q, 0, answers)}};
    });
    // The address inside the angle brackets is the one used. dept.corp.example.org has no MX
    // record, so the lookup retries with corp.example.org.
    EXPECT_EQ(lookUp(dns, "Anna <anna@dept.corp.example.org>"), "mx.corp.example.org");
    EXPECT_EQ(names, (std::vector<std::string>{"dept.corp.example.org", "corp.example.org"}));
}

namespace {

std::string Ns(const std::string& owner, const std::string& host)
{
    return DnsRecord(DnsName(owner), DnsTypeNs, DnsName(host));
}

std::string Loopback(const std::string& host)
{
    // This is an address record of type 1 that points host at the loopback address; as glue, it
    // brings referrals back to the same fake.
    return DnsRecord(DnsName(host), 1, std::string("\x7F\x00\x00\x01", 4));
}

} // namespace

// Without a name server of its own the lookup starts at the root name servers
// and follows their referrals to the domain's name servers, which give the
// mail exchanger. One fake on 127.0.0.1 plays root, registry and the domain.
TEST_F(KrlDnsTest, WithoutNameServerTheRootServersLeadTheWay)
{
    struct TStep {
        std::vector<std::string> answers, authority, additional;
    };
    // Each step is the reply to one NS query. The root refers to the org servers and the registry
    // to example.org's servers, each with glue that leads back to the fake.
    const TStep rootRefers{{}, {Ns("org", "a0.org-servers.test")}, {Loopback("a0.org-servers.test")}};
    const TStep registryRefers{{}, {Ns("example.org", "ns1.example.org")}, {Loopback("ns1.example.org")}};
    const TStep domainNames{{Ns("example.org", "ns1.example.org")}, {}, {Loopback("ns1.example.org")}};
    const TStep nothing{};
    // the domain's own answer carries no addresses: the referral's glue, or the referral, serves
    const TStep domainNamesBare{{Ns("example.org", "ns1.example.org")}, {}, {}};
    const TStep domainNamesUnknown{{Ns("example.org", "ns9.example.org")}, {}, {}};
    const struct {
        const char* what;
        std::vector<TStep> nsReplies; // in turn; the last one repeats
        const char* mx;
        int nsQueries;
    } cases[] = {
        {"root, registry, domain", {rootRefers, registryRefers, domainNames}, "mx.example.org", 3},
        // a referral without addresses goes through the platform's resolver
        {"referral by name",
         {rootRefers, {{}, {Ns("example.org", "localhost")}, {}}, domainNames},
         "mx.example.org",
         3},
        {"the last referral serves", {rootRefers, registryRefers, nothing}, "mx.example.org", 3},
        {"addresses from the referral", {rootRefers, registryRefers, domainNamesBare}, "mx.example.org", 3},
        {"a name server without address", {rootRefers, registryRefers, domainNamesUnknown}, "mx.example.org", 3},
        {"no referral from the root", {nothing}, "", 1},
        {"referrals without end", {rootRefers}, "mx.example.org", 12},
    };
    const std::vector<AnsiString> roots = RootNameServers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mutex lock;
        std::vector<std::string> asked;
        int nsQueries = 0;
        TFakeDns dns([&](const std::string& q) {
            std::lock_guard guard(lock);
            const std::uint16_t type =
                std::uint16_t((std::uint8_t(q[q.size() - 4]) << 8) | std::uint8_t(q[q.size() - 3]));
            asked.push_back((type == DnsTypeNs ? "NS " : "MX ") + AskedName(q));
            if (type != DnsTypeNs)
                return std::vector<TDnsOut>{
                    {DnsReplyBytes(q, 0, {Mx(QuestionName, 10, "\x02mx" + QuestionName)})}};
            // The n-th NS query gets step n, and the last step repeats, so with rootRefers alone
            // every NS reply is another referral.
            const TStep& step = c.nsReplies[std::min<size_t>(size_t(nsQueries++), c.nsReplies.size() - 1)];
            return std::vector<TDnsOut>{
                {DnsReplyBytes(q, 0, step.answers, 0, step.authority, step.additional)}};
        });
        // RootNameServers is a global; it is pointed at the fake only for this lookup and restored
        // straight after.
        RootNameServers = {"127.0.0.1"};
        EXPECT_EQ(lookUp(dns, "support@example.org", {}), c.mx);
        RootNameServers = roots;
        // The expected sequence is nsQueries NS queries for example.org, followed by one MX query
        // only when an exchanger is expected.
        std::vector<std::string> expected(size_t(c.nsQueries), "NS example.org");
        if (*c.mx)
            expected.push_back("MX example.org");
        std::lock_guard guard(lock);
        EXPECT_EQ(asked, expected);
    }
}

TEST(KrlDns, ServersComeFromResolvConf)
{
    const fs::path file = fs::temp_directory_path() / ("krl-resolv-" + std::to_string(getpid()));
    // Only IPv4 nameserver lines count. ::1 and bogus are dropped, extra spaces and a trailing
    // comment are tolerated, and other keywords are ignored.
    std::ofstream(file) << "# generated\nsearch example.org\nnameserver 127.0.0.1\nnameserver ::1\n"
                           "nameserver   10.0.0.53  # office\nnameserver bogus\noptions edns0\n";
    ResolvConfPath = file.string();
    EXPECT_EQ(GetDnsServers(), (std::vector<AnsiString>{"127.0.0.1", "10.0.0.53"}));
    ResolvConfPath = "/nonexistent/resolv.conf";
    // A missing file yields no servers rather than an error.
    EXPECT_TRUE(GetDnsServers().empty());
    SocketLoopbackOnly = true; // the root name servers are not asked from here
    // With no servers and only loopback allowed, the root name servers cannot be reached, so the
    // lookup returns an empty string.
    EXPECT_EQ(FindMailServer("a@example.org"), "");
    ResolvConfPath = "/etc/resolv.conf";
    fs::remove(file);
}

TEST(KrlConnectivity, ProbeConnectsToTheRoutesOwnServer)
{
    SocketLoopbackOnly = true;
    {
        TFakeServer server([](TFakeConn&) {});
        EXPECT_TRUE(IsInternetReachable("127.0.0.1", server.port()));
    }
    // A port nobody listens on.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 gets a free port from the system, and closing the socket at once leaves a
    // port that nothing listens on.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t len = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
    close(fd);
    EXPECT_FALSE(IsInternetReachable("127.0.0.1", ntohs(address.sin_port)));
    EXPECT_FALSE(IsInternetReachable("192.0.2.1", 25)); // refused by the test guard
    // An empty host is refused.
    EXPECT_FALSE(IsInternetReachable("", 25));
    // With AssumeInternetConnection set, the probe answers true even for an address the loopback
    // guard would refuse; the flag is a global and is reset right after.
    AssumeInternetConnection = true;
    EXPECT_TRUE(IsInternetReachable("192.0.2.1", 25));
    AssumeInternetConnection = false;
}
