#pragma once
// Hand-off of a bug-report mail to the desktop's mail program: xdg-email with
// the files attached, or xdg-open of a mailto URL. Both are started with an
// argument list and their exit status is awaited (a desktop without a mail
// program makes them fail); neither can confirm delivery.

#include "crash/KrlMailText.h"
#include "crash/KrlTools.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace krl {

// The programs started (tests point them at fakes).
extern std::string MailClientProgram;
extern std::string UrlOpenerProgram;
// How long a helper is awaited; one still running then holds the open mail
// program and counts as a hand-off.
extern std::atomic<int> MailHelperWaitMs;
// Asked for the desktop's mailto handler ("xdg-mime query default x-scheme-handler/mailto").
extern std::string MailtoHandlerQuery;

// "mailto:" + recipients + "?subject=" + subject + "&body=" + body, each as
// UTF-8 with every byte but letters, digits, "." and "@" escaped; the
// recipients joined by ";" instead of "," when semicolons is set.
AnsiString MailtoUrl(const WideString& recipients, const WideString& subject, const WideString& body,
                     bool semicolons = false);
// True when the desktop's mailto handler is Outlook, which wants ";" between addresses.
bool MailtoHandlerIsOutlook();

// True when the mail program took the mail (its helper ended with 0 or still runs); the attachments go as
// files named by their send-as names in a new private folder of the work folder, which goes again at
// once when the helper could not be started or failed.
bool SendViaMailClient(const WideString& recipients, const WideString& subject, const WideString& body,
                       const std::vector<TMailAttachment>& attachments);
// The hand-off folders (HandOffFolderPrefix) stay until a later send or start
// finds them HandOffKeepSeconds old.
// Removes hand-off folders not changed for maxAgeSeconds from this program's
// work folders, and work folders of earlier runs that held nothing else.
void RemoveOldHandOffFolders(std::int64_t maxAgeSeconds = HandOffKeepSeconds);
// True when the URL opener took the mailto URL, as above.
bool SendViaMailto(const WideString& recipients, const WideString& subject, const WideString& body);

} // namespace krl
