#pragma once
// The connectivity test of a sending route (a TCP connect to the route's own
// server) and the mail-server lookup: a small DNS client over UDP that asks the
// servers of resolv.conf for MX records. Replies are accepted only from a
// server asked, with the query's random id and question, and only records of
// the asked type are read.

#include "crash/KrlStrings.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace krl {

// When set, the connectivity test answers true at once.
extern std::atomic<bool> AssumeInternetConnection;
// Where the DNS servers are listed, and the port asked on them (tests change both).
extern std::string ResolvConfPath;
extern std::atomic<int> DnsPort;
// Milliseconds to wait for each DNS reply.
extern std::atomic<int> DnsTimeoutMs;
// The root name servers asked when no name server is set up (a.root-servers.net
// and b.root-servers.net of the root hints; tests put their own here).
extern std::vector<AnsiString> RootNameServers;

inline constexpr std::uint16_t DnsTypeNs = 2;
inline constexpr std::uint16_t DnsTypeCname = 5;
inline constexpr std::uint16_t DnsTypeMx = 15;

// True when a TCP connection to host:port can be made (within SmtpTimeoutSecs).
bool IsInternetReachable(const AnsiString& host, int port);

// A connected TCP socket (blocking, close-on-exec) to host:port: a name, an
// IPv4 address or an IPv6 address (with or without its brackets). Each address
// of the host is tried in turn, all within timeoutMs; with SocketLoopbackOnly
// only 127.0.0.1 and ::1. -1 on failure, with the reason in error when given:
// "Server not found (...)" or "No connection to server".
int ConnectTcp(const AnsiString& host, int port, int timeoutMs, std::string* error = nullptr);

// Whether a connection to the address is allowed: always, or with
// SocketLoopbackOnly only to 127.0.0.1 and ::1.
bool IsAllowedAddress(const sockaddr* address);

// The "nameserver" addresses of resolv.conf, in file order.
std::vector<AnsiString> GetDnsServers();

// The query packet (recursion desired, one question of class IN); empty for a
// domain that cannot be written as labels (empty label, label over 63
// characters, name over 253).
std::string BuildDnsQuery(std::uint16_t id, const AnsiString& domain, std::uint16_t qtype);

struct TDnsReply {
    int rcode = 0;
    std::vector<AnsiString> answers;   // host names of the records of the asked type, in reply order
    std::vector<AnsiString> authority; // NS host names of the authority section
    // IPv4 addresses (dotted) of host names, from the additional section.
    std::vector<std::pair<AnsiString, AnsiString>> glue;
};
// Reads a reply to query; false when it is not a well-formed answer to it
// (other id, not a response, other question, truncated or bad names).
bool ParseDnsReply(const std::string& reply, const std::string& query, TDnsReply& out);

// Asks all servers at once; the first answer with records wins. Replies with
// an error code are skipped.
TDnsReply QueryDns(const AnsiString& domain, const std::vector<AnsiString>& servers, std::uint16_t qtype);

// The host name of a mail exchanger of the address's domain (retried with the
// last three labels of the domain); empty when none was found. Without servers
// the domain's own name servers are found from the root name servers down.
AnsiString FindMailServer(const AnsiString& email);
AnsiString FindMailServer(const AnsiString& email, const std::vector<AnsiString>& servers);

} // namespace krl
