#pragma once
// Hand-off of a bug-report mail to the desktop's mail program: xdg-email with
// the files attached, or xdg-open of a mailto URL. Both are started with an
// argument list; neither can confirm delivery.

#include "crash/KrlStrings.h"

#include <string>
#include <vector>

namespace krl {

// The programs started (tests point them at fakes).
extern std::string MailClientProgram;
extern std::string UrlOpenerProgram;

// "mailto:" + recipients + "?subject=" + subject + "&body=" + body, each as
// UTF-8 with every byte but letters, digits, "." and "@" escaped.
AnsiString MailtoUrl(const WideString& recipients, const WideString& subject, const WideString& body);

// True when the mail program was started with the mail; the files go as
// copies named by their send-as names in a folder beside the first file.
bool SendViaMailClient(const WideString& recipients, const WideString& subject, const WideString& body,
                       const std::vector<WideString>& files, const std::vector<WideString>& sendAs);
// True when the URL opener was started.
bool SendViaMailto(const WideString& recipients, const WideString& subject, const WideString& body);

} // namespace krl
