#pragma once
// The bug-tracker uploads on top of the HTTP client: FogBugz (XML API),
// Bugzilla (XML-RPC) and Mantis (SOAP). Each reads the tracker's lists, fits
// the configured names to them and files the report with its attachments.
// Every value goes into the XML escaped, and passwords never go into a URL.

#include "crash/KrlHttp.h"

#include <functional>
#include <utility>
#include <vector>

namespace krl {

// What a tracker files as the new case.
struct TTrackerIssue {
    WideString title, description, project, area, assignTo;
    WideString version, computer, os, crc, email;
};

using TFieldList = std::vector<std::pair<WideString, WideString>>;

// The id of the last Mantis issue made.
extern AnsiString MantisIssueId;

class TTrackerClient {
public:
    TTrackerClient(THttp& http, const WideString& user, const WideString& password);
    ~TTrackerClient();
    TTrackerClient(const TTrackerClient&) = delete;
    TTrackerClient& operator=(const TTrackerClient&) = delete;

    // Told the progress of the upload in per mille: file -1 for the connection
    // and the reading of the tracker's lists, file i once attachment i is in.
    void SetProgress(std::function<void(int file, int perMille)> progress) { fProgress = std::move(progress); }

    bool InitFogBugz();
    bool UploadBugToFogBugz(const TTrackerIssue& issue, const TFieldList& fields, const std::vector<THttpFile>& files);
    bool InitBugZilla();
    bool UploadBugToBugZilla(const TTrackerIssue& issue, const std::vector<THttpFile>& files);
    // True when Bugzilla knows the user (asked with the logon).
    bool VerifyBugZillaUser(const WideString& user);
    bool InitMantis();
    bool UploadBugToMantis(const TTrackerIssue& issue, const std::vector<THttpFile>& files);

    // A Bugzilla struct member, left out when the value is empty.
    static AnsiString BugZillaParam(const AnsiString& name, const AnsiString& type, const WideString& value,
                                    bool array = false);

    AnsiString FScript;
    bool FServerOk = false;
    bool FLogonOk = false;
    WideString FVersion;
    std::vector<WideString> FProjects, FProjectIds, FAreas, FAreaProjects, FCategories, FPriorities, FPriorityIds,
        FSeverities, FSeverityIds, FOss, FPlatforms, FVersions, FVersionProjects, FUsers, FUserIds, FUserProjects;

private:
    bool FogBugzCall(const AnsiString& command, AnsiString& reply, const TFieldList& params, bool post = false);
    bool BugZillaCall(const AnsiString& method, AnsiString& reply, bool logon, const AnsiString& params,
                      const std::string* file = nullptr);
    void ReadProductMembers(const AnsiString& reply, const WideString& product, const AnsiString& memberName,
                            std::vector<WideString>& projects, std::vector<WideString>& names);
    bool MantisCall(const AnsiString& method, AnsiString& reply, bool logon, const AnsiString& ns1,
                    const AnsiString& ns2 = {}, const std::string* file = nullptr);
    void MantisItems(const AnsiString& reply, std::vector<WideString>& names, std::vector<WideString>* ids);

    void Progress(int perMille, int file = -1) const
    {
        if (fProgress)
            fProgress(file, perMille);
    }

    THttp& fHttp;
    WideString fUser, fPassword;
    std::function<void(int, int)> fProgress;
};

// Mantis project lists: names as paths ("parent/child") with their ids.
void ReadProjectList(const AnsiString& reply, std::vector<WideString>& names, std::vector<WideString>& ids);

} // namespace krl
