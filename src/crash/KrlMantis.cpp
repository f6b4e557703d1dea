/*
 * Talks to a Mantis tracker through its SOAP interface. MantisCall wraps parameters in an
 * envelope, posts it through fHttp and accepts the reply only when it carries a return element; a
 * small tag scanner reads lists out of those replies. InitMantis checks the server version and
 * logs on. It then loads projects, per-project categories, versions and users, priorities and
 * severities into parallel name, id and project lists, reporting progress in per mille.
 * UploadBugToMantis runs InitMantis, checks the issue's values against those lists, files the
 * issue with multi-reference objects and then sends each attachment in its own call; MantisIssueId
 * keeps the id of the issue last filed.
 */
#include "crash/KrlCrypt.h"
#include "crash/KrlMailText.h"
#include "crash/KrlTrackerXml.h"
#include "crash/KrlTrackers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace krl {

AnsiString MantisIssueId;

namespace {

// InitMantis puts this path into FScript, and MantisCall appends it to the HTTP client's base
// path.
constexpr char Script[] = "/api/soap/mantisconnect.php";

// Each value carries an explicit xsi:type, as SOAP encoding expects. The content must already be
// escaped here; Str escapes its value for XML first.
AnsiString Typed(const AnsiString& element, const AnsiString& type, const AnsiString& content)
{
    return "<" + element + " xsi:type=\"" + type + "\">" + content + "</" + element + ">";
}

AnsiString Str(const AnsiString& element, const WideString& value) { return Typed(element, "xsd:string", XmlEscape(value)); }

// The contents of the elements named tag among the direct children of data
// (an element's content); elements of that name deeper down are not counted.
// An empty element (<tag/>) gives an empty content.
std::vector<AnsiString> ChildElements(const AnsiString& data, const AnsiString& tag)
{
    std::vector<AnsiString> out;
    int depth = 0;
    bool inChild = false;
    size_t contentStart = 0;
    size_t i = 0;
    while ((i = data.find('<', i)) != AnsiString::npos) {
        const auto skipTo = [&](const char* end) {
            const size_t at = data.find(end, i);
            i = at == AnsiString::npos ? AnsiString::npos : at + std::char_traits<char>::length(end);
        };
        // Comments and CDATA sections are skipped whole, so a '<' inside them is never taken as a
        // tag. A construct whose end is missing stops the scan.
        if (data.compare(i, 4, "<!--") == 0) {
            skipTo("-->");
        } else if (data.compare(i, 9, "<![CDATA[") == 0) {
            skipTo("]]>");
        } else if (data.compare(i, 2, "<?") == 0 || data.compare(i, 2, "<!") == 0) {
            skipTo(">");
        } else {
            const size_t gt = data.find('>', i);
            if (gt == AnsiString::npos)
                break;
            const bool closing = data[i + 1] == '/';
            const bool empty = !closing && data[gt - 1] == '/';
            const size_t nameStart = i + (closing ? 2 : 1);
            // Names are compared exactly, prefix included, so "name" matches neither "ns:name" nor
            // "names". For "<a><name>x</name></a><name>y</name>" and tag name, the first name lies
            // at depth 1 and is ignored, so the result is only "y".
            const size_t nameEnd = std::min(gt, data.find_first_of(" \t\r\n/>", nameStart));
            const bool named = data.compare(nameStart, nameEnd - nameStart, tag) == 0;
            if (closing) {
                if (depth == 1 && inChild && named) {
                    out.push_back(data.substr(contentStart, i - contentStart));
                    inChild = false;
                }
                // Depth never drops below zero, so a stray closing tag cannot make deeper elements
                // look like direct children.
                depth = std::max(0, depth - 1);
            } else if (empty) {
                if (depth == 0 && named)
                    out.emplace_back();
            } else {
                if (depth == 0 && named) {
                    inChild = true;
                    contentStart = gt + 1;
                }
                ++depth;
            }
            i = gt + 1;
        }
        if (i == AnsiString::npos)
            break;
    }
    return out;
}

// The text of a leaf element: trimmed, without a CDATA wrapper, entities decoded.
WideString LeafText(const AnsiString& raw)
{
    size_t first = 0, last = raw.size();
    while (first < last && std::uint8_t(raw[first]) <= 32)
        ++first;
    while (last > first && std::uint8_t(raw[last - 1]) <= 32)
        --last;
    const AnsiString text = raw.substr(first, last - first);
    // The CDATA test needs at least 12 characters: 9 for the opening mark and 3 for the closing
    // one. CDATA content is read as UTF-8 as it stands, with no entity decoding.
    if (text.rfind("<![CDATA[", 0) == 0 && text.size() >= 12 && text.compare(text.size() - 3, 3, "]]>") == 0)
        return Utf8ToWideStr(text.substr(9, text.size() - 12));
    return XmlText(text);
}

// A project item: its own name and id (its direct children, not those of
// its status or access level), then its subprojects as "name/sub" paths.
// Nothing for an item without exactly one name and one non-empty id.
void ReadProjectTree(const AnsiString& item, std::vector<WideString>& names, std::vector<WideString>& ids)
{
    names.clear();
    ids.clear();
    const std::vector<AnsiString> nameElements = ChildElements(item, "name"), idElements = ChildElements(item, "id");
    if (nameElements.size() != 1 || idElements.size() != 1)
        return;
    const WideString name = LeafText(nameElements[0]), id = LeafText(idElements[0]);
    if (id.empty())
        return;
    names.push_back(name);
    ids.push_back(id);
    // Subprojects recurse, and each level adds its own name in front: project App with id 3
    // holding Mobile with id 7 gives names App and App/Mobile with ids 3 and 7. A subproject that
    // fails the name and id rule is dropped together with its own subtree.
    for (const AnsiString& subprojects : ChildElements(item, "subprojects"))
        for (const AnsiString& sub : ChildElements(subprojects, "item")) {
            std::vector<WideString> subNames, subIds;
            ReadProjectTree(sub, subNames, subIds);
            for (size_t i = 0; i < subNames.size(); ++i) {
                names.push_back(name + u"/" + subNames[i]);
                ids.push_back(subIds[i]);
            }
        }
}

} // namespace

// Each item of the return element is a top-level project, and its subproject paths follow it in
// order, so names and ids stay index-aligned.
void ReadProjectList(const AnsiString& reply, std::vector<WideString>& names, std::vector<WideString>& ids)
{
    names.clear();
    ids.clear();
    for (const AnsiString& item : ChildElements(ExtractXml(reply, "<return"), "item")) {
        std::vector<WideString> n, i;
        ReadProjectTree(item, n, i);
        names.insert(names.end(), n.begin(), n.end());
        ids.insert(ids.end(), i.begin(), i.end());
    }
}

// When logon is set, the credentials come before the ns1 parameters and the Base64 file content
// after them, all inside the method element. ns2 goes after that element but still inside the
// Body, which is where UploadBugToMantis puts the objects the issue refers to.
bool TTrackerClient::MantisCall(const AnsiString& method, AnsiString& reply, bool logon, const AnsiString& ns1,
                                const AnsiString& ns2, const std::string* file)
{
    // The prefixes used by the values are declared on the envelope.
    AnsiString body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:ns2=\"ns2\"><SOAP-ENV:Body><ns1:" +
                      method + " xmlns:ns1=\"ns1\">";
    if (logon)
        body += Str("username", fUser) + Str("password", fPassword);
    body += ns1;
    if (file)
        body += Typed("content", "xsd:base64Binary", Base64EncodeStr(*file));
    body += "</ns1:" + method + ">" + ns2 + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const bool sent = fHttp.PostRaw(fHttp.basePath() + FScript, body, "text/xml", reply);
    // Success needs a return element, so an answer without one counts as a failure even with a
    // good HTTP status.
    if (sent && !ExtractXml(reply, "<return").empty())
        return true;
    // A fault tells its reason whatever the status it came with (SOAP servers
    // send theirs with 500).
    const AnsiString fault = ExtractXml(sent ? reply : fHttp.failedReply(), "<faultstring");
    if (!fault.empty() || (sent && !reply.empty()))
        fHttp.SetLastErrorStr(WideStrToUtf8(XmlText(fault)));
    // The reply is cleared on failure, so a caller that ignores the result finds nothing stale to
    // read.
    reply.clear();
    return false;
}

// names and ids stay index-aligned: an item without a name or id element adds an empty string, and
// only the first of each is read.
void TTrackerClient::MantisItems(const AnsiString& reply, std::vector<WideString>& names, std::vector<WideString>* ids)
{
    names.clear();
    if (ids)
        ids->clear();
    for (const AnsiString& item : ChildElements(ExtractXml(reply, "<return"), "item")) {
        const std::vector<AnsiString> name = ChildElements(item, "name"), id = ChildElements(item, "id");
        names.push_back(name.empty() ? WideString() : LeafText(name[0]));
        if (ids)
            ids->push_back(id.empty() ? WideString() : LeafText(id[0]));
    }
}

bool TTrackerClient::InitMantis()
{
    // Once the version call has succeeded, later calls do no network work and return the logon
    // result from then; logon is not tried again.
    if (FServerOk)
        return FServerOk && FLogonOk;
    FScript = Script;
    AnsiString reply;
    if (MantisCall("mc_version", reply, false, {}))
        FVersion = XmlText(ExtractXml(reply, "<return"));
    // An empty version, from a failed call or an empty return element, means no server, and logon
    // is not tried.
    FServerOk = !FVersion.empty();
    if (!FServerOk)
        return false;
    Progress(50);
    if (!MantisCall("mc_projects_get_user_accessible", reply, true, {}))
        return false;
    Progress(100);
    FLogonOk = true;
    ReadProjectList(reply, FProjects, FProjectIds);
    AnsiString access;
    // When the enum lists a developer level, its id goes with every users query; without it, that
    // query carries no access element.
    if (MantisCall("mc_enum_access_levels", reply, true, {})) {
        std::vector<WideString> names, ids;
        MantisItems(reply, names, &ids);
        for (size_t i = 0; i < names.size(); ++i)
            if (EqualsNoCaseW(names[i], u"developer")) {
                access = Typed("access", "xsd:integer", XmlEscape(ids[i]));
                break;
            }
    }
    Progress(150);
    // Three reads per project share 700 per mille.
    const std::int64_t reads = 3 * std::int64_t(FProjects.size());
    const auto projectRead = [&](size_t project, int read) {
        const std::int64_t done = 3 * std::int64_t(project) + read;
        // Whole steps per read while there are any; beyond 233 projects they
        // would all be 0, and the bar follows the share of the reads done.
        const std::int64_t step = 700 / std::int64_t(FProjects.size()) / 3;
        // With 10 projects the step is 700 / 10 / 3 = 23, so after the last read the bar stands at
        // 150 + 23 * 30 = 840. With 300 projects the step is 0, and read 900 of 900 gives 150 +
        // 700 = 850. The lambda runs only inside the loop, so an empty project list never divides
        // by zero.
        Progress(int((step > 0 ? step * done : 700 * done / reads) + 150));
    };
    for (size_t i = 0; i < FProjects.size(); ++i) {
        const AnsiString project = Typed("project_id", "xsd:integer", XmlEscape(FProjectIds[i]));
        std::vector<WideString> list, ids;
        if (MantisCall("mc_project_get_categories", reply, true, project))
            for (const AnsiString& item : ChildElements(ExtractXml(reply, "<return"), "item")) {
                // Categories come as plain text items. Each category, version and user is paired
                // with its project in a parallel list, so equal names in different projects stay
                // apart.
                FAreas.push_back(LeafText(item));
                FAreaProjects.push_back(FProjects[i]);
            }
        projectRead(i, 1);
        if (MantisCall("mc_project_get_versions", reply, true, project)) {
            // MantisItems clears list and ids on each call, so reusing them across projects adds
            // nothing twice.
            MantisItems(reply, list, nullptr);
            FVersions.insert(FVersions.end(), list.begin(), list.end());
            FVersionProjects.insert(FVersionProjects.end(), list.size(), FProjects[i]);
        }
        projectRead(i, 2);
        if (MantisCall("mc_project_get_users", reply, true, project + access)) {
            MantisItems(reply, list, &ids);
            FUsers.insert(FUsers.end(), list.begin(), list.end());
            FUserIds.insert(FUserIds.end(), ids.begin(), ids.end());
            FUserProjects.insert(FUserProjects.end(), list.size(), FProjects[i]);
        }
        projectRead(i, 3);
    }
    if (MantisCall("mc_enum_priorities", reply, true, {}))
        MantisItems(reply, FPriorities, &FPriorityIds);
    Progress(900);
    if (MantisCall("mc_enum_severities", reply, true, {}))
        MantisItems(reply, FSeverities, &FSeverityIds);
    Progress(950);
    return FServerOk && FLogonOk;
}

bool TTrackerClient::UploadBugToMantis(const TTrackerIssue& issue, const std::vector<THttpFile>& files)
{
    if (!InitMantis())
        return false;
    // Without a project the account may file in, there is no id to send.
    if (FProjectIds.empty()) {
        fHttp.SetLastErrorStr("No Mantis project to file the issue in");
        return false;
    }
    // Priority and severity start as normal and crash. Version, handler, priority and severity are
    // cleared when their check fails and are then left out of the issue. Area and project are sent
    // however their check turns out.
    WideString project = issue.project, area = issue.area, version = issue.version, assignTo = issue.assignTo;
    WideString priority = u"normal", severity = u"crash", os = issue.os;
    if (!CheckDoubleListValue(version, FVersions, project, FVersionProjects))
        version.clear();
    if (!CheckDoubleListValue(assignTo, FUsers, project, FUserProjects, &FUserIds))
        assignTo.clear();
    if (!CheckListValue(priority, FPriorities, &FPriorityIds))
        priority.clear();
    if (!CheckListValue(severity, FSeverities, &FSeverityIds))
        severity.clear();
    CheckDoubleListValue(area, FAreas, project, FAreaProjects);
    CheckListValue(project, FProjects, &FProjectIds);
    if (os.size() > 1)
        if (const int at = FindTextW(u"build", os, 2, int(os.size())); at > 1)
            os.resize(size_t(at - 2));
    // The OS text is kept to at most 31 characters.
    if (os.size() >= 32)
        os.resize(31);
    // The issue uses SOAP multi-references: IssueData has id 1 and points at project, handler,
    // priority and severity by ids 2 to 5, and the method's issue parameter points at id 1. Each
    // reference and its object are added under the same condition, so every href has its target.
    const auto ref = [](const AnsiString& element, const char* id) { return "<" + element + " href=\"#" + id + "\"/>"; };
    AnsiString data = "<ns2:IssueData id=\"1\" xsi:type=\"ns2:IssueData\" xmlns:ns2=\"ns2\">" + ref("project", "2");
    if (!version.empty())
        data += Str("version", version);
    if (!assignTo.empty())
        data += ref("handler", "3");
    if (!priority.empty())
        data += ref("priority", "4");
    if (!severity.empty())
        data += ref("severity", "5");
    data += Str("summary", issue.title) + Str("category", area) + Str("os", os) +
            Str("description", issue.description) + "</ns2:IssueData>";
    const auto object = [](const char* element, const char* id, const char* type, const WideString& value) {
        return AnsiString("<ns2:") + element + " id=\"" + id + "\" xsi:type=\"ns2:" + type + "\">" +
               Typed("id", "xsd:long", XmlEscape(value)) + "</ns2:" + element + ">";
    };
    data += object("project", "2", "ObjectRef", project);
    if (!assignTo.empty())
        data += object("handler", "3", "AccountData", assignTo);
    if (!priority.empty())
        data += object("priority", "4", "ObjectRef", priority);
    if (!severity.empty())
        data += object("severity", "5", "ObjectRef", severity);
    AnsiString reply;
    if (!MantisCall("mc_issue_add", reply, true, "<issue href=\"#1\"/>", data))
        return false;
    Progress(1000);
    // The new issue's id is the return text. It is stored before the attachments go, so it stays
    // set even when an attachment fails.
    const WideString id = XmlText(ExtractXml(reply, "<return"));
    if (id.empty())
        return false;
    MantisIssueId = WideStrToUtf8(id);
    // Empty files are skipped. The first failed upload stops the loop and returns false, even
    // though the issue has already been filed.
    for (size_t i = 0; i < files.size(); ++i) {
        const THttpFile& file = files[i];
        if (file.bytes.empty())
            continue;
        const AnsiString params = Typed("issue_id", "xsd:long", XmlEscape(id)) + Str("name", file.sendAs) +
                                  Str("file_type", MimeTypeOfFile(file.sendAs));
        if (!MantisCall("mc_issue_attachment_add", reply, true, params, {}, &file.bytes))
            return false;
        Progress(1000, int(i));
    }
    return true;
}

} // namespace krl
