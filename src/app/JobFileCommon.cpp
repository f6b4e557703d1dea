/*
 * Reads and writes job files. The formatters write fixed-width reals and plain integers, and
 * TJobFileLines gathers Windows-1252 lines that each end in CRLF. TJobFileScanner reads a file's
 * bytes one token or one line at a time, tracking the byte position, the current line and the line
 * of the last value read. Its errors are TJobFileFormatError objects that carry a line and a field
 * name. ReadJobFileFramed loads the bytes through OpenJobFileForReading and ReadJobFileBytes,
 * starts a fresh job and calls the parse callback; on any error it restores the saved Job and
 * session and shows the error text. The remaining helpers classify job files, check locks and
 * check folder permissions.
 */
#include "app/JobFileCommon.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/Cp1252Text.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "platform/PathBytes.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Number encodings

QByteArray FormatJobReal(double value)
{
    if (!std::isfinite(value)) {
        // Not a number a job can hold; written so that a reader refuses it.
        QByteArray s = std::isnan(value) ? QByteArrayLiteral("NAN") : value > 0 ? QByteArrayLiteral("+INF")
                                                                                : QByteArrayLiteral("-INF");
        return s.rightJustified(23, ' ');
    }
    // Finite values always come out 23 bytes wide: a sign or space, 15 significant digits, 'E', an
    // exponent sign and four exponent digits. For -60, to_chars gives "-6.00000000000000e+01",
    // which becomes "-6.00000000000000E+0001".
    char buf[64];
    // Precision 14 puts 14 digits after the point, so there are 15 significant digits in all; 64
    // bytes holds any double in this form.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view text(buf, res.ptr - buf); // "-6.00000000000000e+01"
    const auto e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    const std::string_view exponent = text.substr(e + 1); // "+01", "-308"

    QByteArray out;
    out.reserve(23);
    // A positive value gets a space where the minus would go, so every value keeps the same width.
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    } else {
        out += ' ';
    }
    out.append(mantissa.data(), qsizetype(mantissa.size()));
    out += 'E';
    out += exponent.front();
    const std::string_view digits = exponent.substr(1);
    // Pads the exponent digits to four, so "+01" becomes "+0001" and "-308" becomes "-0308".
    for (size_t i = digits.size(); i < 4; ++i)
        out += '0';
    out.append(digits.data(), qsizetype(digits.size()));
    return out;
}

QByteArray FormatJobInt(qint64 value)
{
    return QByteArray::number(value);
}

// ---------------------------------------------------------------------------
// Errors

TJobFileFormatError::TJobFileFormatError(int line, const QString& reason)
    : std::runtime_error(reason.toStdString())
    , line_(line)
    , reason_(reason)
{
}

void TJobFileFormatError::SetField(const QString& name)
{
    // Only the first name set is kept. Errors rethrown through nested Named calls therefore name
    // the innermost field, the one closest to the failing value.
    if (field_.isEmpty())
        field_ = name;
}

QString TJobFileFormatError::Text() const
{
    // A line of zero or less is left out, so errors raised with FailAt(0, ...) show only the field
    // and the reason. Otherwise this gives "line, field: reason", followed by note_ on its own
    // line when note_ is set.
    QString where;
    if (line_ > 0)
        where = LoadUIText(JobText::Line).arg(line_);
    if (!field_.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + field_;
    QString text = CapitalizedJobText(where.isEmpty() ? reason_ : where + QStringLiteral(": ") + reason_);
    if (!note_.isEmpty())
        text += QLatin1Char('\n') + note_;
    return text;
}

// ---------------------------------------------------------------------------
// Scanner

namespace {

// Only these separate numbers; every other byte belongs to a token.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-]digits
bool IsIntegerToken(std::string_view t)
{
    // A sign with no digits after it, or an empty token, is refused.
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (!IsDigit(t[i]))
            return false;
    return true;
}

// [+-](digits[.digits] | .digits)[(E|e)[+-]digits]
bool IsRealToken(std::string_view t)
{
    // Accepts "5.", ".5" and "1e5", but refuses ".", "e5" and "1e" because they have no mantissa
    // digits or no exponent digits.
    size_t i = 0;
    const size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && IsDigit(t[i]))
        ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && IsDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < n && IsDigit(t[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// A token as a message shows it: control bytes as \xNN, cut after 24 bytes.
QString ShownToken(std::string_view t)
{
    QString out;
    const size_t shown = std::min<size_t>(t.size(), 24);
    for (size_t i = 0; i < shown; ++i) {
        // Each byte is decoded as Windows-1252 on its own, so a multi-byte sequence is shown as
        // separate characters.
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else
            out += FromWindows1252(QByteArray(1, char(c)));
    }
    if (shown < t.size())
        out += QStringLiteral("...");
    return out;
}

// The power of ten of the first significant digit of a real token (for 0.05
// -2, for 120 2), saturated far beyond any double; 0 for a token of zeros.
long long DecimalOrder(std::string_view t)
{
    // Trace for "0.05": '0' comes before the point and leaves order 0; '.' sets the point; the
    // next '0' gives -1; '5' is significant after the point and gives -2. An exponent is then
    // added, so "1.5e-400" gives -400. ReadReal uses this only to tell a too-small value from a
    // too-large one.
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    long long order = 0;
    bool significant = false, point = false;
    constexpr long long Far = 1000000;
    for (; i < t.size() && t[i] != 'E' && t[i] != 'e'; ++i) {
        if (t[i] == '.') {
            point = true;
            continue;
        }
        if (!significant) {
            if (t[i] != '0') {
                significant = true;
                order = point ? order - 1 : 0;
            } else if (point) {
                order = std::max(order - 1, -Far);
            }
        } else if (!point) {
            order = std::min(order + 1, Far);
        }
    }
    if (!significant)
        return 0;
    if (i < t.size()) {
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        long long exponent = 0;
        for (; i < t.size(); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), Far);
        order += negative ? -exponent : exponent;
    }
    return order;
}

// True when the bytes from `p` to `end` start like a number: a digit, a sign,
// a point, or an exponent ("E+0002", "e5").
bool BytesStartLikeNumber(const char* p, const char* end)
{
    // A lone 'E' or 'e' counts only when a digit follows, after an optional sign. So "E+0002" is
    // true and "Eins" is false.
    if (p >= end)
        return false;
    const char c = *p;
    if (IsDigit(c) || c == '+' || c == '-' || c == '.')
        return true;
    if (c != 'E' && c != 'e')
        return false;
    ++p;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    return p < end && IsDigit(*p);
}

// The largest double written with the 15 significant digits of a job file
// rounds up past the largest double; it stands for that.
constexpr long double WrittenMaxDouble = 1.79769313486232e308L;

} // namespace

TJobFileScanner::TJobFileScanner(QByteArray data)
    : data_(std::move(data))
{
}

void TJobFileScanner::Fail(const QString& reason) const
{
    // Fail reports the line where the last token or line began. FailAt takes the line explicitly
    // and can be used without a scanner.
    throw TJobFileFormatError(lastLine_, reason);
}

void TJobFileScanner::FailAt(int line, const QString& reason)
{
    throw TJobFileFormatError(line, reason);
}

void TJobFileScanner::RefuseBareCarriageReturns(const QByteArray& data)
{
    // Applies only to data with no LF at all. A CR anywhere except the final byte means the file
    // uses bare CR line ends: "a\rb" is refused, while "a\r" passes.
    if (data.contains('\n'))
        return;
    const qsizetype cr = data.indexOf('\r');
    if (cr >= 0 && cr + 1 < data.size())
        FailAt(1, LoadUIText(JobText::BareCarriageReturns));
}

void TJobFileScanner::RefuseCarriageReturnLineEnds(const QByteArray& data, const TJobFileFormatError& error)
{
    const int line = error.Line();
    // Does nothing when the error carries no line or already reports a CR among values. Otherwise
    // it scans the lines up to and including the error's line and throws a bare-CR error at the
    // first lone CR found. If none is found, it returns normally.
    if (line < 1 || error.Reason() == LoadUIText(JobText::CarriageReturnInValues))
        return;
    // A CR right before another CR or the LF is a doubled line end, read as
    // one; a CR at the very end ends the last line.
    int at = 1;
    for (qsizetype i = 0; i < data.size() && at <= line; ++i) {
        if (data[i] == '\n')
            ++at;
        else if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] != '\n' && data[i + 1] != '\r')
            FailAt(at, LoadUIText(JobText::BareCarriageReturns));
    }
}

void TJobFileScanner::Refuse(const TJobFault& fault) const
{
    if (!fault)
        return;
    const auto it = fieldLines_.find(fault.Field.Key());
    TJobFileFormatError error(it == fieldLines_.end() ? 0 : it->second, fault.Reason);
    error.SetField(fault.Field.Name());
    throw error;
}

void TJobFileScanner::CheckSeparator(qint64 at) const
{
    const char* d = data_.constData();
    // A tab among values is refused. A CR is accepted only directly before an LF or as the last
    // byte of the data.
    if (d[at] == '\t')
        FailAt(line_, LoadUIText(JobText::TabInValues));
    if (d[at] == '\r' && at + 1 < data_.size() && d[at + 1] != '\n')
        FailAt(line_, LoadUIText(JobText::CarriageReturnInValues));
}

std::string_view TJobFileScanner::NextToken()
{
    const qint64 n = data_.size();
    const char* d = data_.constData();
    // Every skipped separator is checked, and each LF advances line_. lastLine_ is then the line
    // where the token starts, which Fail reports.
    while (pos_ < n && IsSeparator(d[pos_])) {
        CheckSeparator(pos_);
        if (d[pos_] == '\n')
            ++line_;
        ++pos_;
    }
    lastLine_ = line_;
    if (pos_ >= n)
        Fail(LoadUIText(JobText::EndsHere).arg(LoadUIText(JobText::ANumber)));
    const qint64 start = pos_;
    // Only the four separator bytes end a token, so "1.5,2" is read as one token and then refused
    // as a number.
    while (pos_ < n && !IsSeparator(d[pos_]))
        ++pos_;
    return std::string_view(d + start, size_t(pos_ - start));
}

qint64 TJobFileScanner::ReadInt64()
{
    std::string_view t = NextToken();
    if (!IsIntegerToken(t))
        Fail(LoadUIText(JobText::NotAnInteger).arg(ShownToken(t)));
    const std::string_view shown = t;
    // from_chars does not accept a leading '+', so it is stripped after the syntax check; shown
    // keeps the original text for messages.
    if (t.front() == '+')
        t.remove_prefix(1);
    qint64 v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // With the syntax already checked, failure here means overflow, as with "9223372036854775808".
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        Fail(LoadUIText(JobText::TooLarge).arg(ShownToken(shown)));
    return v;
}

int TJobFileScanner::ReadInt()
{
    const qint64 v = ReadInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        Fail(LoadUIText(JobText::TooLarge).arg(v));
    return int(v);
}

int TJobFileScanner::ReadCount(int lo, int hi)
{
    const int v = ReadInt();
    // CountFault returns empty text when v is acceptable for lo and hi; any other text becomes the
    // error.
    if (const QString fault = CountFault(v, lo, hi); !fault.isEmpty())
        Fail(fault);
    return v;
}

double TJobFileScanner::ReadReal()
{
    std::string_view t = NextToken();
    if (!IsRealToken(t))
        Fail(LoadUIText(JobText::NotANumber).arg(ShownToken(t)));
    const std::string_view shown = t;
    if (t.front() == '+')
        t.remove_prefix(1);
    double v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ptr != t.data() + t.size())
        Fail(LoadUIText(JobText::NotANumber).arg(ShownToken(shown)));
    // from_chars leaves v unchanged when the value is out of range. The token is then sorted by
    // its decimal order: "1E-400" is too small, while "1.79769313486232E+0308" lies above the
    // largest double but within WrittenMaxDouble and is read as that largest double.
    if (res.ec == std::errc::result_out_of_range) {
        // Out of the double's range: too large, unless it is the largest
        // double as the writer's 15 digits round it; too small is refused as
        // well (it would read as 0).
        if (DecimalOrder(t) < 0)
            Fail(LoadUIText(JobText::TooSmall).arg(ShownToken(shown)));
        long double wide = 0;
        const auto wideRes = std::from_chars(t.data(), t.data() + t.size(), wide);
        if (wideRes.ec != std::errc() || !(std::fabs(wide) <= WrittenMaxDouble))
            Fail(LoadUIText(JobText::TooLarge).arg(ShownToken(shown)));
        v = t.front() == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    } else if (res.ec != std::errc()) {
        Fail(LoadUIText(JobText::NotANumber).arg(ShownToken(shown)));
    }
    if (!std::isfinite(v))
        Fail(LoadUIText(JobText::TooLarge).arg(ShownToken(shown)));
    return v;
}

void TJobFileScanner::Note(const TJobField& field)
{
    // try_emplace keeps the first line, so a field read twice points at its first reading.
    fieldLines_.try_emplace(field.Key(), lastLine_);
}

template <typename Read>
auto TJobFileScanner::Named(const TJobField& field, Read read)
{
    // The field's line is recorded only after a successful read. On failure the same error object
    // is rethrown with the field's name added if it had none.
    try {
        auto v = read();
        Note(field);
        return v;
    } catch (TJobFileFormatError& e) {
        e.SetField(field.Name());
        throw;
    }
}

double TJobFileScanner::Real(const TJobField& field)
{
    return Named(field, [this] { return ReadReal(); });
}

double TJobFileScanner::Real(const TJobField& field, QString (*check)(double))
{
    return Named(field, [&] {
        const double v = ReadReal();
        // The check returns empty text for an acceptable value and a message otherwise.
        if (const QString fault = check(v); !fault.isEmpty())
            Fail(fault);
        return v;
    });
}

int TJobFileScanner::Int(const TJobField& field)
{
    return Named(field, [this] { return ReadInt(); });
}

int TJobFileScanner::Count(const TJobField& field, int lo, int hi)
{
    return Named(field, [&] { return ReadCount(lo, hi); });
}

int TJobFileScanner::Count(const TJobField& field, QString (*check)(qint64))
{
    return Named(field, [&] {
        const int v = ReadInt();
        if (const QString fault = check(v); !fault.isEmpty())
            Fail(fault);
        return v;
    });
}

bool TJobFileScanner::Flag(const TJobField& field)
{
    // Only the value 1 reads as true; FlagFault decides which other values are refused.
    return Count(field, FlagFault) == 1;
}

double TJobFileScanner::RealLine(const TJobField& field)
{
    // The *Line variants read one value and then pass EndLine, which checks the rest of the line
    // and moves to the next one.
    const double v = Real(field);
    EndLine();
    return v;
}

int TJobFileScanner::IntLine(const TJobField& field)
{
    const int v = Int(field);
    EndLine();
    return v;
}

int TJobFileScanner::CountLine(const TJobField& field, int lo, int hi)
{
    const int v = Count(field, lo, hi);
    EndLine();
    return v;
}

int TJobFileScanner::CountLine(const TJobField& field, QString (*check)(qint64))
{
    const int v = Count(field, check);
    EndLine();
    return v;
}

bool TJobFileScanner::FlagLine(const TJobField& field)
{
    const bool v = Flag(field);
    EndLine();
    return v;
}

void TJobFileScanner::CheckRest(qint64 from, qint64 end) const
{
    const char* d = data_.constData();
    // Every byte up to the line's end goes through the tab and CR checks first. After that, text
    // on the rest of the line is allowed unless it starts like a number, as the " E+0003" left
    // after reading "1.5" from "1.5 E+0003" does.
    for (qint64 i = from; i < end; ++i)
        CheckSeparator(i);
    while (from < end && IsSeparator(d[from]))
        ++from;
    if (!BytesStartLikeNumber(d + from, d + end))
        return;
    qint64 to = from;
    while (to < end && !IsSeparator(d[to]))
        ++to;
    throw TJobFileFormatError(line_, LoadUIText(JobText::BrokenNumber)
                                         .arg(ShownToken(std::string_view(d + from, size_t(to - from)))));
}

void TJobFileScanner::EndLine()
{
    // On a last line without an LF, the position moves to the end of the data and line_ stays as
    // it is.
    const qint64 lf = data_.indexOf('\n', pos_);
    CheckRest(pos_, lf < 0 ? data_.size() : lf);
    if (lf >= 0)
        ++line_;
    pos_ = lf < 0 ? data_.size() : lf + 1;
}

QString TJobFileScanner::ReadValueText()
{
    // The rest of the line gets the same checks EndLine makes before the line is returned as text.
    if (!AtEnd()) {
        const qint64 lf = data_.indexOf('\n', pos_);
        CheckRest(pos_, lf < 0 ? data_.size() : lf);
    }
    return ReadLine();
}

bool TJobFileScanner::LetterFlag(const TJobField& field, bool emptyIsNo)
{
    // A tab or a broken number there belongs to the line, not to the flag.
    const QString text = ReadValueText();
    return Named(field, [&] {
        QStringView value(text);
        // Only spaces are trimmed; tabs were already refused by CheckRest. "J" is yes and "N" is
        // no; an empty value means no only when emptyIsNo is set.
        while (value.startsWith(QLatin1Char(' ')))
            value = value.mid(1);
        while (value.endsWith(QLatin1Char(' ')))
            value.chop(1);
        if (value == QLatin1String("J"))
            return true;
        if (value == QLatin1String("N") || (emptyIsNo && value.isEmpty()))
            return false;
        Fail(LoadUIText(JobText::Unexpected).arg(ShownJobText(value.toString()), QStringLiteral("J/N")));
    });
}

void TJobFileScanner::ExpectEnd() const
{
    int line = line_;
    const char* d = data_.constData();
    // Any byte at or below 0x20, including control bytes, is ignored. The first byte above it is
    // reported on its own line, counting each LF passed on the way.
    for (qint64 i = pos_; i < data_.size(); ++i) {
        if (d[i] == '\n')
            ++line;
        if (static_cast<unsigned char>(d[i]) <= 0x20)
            continue;
        qint64 to = i;
        while (to < data_.size() && static_cast<unsigned char>(d[to]) > 0x20)
            ++to;
        throw TJobFileFormatError(line, LoadUIText(JobText::AfterTheEnd)
                                            .arg(ShownToken(std::string_view(d + i, size_t(to - i)))));
    }
}

QString TJobFileScanner::ReadLine()
{
    // lastLine_ is set before the end check, so reading past the end reports the line where the
    // read was tried.
    lastLine_ = line_;
    if (AtEnd())
        Fail(LoadUIText(JobText::EndsHere).arg(LoadUIText(JobText::ALine)));
    const qint64 lf = data_.indexOf('\n', pos_);
    const qint64 end = lf < 0 ? data_.size() : lf;
    qint64 len = end - pos_;
    // Strips one trailing CR, so CRLF and LF lines read alike.
    if (len > 0 && data_[end - 1] == '\r')
        --len;
    const QByteArray line = data_.mid(pos_, len);
    if (lf >= 0)
        ++line_;
    pos_ = lf < 0 ? data_.size() : lf + 1;
    return FromWindows1252(line);
}

QString TJobFileScanner::PeekLine() const
{
    if (AtEnd())
        return QString();
    // Reads with a scratch scanner so this scanner's position and line stay unchanged. An empty
    // line and the end of the data both give an empty string.
    TJobFileScanner copy(QByteArray{});
    copy.data_ = data_;
    copy.pos_ = pos_;
    return copy.ReadLine();
}

bool TJobFileScanner::OnlyBlanksLeft() const
{
    // Uses the same blank test as ExpectEnd: bytes at or below 0x20.
    for (qint64 i = pos_; i < data_.size(); ++i)
        if (static_cast<unsigned char>(data_[i]) > 0x20)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Line builder

TJobFileLines& TJobFileLines::Text(const QString& s)
{
    // Adds to the current line only; End appends the line with CRLF to out_ and starts a new one.
    line_ += ToWindows1252(s);
    return *this;
}

TJobFileLines& TJobFileLines::End()
{
    out_ += line_;
    out_ += "\r\n";
    line_.clear();
    return *this;
}

// ---------------------------------------------------------------------------
// Files

bool StartsLikeNumber(QStringView text)
{
    // Three characters are enough for the longest case, an exponent such as "E+0"; toLatin1 turns
    // characters outside Latin-1 into bytes that match no number.
    const QByteArray bytes = text.left(3).toLatin1();
    return BytesStartLikeNumber(bytes.constData(), bytes.constData() + bytes.size());
}

QString ShownJobText(const QString& text, int length)
{
    QString out;
    // Works like ShownToken but on decoded text and with a given length. Control characters become
    // \xNN, and "..." marks text cut at length.
    for (qsizetype i = 0; i < std::min<qsizetype>(text.size(), length); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            out += text[i];
    }
    if (text.size() > length)
        out += QStringLiteral("...");
    return out;
}

QString TrimControls(const QString& s)
{
    // Strips every character at or below U+0020 from both ends, tabs, CR and LF included.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

namespace {

QString NotRegularFileReason(unsigned mode)
{
    if (S_ISDIR(mode))
        return LoadUIText(JobText::IsFolder);
    if (S_ISFIFO(mode))
        return LoadUIText(JobText::IsPipe);
    if (S_ISSOCK(mode))
        return LoadUIText(JobText::IsSocket);
    return LoadUIText(JobText::IsDevice);
}

} // namespace

int OpenJobFileForReading(const QString& fileName, QString& reason, bool& missing)
{
    missing = false;
    const QByteArray path = PathToBytes(fileName);
    struct stat st;
    // An empty path counts as missing and gives an empty reason. Any other stat failure gives the
    // system's text, and missing is true only for ENOENT.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0) {
        missing = path.isEmpty() || errno == ENOENT;
        reason = path.isEmpty() ? QString() : QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // Neither a pipe without a writer nor a device may hold the open.
    if (!S_ISREG(st.st_mode)) {
        reason = NotRegularFileReason(st.st_mode);
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting if a pipe has replaced the file since the stat. The
    // caller owns the returned descriptor and must close it.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // The name may have been replaced since.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISREG(st.st_mode) ? QString::fromLocal8Bit(std::strerror(errno)) : NotRegularFileReason(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadJobFileBytes(const QString& fileName, QByteArray& bytes, bool& tooLarge, QString* reason,
                      bool* missing)
{
    tooLarge = false;
    QString why;
    bool gone = false;
    const int fd = OpenJobFileForReading(fileName, why, gone);
    // missing reports gone only from the open step; later failures leave it false. A file that is
    // too large gets an empty reason.
    const auto fail = [&](const QString& text) {
        if (reason)
            *reason = text;
        if (missing)
            *missing = gone;
        return false;
    };
    if (fd < 0)
        return fail(why);
    // Closed also when memory runs out.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    struct stat st {};
    // The size is checked before reading and again after each piece, so a file that grows during
    // the read is still cut off at MaxJobFileBytes.
    if (::fstat(fd, &st) == 0 && st.st_size > MaxJobFileBytes) {
        tooLarge = true;
        return fail(QString());
    }
    bytes.clear();
    bytes.reserve(qsizetype(st.st_size));
    char piece[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (got == 0)
            return true;
        bytes.append(piece, qsizetype(got));
        if (bytes.size() > MaxJobFileBytes) {
            tooLarge = true;
            return fail(QString());
        }
    }
}

bool ReadJobFileFramed(const QString& FileName, bool threeDimensional, QString (*caption)(),
                       const std::function<void(QByteArray)>& parse)
{
    // Mode3D and the mesh button are set even for an empty name, which returns false without
    // restoring anything or showing a message.
    const TJobData saved = Job;
    Mode3D = threeDimensional;
    SetMeshButtonVisible(threeDimensional);
    if (FileName.isEmpty())
        return false;

    if (threeDimensional)
        ResultsUpToDate = false;
    JobReadFailed = false;
    // A read that is not taken leaves the session as it was too (the flags
    // InitializeJobData sets: an example's copy stays unsaved).
    const TSessionKept session;
    TBusyCursor busy;
    // Restoring brings back the Job and session saved before this read, then shows the mesh button
    // for the current Mode3D.
    auto restore = [&saved, &session] {
        Job = saved;
        session.Restore();
        SetMeshButtonVisible(Mode3D);
    };

    QByteArray bytes;
    bool tooLarge = false;
    bool read = false, noMemory = false, missing = false;
    QString cannotOpen;
    try {
        read = ReadJobFileBytes(FileName, bytes, tooLarge, &cannotOpen, &missing);
    } catch (const std::bad_alloc&) {
        // Drops any partly read bytes so the memory is freed before the message is shown.
        bytes = QByteArray();
        noMemory = true;
    }
    // A file that could not be opened or read ends here with JobFailed set. A file that is too
    // large, or that ran out of memory, goes on to the next block instead.
    if (!read && !tooLarge && !noMemory) {
        restore();
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        // Why, unless the file is simply not there.
        QString text = LoadUIText(938);
        if (!missing && !cannotOpen.isEmpty())
            text += QLatin1Char('\n') + cannotOpen + QLatin1Char('\n') + QDir::toNativeSeparators(FileName);
        LocalizedMessageDlg(text, mtError, mbOK);
        JobFailed = true;
        return false;
    }

    QString reason;
    try {
        // Too large and out of memory are thrown as line-less format errors, so they share the
        // message path of parse errors.
        if (!read)
            TJobFileScanner::FailAt(0, LoadUIText(noMemory ? JobText::NoMemory : JobText::FileTooLarge));
        // The job is reset to its defaults before parse, so fields the file leaves out keep their
        // default values.
        InitializeJobData();
        parse(std::move(bytes));
    } catch (const TJobFileFormatError& e) {
        reason = e.Text();
    } catch (const std::bad_alloc&) {
        reason = LoadUIText(JobText::NoMemory);
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    if (!reason.isEmpty()) {
        restore();
        // Which file, below where in it and why.
        LocalizedMessageDlg(LoadUIText(654) + QLatin1Char('\n') + reason + QLatin1Char('\n') +
                                QDir::toNativeSeparators(FileName),
                            mtError, mbOK);
        JobReadFailed = true;
        return false;
    }

    JobFileOnDisk = FileName;
    JobFileOnDisk3D = threeDimensional;
    SetDimensionCaption(caption());
    return true;
}

void TellReadNotes(const QStringList& notes, const QString& FileName)
{
    if (notes.isEmpty())
        return;
    // All notes go into one warning, followed by the file's path.
    LocalizedMessageDlg(notes.join(QLatin1Char('\n')) + QLatin1Char('\n') + QDir::toNativeSeparators(FileName),
                        mtWarning, mbOK);
}

bool SaveJobFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason)
{
    // The one writer that may write over a job file.
    const TJobWriterSave jobWriter;
    // jobWriter stays in scope until ReplaceFileBytes returns.
    return ReplaceFileBytes(fileName, bytes, reason);
}

QString FileInUseReason(const QString& FileName)
{
    // An empty result means either no such file or no lock found. Missing write permission or a
    // failed open returns the system's text, so IsFileInUse is also true for a read-only file.
    const QByteArray path = PathToBytes(FileName);
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return {}; // no such file
    if (::access(path.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    bool inUse = false;
    // A lock by flock() of anyone else.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        inUse = true;
    else
        ::flock(fd, LOCK_UN);
    // A record lock (fcntl) of another process.
    if (!inUse) {
        // l_len 0 probes from l_start to the end of the file; F_GETLK reports F_UNLCK when no
        // other process holds a conflicting lock.
        struct flock probe;
        std::memset(&probe, 0, sizeof probe);
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;
        if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
            inUse = true;
    }
    ::close(fd);
    return inUse ? QStringLiteral("locked by another program") : QString();
}

namespace {

// The folder a new file of that name goes to, when it exists and takes no new
// file, and the system's reason; false otherwise.
bool FolderRefusesNewFiles(const QString& FileName, QString& folder, QString& reason)
{
    // Where the new file goes: beside the file a link names.
    const QFileInfo file(FileName);
    // canonicalFilePath resolves links, so the folder checked is the one the link's target lives
    // in.
    const QString canonical = file.exists() ? file.canonicalFilePath() : QString();
    folder = QFileInfo(canonical.isEmpty() ? file.absoluteFilePath() : canonical).absolutePath();
    const QByteArray path = PathToBytes(folder);
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Creating a file needs both write and search permission on the folder. A folder that is
    // missing, or is not a folder, returns false with no reason.
    if (::access(path.constData(), W_OK | X_OK) == 0)
        return false;
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return true;
}

} // namespace

QString FolderNotWritableText(const QString& FileName)
{
    QString folder, reason;
    // Empty when the folder takes new files or cannot be checked.
    if (!FolderRefusesNewFiles(FileName, folder, reason))
        return {};
    return LoadUIText(JobText::FolderNotWritable).arg(QDir::toNativeSeparators(folder), reason);
}

QString FolderRefusesFileText(const QString& FileName)
{
    QString folder, reason;
    if (!FolderRefusesNewFiles(FileName, folder, reason))
        return {};
    return LoadUIText(JobText::FolderRefusesFile)
        .arg(QDir::toNativeSeparators(folder), reason, QDir::toNativeSeparators(QFileInfo(FileName).absoluteFilePath()));
}

QString WriteFailureText(const QString& failed, const QString& FileName, const QString& reason)
{
    // A folder that refuses new files explains the failure better than the write error, so its
    // text is used instead.
    if (const QString folder = FolderRefusesFileText(FileName); !folder.isEmpty())
        return folder;
    return failed + FileName + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

bool IsFileInUse(const QString& FileName)
{
    return !FileInUseReason(FileName).isEmpty();
}

bool IsJobFile1DName(const QString& FileName)
{
    // QFileInfo::suffix is the text after the last dot, so "a.b.calidrex" matches and
    // "a.Calidrex.bak" does not.
    return QFileInfo(FileName).suffix().compare(QLatin1String("Calidrex"), Qt::CaseInsensitive) == 0;
}

int JobKindByContent(const QString& FileName)
{
    QString reason;
    bool missing = false;
    const int fd = OpenJobFileForReading(FileName, reason, missing);
    QFile f;
    // With AutoCloseHandle, f closes fd when it is done. When f cannot open, fd is closed here
    // instead.
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // The first lines are enough: the header section follows the first line.
    constexpr int LinesLooked = 4;
    // The result is -1 when the file cannot be opened and 1 when the first line starts with
    // "Windowsversie". It is 3 when any of the first four lines is exactly "&HeaderText" after
    // trimming, and 0 otherwise. A line longer than the readLine limit continues into the next
    // read and uses up one of the four lines.
    for (int line = 0; line < LinesLooked && !f.atEnd(); ++line) {
        const QByteArray text = f.readLine(4096).trimmed();
        if (line == 0 && text.startsWith("Windowsversie"))
            return 1;
        if (text == "&HeaderText")
            return 3;
    }
    return 0;
}

bool IsJobFile3D(const QString& FileName)
{
    const int kind = JobKindByContent(FileName);
    if (kind > 0)
        return kind == 3;
    // A folder, a pipe, a file gone: the one-dimensional reader says what it is,
    // in either build.
    if (kind < 0)
        return false;
    // Without the three-dimensional side only a ".Calidrex3D" name goes to its
    // reader, which says that this program reads one-dimensional jobs.
    if (!Features3DEnabled)
        return QFileInfo(FileName).suffix().compare(QLatin1String("Calidrex3D"), Qt::CaseInsensitive) == 0;
    // Unknown content in a build with 3D support goes to the 3D reader unless the name ends in
    // ".Calidrex"; "job.txt", for example, is treated as 3D.
    return !IsJobFile1DName(FileName);
}
