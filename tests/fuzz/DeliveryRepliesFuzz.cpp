// Replies of the delivery routes from outside: a DNS reply to an MX query
// (names stay within 253 characters and never come from beyond the reply) and
// tracker replies read by element paths (every extracted value lies inside the
// reply, and the project tree reader never fails).

#include "FuzzSupport.h"

#include "crash/KrlNetProbe.h"
#include "crash/KrlTrackerXml.h"
#include "crash/KrlTrackers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the reader; a DNS reply is taken as the answer to a
    // query with its own id.
    if (size > 1 && data[0] % 2 == 0) {
        std::string reply = bytes.substr(1);
        std::string query = krl::BuildDnsQuery(0, "example.org", krl::DnsTypeMx);
        if (reply.size() >= 2)
            query[0] = reply[0], query[1] = reply[1];
        krl::TDnsReply out;
        if (krl::ParseDnsReply(reply, query, out))
            for (const auto& names : {out.answers, out.authority})
                for (const krl::AnsiString& name : names)
                    if (name.empty() || name.size() > 253)
                        FuzzFail("a host name of impossible length");
        for (const auto& [host, address] : out.glue)
            if (host.empty() || host.size() > 253 || address.size() < 7 || address.size() > 15)
                FuzzFail("an address entry of impossible length");
        return 0;
    }
    const std::string xml = size > 0 ? bytes.substr(1) : bytes;
    std::vector<krl::WideString> names;
    for (const char* path : {"<struct>|<struct>|<member>", "<member>", "<return|<item", "<methodResponse>|<params>|<value>"}) {
        const krl::AnsiString value = krl::ExtractXml(xml, path, 0, "name", {}, true, &names);
        if (value.size() > xml.size())
            FuzzFail("an extracted value longer than the reply");
        (void)krl::ExtractXml(xml, path, 2, "name", "version");
        (void)krl::XmlText(krl::ExtractXml(xml, path));
    }
    std::vector<krl::WideString> projects, ids;
    krl::ReadProjectList(xml, projects, ids);
    if (projects.size() != ids.size())
        FuzzFail("project names and ids of different counts");
    return 0;
}
