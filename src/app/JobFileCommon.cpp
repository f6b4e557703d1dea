#include "app/JobFileCommon.h"

#include "app/CalidrexDecla.h"
#include "app/Cp1252Text.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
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
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view text(buf, res.ptr - buf); // "-6.00000000000000e+01"
    const auto e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    const std::string_view exponent = text.substr(e + 1); // "+01", "-308"

    QByteArray out;
    out.reserve(23);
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
// Scanner

namespace {

bool IsSeparator(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-]digits
bool IsIntegerToken(std::string_view t)
{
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

} // namespace

TJobFileScanner::TJobFileScanner(QByteArray data)
    : data_(std::move(data))
{
}

void TJobFileScanner::Fail(const char* what)
{
    throw TJobFileFormatError(what);
}

std::string_view TJobFileScanner::NextToken()
{
    const qint64 n = data_.size();
    const char* d = data_.constData();
    while (pos_ < n && IsSeparator(d[pos_]))
        ++pos_;
    if (pos_ >= n)
        Fail("unexpected end of file");
    const qint64 start = pos_;
    while (pos_ < n && !IsSeparator(d[pos_]))
        ++pos_;
    return std::string_view(d + start, size_t(pos_ - start));
}

qint64 TJobFileScanner::ReadInt64()
{
    std::string_view t = NextToken();
    if (!IsIntegerToken(t))
        Fail("not an integer");
    if (t.front() == '+')
        t.remove_prefix(1);
    qint64 v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        Fail("integer out of range");
    return v;
}

int TJobFileScanner::ReadInt()
{
    const qint64 v = ReadInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        Fail("integer out of range");
    return int(v);
}

int TJobFileScanner::ReadCount(int lo, int hi)
{
    const int v = ReadInt();
    if (v < lo || v > hi)
        Fail("count out of range");
    return v;
}

double TJobFileScanner::ReadReal()
{
    std::string_view t = NextToken();
    if (!IsRealToken(t))
        Fail("not a number");
    if (t.front() == '+')
        t.remove_prefix(1);
    double v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ptr != t.data() + t.size())
        Fail("not a number");
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is refused.
        const size_t e = t.find_first_of("Ee");
        if (e == std::string_view::npos || t[e + 1] != '-')
            Fail("number out of range");
        v = t.front() == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        Fail("not a number");
    }
    if (!std::isfinite(v))
        Fail("number out of range");
    return v;
}

bool TJobFileScanner::ReadFlag()
{
    return ReadInt() == 1;
}

void TJobFileScanner::EndLine()
{
    const qint64 lf = data_.indexOf('\n', pos_);
    pos_ = lf < 0 ? data_.size() : lf + 1;
}

QString TJobFileScanner::ReadLine()
{
    if (AtEnd())
        Fail("unexpected end of file");
    const qint64 lf = data_.indexOf('\n', pos_);
    const qint64 end = lf < 0 ? data_.size() : lf;
    qint64 len = end - pos_;
    if (len > 0 && data_[end - 1] == '\r')
        --len;
    const QByteArray line = data_.mid(pos_, len);
    pos_ = lf < 0 ? data_.size() : lf + 1;
    return FromWindows1252(line);
}

QString TJobFileScanner::PeekLine() const
{
    if (AtEnd())
        return QString();
    TJobFileScanner copy = *this;
    return copy.ReadLine();
}

bool TJobFileScanner::OnlyBlanksLeft() const
{
    for (qint64 i = pos_; i < data_.size(); ++i)
        if (!IsSeparator(data_[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Line builder

TJobFileLines& TJobFileLines::Text(const QString& s)
{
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

QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool ReadJobFileBytes(const QString& fileName, QByteArray& bytes, bool& tooLarge)
{
    tooLarge = false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() > MaxJobFileBytes) {
        tooLarge = true;
        return false;
    }
    if (!f.isSequential()) {
        bytes = f.readAll();
        if (bytes.size() > MaxJobFileBytes) {
            tooLarge = true;
            return false;
        }
        return f.error() == QFileDevice::NoError;
    }
    // A pipe or device: in pieces, up to the limit.
    bytes.clear();
    constexpr qint64 piece = 64 * 1024;
    for (;;) {
        const QByteArray chunk = f.read(piece);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > MaxJobFileBytes) {
            tooLarge = true;
            return false;
        }
    }
    return f.error() == QFileDevice::NoError;
}

bool ReadJobFileFramed(const QString& FileName, bool threeDimensional, QString (*caption)(),
                       const std::function<void(QByteArray)>& parse)
{
    const TJobData saved = Job;
    Mode3D = threeDimensional;
    SetMeshButtonVisible(threeDimensional);
    if (FileName.isEmpty())
        return false;

    if (threeDimensional)
        ResultsUpToDate = false;
    JobReadFailed = false;
    TBusyCursor busy;
    auto restore = [&saved] {
        Job = saved;
        SetMeshButtonVisible(Mode3D);
    };

    QByteArray bytes;
    bool tooLarge = false;
    const bool read = ReadJobFileBytes(FileName, bytes, tooLarge);
    if (!read && !tooLarge) {
        restore();
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        LocalizedMessageDlg(LoadUIText(938), mtError, mbOK);
        JobFailed = true;
        return false;
    }

    try {
        if (!read)
            TJobFileScanner::Fail("file too large");
        InitializeJobData();
        parse(std::move(bytes));
    } catch (const std::exception&) {
        restore();
        LocalizedMessageDlg(LoadUIText(654), mtError, mbOK);
        JobReadFailed = true;
        return false;
    }

    SetDimensionCaption(caption());
    return true;
}

bool SaveJobFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason)
{
    return ReplaceFileBytes(fileName, bytes, reason);
}

QString FileInUseReason(const QString& FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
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

bool IsFileInUse(const QString& FileName)
{
    return !FileInUseReason(FileName).isEmpty();
}

bool IsJobFile1DName(const QString& FileName)
{
    return QFileInfo(FileName).suffix().compare(QLatin1String("Calidrex"), Qt::CaseInsensitive) == 0;
}

bool IsJobFile3D(const QString& FileName)
{
    QFile f(FileName);
    if (f.open(QIODevice::ReadOnly)) {
        // The first lines are enough: the header section follows the first line.
        constexpr int LinesLooked = 4;
        for (int line = 0; line < LinesLooked && !f.atEnd(); ++line) {
            const QByteArray text = f.readLine(4096).trimmed();
            if (line == 0 && text.startsWith("Windowsversie"))
                return false;
            if (text == "&HeaderText")
                return true;
        }
    }
    return !IsJobFile1DName(FileName);
}
