#pragma once
// The exception on standard output, for programs without windows: plain text,
// or an HTML error page behind an HTTP content-type header.

#include "crash/KrlReportTypes.h"

#include <atomic>
#include <cstdio>
#include <functional>

namespace krl {

class TIKXSettings;

// Replaceable page builder (bug report, settings) → page.
extern std::function<WideString(const WideString&, TIKXSettings&)> BugReportHtmlProc;
// The default page: message, a back button, a button revealing the report. Every
// inserted text is HTML-escaped.
WideString BuildDefaultHtmlPage(const WideString& bugReport, TIKXSettings& settings);
// "<", ">", "&", double and single quotes as character references.
WideString HtmlEscaped(const WideString& text);

// The console text of an exception: the headline, and the whole report when the
// settings show it.
WideString ConsoleText(const IKXException& report);
// The HTTP answer: content-type header and the page.
WideString HtmlErrorText(const IKXException& report);
// Writes one of them to the stream (UTF-8, a line end after it); false when the write failed.
bool WriteConsoleException(const IKXException& report, bool html, std::FILE* out);

// Where no window host shows the exception box (a program without a display,
// a test driver, the crash helper of such a program) the exception is written
// to standard output, while UseConsoleOutput is set; as the HTML answer when
// UseHtmlConsoleOutput is set (a program that answers web requests on it).
extern std::atomic<bool> UseConsoleOutput;
extern std::atomic<bool> UseHtmlConsoleOutput;
void PresentOnConsole(const IKXException& report);

} // namespace krl
