/*
 * Turns an exception report into text for standard output, either plain text or an HTTP answer
 * carrying an HTML page. ConsoleText and HtmlErrorText build the two forms from the report.
 * WriteConsoleException encodes either form as UTF-8 and writes it, and PresentOnConsole decides
 * from the two atomic flags and the report's show setting whether to write at all. The page comes
 * from BugReportHtmlProc, which by default is BuildDefaultHtmlPage; that builder escapes every
 * inserted text through HtmlEscaped.
 */
#include "crash/KrlConsoleOutput.h"

#include "crash/KrlBugReportFile.h"
#include "crash/KrlExceptInfo.h"
#include "crash/KrlReport.h"

namespace krl {

// This default is replaceable; HtmlErrorText falls back to BuildDefaultHtmlPage when it has been
// emptied.
std::function<WideString(const WideString&, TIKXSettings&)> BugReportHtmlProc = BuildDefaultHtmlPage;

namespace {

WideString Expanded(const WideString& text, TIKXSettings& settings)
{
    const auto& expand = ReportServices().expandText;
    // The text-expansion service needs the report object, so settings that are not a
    // TIKXException, or a missing service, leave the text unchanged.
    auto* report = dynamic_cast<TIKXException*>(&settings);
    return expand && report ? expand(text, report->Self()) : text;
}

} // namespace

WideString HtmlEscaped(const WideString& text)
{
    WideString out;
    // The reserve covers the common case without escapes; each replaced character adds four to
    // five units.
    out.reserve(text.size());
    for (const char16_t ch : text) {
        switch (ch) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'&': out += u"&amp;"; break;
        case u'"': out += u"&quot;"; break;
        // Single quotes are escaped too, so escaped text is also safe inside single-quoted
        // attribute values.
        case u'\'': out += u"&#39;"; break;
        default: out += ch;
        }
    }
    return out;
}

// The page's message: "%LF%" is a line break of the page; the other
// placeholders take the values the report text holds.
static WideString HtmlMessage(const WideString& bugReport, TIKXSettings& s)
{
    const WideString text = s.GetExceptMsg();
    // %LF% is matched in a lowered copy, so any case is accepted; the positions found there index
    // the original text.
    const WideString lower = ToLowerW(text);
    WideString html;
    for (std::size_t at = 0;;) {
        const std::size_t lf = lower.find(u"%lf%", at);
        WideString piece = text.substr(at, lf == WideString::npos ? WideString::npos : lf - at);
        // Each piece is expanded before it is escaped, so values taken from the report are escaped
        // as well. "Error%LF%Details" becomes "Error<br>\r\nDetails".
        ExpandReportVariables(s.Module(), piece, ReportHeaderValue(bugReport, u"exception class"),
                              ReportHeaderValue(bugReport, u"exception message"), bugReport,
                              ReportSectionText(bugReport, u"error details"));
        html += HtmlEscaped(piece);
        if (lf == WideString::npos)
            return html;
        html += u"<br>\r\n";
        // Skips the four characters of "%LF%".
        at = lf + 4;
    }
}

WideString BuildDefaultHtmlPage(const WideString& bugReport, TIKXSettings& s)
{
    const WideString message = HtmlMessage(bugReport, s);
    const WideString continueCaption =
        HtmlEscaped(s.GetContinueBtnVisible() ? s.GetContinueBtnCaption() : u"continue application");
    const bool autoShow = s.GetAutoShowBugReport();
    const WideString showPart =
        autoShow || !s.GetShowBtnVisible()
            ? WideString(u"&nbsp;")
            : u"<button onClick=\"document.getElementById('bugReport').style.visibility='visible';"
              u"this.style.visibility='hidden';\" style=\"height:19.5pt;\">&nbsp;" +
                  HtmlEscaped(s.GetShowBtnCaption()) + u"&nbsp;</button>";
    const WideString crlf = u"\r\n";
    return u"<html><head><title>" + HtmlEscaped(Expanded(s.GetTitleBar(), s)) +
           u"</title></head><body>" + crlf +
           u"<table border=\"0\" width=\"100%\" height=\"100%\">" + crlf +
           u"<tr><td colspan=4 style=\"height:2pt;\"></td></tr>" + crlf +
           u"<tr><td colspan=4 valign=\"top\"><p style=\"font-family:Tahoma,'MS Sans Serif';"
           u"font-size:13pt;margin-left:4px;\">" + message + u"</p></td></tr>" + crlf +
           u"<tr><td colspan=4 style=\"height:8pt;\"></td></tr>" + crlf +
           u"<tr><td><button onClick=\"history.back();\" style=\"height:19.5pt;\">&nbsp;" +
           continueCaption + u"&nbsp;</button></td>" + crlf +
           u"<td><p>&nbsp;&nbsp;</p></td>" + crlf +
           u"<td>" + showPart + u"</td>" + crlf +
           u"<td width=\"100%\"></td></tr>" + crlf +
           u"<tr><td colspan=4 style=\"height:8pt;\"></td></tr>" + crlf +
           u"<tr><td colspan=4 height=\"100%\">" + crlf +
           u"<textarea id=\"bugReport\" readonly cols=\"80\" rows=\"20\" style=\"width:100%;height:100%;" +
           (autoShow ? u"" : u"visibility:hidden;") + u"\">" + crlf +
           HtmlEscaped(bugReport) + u"</textarea></td></tr></table></body></html>";
}

WideString ConsoleText(const IKXException& report)
{
    // A freeze has its own message, used in place of the exception message.
    WideString text = report->GetExceptType() == etFrozen ? report->GetFrozenMsg() : report->GetExceptMsg();
    text = Expanded(text, *report);
    if (report->GetAutoShowBugReport() || report->GetShowBtnVisible()) {
        // No wait box is wanted on a console, where the report text is built synchronously with an
        // infinite wait.
        report->SetShowPleaseWaitBox(false);
        text += u"\n\n" + report->GetBugReport(true, InfiniteWait);
    }
    return text;
}

WideString HtmlErrorText(const IKXException& report)
{
    const WideString bugReport = report->GetBugReport(true, InfiniteWait);
    const auto& page = BugReportHtmlProc ? BugReportHtmlProc : BuildDefaultHtmlPage;
    // The empty line after the header separates the HTTP header from the page body.
    return u"Content-Type: text/html\r\n\r\n" + page(bugReport, *report);
}

bool WriteConsoleException(const IKXException& report, bool html, std::FILE* out)
{
    const std::string text = WideStrToUtf8(html ? HtmlErrorText(report) : ConsoleText(report)) + "\n";
    // Fails on a short write or a failed flush, so buffered output that never reached the stream
    // also counts as a failure.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

// Console output is on by default and HTML output off.
std::atomic<bool> UseConsoleOutput{true};
std::atomic<bool> UseHtmlConsoleOutput{false};

void PresentOnConsole(const IKXException& report)
{
    // The ssNothing setting suppresses console output as it suppresses the box.
    if (!UseConsoleOutput.load() || report->GetShowSetting() == TKXShowSetting::ssNothing)
        return;
    // The failure goes to stderr because stdout is the stream that just failed.
    if (!WriteConsoleException(report, UseHtmlConsoleOutput.load(), stdout))
        std::fprintf(stderr, "Krellix: the exception could not be written to standard output\n");
}

} // namespace krl
