/*
 * Builds one exception report with fixed facts and a bug report text full of HTML-special
 * characters, then checks what the console output functions make of it: the whole HTML error page,
 * the page's button cases, the plain console text and its written form, and the expansion of
 * placeholders in the page's message. Each test starts from a fresh report, so setter calls in one
 * test never reach another.
 */
#include "crash/KrlConsoleOutput.h"
#include "crash/KrlReport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace krl;

namespace {

// The bug report set last is the text that ConsoleText and the page show, as the tests below
// check; its <, >, & and quotes are there to be escaped.
IKXException NewReport()
{
    TExceptionFacts facts;
    facts.className = u"EAccessViolation";
    facts.message = u"Access violation";
    facts.crashedThreadId = CurrentThreadId();
    IKXException report = TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    report->SetPropBool("ListThreads", false);
    report->SetCreateBugReport(false);
    report->SetBugReport(u"a < b && c > \"d\"");
    return report;
}

} // namespace

TEST(KrlConsoleOutput, HtmlPageEscapesEveryInsertedText)
{
    IKXException report = NewReport();
    report->SetTitleBar(u"Calidrex <beta>");
    // Here %lf% turns into a <br> line break while the literal <b> tags come out escaped, so only
    // placeholders add markup to the message.
    report->SetExceptMsg(u"Error & failure%lf%<b>here</b>");
    // Apostrophes in a caption come out as &#39;.
    report->SetShowBtnCaption(u"show 'report'");
    const WideString page = HtmlErrorText(report);
    const WideString expected =
        u"Content-Type: text/html\r\n\r\n"
        u"<html><head><title>Calidrex &lt;beta&gt;</title></head><body>\r\n"
        u"<table border=\"0\" width=\"100%\" height=\"100%\">\r\n"
        u"<tr><td colspan=4 style=\"height:2pt;\"></td></tr>\r\n"
        u"<tr><td colspan=4 valign=\"top\"><p style=\"font-family:Tahoma,'MS Sans Serif';font-size:13pt;margin-left:4px;\">"
        u"Error &amp; failure<br>\r\n&lt;b&gt;here&lt;/b&gt;</p></td></tr>\r\n"
        u"<tr><td colspan=4 style=\"height:8pt;\"></td></tr>\r\n"
        u"<tr><td><button onClick=\"history.back();\" style=\"height:19.5pt;\">&nbsp;continue application&nbsp;</button></td>\r\n"
        u"<td><p>&nbsp;&nbsp;</p></td>\r\n"
        u"<td><button onClick=\"document.getElementById('bugReport').style.visibility='visible';this.style.visibility='hidden';\" style=\"height:19.5pt;\">&nbsp;show &#39;report&#39;&nbsp;</button></td>\r\n"
        u"<td width=\"100%\"></td></tr>\r\n"
        u"<tr><td colspan=4 style=\"height:8pt;\"></td></tr>\r\n"
        u"<tr><td colspan=4 height=\"100%\">\r\n"
        u"<textarea id=\"bugReport\" readonly cols=\"80\" rows=\"20\" style=\"width:100%;height:100%;visibility:hidden;\">\r\n"
        u"a &lt; b &amp;&amp; c &gt; &quot;d&quot;</textarea></td></tr></table></body></html>";
    // The whole page is compared, so a change to its layout or line breaks fails here as well as a
    // missed escape.
    EXPECT_EQ(page, expected);
}

TEST(KrlConsoleOutput, ButtonCasesOfThePage)
{
    IKXException report = NewReport();
    report->SetContinueBtnVisible(false);
    report->SetContinueBtnCaption(u"go on");
    // With the report shown at once, no element of the page carries visibility:hidden;, which the
    // last check proves.
    report->SetAutoShowBugReport(true);
    const WideString page = HtmlErrorText(report);
    EXPECT_NE(page.find(u"&nbsp;continue application&nbsp;"), WideString::npos);
    EXPECT_NE(page.find(u"<td>&nbsp;</td>"), WideString::npos);
    EXPECT_EQ(page.find(u"visibility:hidden;"), WideString::npos);
}

TEST(KrlConsoleOutput, ConsoleTextShowsTheReportWhenTheBoxWould)
{
    IKXException report = NewReport();
    // With the show button visible, as it is by default, the console text is the fixed sentence, a
    // blank line and the bug report, unescaped.
    EXPECT_EQ(ConsoleText(report), u"An error occurred in the application.\n\na < b && c > \"d\"");
    EXPECT_FALSE(report->GetShowPleaseWaitBox());
    report->SetShowBtnVisible(false);
    EXPECT_EQ(ConsoleText(report), u"An error occurred in the application.");
    std::FILE* out = std::tmpfile();
    // The written form is ConsoleText plus a newline; with the show button hidden that is the
    // single sentence.
    ASSERT_TRUE(WriteConsoleException(report, false, out));
    std::rewind(out);
    // The zeroed buffer and a read of at most 127 bytes keep the text terminated for EXPECT_STREQ.
    char buffer[128] = {};
    ASSERT_GT(std::fread(buffer, 1, sizeof buffer - 1, out), 0u);
    EXPECT_STREQ(buffer, "An error occurred in the application.\n");
    std::fclose(out);
}

// The page's message takes class and message from the report's header.
TEST(KrlConsoleOutput, HtmlMessageExpandsThePlaceholdersFromTheReport)
{
    IKXException report = NewReport();
    report->SetBugReport(u"date/time         : 2024-03-05, 07:08:09, 45ms\r\n"
                         u"exception class   : EDivByZero\r\nexception message : Division by zero.");
    // NewReport's facts name another class and message, so the expected text can only come from
    // the header; %LF% works in capitals as %lf% did, and %appname% expands to test_crash.
    report->SetExceptMsg(u"%exceptClass%%LF%%exceptMsg% (%appname%)");
    const WideString page = HtmlErrorText(report);
    EXPECT_NE(page.find(u">EDivByZero<br>\r\nDivision by zero. (test_crash)</p>"), WideString::npos)
        << WideStrToUtf8(page);
}
