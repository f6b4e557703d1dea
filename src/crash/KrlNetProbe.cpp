/*
 * Checks whether a TCP connection can be made, and finds a mail exchanger's host name with a small
 * DNS client of its own. FindMailServer takes its servers from resolv.conf, or walks referrals
 * down from RootNameServers in NameServersFromTheRoot. QueryDns then builds one packet with
 * BuildDnsQuery, sends it over one UDP socket to every allowed server, and checks each datagram
 * with ParseDnsReply, whose record readers all rest on ReadDnsName. ConnectTcp tries the addresses
 * of a host one after another against a single shared deadline through ConnectOne. Both paths
 * filter addresses through IsAllowedAddress, and the settings at the top are read again on each
 * use.
 */
#include "crash/KrlNetProbe.h"

#include "crash/KrlSmtp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace krl {

// Read only by IsInternetReachable, on every call.
std::atomic<bool> AssumeInternetConnection{false};
// GetDnsServers opens this path anew on each call, so a changed path takes effect at the next
// lookup.
std::string ResolvConfPath = "/etc/resolv.conf";
std::atomic<int> DnsPort{53};
// Also the span of each restart: QueryDns renews its deadline after every valid reply, so a whole
// query can take longer than this.
std::atomic<int> DnsTimeoutMs{5000};
// Asked only by NameServersFromTheRoot. Entries go through ResolveIpv4, so host names are accepted
// as well as dotted addresses.
std::vector<AnsiString> RootNameServers{"198.41.0.4", "170.247.170.2"};

namespace {

// Id, flags and four 16-bit section counts. The question starts right behind them, which is why
// SameQuestion compares from this offset.
constexpr size_t DnsHeaderSize = 12;
// Text length of a name without its trailing dot. It also bounds a chain of labels that keeps
// growing.
constexpr size_t MaxNameLength = 253;

// Big-endian 16-bit value: the bytes 0x01 0x02 give 258. Callers check that at + 1 lies inside b.
std::uint16_t Word(const std::string& b, size_t at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

void PutWord(std::string& b, std::uint16_t value)
{
    b += char(value >> 8);
    b += char(value & 0xFF);
}

// Falls back to std::random_device when getrandom delivers fewer than two bytes.
std::uint16_t RandomId()
{
    std::uint16_t id = 0;
    if (getrandom(&id, sizeof id, 0) != sizeof id)
        id = std::uint16_t(std::random_device{}());
    return id;
}

// A name at pos; compression pointers must point backwards, so every chain ends.
// pos moves behind the name as it stands in the record.
bool ReadDnsName(const std::string& m, size_t& pos, size_t limit, AnsiString& name)
{
    name.clear();
    size_t at = pos;
    bool jumped = false;
    while (true) {
        if (at >= limit)
            return false;
        const std::uint8_t len = std::uint8_t(m[at]);
        // A length byte with both top bits set is a compression pointer holding a 14-bit offset
        // into the message. For example, 0xC0 0x0C points to offset 12, the name in the question.
        if (len >= 0xC0) {
            if (at + 1 >= limit)
                return false;
            const size_t target = ((len & 0x3F) << 8) | std::uint8_t(m[at + 1]);
            // Only strictly backward targets are accepted, so every jump lowers at and a pointer
            // loop cannot run forever.
            if (target >= at)
                return false;
            // pos moves only at the first pointer, to the two bytes behind it, because the labels
            // read after the jump lie elsewhere in the message.
            if (!jumped)
                pos = at + 2;
            jumped = true;
            at = target;
            // The target lies earlier in the message, outside the caller's record bound, so the
            // bound widens to the whole message.
            limit = m.size();
            continue;
        }
        // Length bytes 0x40 to 0xBF are neither labels nor pointers.
        if (len >= 0x40)
            return false;
        if (len == 0) {
            if (!jumped)
                pos = at + 1;
            return true;
        }
        // The label has to end before the current limit, or the name is rejected.
        if (at + 1 + len > limit)
            return false;
        if (!name.empty())
            name += '.';
        name.append(m, at + 1, len);
        if (name.size() > MaxNameLength)
            return false;
        at += 1 + len;
    }
}

// Records of one section; names of records of the wanted type are appended.
bool ReadDnsRecords(const std::string& m, size_t& pos, int count, std::uint16_t wanted,
                    std::vector<AnsiString>& names)
{
    for (int i = 0; i < count; ++i) {
        AnsiString owner;
        // After the owner name come type, class, TTL and data length: 10 fixed bytes, all of which
        // must be present.
        if (!ReadDnsName(m, pos, m.size(), owner) || pos + 10 > m.size())
            return false;
        const std::uint16_t type = Word(m, pos);
        const std::uint16_t cls = Word(m, pos + 2);
        const size_t length = Word(m, pos + 8);
        const size_t data = pos + 10;
        const size_t end = data + length;
        if (end > m.size())
            return false;
        // Only class IN (1) counts. Records of any other type or class are still stepped over
        // through their data length.
        if (type == wanted && cls == 1) {
            // MX data begins with a 2-byte preference before the exchange name, while NS and CNAME
            // data is the name itself.
            size_t at = data + (type == DnsTypeMx ? 2 : 0);
            AnsiString host;
            // The name must start within this record's data. Its pointers may still reach back
            // into the rest of the message.
            if (at > end || !ReadDnsName(m, at, end, host))
                return false;
            // A root name (empty text) carries no host and is dropped.
            if (!host.empty())
                names.push_back(host);
        }
        // The next record starts behind the declared data length, however much of it the name
        // used.
        pos = end;
    }
    return true;
}

// Addresses of the additional section (A records of class IN).
bool ReadDnsGlue(const std::string& m, size_t& pos, int count,
                 std::vector<std::pair<AnsiString, AnsiString>>& glue)
{
    for (int i = 0; i < count; ++i) {
        AnsiString owner;
        if (!ReadDnsName(m, pos, m.size(), owner) || pos + 10 > m.size())
            return false;
        const size_t length = Word(m, pos + 8);
        const size_t data = pos + 10;
        if (data + length > m.size())
            return false;
        // Only type A, class IN, with exactly 4 data bytes and a non-empty owner. Other records
        // are skipped without failing.
        if (Word(m, pos) == 1 && Word(m, pos + 2) == 1 && length == 4 && !owner.empty()) {
            char text[INET_ADDRSTRLEN] = {};
            if (inet_ntop(AF_INET, m.data() + data, text, sizeof text))
                glue.emplace_back(owner, text);
        }
        pos = data + length;
    }
    return true;
}

// DNS names compare without regard to case, so "NS1.Example.org" matches "ns1.example.org".
bool SameNameA(const AnsiString& a, const AnsiString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpperCharA(a[i]) != ToUpperCharA(b[i]))
            return false;
    return true;
}

using TDnsGlue = std::vector<std::pair<AnsiString, AnsiString>>;

// The addresses glue gives for host, each once.
std::vector<AnsiString> GlueOf(const AnsiString& host, const TDnsGlue& glue)
{
    std::vector<AnsiString> addresses;
    for (const auto& [name, address] : glue)
        if (SameNameA(name, host) && std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    return addresses;
}

// The hosts to ask, each by its address where the glue gave one.
std::vector<AnsiString> WithGlue(const std::vector<AnsiString>& hosts, const TDnsGlue& glue)
{
    std::vector<AnsiString> servers;
    for (const AnsiString& host : hosts) {
        std::vector<AnsiString> addresses = GlueOf(host, glue);
        // A host without glue stays as a name. QueryDns resolves it later through ResolveIpv4,
        // that is, through the system resolver.
        if (addresses.empty())
            servers.push_back(host);
        else
            servers.insert(servers.end(), addresses.begin(), addresses.end());
    }
    return servers;
}

bool SameQuestion(const std::string& reply, const std::string& query)
{
    if (reply.size() < query.size())
        return false;
    // Compares the question (name, type, class) byte by byte ignoring case, so a reply that echoes
    // the name in other letter case still matches.
    for (size_t i = DnsHeaderSize; i < query.size(); ++i)
        if (ToUpperCharA(reply[i]) != ToUpperCharA(query[i]))
            return false;
    return true;
}

bool ResolveIpv4(const AnsiString& host, in_addr& address)
{
    // A dotted address is taken as it stands; only a name goes to getaddrinfo, and the first IPv4
    // result is used.
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

bool Allowed(const in_addr& address)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = address;
    // Wraps the IPv4 address in a sockaddr_in so that the DNS path shares the TCP path's filter.
    return IsAllowedAddress(reinterpret_cast<const sockaddr*>(&a));
}

// One non-blocking connect, waited for until the deadline; the socket back in
// blocking mode, or -1.
int ConnectOne(const addrinfo& a, int port, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_storage to{};
    // getaddrinfo was called without a service, so the port is still 0 here and is set below for
    // the right address family.
    std::memcpy(&to, a.ai_addr, std::min<size_t>(a.ai_addrlen, sizeof to));
    if (a.ai_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(to).sin6_port = htons(std::uint16_t(port));
    else
        reinterpret_cast<sockaddr_in&>(to).sin_port = htons(std::uint16_t(port));
    const int fd = socket(a.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), a.ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
        int rc;
        do {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            // A deadline that has already passed counts as a timeout without polling. After EINTR
            // the remaining time is computed again.
            rc = left.count() > 0 ? poll(&p, 1, int(left.count())) : 0;
        } while (rc < 0 && errno == EINTR);
        int err = 0;
        socklen_t len = sizeof err;
        // Once the socket is writable, SO_ERROR tells whether the connect succeeded or failed.
        ok = rc > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    if (!ok) {
        close(fd);
        return -1;
    }
    // Callers get a blocking socket, as ConnectTcp promises.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool IsAllowedAddress(const sockaddr* address)
{
    if (!SocketLoopbackOnly)
        return true;
    if (address->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    // With SocketLoopbackOnly set, families other than IPv4 and IPv6 are refused.
    return address->sa_family == AF_INET6 &&
           IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

int ConnectTcp(const AnsiString& host, int port, int timeoutMs, std::string* error)
{
    // A negative timeout counts as 0. The deadline is then now, and only a connect that completes
    // at once can succeed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    AnsiString name = host;
    // The brackets are stripped only when something lies between them, so "[]" stays as it is and
    // fails the lookup.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty name or a port outside 1..65535 fails like an unknown host, without a lookup.
    const int rc = name.empty() || port <= 0 || port > 65535 ? EAI_NONAME
                                                             : getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (error)
            *error = "Server not found (" + std::string(gai_strerror(rc != 0 ? rc : EAI_NONAME)) + ")";
        return -1;
    }
    int fd = -1;
    // All addresses share one deadline, so a slow first address can use up the time of the others.
    // The loop stops at the first socket.
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next)
        if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) && IsAllowedAddress(a->ai_addr))
            fd = ConnectOne(*a, port, deadline);
    freeaddrinfo(found);
    if (fd < 0 && error)
        *error = "No connection to server";
    return fd;
}

bool IsInternetReachable(const AnsiString& host, int port)
{
    if (AssumeInternetConnection)
        return true;
    // The timeout is SmtpTimeoutSecs converted to milliseconds. The socket only proves that a
    // connection can be made and is closed at once.
    const int fd = ConnectTcp(host, port, SmtpTimeoutSecs.load() * 1000);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::vector<AnsiString> GetDnsServers()
{
    std::vector<AnsiString> servers;
    std::ifstream in(ResolvConfPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, address;
        in_addr parsed{};
        // Only lines whose first word is exactly "nameserver" and whose second word is an IPv4
        // address count. Commented-out lines and IPv6 servers are skipped, and a missing file
        // gives an empty list.
        if (words >> keyword >> address && keyword == "nameserver" && inet_pton(AF_INET, address.c_str(), &parsed) == 1)
            servers.push_back(address);
    }
    return servers;
}

std::string BuildDnsQuery(std::uint16_t id, const AnsiString& domain, std::uint16_t qtype)
{
    AnsiString name = domain;
    // Only one trailing dot is removed. With "a.." the last label stays empty and the query is
    // refused.
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty() || name.size() > MaxNameLength)
        return {};
    std::string q;
    // Header: the id, flags 0x01 0x00, one question, and empty answer, authority and additional
    // counts.
    PutWord(q, id);
    q += char(0x01); // recursion desired
    q += char(0x00);
    PutWord(q, 1);
    PutWord(q, 0);
    PutWord(q, 0);
    PutWord(q, 0);
    size_t start = 0;
    // The condition is <= so that the label after the last dot is written too. start then becomes
    // size + 1, which ends the loop. For example, "mx.example.org" becomes 2 "mx" 7 "example" 3
    // "org" 0.
    while (start <= name.size()) {
        size_t dot = name.find('.', start);
        if (dot == AnsiString::npos)
            dot = name.size();
        const size_t len = dot - start;
        if (len == 0 || len > 63)
            return {};
        q += char(len);
        q.append(name, start, len);
        start = dot + 1;
    }
    q += char(0);
    PutWord(q, qtype);
    PutWord(q, 1);
    return q;
}

bool ParseDnsReply(const std::string& m, const std::string& query, TDnsReply& out)
{
    out = {};
    // The query must hold a question, the reply must be at least as long as the query, and the ids
    // must match.
    if (query.size() <= DnsHeaderSize || m.size() < query.size() || Word(m, 0) != Word(query, 0))
        return false;
    const std::uint8_t flags = std::uint8_t(m[2]);
    // The reply must have the response bit set, the standard opcode (bits 0x78 zero) and exactly
    // one question.
    if (!(flags & 0x80) || (flags & 0x78) != 0 || Word(m, 4) != 1 || !SameQuestion(m, query))
        return false;
    out.rcode = std::uint8_t(m[3]) & 0x0F;
    // With an error code, true is returned with only rcode set, so callers can tell a refusal from
    // garbage.
    if (out.rcode != 0)
        return true;
    // The question type sits four bytes before the end of the query, ahead of the class.
    const std::uint16_t qtype = Word(query, query.size() - 4);
    // The answers start where the query ends, because SameQuestion has matched the reply's
    // question to the query byte for byte.
    size_t pos = query.size();
    std::vector<AnsiString> answers, authority;
    if (!ReadDnsRecords(m, pos, Word(m, 6), qtype, answers) ||
        !ReadDnsRecords(m, pos, Word(m, 8), DnsTypeNs, authority))
        return false;
    out.answers = std::move(answers);
    out.authority = std::move(authority);
    // Addresses are a help only: a reply cut off in them still counts.
    if (!ReadDnsGlue(m, pos, Word(m, 10), out.glue))
        out.glue.clear();
    return true;
}

TDnsReply QueryDns(const AnsiString& domain, const std::vector<AnsiString>& servers, std::uint16_t qtype)
{
    TDnsReply result;
    const std::string query = BuildDnsQuery(RandomId(), domain, qtype);
    if (query.empty())
        return result;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return result;
    std::vector<sockaddr_in> asked;
    for (const AnsiString& server : servers) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(DnsPort.load()));
        if (server.empty() || !ResolveIpv4(server, to.sin_addr) || !Allowed(to.sin_addr))
            continue;
        // Every server gets the same packet and id. A server that fails to resolve, is filtered
        // out, or whose send fails is not waited for.
        if (sendto(fd, query.data(), query.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
            ssize_t(query.size()))
            asked.push_back(to);
    }
    size_t pending = asked.size();
    const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(DnsTimeoutMs.load()); };
    auto until = deadline();
    while (pending > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        // recvfrom cuts off a longer datagram at 512 bytes, and ParseDnsReply then usually rejects
        // it.
        char buffer[512];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0)
            continue;
        bool known = false;
        // A reply must come from the address and port of a server asked.
        for (const sockaddr_in& a : asked)
            known = known || (a.sin_addr.s_addr == from.sin_addr.s_addr && a.sin_port == from.sin_port);
        TDnsReply reply;
        if (!known || !ParseDnsReply(std::string(buffer, size_t(n)), query, reply))
            continue; // not an answer to this query: keep waiting
        --pending;
        // Each valid reply restarts the wait for the rest.
        until = deadline();
        // Answers with an error code count as received but are never kept.
        if (reply.rcode != 0)
            continue;
        // A reply with no records still replaces the result, so when none has records, the last
        // valid one (possibly with glue) is returned.
        result = std::move(reply);
        if (!result.answers.empty() || !result.authority.empty())
            break;
    }
    close(fd);
    return result;
}

// With no nameserver in resolv.conf the list is empty, and the lookup walks down from the root
// name servers instead.
AnsiString FindMailServer(const AnsiString& email) { return FindMailServer(email, GetDnsServers()); }

namespace {

// The name servers of base, from the root name servers down the referrals;
// the last referral when none names them. Addresses learned anywhere on the
// way count; a named server without one is served by the last referral.
std::vector<AnsiString> NameServersFromTheRoot(const AnsiString& base)
{
    TDnsReply reply = QueryDns(base, RootNameServers, DnsTypeNs);
    if (reply.authority.empty())
        return {};
    // Glue accumulates over all rounds, so an address learned at a higher level still serves a
    // later referral.
    TDnsGlue glue = reply.glue;
    std::vector<AnsiString> referral = WithGlue(reply.authority, glue);
    reply = QueryDns(base, referral, DnsTypeNs);
    glue.insert(glue.end(), reply.glue.begin(), reply.glue.end());
    // Stops after at most 10 further referrals, at the first reply with answers, or when a reply
    // names no further servers.
    for (int round = 0; round < 10 && reply.answers.empty() && !reply.authority.empty(); ++round) {
        referral = WithGlue(reply.authority, glue);
        reply = QueryDns(base, referral, DnsTypeNs);
        glue.insert(glue.end(), reply.glue.begin(), reply.glue.end());
    }
    // Without answers, the servers asked last are returned.
    if (reply.answers.empty())
        return referral;
    std::vector<AnsiString> servers;
    bool unknown = false;
    const auto add = [&servers](const AnsiString& server) {
        if (std::find(servers.begin(), servers.end(), server) == servers.end())
            servers.push_back(server);
    };
    for (const AnsiString& host : reply.answers) {
        const std::vector<AnsiString> addresses = GlueOf(host, glue);
        unknown = unknown || addresses.empty();
        std::for_each(addresses.begin(), addresses.end(), add);
    }
    // Any answered host without a known address brings in the servers of the last referral, after
    // those with addresses, without repeats.
    if (unknown)
        std::for_each(referral.begin(), referral.end(), add);
    return servers;
}

} // namespace

AnsiString FindMailServer(const AnsiString& email, const std::vector<AnsiString>& servers)
{
    const size_t at = email.find('@');
    // Without an '@' the whole text is taken as the domain. A closing '>' from the form
    // "<user@host>" is dropped below.
    AnsiString domain = at == AnsiString::npos ? email : email.substr(at + 1);
    if (!domain.empty() && domain.back() == '>')
        domain.pop_back();
    if (domain.empty())
        return {};
    AnsiString base = domain;
    int dots = 0;
    // Scans from the end and cuts at the third dot, keeping the last three labels:
    // "a.b.mail.example.org" gives "mail.example.org". With fewer than three dots, base equals
    // domain.
    for (size_t i = base.size(); i-- > 0;)
        if (base[i] == '.' && ++dots == 3) {
            base.erase(0, i + 1);
            break;
        }
    // Explicit servers take precedence. Only an empty list triggers the search from the root,
    // which is keyed by base, not by the full domain.
    const std::vector<AnsiString> asked = servers.empty() ? NameServersFromTheRoot(base) : servers;
    if (asked.empty())
        return {};
    TDnsReply reply = QueryDns(domain, asked, DnsTypeMx);
    if (reply.answers.empty() && base != domain)
        reply = QueryDns(base, asked, DnsTypeMx);
    // The first record in reply order is returned; MX preference values are not compared.
    return reply.answers.empty() ? AnsiString() : reply.answers.front();
}

} // namespace krl
