#pragma once
// What every delivery route shares about a bug-report mail: recipient lists,
// addresses, encoded words, the MIME boundary, Date and Message-ID texts, the
// multipart message, MIME types and the attachment files (zip groups).

#include "crash/KrlFields.h"
#include "crash/KrlStrings.h"

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace krl {

class TIKXSettings;

// Forces the UTF-8 forms even for texts Latin-1 could carry.
extern std::atomic<bool> AlwaysUseUtf8;

// Normalises a list of addresses separated by "," or ";" in place; the count.
int NormalizeAddressList(WideString& list);
// False for an address holding control characters (CR, LF, NUL …), which
// could end a mail command early.
bool IsSafeMailAddress(const WideString& address);
// "<a@b>" (withName false) or "=?UTF-8?B?…?= <a@b>" / "Name <a@b>" (withName
// true); empty for an unsafe address.
AnsiString EncodeMailAddress(const WideString& address, bool withName);
// Bytes of the set written as escapeChar and two upper-case hex digits.
AnsiString EscapeChars(const AnsiString& text, const TCharSet& escapeSet, char escapeChar);
// Every byte but letters and digits; and the same without "." and "@".
const TCharSet& EscapeSetA();
const TCharSet& EscapeSetB();
// True when the text can stand as it is between double quotes on a header
// line: no control character, no double quote, no backslash.
bool FitsQuotedHeader(const WideString& text);
// The text with every line ending (CR LF, a lone CR or a lone LF) as CR LF.
AnsiString WithCrLfLineEnds(const AnsiString& text);
// One encoded word of a header text (UTF-8 "B" form, or Latin-1 "Q" form for subjects).
AnsiString EncodeHeaderText(const WideString& text, bool latin1Allowed);
AnsiString MimeBoundary();
AnsiString MailDateText();
AnsiString NewMessageId();
WideString MimeTypeOfFile(const WideString& fileName);
// Base64 in lines of at most 76 characters, each ended by CR LF.
AnsiString Base64Lines(const std::string& bytes);

struct TMailAttachment {
    WideString sendAs;
    std::string bytes;
};

struct TMailMessage {
    WideString sender;
    WideString recipients; // the To line names the first of them
    WideString replyTo;
    WideString subject;
    WideString body;
    std::vector<TMailAttachment> attachments;
};

// The MIME text of the message (CR LF line ends, ending with the closing
// boundary line); empty when an address is unsafe.
// With attachmentData, each attachment's Base64 lines as (start, end) offsets.
AnsiString ComposeMailMessage(const TMailMessage& message,
                              std::vector<std::pair<size_t, size_t>>* attachmentData = nullptr);
// The message as it goes after DATA: every line starting with "." gets
// another "."; the end-of-data line is not included.
AnsiString DotStuffed(const AnsiString& text);

// A mail body cut to at most maxLength characters; a cut body ends with a line
// that says so and, when savedFile is given, that the whole report is there.
WideString TruncatedMailBody(const WideString& body, size_t maxLength, const WideString& savedFile);

// The files to send: attachments as they are, or packed into their zip
// archives (one per zip name, made in the work folder, named by its base name).
struct TSendFiles {
    std::vector<WideString> files;
    std::vector<WideString> sendAs;
    std::vector<WideString> fields;
};
TSendFiles CollectAttachments(TIKXAttachments& attachments);
// Opens the files for reading: descriptors (-1 for a file that failed) and
// sizes; false when files were given and none could be opened.
bool OpenSendFiles(const std::vector<WideString>& files, int& validCount,
                   std::vector<std::uint32_t>& sizes, std::vector<int>& handles);
void CloseSendFiles(std::vector<int>& handles);

} // namespace krl
