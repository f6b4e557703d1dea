/*
 * Files crash reports into FogBugz through its XML API and into Bugzilla through XML-RPC, over the
 * shared HTTP client. An Init call checks the server, tests the logon and caches the tracker's
 * lists in the public F-members. Each upload calls Init first, fits the issue's names to those
 * lists with CheckListValue and CheckDoubleListValue, then posts the case and its files. FScript
 * holds the endpoint path that every later call is sent to, so it must be set before the first
 * call. Progress goes to the optional callback in per mille.
 */
#include "crash/KrlTrackers.h"

#include "crash/KrlCrypt.h"
#include "crash/KrlMailText.h"
#include "crash/KrlStoredPassword.h"
#include "crash/KrlTrackerXml.h"

#include <QString>

namespace krl {

namespace {

// Query values are sent as UTF-8 with the characters of EscapeSetA written as %-escapes; names are
// sent as they are.
AnsiString UrlValue(const WideString& value) { return EscapeChars(WideStrToUtf8(value), EscapeSetA(), '%'); }

// Replaces the first field whose name matches (ignoring case) and keeps its place, else appends,
// so a later value always wins over a report field of the same name.
void SetField(TFieldList& fields, const WideString& name, const WideString& value)
{
    for (auto& [n, v] : fields)
        if (EqualsNoCaseW(n, name)) {
            v = value;
            return;
        }
    fields.emplace_back(name, value);
}

// The string value of the member "version" of an XML-RPC struct.
AnsiString VersionMember(const AnsiString& reply)
{
    // The inner call picks the member whose "name" child is "version"; the outer call takes its
    // raw string, which still needs XmlText.
    return ExtractXml(ExtractXml(reply, "<member>", 0, "name", "version"), "<string>");
}

} // namespace

TTrackerClient::TTrackerClient(THttp& http, const WideString& user, const WideString& password)
    : fHttp(http), fUser(user), fPassword(password)
{
}

TTrackerClient::~TTrackerClient() { WipeText(fPassword); }

// ---- FogBugz ----

bool TTrackerClient::FogBugzCall(const AnsiString& command, AnsiString& reply, const TFieldList& params, bool post)
{
    // Example: command "listPeople" with {token, "xyz"} gives "cmd=listPeople&token=xyz".
    AnsiString query = "cmd=" + command;
    for (const auto& [name, value] : params)
        query += "&" + WideStrToUtf8(name) + "=" + UrlValue(value);
    const AnsiString script = fHttp.basePath() + FScript;
    // A logon goes as a form post, so that the password is in no URL or log.
    const bool ok = post ? fHttp.PostRaw(script, query, "application/x-www-form-urlencoded", reply)
                         : fHttp.Get(script + "?" + query, reply);
    // The tracker's error tells the reason, also when it came with a failing status.
    const WideString error = XmlText(ExtractXml(ok ? reply : fHttp.failedReply(), "<error"));
    // A tracker error always wins: it becomes the last error text, and the reply is emptied so the
    // call reports failure.
    if (!error.empty()) {
        fHttp.SetLastErrorStr(WideStrToUtf8(error));
        reply.clear();
    } else if (!ok) {
        reply.clear();
    } else if (!reply.empty()) {
        // On success only the content of <response> is kept, so a reply without that element also
        // counts as a failure.
        reply = ExtractXml(reply, "<response>");
    }
    return !reply.empty();
}

bool TTrackerClient::InitFogBugz()
{
    // Once a usable server was seen, later calls send no request and return the stored outcome,
    // including an earlier failed logon.
    if (FServerOk)
        return FServerOk && FLogonOk;
    AnsiString reply;
    if (!fHttp.Get(fHttp.basePath() + "/api.xml", reply) || reply.empty())
        return false;
    const AnsiString minVersion = ExtractXml(reply, "<minversion>");
    // The server is accepted only when <minversion> is present and its number is at most 8.
    FServerOk = !minVersion.empty() && std::atoi(minVersion.c_str()) <= 8;
    FVersion = XmlText(ExtractXml(reply, "<version>"));
    // The URL loses its last character here and gains a leading "/" below; for example "api.asp?"
    // becomes "/api.asp".
    FScript = ExtractXml(reply, "<url>");
    if (!FScript.empty())
        FScript.pop_back();
    if (!FServerOk || FScript.empty())
        return false;
    Progress(111);
    FScript = "/" + FScript;
    WideString token;
    if (FogBugzCall("logon", reply, {{u"email", fUser}, {u"password", fPassword}}, true)) {
        Progress(222);
        token = XmlText(ExtractXml(reply, "<token>"));
    }
    // Without a token nothing is listed and Init fails, though FServerOk stays true.
    FLogonOk = !token.empty();
    if (!FLogonOk)
        return false;
    if (FogBugzCall("listProjects", reply, {{u"fWrite", u"1"}, {u"token", token}})) {
        Progress(333);
        ExtractXml(reply, "<project>", 0, "sProject", {}, false, &FProjects);
        if (!FProjects.empty()) {
            if (FogBugzCall("listAreas", reply, {{u"fWrite", u"1"}, {u"token", token}})) {
                Progress(444);
                // Area names and their projects come from the same <area> elements into two
                // parallel lists, which CheckDoubleListValue pairs by index.
                ExtractXml(reply, "<area>", 0, "sArea", {}, false, &FAreas);
                ExtractXml(reply, "<area>", 0, "sProject", {}, false, &FAreaProjects);
            }
            if (FogBugzCall("listCategories", reply, {{u"token", token}}))
                ExtractXml(reply, "<category>", 0, "sCategory", {}, false, &FCategories);
            Progress(555);
            if (FogBugzCall("listPriorities", reply, {{u"token", token}}))
                ExtractXml(reply, "<priority>", 0, "sPriority", {}, false, &FPriorities);
            Progress(666);
            if (FogBugzCall("listPeople", reply, {{u"token", token}}))
                ExtractXml(reply, "<person>", 0, "sFullName", {}, false, &FUsers);
            Progress(777);
        }
        // The token is given up after listing; each upload logs on again.
        FogBugzCall("logoff", reply, {{u"token", token}});
        Progress(888);
    }
    return FServerOk && FLogonOk;
}

bool TTrackerClient::UploadBugToFogBugz(const TTrackerIssue& issue, const TFieldList& reportFields,
                                        const std::vector<THttpFile>& files)
{
    if (!InitFogBugz())
        return false;
    AnsiString reply;
    WideString token;
    // A fresh token for this upload, given up below whether or not the case was made.
    if (FogBugzCall("logon", reply, {{u"email", fUser}, {u"password", fPassword}}, true))
        token = XmlText(ExtractXml(reply, "<token>"));
    if (token.empty())
        return false;
    std::vector<THttpFile> named = files;
    // Attachments are posted under the fields File1, File2, …, matching the nFileCount sent with
    // the case.
    for (size_t i = 0; i < named.size(); ++i)
        named[i].field = u"File" + QString::number(i + 1).toStdU16String();
    Progress(1000);
    WideString project = issue.project, area = issue.area, category = u"bug", assignTo = issue.assignTo;
    // An unknown project clears both project and area. A known project takes its area, then its
    // "not spam" area, and otherwise no area, which drops the first area CheckDoubleListValue
    // substitutes.
    if (!CheckListValue(project, FProjects)) {
        project.clear();
        area.clear();
    } else if (!CheckDoubleListValue(area, FAreas, project, FAreaProjects)) {
        area = u"not spam";
        if (!CheckDoubleListValue(area, FAreas, project, FAreaProjects))
            area.clear();
    }
    // Category starts as "bug"; without a match it becomes the first listed category.
    CheckListValue(category, FCategories);
    // An unmatched assignee is cleared instead of becoming the first listed person.
    if (!CheckListValue(assignTo, FUsers))
        assignTo.clear();
    TFieldList fields = reportFields;
    const std::pair<const char16_t*, WideString> caseFields[] = {
        {u"cmd", u"new"}, {u"token", token}, {u"sTitle", issue.title}, {u"sEvent", issue.description},
        {u"sProject", project}, {u"sArea", area}, {u"sCategory", category}, {u"sPersonAssignedTo", assignTo},
        {u"sVersion", issue.version}, {u"sComputer", issue.computer}, {u"sCustomerEmail", issue.email},
        {u"ixMailbox", issue.email}, {u"sScoutDescription", issue.crc},
        {u"nFileCount", QString::number(named.size()).toStdU16String()}};
    // The case fields are set last, so they override report fields of the same names.
    for (const auto& [name, value] : caseFields)
        SetField(fields, name, value);
    const bool posted = fHttp.Post(fHttp.basePath() + FScript, fields, named, reply);
    // The case counts as made only when the reply names a new case with an ixBug attribute.
    const bool made = posted && FindTextA("<case ixBug=", reply, 1, int(reply.size())) > 0;
    FogBugzCall("logoff", reply, {{u"token", token}});
    return made;
}

// ---- Bugzilla ----

AnsiString TTrackerClient::BugZillaParam(const AnsiString& name, const AnsiString& type, const WideString& value,
                                         bool array)
{
    // An empty value yields no member at all. Example: ("ids", "int", u"12", true) gives
    // "<member><name>ids</name><value><array><data><value><int>12</int></value></data></array></value></member>".
    if (value.empty())
        return {};
    const AnsiString typed = "<" + type + ">" + XmlEscape(value) + "</" + type + ">";
    return "<member><name>" + name + "</name><value>" +
           (array ? "<array><data><value>" + typed + "</value></data></array>" : typed) + "</value></member>";
}

bool TTrackerClient::BugZillaCall(const AnsiString& method, AnsiString& reply, bool logon, const AnsiString& params,
                                  const std::string* file)
{
    // All arguments go in one struct parameter: the logon members first, then params, then the
    // file as a base64 "data" member.
    AnsiString body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodCall><methodName>" + method +
                      "</methodName><params><param><value><struct>";
    if (logon)
        body += BugZillaParam("Bugzilla_login", "string", fUser) + BugZillaParam("Bugzilla_password", "string", fPassword);
    body += params;
    if (file)
        body += "<member><name>data</name><value><base64>" + Base64EncodeStr(*file) + "</base64></value></member>";
    body += "</struct></value></param></params></methodCall>";
    const bool sent = fHttp.PostRaw(fHttp.basePath() + FScript, body, "text/xml", reply);
    if (sent && !reply.empty()) {
        // Success means the reply has a value under <methodResponse><params>; a fault reply has
        // none and falls through to the error handling.
        const AnsiString value = ExtractXml(reply, "<methodResponse>|<params>|<value>");
        if (!value.empty()) {
            reply = value;
            return true;
        }
    }
    // A fault tells its reason whatever the status it came with.
    const AnsiString& answer = sent ? reply : fHttp.failedReply();
    const AnsiString fault = ExtractXml(answer, "<fault>|<member>", 0, "name", "faultString");
    // A fault's faultString becomes the last error; a non-empty reply that is neither a result nor
    // a fault sets an empty error text.
    if (!fault.empty() || (sent && !reply.empty()))
        fHttp.SetLastErrorStr(WideStrToUtf8(XmlText(ExtractXml(fault, "<string>"))));
    reply.clear();
    return false;
}

bool TTrackerClient::VerifyBugZillaUser(const WideString& user)
{
    // The endpoint is set here too, so this check works without InitBugZilla.
    FScript = "/xmlrpc.cgi";
    AnsiString reply;
    return BugZillaCall("User.get", reply, true, BugZillaParam("names", "string", user, true)) &&
           !ExtractXml(reply, "<array>|<value>").empty();
}

void TTrackerClient::ReadProductMembers(const AnsiString& reply, const WideString& product,
                                        const AnsiString& memberName, std::vector<WideString>& projects,
                                        std::vector<WideString>& names)
{
    // Takes the product struct whose "name" member holds the product, then its member named
    // memberName, then the name of each entry in it. The product is pushed once per name, so the
    // two lists stay aligned by index.
    const AnsiString productStruct =
        ExtractXml(reply, "<struct>|<struct>|<member>", 2, "name", WideStrToUtf8(product), true);
    const AnsiString member = ExtractXml(productStruct, "<member>", 0, "name", memberName);
    std::vector<WideString> found;
    ExtractXml(member, "<member>", 0, "name", {}, true, &found);
    for (const WideString& name : found) {
        names.push_back(name);
        projects.push_back(product);
    }
}

namespace {

bool ReadFieldValues(const AnsiString& reply, const AnsiString& fieldName, std::vector<WideString>& list)
{
    // Same walk for a field from Bug.fields: the struct named fieldName, its "values" member, then
    // each value's name. The result is true when the list holds any entry afterwards.
    const AnsiString field = ExtractXml(reply, "<struct>|<struct>|<member>", 2, "name", fieldName, true);
    const AnsiString values = ExtractXml(field, "<member>", 0, "name", "values");
    ExtractXml(values, "<member>", 0, "name", {}, true, &list);
    return !list.empty();
}

} // namespace

bool TTrackerClient::InitBugZilla()
{
    if (FServerOk)
        return FServerOk && FLogonOk;
    FScript = "/xmlrpc.cgi";
    AnsiString reply;
    // The version is asked without logon, so a reachable server is told apart from bad
    // credentials.
    if (BugZillaCall("Bugzilla.version", reply, false, {}))
        FVersion = XmlText(VersionMember(reply));
    FServerOk = !FVersion.empty();
    if (!FServerOk)
        return false;
    Progress(167);
    // The logon is tested by repeating the version call with credentials; empty credentials fail
    // without a request.
    FLogonOk = !fUser.empty() && !fPassword.empty() && BugZillaCall("Bugzilla.version", reply, true, {});
    Progress(333);
    if (!FLogonOk)
        return false;
    if (BugZillaCall("Product.get_enterable_products", reply, false, {})) {
        Progress(500);
        // The product ids struct of the first reply is sent back as the parameters of Product.get.
        if (BugZillaCall("Product.get", reply, false, ExtractXml(reply, "<struct>"))) {
            Progress(667);
            // Collects the name of each product struct in the Product.get reply.
            ExtractXml(reply, "<struct>|<struct>|<member>", 3, "name", {}, true, &FProjects);
        }
    }
    if (!FProjects.empty()) {
        FAreas.clear();
        FAreaProjects.clear();
        FVersions.clear();
        FVersionProjects.clear();
        // This must run before Bug.fields, because that call overwrites reply, which still holds
        // the Product.get details.
        for (const WideString& product : FProjects) {
            ReadProductMembers(reply, product, "components", FAreaProjects, FAreas);
            ReadProductMembers(reply, product, "versions", FVersionProjects, FVersions);
        }
        if (BugZillaCall("Bug.fields", reply, false, {})) {
            ReadFieldValues(reply, "priority", FPriorities);
            if (!ReadFieldValues(reply, "bug_severity", FSeverities))
                ReadFieldValues(reply, "severity", FSeverities);
            ReadFieldValues(reply, "op_sys", FOss);
            if (!ReadFieldValues(reply, "rep_platform", FPlatforms))
                ReadFieldValues(reply, "platform", FPlatforms);
        }
        Progress(833);
    }
    return FServerOk && FLogonOk;
}

bool TTrackerClient::UploadBugToBugZilla(const TTrackerIssue& issue, const std::vector<THttpFile>& files)
{
    if (!InitBugZilla())
        return false;
    WideString project = issue.project, area = issue.area, version = issue.version, os = issue.os;
    // Each default is kept when listed, else the first entry of its list replaces it. Area and
    // version fall back to the first entry listed for the chosen product.
    WideString priority = u"P2", severity = u"normal", platform = u"PC";
    CheckListValue(project, FProjects);
    CheckDoubleListValue(area, FAreas, project, FAreaProjects);
    CheckDoubleListValue(version, FVersions, project, FVersionProjects);
    // An unmatched OS tries "other", and if that is missing too, takes the first listed OS.
    if (!CheckListValue(os, FOss)) {
        os = u"other";
        CheckListValue(os, FOss);
    }
    CheckListValue(priority, FPriorities);
    CheckListValue(severity, FSeverities);
    CheckListValue(platform, FPlatforms);
    WideString alias = issue.crc;
    // Example: crc "12AB, 34CD" gives alias "12AB34CD".
    std::erase_if(alias, [](char16_t c) { return c == u' ' || c == u','; });
    const AnsiString params = BugZillaParam("product", "string", project) + BugZillaParam("component", "string", area) +
                              BugZillaParam("summary", "string", issue.title) +
                              BugZillaParam("version", "string", version) +
                              BugZillaParam("description", "string", issue.description) +
                              BugZillaParam("op_sys", "string", os) + BugZillaParam("alias", "string", alias) +
                              BugZillaParam("priority", "string", priority) +
                              BugZillaParam("severity", "string", severity) +
                              BugZillaParam("platform", "string", platform) +
                              BugZillaParam("assigned_to", "string", issue.assignTo);
    AnsiString reply;
    if (!BugZillaCall("Bug.create", reply, true, params))
        return false;
    Progress(1000);
    // The new bug's id is the <int> of the "id" member; without it the upload fails and no files
    // are sent.
    const WideString id = XmlText(ExtractXml(ExtractXml(reply, "<member>", 0, "name", "id"), "<int>"));
    if (id.empty())
        return false;
    for (size_t i = 0; i < files.size(); ++i) {
        const THttpFile& file = files[i];
        // Empty files are skipped, but i still counts them, so progress indexes match the files
        // vector.
        if (file.bytes.empty())
            continue;
        const AnsiString attach = BugZillaParam("exclude_fields", "string", u"data", true) +
                                  BugZillaParam("ids", "int", id, true) +
                                  BugZillaParam("file_name", "string", file.sendAs) +
                                  BugZillaParam("summary", "string", file.sendAs) +
                                  BugZillaParam("content_type", "string", MimeTypeOfFile(file.sendAs));
        // Each file is its own call against the new id; the first failure returns false, and the
        // bug stays filed.
        if (!BugZillaCall("Bug.add_attachment", reply, true, attach, &file.bytes))
            return false;
        Progress(1000, int(i));
    }
    return true;
}

} // namespace krl
