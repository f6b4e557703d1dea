/*
 * Builds the texts a bug-report mail needs and gathers its attachment files. Address lists are
 * normalised to comma-separated form, and addresses are checked for control characters before any
 * header is written. Header words, the body and attachment names go as UTF-8 Base64 unless
 * AlwaysUseUtf8 is off and the text fits Latin-1. ComposeMailMessage joins these into one
 * multipart/mixed text whose boundary stays the same for the whole process, and DotStuffed
 * prepares that text for sending after DATA. CollectAttachments turns the settings' attachment
 * list into files to send, zipping groups that share an archive name, and OpenSendFiles and
 * CloseSendFiles manage descriptors for those files.
 */
#include "crash/KrlMailText.h"

#include "crash/KrlCrypt.h"
#include "crash/KrlThreads.h"
#include "crash/KrlTools.h"
#include "crash/KrlZip.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {

// On by default, so NeedsUtf8 is true for every text and all headers, names and bodies take the
// UTF-8 Base64 forms. The Latin-1 and 8bit branches run only once this is cleared.
std::atomic<bool> AlwaysUseUtf8{true};

namespace {

// Any control character or space (code 32 or below) counts as blank, so leading tabs and line
// breaks are skipped along with the separators.
bool IsBlankOrComma(char16_t ch) { return ch <= 32 || ch == u','; }

bool NeedsUtf8(const WideString& text) { return AlwaysUseUtf8.load() || NeedsUnicode(text); }

// Starts from a set holding every byte value and clears the ASCII letters, the digits and the keep
// characters. Every other byte stays set, including space and bytes above 127.
TCharSet AllBut(std::string_view keep)
{
    TCharSet set;
    set.set();
    for (int c = 'A'; c <= 'Z'; ++c)
        set.reset(size_t(c));
    for (int c = 'a'; c <= 'z'; ++c)
        set.reset(size_t(c));
    for (int c = '0'; c <= '9'; ++c)
        set.reset(size_t(c));
    for (const char c : keep)
        set.reset(static_cast<unsigned char>(c));
    return set;
}

// The whole text goes as a single encoded word, however long it is.
AnsiString Utf8Word(const WideString& text)
{
    return "=?UTF-8?B?" + Base64EncodeStr(WideStrToUtf8(text)) + "?=";
}

} // namespace

// Each entry takes three steps: skip separators and blanks, run to the next comma, then trim
// trailing blanks; empty entries vanish. For " a@b ; ;c@d," the semicolons first become commas,
// giving "a@b,c@d" and a count of 2. The count is the number of commas plus one, because no kept
// entry can hold a comma; an empty result gives 0.
int NormalizeAddressList(WideString& list)
{
    std::replace(list.begin(), list.end(), u';', u',');
    WideString out;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && IsBlankOrComma(list[i]))
            ++i;
        size_t end = i;
        while (end < list.size() && list[end] != u',')
            ++end;
        size_t last = end;
        while (last > i && list[last - 1] <= 32)
            --last;
        if (last > i)
            out += (out.empty() ? u"" : u",") + list.substr(i, last - i);
        i = end;
    }
    list = out;
    return list.empty() ? 0 : int(std::count(list.begin(), list.end(), u',')) + 1;
}

bool IsSafeMailAddress(const WideString& address)
{
    return std::none_of(address.begin(), address.end(),
                        [](char16_t ch) { return ch < 32 || ch == 127; });
}

// An address without '<' is taken whole as the bare address. Otherwise everything from the first
// '<' on is kept as written, and the text before it, without trailing spaces, is the display name.
// So "Ann <a@b>" stays "Ann <a@b>", or becomes an encoded word followed by " <a@b>" when UTF-8 is
// needed.
AnsiString EncodeMailAddress(const WideString& address, bool withName)
{
    if (!IsSafeMailAddress(address))
        return {};
    const size_t lt = address.find(u'<');
    if (lt == WideString::npos)
        return '<' + WideToAnsi(address) + '>';
    const AnsiString addressPart = WideToAnsi(address.substr(lt));
    if (!withName)
        return addressPart;
    WideString name = address.substr(0, lt);
    while (!name.empty() && name.back() == u' ')
        name.pop_back();
    if (!name.empty() && NeedsUtf8(name))
        return Utf8Word(name) + ' ' + addressPart;
    return WideToAnsi(name) + ' ' + addressPart;
}

// Each escaped byte becomes three characters, with upper-case hex: with '=' as escapeChar, the
// byte 0xE9 becomes "=E9".
AnsiString EscapeChars(const AnsiString& text, const TCharSet& escapeSet, char escapeChar)
{
    static const char digits[] = "0123456789ABCDEF";
    AnsiString out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (escapeSet.test(b)) {
            out += escapeChar;
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

const TCharSet& EscapeSetA()
{
    // Built once on first use; the language makes the initialisation of a function-local static
    // thread-safe.
    static const TCharSet set = AllBut("");
    return set;
}

const TCharSet& EscapeSetB()
{
    static const TCharSet set = AllBut(".@");
    return set;
}

bool FitsQuotedHeader(const WideString& text)
{
    return std::none_of(text.begin(), text.end(),
                        [](char16_t ch) { return ch < 32 || ch == 127 || ch == u'"' || ch == u'\\'; });
}

// A CR directly followed by LF is consumed as one ending, so "a\r\nb\nc\r" becomes
// "a\r\nb\r\nc\r\n" and no ending is doubled. The reserve allows for about one added byte per 32.
AnsiString WithCrLfLineEnds(const AnsiString& text)
{
    AnsiString out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

AnsiString EncodeHeaderText(const WideString& text, bool latin1Allowed)
{
    // The Q form escapes every byte that is not a letter or digit, spaces included, so "a b"
    // becomes "a=20b".
    if (NeedsUtf8(text) || !latin1Allowed)
        return Utf8Word(text);
    return "=?ISO-8859-1?Q?" + EscapeChars(WideToAnsi(text), EscapeSetA(), '=') + "?=";
}

// One boundary serves the whole process: call_once makes it on first use, so every message and
// every thread shares it. It is three clock-seeded random numbers below 2^30, written in decimal
// and joined.
AnsiString MimeBoundary()
{
    static std::once_flag once;
    static AnsiString boundary;
    std::call_once(once, [] {
        std::mt19937 random(std::uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<std::uint32_t> range(0, (1u << 30) - 1);
        for (int i = 0; i < 3; ++i)
            boundary += std::to_string(range(random));
    });
    return boundary;
}

// The Date value in UTC, with no weekday: day without a leading zero, English three-letter month,
// four-digit year, then the time with zero-padded fields. It is built by hand, so the locale
// cannot change it.
AnsiString MailDateText()
{
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%d %s %d %02d:%02d:%02d UT", t.tm_mday, months[t.tm_mon],
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

AnsiString NewMessageId()
{
    // 100-ns units since 1601-01-01.
    const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Microseconds times ten give 100-ns units, and the constant moves the count onto that epoch.
    // The id is this count as 16 hex digits, so two ids made within the same microsecond are
    // equal.
    const std::uint64_t fileTime = std::uint64_t(since1970.count()) * 10 + 116444736000000000ull;
    char text[48];
    std::snprintf(text, sizeof text, "<%016llx@Krellix>", static_cast<unsigned long long>(fileTime));
    return text;
}

WideString MimeTypeOfFile(const WideString& fileName)
{
    // Only the text from the last dot on is compared, ignoring case. A name with no dot, or with
    // an extension not listed, gets application/octet-stream.
    const size_t dot = fileName.rfind(u'.');
    const WideString ext = dot == WideString::npos ? WideString() : fileName.substr(dot);
    const auto is = [&](const char16_t* e) { return EqualsNoCaseW(ext, e); };
    if (is(u".txt") || is(u".kvx") || is(u".ini"))
        return u"text/plain";
    if (is(u".jpg") || is(u".jpeg"))
        return u"image/jpeg";
    if (is(u".png"))
        return u"image/png";
    if (is(u".zip"))
        return u"application/zip";
    return u"application/octet-stream";
}

// Lines are cut at 76 characters, the Base64 line limit in MIME. Empty input gives empty output,
// with no line at all.
AnsiString Base64Lines(const std::string& bytes)
{
    const std::string text = Base64EncodeStr(bytes);
    AnsiString out;
    for (size_t i = 0; i < text.size(); i += 76)
        out += text.substr(i, 76) + "\r\n";
    return out;
}

// Reply-To falls back to the sender, and only the first normalised recipient appears in the To
// header. All three addresses are checked before any text is built, so an unsafe one gives an
// empty result, not a partial message.
AnsiString ComposeMailMessage(const TMailMessage& m, std::vector<std::pair<size_t, size_t>>* attachmentData)
{
    if (attachmentData)
        attachmentData->clear();
    WideString recipients = m.recipients;
    NormalizeAddressList(recipients);
    const WideString first = NthPartW(recipients, 1, ',');
    const WideString replyTo = m.replyTo.empty() ? m.sender : m.replyTo;
    for (const WideString* a : {&first, &m.sender, &replyTo})
        if (!IsSafeMailAddress(*a))
            return {};
    const AnsiString b = MimeBoundary();
    AnsiString text;
    const auto line = [&](const AnsiString& l) { text += l + "\r\n"; };
    line("To: " + EncodeMailAddress(first, true));
    line("From: " + EncodeMailAddress(m.sender, true));
    line("Reply-To: " + EncodeMailAddress(replyTo, true));
    line("Subject: " + EncodeHeaderText(m.subject, true));
    line("Date: " + MailDateText());
    line("Message-ID: " + NewMessageId());
    line("MIME-Version: 1.0");
    line("Content-Type: multipart/mixed; boundary=\"" + b + "\"");
    line("");
    line("This is a multi-part message in MIME format.");
    line("");
    line("--" + b);
    if (NeedsUtf8(m.body)) {
        line("Content-Type: text/plain; charset=\"utf-8\"");
        line("Content-Transfer-Encoding: base64");
        line("");
        text += Base64Lines(WideStrToUtf8(m.body));
    } else {
        line("Content-Type: text/plain; charset=\"iso-8859-1\"");
        line("Content-Transfer-Encoding: 8bit");
        line("");
        // line adds one more CR LF after the converted body, so the part ends with a line break
        // before the next boundary.
        line(WithCrLfLineEnds(WideToAnsi(m.body)));
    }
    for (const TMailAttachment& a : m.attachments) {
        // A name that could leave its quotes goes encoded.
        const AnsiString name =
            NeedsUtf8(a.sendAs) || !FitsQuotedHeader(a.sendAs) ? Utf8Word(a.sendAs) : WideToAnsi(a.sendAs);
        line("--" + b);
        line("Content-Type: " + WideToAnsi(MimeTypeOfFile(a.sendAs)) + "; name=\"" + name + "\"");
        line("Content-Transfer-Encoding: base64");
        line("Content-Disposition: attachment; filename=\"" + name + "\"");
        line("");
        // The offsets start after the blank line and end after the last CR LF of the Base64 block,
        // so they cover exactly the encoded data.
        const size_t start = text.size();
        text += Base64Lines(a.bytes);
        if (attachmentData)
            attachmentData->emplace_back(start, text.size());
    }
    // The closing delimiter, with its two trailing hyphens, ends the multipart; only its CR LF
    // follows it.
    line("--" + b + "--");
    return text;
}

// The first byte counts as a line start, and only LF starts a new line, so ".a\r\n.b" becomes
// "..a\r\n..b".
AnsiString DotStuffed(const AnsiString& text)
{
    AnsiString out;
    out.reserve(text.size() + 16);
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

WideString TruncatedMailBody(const WideString& body, size_t maxLength, const WideString& savedFile)
{
    if (body.size() <= maxLength)
        return body;
    const WideString note = savedFile.empty()
                                ? WideString(u"\r\n[report truncated]")
                                : u"\r\n[report truncated \u2014 full report saved in " + savedFile + u"]";
    // When the limit is too small even for the note, only the start of the note is returned, so
    // the result never exceeds maxLength.
    if (note.size() >= maxLength)
        return note.substr(0, maxLength);
    WideString cut = body.substr(0, maxLength - note.size());
    // End at a line break when one is near, so no line is cut in the middle.
    const size_t lastBreak = cut.rfind(u"\r\n");
    // With maxLength 1000 and the 20-character plain note, 980 characters are kept. A last CR LF
    // at 900 lies within 200 of the end, so the cut moves there and the result has 920 characters.
    // A last CR LF at 700 is too far back, so all 980 stay.
    if (lastBreak != WideString::npos && lastBreak + 200 > cut.size())
        cut.resize(lastBreak);
    return cut + note;
}

// Items that GetItem rejects, or whose file cannot be stat-ed, are skipped. Items without a zip
// name pass through with their own send-as name and field. Items with one are packed together when
// their archive name first appears.
TSendFiles CollectAttachments(TIKXAttachments& attachments)
{
    TSendFiles out;
    std::vector<WideString> zipsMade;
    const int count = attachments.GetItemCount();
    const auto item = [&](int i, TAttachmentItem& a) {
        return attachments.GetItem(i, a.orgFile, a.sendAs, a.zip, a.field);
    };
    for (int i = 0; i < count; ++i) {
        TAttachmentItem a;
        if (!item(i, a))
            continue;
        const WideString file = ExpandRelativePath(a.orgFile);
        struct stat st {};
        if (stat(WideStrToUtf8(file).c_str(), &st) != 0)
            continue;
        if (a.zip.empty()) {
            out.files.push_back(file);
            out.sendAs.push_back(a.sendAs);
            out.fields.push_back(a.field);
            continue;
        }
        // Archive names from the settings are taken as plain file names in the work folder.
        const WideString zipName = FileNameOfPath(a.zip);
        if (zipName.empty() || zipName == u"." || zipName == u"..")
            continue;
        // Archive names are compared ignoring case, and a name already packed is skipped, since
        // its members were gathered when it first appeared.
        if (std::any_of(zipsMade.begin(), zipsMade.end(),
                        [&](const WideString& z) { return EqualsNoCaseW(z, zipName); }))
            continue;
        zipsMade.push_back(zipName);
        std::vector<std::string> files;
        std::vector<std::u16string> names;
        // The scan starts at i, since any earlier item with this name would have packed the group
        // already. Members are collected by expanded path, without the stat check above, and
        // stored under the file-name part of their send-as name.
        for (int k = i; k < count; ++k) {
            TAttachmentItem b;
            if (item(k, b) && EqualsNoCaseW(FileNameOfPath(b.zip), zipName)) {
                files.push_back(WideStrToUtf8(ExpandRelativePath(b.orgFile)));
                names.push_back(FileNameOfPath(b.sendAs));
            }
        }
        // When no work file can be made, or the zip fails, the whole group is dropped and the rest
        // of the list goes on.
        const WideString archive = BugReportTempFile(zipName);
        if (archive.empty())
            continue;
        if (!CreateZipFile(WideStrToUtf8(archive), files, names)) {
            qWarning("Bug report: zip attachment %s not made", WideStrToUtf8(zipName).c_str());
            continue;
        }
        // The archive goes out under its zip name as both send-as name and field; its members' own
        // fields are not used.
        out.files.push_back(archive);
        out.sendAs.push_back(zipName);
        out.fields.push_back(zipName);
    }
    return out;
}

// The three output vectors run parallel to files. A file that cannot be opened or fstat-ed keeps
// -1 and size 0, and a descriptor already opened for it is closed again. Sizes are cut to 32 bits.
// An empty list counts as success.
bool OpenSendFiles(const std::vector<WideString>& files, int& validCount,
                   std::vector<std::uint32_t>& sizes, std::vector<int>& handles)
{
    validCount = 0;
    sizes.assign(files.size(), 0);
    handles.assign(files.size(), -1);
    for (size_t i = 0; i < files.size(); ++i) {
        const int fd = OpenRegularFile(WideStrToUtf8(files[i]));
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                close(fd);
            continue;
        }
        handles[i] = fd;
        sizes[i] = std::uint32_t(st.st_size);
        ++validCount;
    }
    return validCount > 0 || files.empty();
}

// Each descriptor is reset to -1, so a second call closes nothing twice.
void CloseSendFiles(std::vector<int>& handles)
{
    for (int& fd : handles)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
}

} // namespace krl
