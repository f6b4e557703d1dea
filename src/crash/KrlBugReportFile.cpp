#include "crash/KrlBugReportFile.h"

#include "crash/KrlReport.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"
#include "platform/ReadOnlyFile.h"
#include "platform/SaveFile.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace krl {

std::function<void()> BugReportHalfWrittenHook;

namespace {

// A report begins with its "date/time" line: at the start of the file or
// after the empty line that ends the report before it.
const std::string DateName = "date/time";
const std::string ReportBreak = "\r\n\r\ndate/time";

// Where the reports of a bug-report file begin.
std::vector<size_t> ReportStarts(const std::string& file)
{
    std::vector<size_t> starts;
    if (file.compare(0, DateName.size(), DateName) == 0)
        starts.push_back(0);
    for (size_t p = file.find(ReportBreak); p != std::string::npos; p = file.find(ReportBreak, p + 1))
        starts.push_back(p + 4);
    return starts;
}

// The report as it goes into the file: a line of its sections that begins
// like a report ("date/time", the user's pasted text, say) is indented by a
// blank, so that it never reads as the start of one.
std::string FileEntryOf(const WideString& report)
{
    std::string text = WideStrToUtf8(report);
    const size_t headerEnd = text.find("\r\n\r\n");
    if (headerEnd == std::string::npos)
        return text;
    const std::string lineStart = "\r\n" + DateName;
    for (size_t at = text.find(lineStart, headerEnd); at != std::string::npos; at = text.find(lineStart, at + 3))
        text.insert(at + 2, 1, ' ');
    return text;
}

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

// True when the new report (as the file will hold it) carries every word the
// user gave the earlier one: its contact fields and error details are empty
// there or the same in the new report.
bool CarriesUserWords(const WideString& earlier, const WideString& report)
{
    for (const char16_t* name : {ContactNameField, ContactEmailField}) {
        const WideString value = ReportHeaderValue(earlier, name);
        if (!value.empty() && value != ReportHeaderValue(report, name))
            return false;
    }
    // Both as the file holds them now (a file of an earlier version may not
    // have indented its lines that begin as a report).
    const auto details = [](const WideString& r) {
        return ReportSectionText(Utf8ToWideStr(FileEntryOf(r)), ErrorDetailsSection);
    };
    const WideString words = details(earlier);
    return words.empty() || words == details(report);
}

// How often a report occurred, by its "count" value: 1 when it has none or the
// value is no decimal count; a count past the Int64 range stays at its largest.
std::int64_t OccurrenceCount(const WideString& text)
{
    if (text.empty())
        return 1;
    std::int64_t n = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return 1;
        const int digit = c - u'0';
        n = n > (INT64_MAX - digit) / 10 ? INT64_MAX : n * 10 + digit;
    }
    return n > 0 ? n : 1;
}

// Cuts the earlier report that the new one repeats (into `cut`, which lay
// `cutBefore` bytes before the end); the new report gets its count. Only a
// report's own "callstack crc" header line counts, never text in its sections.
// An earlier report with words of the user that the new one does not carry
// stays where it is.
void CutDuplicate(std::string& file, WideString& report, const WideString& key, std::string& cut,
                  size_t& cutBefore)
{
    const std::vector<size_t> starts = ReportStarts(file);
    for (size_t i = starts.size(); i-- > 0;) {
        const size_t start = starts[i];
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : file.size();
        const WideString old = Utf8ToWideStr(file.substr(start, end - start));
        if (ReportHeaderValue(old, u"callstack crc").compare(0, key.size(), key) != 0 || !SameBuild(old, report))
            continue;
        const std::int64_t n = OccurrenceCount(ReportHeaderValue(old, u"count"));
        const bool keep = !CarriesUserWords(old, report);
        report = WithCount(report, n < INT64_MAX ? n + 1 : n);
        if (keep)
            return;
        cut = file.substr(start, end - start);
        file.erase(start, end - start);
        cutBefore = file.size() - start;
        return;
    }
}

// Takes reports out until less than three quarters of the limit remain: those
// without the user's words first, oldest first, then the oldest with words.
// At least one report stays; when that cannot get below the mark, none goes.
// The mark is counted as if a line break were left before what remains.
// Returns how many of those taken held the user's words.
size_t TrimToLimit(std::string& file, std::uint64_t limit, std::vector<TTrimmedReport>& trimmed)
{
    std::vector<size_t> bounds{0};
    for (size_t p = file.find(ReportBreak); p != std::string::npos; p = file.find(ReportBreak, p + 1))
        bounds.push_back(p + 4);
    bounds.push_back(file.size());
    const size_t count = bounds.size() - 1;
    std::vector<size_t> order, withWords;
    for (size_t i = 0; i < count; ++i)
        (HoldsUserWords(Utf8ToWideStr(file.substr(bounds[i], bounds[i + 1] - bounds[i]))) ? withWords : order)
            .push_back(i);
    order.insert(order.end(), withWords.begin(), withWords.end());
    const std::uint64_t mark = limit - limit / 4;
    std::uint64_t rest = file.size();
    // The oldest report without words goes also when the mark is reached without it.
    const size_t first = count > withWords.size() ? 1 : 0;
    size_t taken = 0;
    while (taken + 1 < count && (rest + 2 >= mark || taken < first)) {
        rest -= bounds[order[taken] + 1] - bounds[order[taken]];
        ++taken;
    }
    if (taken == 0 || rest + 2 >= mark)
        return 0;
    std::vector<bool> out(count, false);
    for (size_t k = 0; k < taken; ++k)
        out[order[k]] = true;
    std::string kept;
    size_t wordsTaken = 0;
    for (size_t i = 0; i < count; ++i) {
        std::string text = file.substr(bounds[i], bounds[i + 1] - bounds[i]);
        if (!out[i]) {
            kept += text;
            continue;
        }
        wordsTaken += std::find(withWords.begin(), withWords.end(), i) != withWords.end() ? 1 : 0;
        trimmed.push_back({bounds[i], std::move(text)});
    }
    file = std::move(kept);
    return wordsTaken;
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

// An exclusive lock of the folder of a bug-report file: every save and every
// removal after a send holds it, so that none of them interleave.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        fFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fFd >= 0 && flock(fFd, LOCK_EX) != 0) {
            close(fFd);
            fFd = -1;
        }
    }
    ~TFolderLock()
    {
        if (fFd >= 0) {
            flock(fFd, LOCK_UN);
            close(fFd);
        }
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    bool Held() const { return fFd >= 0; }
    int Fd() const { return fFd; }

private:
    int fFd = -1;
};

enum class TRewrite { Written, Unusable, Failed, Refused, NotOwn };

// The temporary file of a save: the file's name, this mark and six letters
// and digits that the file takes from its own identity (device and inode).
const std::string TempMark = ".krl-";

std::string IdentityMark(const struct stat& st)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint64_t v : {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)})
        for (int i = 0; i < 64; i += 8) {
            h ^= (v >> i) & 0xff;
            h *= 0x100000001b3ull;
        }
    h ^= h >> 31;
    std::string mark;
    for (int i = 0; i < 6; ++i, h /= 62)
        mark += letters[h % 62];
    return mark;
}

// True when the entry of the folder is the temporary file of a save that was
// killed: named with the mark of its own identity (which no copy or look-alike
// of that name has), a regular file of one link, and no live save holds its
// lock. The caller holds the folder's lock, which every save holds.
bool IsKilledSave(int dirFd, const std::string& entry, size_t markAt)
{
    const int fd = openat(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {}, named {};
    const bool killed = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 &&
                        entry.compare(markAt, std::string::npos, IdentityMark(opened)) == 0 &&
                        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        fstatat(dirFd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    close(fd);
    return killed;
}

// Removes the temporary files that saves of the file killed halfway left, and
// nothing else of a name like theirs.
void RemoveKilledSaves(const std::string& path, int dirFd)
{
    const size_t slash = path.rfind('/');
    const std::string name = (slash == std::string::npos ? path : path.substr(slash + 1)) + TempMark;
    const int listFd = dup(dirFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            close(listFd);
        return;
    }
    rewinddir(dir);
    std::vector<std::string> left;
    while (const dirent* e = readdir(dir)) {
        const std::string entry = e->d_name;
        if (entry.size() == name.size() + 6 && entry.compare(0, name.size(), name) == 0)
            left.push_back(entry);
    }
    closedir(dir);
    for (const std::string& entry : left)
        if (IsKilledSave(dirFd, entry, name.size()))
            unlinkat(dirFd, entry.c_str(), 0);
}

// A new temporary file for a save of `path`, locked while the save runs and
// named with the mark of its identity; -1 when none can be made.
int CreateSaveFile(const std::string& path, std::string& temp)
{
    temp = path + TempMark + "XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Nobody else has the new file open: the lock is taken at once.
    flock(fd, LOCK_EX | LOCK_NB);
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        const std::string marked = path + TempMark + IdentityMark(st);
        // Without its mark (the name taken) the file is never removed as a
        // killed save's: kept after a kill, nothing lost.
        if (marked == temp || renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, marked.c_str(), RENAME_NOREPLACE) == 0)
            temp = marked;
    }
    return fd;
}

// Replaces the file by a complete new one: temporary file in the same folder,
// fsync, rename, fsync of the folder. The caller holds the folder's lock.
TRewrite ReplaceFile(const std::string& path, const std::string& content, mode_t mode, int dirFd)
{
    RemoveKilledSaves(path, dirFd);
    std::string temp;
    const int fd = CreateSaveFile(path, temp);
    if (fd < 0)
        return TRewrite::Unusable;
    const size_t half = content.size() / 2;
    bool ok = WriteAll(fd, content.data(), half);
    if (ok && BugReportHalfWrittenHook)
        BugReportHalfWrittenHook();
    ok = ok && WriteAll(fd, content.data() + half, content.size() - half);
    ok = ok && fchmod(fd, mode) == 0;
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (ok)
        fsync(dirFd);
    else
        unlink(temp.c_str());
    return ok ? TRewrite::Written : TRewrite::Failed;
}

// The old content of a bug-report file; false when the file is there but
// cannot be used (no regular file, a link, not readable or writable). Never
// waits: a named pipe or a device is refused at once.
bool ReadOldFile(const std::string& path, std::string& old, mode_t& mode)
{
    old.clear();
    mode = 0644;
    const int fd = OpenRegularFile(path, false);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 &&
              !FileIsReadOnly(path.c_str(), st) && ReadAllFrom(fd, old);
    mode = st.st_mode & 07777;
    close(fd);
    return ok;
}

// Says on standard error that trimming took reports with the user's words.
void TellWordsTrimmed(const std::string& path, size_t count)
{
    if (count > 0)
        qWarning("Bug report: %s is over its size limit with the reports that hold the user's words alone; "
                 "the oldest %zu of them were removed.",
                 path.c_str(), count);
}

// Saves the report into the file under the folder's lock. Unusable when the
// folder or the file cannot be used (then nothing was changed), Failed when
// the new content could not be written (the old file stays).
TRewrite RewriteFile(const std::string& path, const WideString& report, TIKXSettings& settings,
                     TSavedBugReport* saved)
{
    // A job's file is never a bug-report file (the caller says so).
    if (!JobFileSaveFault(QString::fromStdString(path)).isEmpty())
        return TRewrite::Refused;
    const TFolderLock lock(path);
    if (!lock.Held())
        return TRewrite::Unusable;
    std::string old;
    mode_t mode = 0644;
    if (!ReadOldFile(path, old, mode))
        return TRewrite::Unusable;
    TSavedBugReport own;
    TSavedBugReport& merged = saved ? *saved : own;
    const TRewrite result = ReplaceFile(path, MergeBugReport(old, report, settings, &merged), mode, lock.Fd());
    if (result == TRewrite::Written)
        TellWordsTrimmed(path, merged.trimmedWithWords);
    return result;
}

TBugReportFileState StateOf(const struct stat& st)
{
    TBugReportFileState state;
    state.device = std::uint64_t(st.st_dev);
    state.inode = std::uint64_t(st.st_ino);
    state.size = std::int64_t(st.st_size);
    state.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return state;
}

bool SameState(const TBugReportFileState& a, const TBugReportFileState& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtimeNs == b.mtimeNs;
}

// Takes a saved report out of the file's content and puts back what its save
// replaced and trimmed off; false when the content no longer holds it.
bool TakeOutSaved(std::string& file, const TSavedBugReport& saved)
{
    const size_t at = file.rfind(saved.entry);
    if (saved.entry.empty() || at == std::string::npos)
        return false;
    file.erase(at, saved.entry.size());
    // Each trimmed report back where it began, the ones before it back already.
    size_t end = at;
    for (const TTrimmedReport& t : saved.trimmed) {
        file.insert(std::min(t.at, end), t.text);
        end += t.text.size();
    }
    file.insert(saved.replacedBefore <= end ? end - saved.replacedBefore : end, saved.replaced);
    return true;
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

bool HoldsUserWords(const WideString& report)
{
    return !ReportHeaderValue(report, ContactNameField).empty() ||
           !ReportHeaderValue(report, ContactEmailField).empty() ||
           !ReportSectionText(report, ErrorDetailsSection).empty();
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

std::string MergeBugReport(const std::string& old, const WideString& report, TIKXSettings& settings,
                           TSavedBugReport* saved)
{
    WideString entry = report;
    std::string cut;
    size_t cutBefore = 0;
    std::vector<TTrimmedReport> trimmed;
    size_t wordsTrimmed = 0;
    std::string file;
    if (settings.GetAppendBugReports()) {
        file = old;
        const WideString key = file.empty() ? WideString() : DuplicateKey(report, settings);
        const std::uint32_t limit = settings.GetBugReportFileSize();
        const bool trim = limit > 0 && limit < file.size();
        if (!key.empty())
            CutDuplicate(file, entry, key, cut, cutBefore);
        if (trim)
            wordsTrimmed = TrimToLimit(file, limit, trimmed);
    } else {
        cut = old; // the report takes the file's place
    }
    const std::string written = FileEntryOf(entry) + "\r\n\r\n";
    if (saved) {
        saved->entry = written;
        saved->replaced = cut;
        saved->replacedBefore = cutBefore;
        saved->trimmed = std::move(trimmed);
        saved->trimmedWithWords = wordsTrimmed;
    }
    return file + written;
}

WideString FallbackBugReportFile(const WideString& setting)
{
    WideString part = ProgramName() + u'/' + setting;
    std::replace(part.begin(), part.end(), u':', u'.');
    return SpecialFolderPath(CSIDL_APPDATA, true) + part;
}

bool BugReportFileUsable(const WideString& path)
{
    const std::string name = WideStrToUtf8(path);
    struct stat st {};
    return lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) == 0 && !FileIsReadOnly(name.c_str(), st);
}

bool OwnBugReportPlace(const WideString& path)
{
    const std::string name = WideStrToUtf8(path);
    struct stat st {};
    if (lstat(name.c_str(), &st) == 0)
        return st.st_uid == geteuid();
    if (errno != ENOENT)
        return false;
    WideString folder = FolderOfPath(path);
    while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\'))
        folder.pop_back();
    return stat(WideStrToUtf8(folder.empty() ? u"." : folder).c_str(), &st) == 0 && st.st_uid == geteuid();
}

namespace {

// Why a save to `name` did not go there, in a sentence. (A refusal's own text
// asks for another name, which the fallback takes.)
WideString SaveFault(const WideString& name, TRewrite result)
{
    if (result == TRewrite::Refused)
        return u"Bug reports are never written into a job, a job's report or a settings file of the program.";
    if (result == TRewrite::NotOwn) {
        struct stat st {};
        return lstat(WideStrToUtf8(name).c_str(), &st) == 0 ? u"The file belongs to another user."
                                                             : u"Its folder belongs to another user.";
    }
    const QString fault = SaveTargetFault(QString::fromStdU16String(name));
    if (!fault.isEmpty())
        return fault.toStdU16String();
    if (result == TRewrite::Failed)
        return u"The file could not be written.";
    const std::string path = WideStrToUtf8(name);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return u"Its folder cannot be written.";
    if (S_ISLNK(st.st_mode))
        return u"The name is a link: bug reports are never written through a link.";
    if (!S_ISREG(st.st_mode))
        return u"It is not a regular file.";
    if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        return u"The file cannot be read and written.";
    if (faccessat(AT_FDCWD, WideStrToUtf8(FolderOfPath(name)).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return u"Its folder cannot be written.";
    return u"The file cannot be used there.";
}

// Tells where a report went that did not go to the file meant for it: on
// standard error, and in a box when the user chose the file or sees the report.
// `saved` empty: the report could not be saved to `other` either, for `whyNot`.
void TellSavedElsewhere(const WideString& meant, const WideString& why, const WideString& saved,
                        const WideString& other, const WideString& whyNot, TIKXSettings& settings,
                        bool automatic)
{
    const WideString text = u"The bug report could not be saved to " + meant + u". " + why +
                            (saved.empty() ? u" Nor could it be saved to " + other + u": " + whyNot
                                           : u" It is saved to " + saved + u" instead.");
    qWarning("Bug report: %s", WideStrToUtf8(text).c_str());
    const auto* exception = dynamic_cast<TIKXException*>(&settings);
    const bool seen = !automatic || (exception && exception->GetShowSetting() != TKXShowSetting::ssNothing);
    if (seen)
        if (auto host = Windows())
            host->MessageBox({}, text);
}

} // namespace

bool SaveBugReportFile(const WideString& fileName, const WideString& report, TIKXSettings& settings,
                       bool automatic, TSavedBugReport* saved)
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
    // A file the caller named is that file or none; the file of the setting,
    // or one the user chose, has the fallback when the setting names no folder:
    // whatever kept the report out of it (a refusal too), it goes there.
    const bool fallback = fileName.empty() && setting.find_first_of(u"/\\") == WideString::npos;
    // The setting's file beside the program holds the reports of its owner
    // only: another user's go to that user's own fallback file.
    TRewrite result = fallback && automatic && !OwnBugReportPlace(name) ? TRewrite::NotOwn
                      : CreateFolderChain(name) ? RewriteFile(WideStrToUtf8(name), report, settings, saved)
                                                : TRewrite::Unusable;
    if (result != TRewrite::Written && fallback) {
        const WideString meant = name;
        const WideString why = SaveFault(meant, result);
        name = FallbackBugReportFile(setting);
        result = CreateFolderChain(name) ? RewriteFile(WideStrToUtf8(name), report, settings, saved)
                                         : TRewrite::Unusable;
        const bool written = result == TRewrite::Written;
        TellSavedElsewhere(meant, why, written ? name : WideString(), name,
                           written ? WideString() : SaveFault(name, result), settings, automatic);
    } else if (result == TRewrite::Refused) {
        // A job's file: nothing is written elsewhere; another name is the way.
        const QString fault = JobFileSaveFault(QString::fromStdU16String(name));
        qWarning("Bug report: not saved to %s: %s", WideStrToUtf8(name).c_str(), qPrintable(fault));
        if (!automatic)
            if (auto host = Windows())
                host->ErrorBox({}, fault.toStdU16String());
    }
    const bool written = result == TRewrite::Written;
    if (!written)
        qWarning("Bug report: could not be saved to %s", WideStrToUtf8(name).c_str());
    if (written && fileName.empty() && automatic)
        if (auto* exception = dynamic_cast<TIKXException*>(&settings))
            exception->SetSavedReport(report, name);
    if (written && saved)
        saved->path = WideStrToUtf8(name);
    return written;
}

bool WithdrawBugReport(const TSavedBugReport& saved)
{
    if (saved.path.empty() || saved.entry.empty())
        return false;
    const TFolderLock lock(saved.path);
    if (!lock.Held())
        return false;
    std::string now;
    mode_t mode = 0644;
    if (!ReadOldFile(saved.path, now, mode) || !TakeOutSaved(now, saved))
        return false;
    if (now.empty())
        return unlink(saved.path.c_str()) == 0;
    return ReplaceFile(saved.path, now, mode, lock.Fd()) == TRewrite::Written;
}

bool ResaveBugReport(TSavedBugReport& saved, const WideString& report, TIKXSettings& settings)
{
    if (saved.path.empty() || report.empty())
        return false;
    const TFolderLock lock(saved.path);
    if (!lock.Held())
        return false;
    std::string old;
    mode_t mode = 0644;
    if (!ReadOldFile(saved.path, old, mode))
        return false;
    // Gone from the file meanwhile (cut off by a later save): the report is saved anew.
    TakeOutSaved(old, saved);
    TSavedBugReport now;
    if (ReplaceFile(saved.path, MergeBugReport(old, report, settings, &now), mode, lock.Fd()) != TRewrite::Written)
        return false;
    if (now.trimmedWithWords > saved.trimmedWithWords)
        TellWordsTrimmed(saved.path, now.trimmedWithWords - saved.trimmedWithWords);
    now.path = saved.path;
    saved = std::move(now);
    if (auto* exception = dynamic_cast<TIKXException*>(&settings))
        exception->SetSavedReport(report, Utf8ToWideStr(saved.path));
    return true;
}

bool ReadBugReportFileForSending(const WideString& path, TBugReportFileState& state)
{
    state = {};
    const int fd = OpenRegularFile(WideStrToUtf8(path), false);
    if (fd < 0)
        return false;
    struct stat st {};
    std::string content;
    const bool ok = fstat(fd, &st) == 0 && ReadAllFrom(fd, content);
    close(fd);
    if (!ok)
        return false;
    state = StateOf(st);
    state.content = std::move(content);
    return true;
}

bool RemoveSentBugReports(const WideString& path, const TBugReportFileState& sent)
{
    const std::string name = WideStrToUtf8(path);
    const TFolderLock lock(name);
    if (!lock.Held())
        return false;
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode) && SameState(StateOf(st), sent))
        return unlink(name.c_str()) == 0;
    // Reports were saved since it was read: only a file that still begins
    // with what was sent loses that part; any other is kept whole.
    std::string now;
    mode_t mode = 0644;
    if (!ReadOldFile(name, now, mode) || now.size() < sent.content.size() ||
        now.compare(0, sent.content.size(), sent.content) != 0)
        return false;
    if (now.size() == sent.content.size())
        return unlink(name.c_str()) == 0;
    if (sent.content.empty())
        return true;
    return ReplaceFile(name, now.substr(sent.content.size()), mode, lock.Fd()) == TRewrite::Written;
}

bool PrintReportText(const WideString& report, TIKXSettings& settings)
{
    const auto& print = ReportServices().printReport;
    return print ? print(report, settings.GetPrintBtnCaption()) : false;
}

} // namespace krl
