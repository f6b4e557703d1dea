#pragma once
// The calculation report (".TMU"): the echo of the input and the results of a
// calculation, written as rich text (RTF) or plain text, in Windows-1252 with
// CR LF line ends.
//
// The Calculation command calls WriteReportOutputHeader before the run and,
// after a complete run, WriteReportAtOutputTime for every output time,
// WriteReportTemperatureTables and WriteReportEnd; after a stopped run it calls
// WriteReportCalculationStopped instead. Every routine except the last two
// replaces the extension of JobFileName by ".TMU" and leaves JobFileName naming
// the report. The echo fixes the name of the report it starts: the routines
// after it write into that report, whatever JobFileName names meanwhile.
//
// The report is kept in memory while it grows and every routine writes the whole
// report so far (through a temporary file) to a scratch file of its own beside
// the report, created afresh for every report under a new name, so that it
// never takes the name of a file the user has; the report of an earlier run
// stays as it was until the new one is whole (its closing lines written),
// which then replaces it. A routine that
// cannot write tells the user why, sets ReportWriteFailed and returns false; the
// routines after it write nothing until the next echo starts a new report, and
// the earlier report stays.

#include <QByteArray>
#include <QString>

#include <cstdint>

// The report being written: its path and its bytes so far.
struct TReportDocument {
    QString path;
    QByteArray bytes;
    bool open = false;
    QString scratch; // the file holding the report while it grows, once written
};

struct TReportWriterState {
    // True: rich text; false: plain text from the same routines, without frame,
    // paragraph prefixes, style codes and closing brace.
    bool ReportAsRtf = true;
    // A report routine failed since the last echo.
    bool ReportWriteFailed = false;
    TReportDocument Document;
};

extern TReportWriterState ReportWriter;

inline bool& ReportAsRtf = ReportWriter.ReportAsRtf;
inline bool& ReportWriteFailed = ReportWriter.ReportWriteFailed;

// The report path of a job file: the extension of the file-name part (from its
// last ".") replaced by ".TMU", or ".TMU" appended.
QString ReportFileName(const QString& JobFile);
// The scratch file that holds the report being written while it grows: beside
// the report, "calidrex-" with eight random letters and digits, then
// ".TMU.part"; empty when there is none.
QString PartialReportFileName();

// "\par " in rich text, else empty.
QString ReportLinePrefix();

// The paragraph start with font, size (points), colour (0 black, 1 red,
// 2 green, 3 blue) and emphasis, e.g. "\par \plain\f3\fs20\cf0 " for
// Courier New 10 pt black. Empty in plain text.
QString ReportStyleCode(const QString& FontName, std::uint8_t SizePt, std::uint8_t ColourIndex, bool Italic,
                        bool Bold, bool Underline);

// The bytes of a text in the report: in rich text "\", "{" and "}" escaped,
// other characters beyond ASCII as \'hh of Windows-1252 (or \uN? when the code
// page has none); in plain text the Windows-1252 bytes.
QByteArray ReportTextBytes(const QString& Text);

// Starts the report with the frame and the echo of the input; without results to
// follow the document is closed.
bool WriteReportInputEcho(bool ResultsFollow);
// The echo and the heading of the results; shows the busy cursor.
bool WriteReportOutputHeader();
// The block of output time OutputIndex (1-based), with the equivalent
// temperature load when asked for.
bool WriteReportAtOutputTime(int OutputIndex);
// The temperature, heat-flux and derivative histories.
bool WriteReportTemperatureTables();
// The closing lines; restores the cursor.
bool WriteReportEnd();
// The closing lines of a report whose calculation was stopped; restores the cursor.
bool WriteReportCalculationStopped();
// Gives up the report being written (after a failure that leaves nothing to
// write it with): the file beside the report goes, an earlier report stays, and
// the routines write nothing until the next echo; restores the cursor.
void DiscardPartialReport();
