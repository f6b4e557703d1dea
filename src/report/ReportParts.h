#pragma once
// Pieces shared by the parts of the report writer (see CalidrexUitvoer.h): the
// layout notation, the lines of a report in the making, the report file, and
// the entry points of the echo and history parts. For src/report only.

#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "report/CalidrexUitvoer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace report {

// ---------------------------------------------------------------------------
// Formatting

inline constexpr const char* RtfHeader =
    "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil Symbol;}"
    "{\\f2\\fswiss\\fprq2 System;}{\\f3\\fnil Courier New;}{\\f4\\fnil Times New Roman;}{\\f5\\fnil Arial;}}";
// The title that begins a plain-text report (a rich-text one begins with its header).
inline constexpr const char* ReportTitle = "****   C a l i d r e x  ****";
inline constexpr const char* RtfColours =
    "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}";

// Element i of v, or an empty element when v is too short: the writer sizes what
// it writes from the counts and never resizes the job.
template <class V>
const typename V::value_type& At(const V& v, int i)
{
    static const typename V::value_type empty{};
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : empty;
}

inline const QString CN = QStringLiteral("Courier New");
inline const QString TNR = QStringLiteral("Times New Roman");

enum TColour : std::uint8_t { Black = 0, Red = 1, Green = 2, Blue = 3 };
enum TEmphasis : unsigned { Plain = 0, I = 1, B = 2, U = 4 };

// v:w.d of the layouts.
inline QString R(double v, int w, int d)
{
    return RealToStr(w, w, d, v);
}

// n:w, right-aligned.
inline QString N(long long n, int w = 3)
{
    return QString::number(n).rightJustified(w);
}

inline QString Blanks(int k)
{
    return QString(k, QLatin1Char(' '));
}

inline QString Repeat(char c, int k)
{
    return QString(k, QLatin1Char(c));
}

// Lines of the report in the making.
class TReportLines {
public:
    TReportLines& P()
    {
        bytes_ += ReportLinePrefix().toLatin1();
        return *this;
    }
    TReportLines& S(const QString& font, std::uint8_t size, std::uint8_t colour, unsigned emphasis = Plain)
    {
        bytes_ += ReportStyleCode(font, size, colour, emphasis & I, emphasis & B, emphasis & U).toLatin1();
        return *this;
    }
    TReportLines& operator<<(const QString& text)
    {
        bytes_ += ReportTextBytes(text);
        return *this;
    }
    TReportLines& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    TReportLines& Raw(const char* control)
    {
        bytes_ += control;
        return *this;
    }
    // Ends the line.
    TReportLines& E()
    {
        bytes_ += "\r\n";
        return *this;
    }

    const QByteArray& Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// ---------------------------------------------------------------------------
// The report file (ReportParts.cpp)

// Tells the user that the report cannot be written and why (the system's reason,
// when known); sets ReportWriteFailed.
bool ReportFailure(const QString& path, const QString& reason);
// Writes the report so far: to its scratch file beside the report while it
// grows; over the report once it is whole (`whole`).
bool SaveDocument(bool whole);
// Removes the scratch file of the report (the report itself stays).
void RemovePartialReport();
// Ends the report in the making (its scratch file goes).
void CloseDocument();
// Starts a new report under the report name of the job.
void StartDocument();
// Takes up the report in the making for appending: its name was fixed when it
// was started, whatever JobFileName names since (JobFileName names it again
// when `rename`). With none in the making, the report on disk named by
// JobFileName (turned into the report name when `rename`). False when an
// earlier step failed or the report on disk is missing or cannot be read.
bool ContinueDocument(bool rename);
// Adds the lines and writes the report so far; `whole` when they end it.
bool Append(const TReportLines& lines, bool whole = false);
// The closing lines, ending with `lastLine`; restores the cursor.
bool CloseReport(const QString& lastLine);

// Job helpers
bool AnyCavity();
int Layers();
int PointCount(const LayerInts& counts, int layer);
int Count50(int n);

// Table pieces
// Ends the column-name line begun in r, then writes the units line and the
// rule; a rule font size other than 0 gives the rule its own Courier style.
void TableHead(TReportLines& r, const QString& units, const QString& rule, std::uint8_t ruleSize = 0);
// A numbered table of (time, value) points under the column-name line begun in r.
void EchoPointTable(TReportLines& r, const char* units, int count, const XYBEL& times, const XYBEL& values);
// One (temperature, value) point of a layer's property table.
void PropertyCell(TReportLines& r, const TPropertyTable& t, int L, int p, int lead, int gap, int width,
                  int decimals);
// An empty line, a section title in green and the Courier style of the text under it.
void SectionTitle(TReportLines& r, const QString& title);

// ---------------------------------------------------------------------------
// The parts

// Echo of a one-dimensional job (ReportEcho1D.cpp).
void Echo1D(TReportLines& r);
// The time steps and the table of output times.
void EchoOutputTimes(TReportLines& r);
// Echo of a three-dimensional job (ReportEcho3D.cpp).
void Echo3D(TReportLines& r);
// The results part of a three-dimensional job (ReportResults3D.cpp): its
// temperatures are in the 3D picture window, which the report names at the
// first output time; the one-dimensional tables are left out.
bool Results3DAtOutputTime(int OutputIndex);
bool Results3DTables();
// History tables (ReportHistories.cpp).
void TemperatureTables(TReportLines& r);
void HeatFluxTable(TReportLines& r);
void DerivativeTables(TReportLines& r);

} // namespace report
