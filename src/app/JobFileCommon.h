#pragma once
// What both job files share: the number encodings, a scanner for reading, a
// line builder for writing, the safe write, and the file tests.
//
// Job files are Windows-1252 text with CR LF line ends. Integers are written
// without blanks or leading zeros, reals in a fixed 23-character scientific
// form (" 6.00000000000000E+0001"), flags as 1 or 0; the decimal separator in a
// file is always the point, whatever the user chose.

#include "app/JobChecks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

// Texts of the readers (beside those of JobChecks.h).
namespace JobText {
inline constexpr int BrokenNumber = 3870;    // "\"%1\" follows the values of the line: a number broken apart?"
inline constexpr int AfterTheEnd = 3871;     // "\"%1\" follows the end of the job"
inline constexpr int TooSmall = 3872;        // "%1 is too small a number"
inline constexpr int PlaneTwice = 3873;      // "the block of face %1 comes twice"
inline constexpr int PlaneMissing = 3874;    // "the block of face %1 is missing"
inline constexpr int PlaneShort = 3875;      // "the block of face %1 ends before %2, unlike that of face %3"
inline constexpr int ReadAsCurrent = 3876;   // which layout a one-dimensional file was read in
inline constexpr int ReadAsOlder = 3877;
inline constexpr int PolygonAlpha = 3878;    // "coordinate α of polygon point %1"
inline constexpr int PolygonBeta = 3879;
inline constexpr int CornerPoints = 3880;    // "corner points of eight-point volume %1 [m]"
inline constexpr int AxisPoints = 3881;      // "axis end points of cylinder %1 [m]"
inline constexpr int LayerVolumeLow = 3882;  // "lowest value of layer volume %1 [m]"
inline constexpr int LayerVolumeHigh = 3883;
inline constexpr int LayerVolumeAxis = 3884;
inline constexpr int PlotPlane = 3885;
inline constexpr int PlotLimits = 3886;
inline constexpr int LatticePlane = 3887;
inline constexpr int TabInValues = 3941;            // a tab in a line of values
inline constexpr int CarriageReturnInValues = 3942; // a CR that does not end the line
inline constexpr int IsFolder = 3944, IsPipe = 3945, IsDevice = 3946, IsSocket = 3947; // not a job file
inline constexpr int PlaneShortBeforePartial = 3943;
inline constexpr int WaterFlag = 275;            // "Maximal 100 °C (water)", the layer's J/N flag
inline constexpr int ThreeDimensionalJob = 3948; // a 3D job given to the 1D reader // "the block of face %1 ends before %2, ..."
inline constexpr int BareCarriageReturns = 4971; // lines that end in CR alone
inline constexpr int FolderNotWritable = 4972;   // "The folder %1 cannot be written (%2)..."
inline constexpr int FolderRefusesFile = 4975;   // "... (%2); %3 is not written. ... choose another folder."
} // namespace JobText

// A job file that is not what its layout says (a word where a number belongs,
// an early end, a label where none is expected, a value out of its range).
// Thrown by the scanner and the readers' checks; the readers catch it and
// report text 654 followed by Text().
class TJobFileFormatError : public std::runtime_error {
public:
    // `line` 0: the file as a whole.
    TJobFileFormatError(int line, const QString& reason);

    int Line() const { return line_; }
    const QString& Reason() const { return reason_; }
    const QString& Field() const { return field_; }
    // Names the field the error lies in (kept when one is named already).
    void SetField(const QString& name);
    // A line added below the reason (which layout a reader assumed).
    void SetNote(const QString& note) { note_ = note; }
    // "Line 12, side 1, gas temperature [°C]: "12x" is not a number".
    QString Text() const;

private:
    int line_;
    QString reason_;
    QString field_;
    QString note_;
};

// The largest job file a reader takes in (a 3D file of the largest grid is far smaller).
inline constexpr qint64 MaxJobFileBytes = 256LL * 1024 * 1024;

// " 6.00000000000000E+0001": sign or blank, 15 significant digits, a four-digit exponent.
QByteArray FormatJobReal(double value);
QByteArray FormatJobInt(qint64 value);
inline QByteArray FormatJobFlag(bool value) { return value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"); }

// Reads a job file token by token and line by line.
//
// Numbers are tokens: bytes up to a blank or line end; blanks and line ends in
// front of a token are skipped, so numbers may share or span lines. A tab, or a
// CR that does not end its line, is neither: where values are read it is
// refused at its line (it may stand where a digit was). Any other byte (a
// control byte, a letter) belongs to the token, so a number with one inside is
// no number. EndLine discards the rest of the current line after its values:
// text may follow them, but a rest that starts like a number is a number broken
// apart by a blank or line end, and is refused. A line ends at LF; a CR before
// it is dropped. Lines count from 1.
//
// The reads that name a field (JobChecks.h) name it when they fail and remember
// its line, so that a fault of the whole job found later (JobFault1D,
// JobFault3D) is reported at that line (Refuse); counts and flags refuse a
// value outside their range at once.
class TJobFileScanner {
public:
    explicit TJobFileScanner(QByteArray data);

    qint64 ReadInt64();
    int ReadInt();
    // An integer within [lo, hi].
    int ReadCount(int lo, int hi);
    double ReadReal();

    // The same for a field: a failure names it; the line of the field is kept.
    double Real(const TJobField& field);
    // A real that `check` finds in range (JobChecks.h).
    double Real(const TJobField& field, QString (*check)(double));
    int Int(const TJobField& field);
    int Count(const TJobField& field, int lo, int hi);
    int Count(const TJobField& field, QString (*check)(qint64));
    // 0 or 1; anything else is refused.
    bool Flag(const TJobField& field);
    // The same, then EndLine.
    double RealLine(const TJobField& field);
    int IntLine(const TJobField& field);
    int CountLine(const TJobField& field, int lo, int hi);
    int CountLine(const TJobField& field, QString (*check)(qint64));
    bool FlagLine(const TJobField& field);

    // Discards the rest of the current line (nothing at the end of the data).
    void EndLine();
    // The rest of the current line, decoded; the position moves to the next line.
    // At the end of the data this is an error.
    QString ReadLine();
    // The next line without consuming it (empty at the end).
    QString PeekLine() const;
    // The rest of the current line as a text value, checked as EndLine checks a rest.
    QString ReadValueText();
    // The rest of the current line as a letter flag (the water flag of a layer):
    // without the blanks around it "J" is true and "N" false; anything else is
    // refused, naming the field. With `emptyIsNo` an empty rest is false.
    bool LetterFlag(const TJobField& field, bool emptyIsNo = false);
    // After the last field of a job: only blank lines may follow; anything else
    // is refused at its line.
    void ExpectEnd() const;

    bool AtEnd() const { return pos_ >= data_.size(); }
    // True when only blanks, control bytes and line ends remain.
    bool OnlyBlanksLeft() const;
    qint64 Remaining() const { return data_.size() - pos_; }

    // The line the position lies in, and the line of the last token or line read.
    int Line() const { return line_; }
    int LastLine() const { return lastLine_; }

    // Refuses the file at the line of the last token or line read.
    [[noreturn]] void Fail(const QString& reason) const;
    [[noreturn]] static void FailAt(int line, const QString& reason);
    // Refuses a file of lines that end in a CR alone (no LF anywhere, a CR
    // before its last byte), as old Macintosh programs write them: a job
    // file's lines end in CR LF.
    static void RefuseBareCarriageReturns(const QByteArray& data);
    // For a file refused with `error`: when a line up to the one refused holds
    // a CR followed by more of the line (a line end of an old Macintosh, which
    // shifts every line after it), refuses it at the first such line for its
    // line ends instead. Returns otherwise: for a refusal of the file as a
    // whole, and for one that names a CR among the values already.
    static void RefuseCarriageReturnLineEnds(const QByteArray& data, const TJobFileFormatError& error);
    // Refuses the file for a fault of the whole job, at the line of its field
    // when that was read (else for the file as a whole). Nothing for no fault.
    void Refuse(const TJobFault& fault) const;

private:
    std::string_view NextToken();
    // Refuses a tab, or a CR not followed by LF, at `at`.
    void CheckSeparator(qint64 at) const;
    // Refuses a rest of a line (from `from` to `end`) that starts like a number
    // or holds a tab or a lone CR.
    void CheckRest(qint64 from, qint64 end) const;
    void Note(const TJobField& field);
    template <typename Read>
    auto Named(const TJobField& field, Read read);

    QByteArray data_;
    qint64 pos_ = 0;
    int line_ = 1;
    int lastLine_ = 1;
    std::unordered_map<std::uint64_t, int> fieldLines_;
};

// Builds the lines of a job file.
class TJobFileLines {
public:
    TJobFileLines& Int(qint64 v) { line_ += FormatJobInt(v); return *this; }
    TJobFileLines& Real(double v) { line_ += FormatJobReal(v); return *this; }
    TJobFileLines& Flag(bool v) { line_ += FormatJobFlag(v); return *this; }
    TJobFileLines& Text(const QString& s);
    TJobFileLines& Raw(const char* s) { line_ += s; return *this; }
    TJobFileLines& Blank() { line_ += ' '; return *this; }
    // Ends the current line with CR LF.
    TJobFileLines& End();

    // Whole lines.
    void IntLine(qint64 v) { Int(v).End(); }
    void RealLine(double v) { Real(v).End(); }
    void FlagLine(bool v) { Flag(v).End(); }
    void TextLine(const QString& s) { Text(s).End(); }
    // Two reals separated by one blank.
    void PairLine(double a, double b) { Real(a).Blank().Real(b).End(); }

    const QByteArray& Bytes() const { return out_; }

private:
    QByteArray out_;
    QByteArray line_;
};

// The text without the control characters and blanks at either end, as the
// readers compare flags and labels.
QString TrimControls(const QString& s);

// True when the text starts like a number: a digit, a sign, a point, or an
// exponent ("E+0002").
bool StartsLikeNumber(QStringView text);

// A line or token as a message shows it: control characters as \xNN, cut after
// `length` characters.
QString ShownJobText(const QString& text, int length = 60);

// Opens a job file for reading, at once: only a regular file is opened, never
// a folder, a pipe (which would wait for a writer), a device or a socket. The
// descriptor, or -1 with the reason ("No such file or directory", "This is a
// folder, not a job file."); `missing` when there is no such file.
int OpenJobFileForReading(const QString& fileName, QString& reason, bool& missing);

// Reads the whole file. False when it cannot be opened or read (`reason` says
// why, `missing` when there is no such file), or is larger than MaxJobFileBytes
// (`tooLarge` then true).
bool ReadJobFileBytes(const QString& fileName, QByteArray& bytes, bool& tooLarge, QString* reason = nullptr,
                      bool* missing = nullptr);

// The frame of both job-file readers. Keeps a scratch copy of the job, switches
// the job to the given dimension and, for a named file, reads it under a busy
// cursor and hands its bytes to `parse` on a freshly initialised job. A file
// that cannot be opened gives text 938 (with the reason and the name, unless
// there is no such file) and JobFailed; one that is too large or
// that `parse` rejects (by throwing) gives text 654, the reason and the file
// name, and JobReadFailed; either way the copy is restored, and the session,
// the settings and the 3D view are put back as they were before the read. On
// success the dimension label shows `caption()`.
// A three-dimensional read also marks the results out of date.
bool ReadJobFileFramed(const QString& FileName, bool threeDimensional, QString (*caption)(),
                       const std::function<void(QByteArray)>& parse);

// Shows what a read of the job file `FileName` took otherwise than the file
// says (`notes`, each with its line) as one warning; nothing for no notes.
void TellReadNotes(const QStringList& notes, const QString& FileName);

// Writes `bytes` to a temporary file beside the target and renames it over the
// target, so that a failed write leaves an existing file as it was. On failure
// `reason` (when given) gets the system's reason ("No space left on device").
bool SaveJobFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr);

// When the folder that holds the file exists but takes no new file (its
// permissions, a read-only file system): text 4972 "The folder %1 cannot be
// written" with the folder and the system's reason. Empty otherwise. (A job is
// written by a new file beside the old one, so such a folder refuses every
// name.)
QString FolderNotWritableText(const QString& FileName);

// The same for any other file the program writes (a report, an export, a
// print to a file, a CSV): text 4975 with the folder, the system's reason and
// the file, saying that another folder is needed. Empty when the folder takes
// new files (or is not there).
QString FolderRefusesFileText(const QString& FileName);
// The message of a failed write of `FileName`: FolderRefusesFileText when the
// folder refuses; else `failed` ("The file could not be written: "), the file
// and, when given, ": " and the reason.
QString WriteFailureText(const QString& failed, const QString& FileName, const QString& reason);

// True when a file of that name exists and may not be replaced now: it is not
// writable for this user, cannot be opened for reading and writing, or another
// process holds an advisory lock (flock or fcntl) on it.
bool IsFileInUse(const QString& FileName);
// Why IsFileInUse is true, as the system says it ("Permission denied",
// "Read-only file system"), or "locked by another program"; empty when false.
QString FileInUseReason(const QString& FileName);

// True when the name is read as a one-dimensional job: its extension is
// ".Calidrex" in any letter case. Every other name is a three-dimensional job.
bool IsJobFile1DName(const QString& FileName);

// What the first lines of a file say it holds: 1 a one-dimensional job (its
// first line begins with "Windowsversie"), 3 a three-dimensional one (a
// "&HeaderText" section line among its first lines), 0 neither; -1 when it
// does not open as a file (a folder, a pipe, a missing file).
int JobKindByContent(const QString& FileName);

// True when the file is a three-dimensional job. Its content decides where it
// is clear (a one-dimensional file begins with "Windowsversie", a
// three-dimensional one has a "&HeaderText" section line near its start); a
// file that does not open (a folder, a pipe, a missing file) is not; otherwise
// its extension decides: ".Calidrex" is one-dimensional, any other three-
// dimensional, but without the three-dimensional side only ".Calidrex3D" is.
bool IsJobFile3D(const QString& FileName);
