#include "crash/KrlBugReportFile.h"

#include "crash/KrlReport.h"
#include "crash/KrlTools.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {

std::function<void()> BugReportHalfWrittenHook;

namespace {

const std::string CrlfDate = "\r\ndate/time";

bool IsNameRest(const WideString& text, size_t from, size_t& colon)
{
    size_t i = from;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && text[i] == u':') {
        colon = i;
        return true;
    }
    return false;
}

// Duplicate key of a report: empty when it is not to be matched.
WideString DuplicateKey(const WideString& report, TIKXSettings& s)
{
    const WideString crc = ReportHeaderValue(report, u"callstack crc");
    if (crc.size() != 31)
        return {};
    const bool exception = !ReportHeaderValue(report, u"exception class").empty();
    if (exception ? !s.GetNoDupExcepts() : !s.GetNoDupFreezes())
        return {};
    switch (exception ? s.GetDupExceptDef() : s.GetDupFreezeDef()) {
    case TKXDupDef::ddExceptAddrIdentical: return crc.substr(0, 9);
    case TKXDupDef::ddCrashStackIdentical: return crc.substr(0, 20);
    default: return crc;
    }
}

bool SameBuild(const WideString& oldReport, const WideString& report)
{
    for (const char16_t* name : {u"executable", u"current module", u"exception class", u"version"})
        if (ReportHeaderValue(oldReport, name) != ReportHeaderValue(report, name))
            return false;
    if (!ReportHeaderValue(oldReport, u"version").empty())
        return true;
    for (const char16_t* name : {u"exec. date/time", u"module date/time"})
        if (ReportHeaderValue(oldReport, name) != ReportHeaderValue(report, name))
            return false;
    return true;
}

// The report with a "count" line right after its "callstack crc" line.
WideString WithCount(const WideString& report, std::int64_t count)
{
    const size_t at = report.find(u"\r\ncallstack crc");
    if (at == WideString::npos)
        return report;
    const size_t colon = report.find(u':', at + 2);
    size_t lineEnd = report.find(u"\r\n", at + 2);
    if (lineEnd == WideString::npos)
        lineEnd = report.size();
    const int width = int(colon - (at + 2));
    const WideString line = u"\r\n" + PadToWidthW(u"count", -width, u' ') + u": " + Int64ToDecW(count);
    return report.substr(0, lineEnd) + line + report.substr(lineEnd);
}

// Cuts the earlier report that the new one repeats; the new report gets its count.
void CutDuplicate(std::string& file, WideString& report, const WideString& key)
{
    const std::string needle = ": " + WideStrToUtf8(key);
    size_t pos = file.size();
    while (pos > 0) {
        const size_t hit = file.rfind(needle, pos - 1);
        if (hit == std::string::npos)
            return;
        pos = hit;
        size_t start = file.rfind(CrlfDate, hit);
        if (start != std::string::npos)
            start += 2;
        else if (file.compare(0, 9, "date/time") == 0)
            start = 0;
        else
            continue;
        size_t end = file.find(CrlfDate, hit);
        end = end == std::string::npos ? file.size() : end + 2;
        const WideString old = Utf8ToWideStr(file.substr(start, end - start));
        if (!SameBuild(old, report))
            continue;
        const WideString countText = ReportHeaderValue(old, u"count");
        const std::int64_t n = countText.empty() ? 1 : std::atoll(WideStrToUtf8(countText).c_str());
        report = WithCount(report, (n > 0 ? n : 1) + 1);
        file.erase(start, end - start);
        return;
    }
}

void TrimToLimit(std::string& file, std::uint64_t limit)
{
    for (size_t p = file.find(CrlfDate, 1); p != std::string::npos; p = file.find(CrlfDate, p + 1))
        if (file.size() - p < limit - limit / 4) {
            file.erase(0, p + 2);
            return;
        }
}

std::string ReadFile(int fd)
{
    std::string data;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, size_t(n));
    return data;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Replaces the file by its new content: temporary file in the same folder,
// fsync, rename, fsync of the folder; all under an exclusive lock of the
// folder, so that two saves cannot interleave. False when the folder does not
// take the temporary file.
bool RewriteFile(const std::string& path, const WideString& report, TIKXSettings& settings,
                 bool& folderUsable)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    folderUsable = false;
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    bool ok = false;
    if (flock(dirFd, LOCK_EX) == 0) {
        std::string temp = path + ".XXXXXX";
        const int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd >= 0) {
            folderUsable = true;
            std::string old;
            struct stat st {};
            const int oldFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (oldFd >= 0) {
                old = ReadFile(oldFd);
                fstat(oldFd, &st);
                close(oldFd);
            }
            const std::string content = MergeBugReport(old, report, settings);
            const size_t half = content.size() / 2;
            ok = WriteAll(fd, content.data(), half);
            if (ok && BugReportHalfWrittenHook)
                BugReportHalfWrittenHook();
            ok = ok && WriteAll(fd, content.data() + half, content.size() - half);
            ok = ok && fchmod(fd, oldFd >= 0 ? (st.st_mode & 07777) : 0644) == 0;
            ok = ok && fsync(fd) == 0;
            ok = close(fd) == 0 && ok;
            ok = ok && rename(temp.c_str(), path.c_str()) == 0;
            if (ok)
                fsync(dirFd);
            else
                unlink(temp.c_str());
        }
        flock(dirFd, LOCK_UN);
    }
    close(dirFd);
    return ok;
}

} // namespace

WideString ProposedSaveName(const WideString& setting)
{
    const WideString folder = setting.find_first_of(u"/\\") != WideString::npos
                                  ? FolderOfPath(ExpandRelativePath(setting))
                                  : SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, true);
    return folder + FileNameOfPath(setting);
}

WideString ReportHeaderValue(const WideString& report, const WideString& name)
{
    const size_t headerEnd = std::min(report.find(u"\r\n\r\n"), report.size());
    for (size_t at = report.find(u"\r\n" + name); at != WideString::npos && at < headerEnd;
         at = report.find(u"\r\n" + name, at + 2)) {
        size_t colon = 0;
        if (!IsNameRest(report, at + 2 + name.size(), colon) || colon >= headerEnd)
            continue;
        size_t end = report.find(u"\r\n", colon);
        end = std::min(end == WideString::npos ? report.size() : end, headerEnd);
        return TrimmedW(report.substr(colon + 1, end - colon - 1));
    }
    return {};
}

WideString ReportSectionText(const WideString& report, const WideString& title)
{
    const WideString head = u"\r\n\r\n" + title + u':';
    const size_t at = report.find(head);
    if (at == WideString::npos)
        return {};
    const size_t start = at + head.size();
    const size_t end = report.find(u"\r\n\r\n", start);
    return report.substr(start, end == WideString::npos ? WideString::npos : end - start);
}

bool CreateFolderChain(const WideString& filePath)
{
    WideString folder = FolderOfPath(filePath);
    while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\'))
        folder.pop_back();
    if (folder.empty())
        return false;
    const std::string path = WideStrToUtf8(folder);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    CreateFolderChain(folder);
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string MergeBugReport(const std::string& old, const WideString& report, TIKXSettings& settings)
{
    WideString entry = report;
    if (!settings.GetAppendBugReports())
        return WideStrToUtf8(entry + u"\r\n\r\n");
    std::string file = old;
    const WideString key = file.empty() ? WideString() : DuplicateKey(report, settings);
    const std::uint32_t limit = settings.GetBugReportFileSize();
    const bool trim = limit > 0 && limit < file.size();
    if (!key.empty())
        CutDuplicate(file, entry, key);
    if (trim)
        TrimToLimit(file, limit);
    return file + WideStrToUtf8(entry + u"\r\n\r\n");
}

bool SaveBugReportFile(const WideString& fileName, const WideString& report,
                       TIKXSettings& settings, bool automatic)
{
    if (report.empty())
        return false;
    const WideString setting = settings.GetBugReportFile();
    WideString name = fileName;
    if (name.empty()) {
        if (automatic) {
            name = ExpandRelativePath(setting);
        } else {
            const auto& choose = ReportServices().chooseSaveFile;
            if (!choose)
                return false;
            name = choose(ProposedSaveName(setting), settings.GetSaveBtnCaption());
            if (name.empty())
                return false;
        }
    }
    bool folderUsable = false;
    bool written = CreateFolderChain(name) &&
                   RewriteFile(WideStrToUtf8(name), report, settings, folderUsable);
    if (!written && !folderUsable && setting.find_first_of(u"/\\") == WideString::npos) {
        WideString part = StripFileExt(FileNameOfPath(GetModuleFilePath(0))) + u'/' + setting;
        std::replace(part.begin(), part.end(), u':', u'.');
        name = SpecialFolderPath(CSIDL_APPDATA, true) + part;
        written = CreateFolderChain(name) &&
                  RewriteFile(WideStrToUtf8(name), report, settings, folderUsable);
    }
    if (!written)
        qWarning("Bug report: could not be saved to %s", WideStrToUtf8(name).c_str());
    if (written && fileName.empty() && automatic)
        if (auto* exception = dynamic_cast<TIKXException*>(&settings))
            exception->SetMailWasSaved(true);
    return written;
}

bool PrintReportText(const WideString& report, TIKXSettings& settings)
{
    const auto& print = ReportServices().printReport;
    return print ? print(report, settings.GetPrintBtnCaption()) : false;
}

} // namespace krl
