// The report file, job helpers and table pieces shared by the parts of the report.

#include "report/ReportParts.h"

#include "app/JobFileCommon.h"
#include "app/JobFileName.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "platform/SaveFile.h"
#include "platform/TerminationCleanup.h"

#include <QByteArray>
#include <QFileInfo>

#include <algorithm>

namespace report {

// ---------------------------------------------------------------------------
// The report file

namespace {
TReportDocument& Document = ReportWriter.Document;

// The file beside the report goes also when the process is told to end.
TRemovedOnTermination& PartialReportCleanup()
{
    static TRemovedOnTermination cleanup;
    return cleanup;
}

// The growing report: a file of the run's own beside the report, locked while
// the run holds it. A later run (of this program or another) removes only such
// files whose run has ended.
TScratchFile& Scratch()
{
    static TScratchFile scratch;
    return scratch;
}

const QString ScratchSuffix = QStringLiteral(".TMU.part");
} // namespace

bool ReportFailure(const QString& path, const QString& reason)
{
    ReportWriteFailed = true;
    RestoreCursor();
    // A folder that takes no new file: another folder is needed.
    QString text = FolderRefusesFileText(path);
    if (text.isEmpty()) {
        text = LoadUIText(1302) + path;
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
    }
    LocalizedMessageDlg(text, mtError, mbOK);
    return false;
}

// Writes the whole report so far. A report still growing goes to a scratch file
// of its own beside the report, which stays as it was until the new one is
// whole: then it replaces the report and the scratch file goes.
bool SaveDocument(bool whole)
{
    QString reason;
    if (whole) {
        // The report's name is made from the job's: a link there goes, its target stays.
        const TOwnFileSave reportWriter(TOwnFile::Report);
        const bool saved = ReplaceFileBytes(Document.path, Document.bytes, &reason, TSaveName::Made);
        RemovePartialReport();
        return saved || ReportFailure(Document.path, reason);
    }
    if (Document.scratch.isEmpty()) {
        // Those of killed runs would pile up.
        RemoveEndedScratchFilesBeside(Document.path, ScratchSuffix);
        if (!Scratch().Create(Document.path, ScratchSuffix, &reason))
            return ReportFailure(Document.path, reason);
        Document.scratch = Scratch().Path();
        PartialReportCleanup().Set(Document.scratch);
    }
    if (!Scratch().Put(Document.bytes, &reason)) {
        RemovePartialReport();
        return ReportFailure(Document.path, reason);
    }
    return true;
}

void RemovePartialReport()
{
    Scratch().Remove();
    Document.scratch.clear();
    PartialReportCleanup().Clear();
}

void CloseDocument()
{
    RemovePartialReport();
    Document = TReportDocument{};
}

// Starts a new report under the report name of the job.
void StartDocument()
{
    CloseDocument();
    JobFileName = ReportFileOf(JobFileName);
    ReportWriteFailed = false;
    Document = TReportDocument{JobFileName, {}, true, {}};
}

// Takes up the report in the making, whose name was fixed when it was started,
// whatever JobFileName names since; with none in the making, the report on disk
// named by JobFileName (after turning it into the report name when `rename`).
// False when an earlier step failed or the report on disk is missing or cannot
// be read.
bool ContinueDocument(bool rename)
{
    if (Document.open) {
        if (rename)
            JobFileName = Document.path;
        return !ReportWriteFailed;
    }
    if (rename)
        JobFileName = ReportFileOf(JobFileName);
    if (ReportWriteFailed)
        return false;
    CloseDocument();
    Document = TReportDocument{JobFileName, {}, true, {}};
    QString reason;
    if (!ReadExistingFile(JobFileName, Document.bytes, &reason))
        return ReportFailure(JobFileName, reason);
    // Results without the echo and heading before them are no report.
    if (Document.bytes.isEmpty() && !QFileInfo::exists(JobFileName)) {
        CloseDocument();
        return ReportFailure(JobFileName, LoadUIText(1012));
    }
    return true;
}

} // namespace report

QString PartialReportFileName()
{
    return ReportWriter.Document.scratch;
}

void DiscardPartialReport()
{
    report::CloseDocument();
    ReportWriteFailed = true;
    RestoreCursor();
}

namespace report {

bool Append(const TReportLines& lines, bool whole)
{
    Document.bytes += lines.Bytes();
    return SaveDocument(whole);
}

// ---------------------------------------------------------------------------
// Job helpers

bool AnyCavity()
{
    for (int L = 1; L <= std::clamp(LayerCount, 0, MaxLayers); ++L)
        if (LayerIsCavity[L])
            return true;
    return false;
}

int Layers()
{
    return std::clamp(LayerCount, 0, MaxLayers);
}

int PointCount(const LayerInts& counts, int layer)
{
    return std::clamp(counts[size_t(layer)], 0, MaxTablePoints);
}

int Count50(int n)
{
    return std::clamp(n, 0, MaxTablePoints);
}

// ---------------------------------------------------------------------------
// Table pieces

// Ends the column-name line begun in r, then writes the units line and the
// rule; a rule font size other than 0 gives the rule its own Courier style.
void TableHead(TReportLines& r, const QString& units, const QString& rule, std::uint8_t ruleSize)
{
    r.E();
    r.P() << units;
    r.E();
    (ruleSize ? r.S(CN, ruleSize, Black) : r.P()) << rule;
    r.E();
}

// A numbered table of (time, value) points under the column-name line begun in r.
void EchoPointTable(TReportLines& r, const char* units, int count, const XYBEL& times, const XYBEL& values)
{
    TableHead(r, units, Repeat('-', 40));
    for (int p = 1; p <= Count50(count); ++p) {
        r.P() << N(p) << Blanks(6) << R(times[size_t(p)], 8, 2) << Blanks(10) << R(values[size_t(p)], 8, 2);
        r.E();
    }
}

// One (temperature, value) point of a layer's property table.
void PropertyCell(TReportLines& r, const TPropertyTable& t, int L, int p, int lead, int gap, int width,
                  int decimals)
{
    r << Blanks(lead) << R(PropertyTemp(t, L, p), 8, 2) << Blanks(gap) << R(PropertyValue(t, L, p), width, decimals);
}

// An empty line, a section title in green and the Courier style of the text under it.
void SectionTitle(TReportLines& r, const QString& title)
{
    r.P();
    r.E();
    r.S(TNR, 12, Green, I | B | U) << title;
    r.E();
    r.S(CN, 10, Black);
    r.E();
}

// ---------------------------------------------------------------------------
// Closing

bool CloseReport(const QString& lastLine)
{
    if (!ContinueDocument(false)) {
        RestoreCursor();
        return false;
    }
    TReportLines r;
    r.P();
    r.E();
    r.P() << lastLine;
    r.E();
    if (ReportAsRtf)
        r.Raw("\\par }").E();
    const bool ok = Append(r, true);
    CloseDocument();
    RestoreCursor();
    return ok;
}

} // namespace report
