// The bug-report file merge on any earlier file content: the new report always
// ends the file, nothing grows beyond the old content, the new report and its
// count line, and reading header values and sections never leaves the text.

#include "FuzzSupport.h"

#include "crash/KrlBugReportFile.h"
#include "crash/KrlReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const krl::IKXException settings = [] {
        krl::IKXException s = krl::TIKXException::NewExceptionReport(0, {});
        s->SetBugReportFileSize(2000);
        s->SetDupExceptDef(krl::TKXDupDef::ddExceptAddrIdentical);
        return s;
    }();
    static const krl::WideString report =
        u"date/time        : 2024-03-05, 07:08:09, 45ms\r\nexecutable       : calidrex\r\n"
        u"callstack crc    : $11111111, $22222222, $33333333\r\nexception class  : EAccessViolation"
        u"\r\n\r\nmain thread ($1a2c):\r\n00401000 calidrex main";
    const std::string old(reinterpret_cast<const char*>(data), size);
    const std::string merged = krl::MergeBugReport(old, report, *settings);
    const std::string tail = krl::WideStrToUtf8(report.substr(report.find(u"\r\nexception class"))) + "\r\n\r\n";
    if (merged.size() < tail.size() || merged.compare(merged.size() - tail.size(), tail.size(), tail) != 0)
        FuzzFail("the new report does not end the file");
    if (merged.size() > old.size() + krl::WideStrToUtf8(report).size() + 4 + 64)
        FuzzFail("the file grew by more than the new report");
    const krl::WideString text = krl::Utf8ToWideStr(old);
    (void)krl::ReportHeaderValue(text, u"callstack crc");
    (void)krl::ReportHeaderValue(text, u"count");
    (void)krl::ReportSectionText(text, u"main thread ($1a2c)");
    return 0;
}
