/*
 * Reads and writes material-property text files and converts them to and from the layer form's
 * texts. SplitLines cuts the bytes into lines and DensityTitleLine finds where the description
 * ends. ParseMaterialFile then reads the density and the five tables in title order into a local
 * TMaterialProperties, which it hands over only on success. FormatMaterialFile writes the same
 * layout, and WriteMaterialFile puts it in place through a save file. The ...PropertiesFile
 * wrappers add the falling-temperature check and the user messages. HoldsMaterial is passed to
 * SetMaterialFileReader when this unit is initialised.
 */
#include "solver1d/MaterialFile.h"

#include "app/Cp1252Text.h"
#include "app/JobChecks.h"
#include "app/JobFileCommon.h"
#include "app/JobFileGuard.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

const char* const HeaderLine = "Calidrex material properties for a certain material";
// Compared exactly, without trimming, so a line with trailing spaces is not taken as this title.
const char* const DensityTitle = "Specific mass";
// The title line in front of each table.
const std::array<const char*, MaterialTableCount> TableTitles = {
    "Temperature   Heat conduction coefficients", "Temperature   Specific heat", "E-modulus",
    "Expansion coefficient", "Compression strength"};

// A material file is a few kilobytes; anything far larger is not one.
constexpr qint64 MaxMaterialFileBytes = 16LL * 1024 * 1024;

// The lines of the file: split at LF, one CR before it dropped; a last line
// without LF counts, an empty piece after the last LF does not.
QStringList SplitLines(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool lastPiece = end < 0;
        if (lastPiece)
            end = bytes.size();
        qsizetype stop = end;
        // Only a CR directly before an LF is dropped; a CR at the end of a last piece without LF
        // stays in the text.
        if (!lastPiece && stop > start && bytes[stop - 1] == '\r')
            --stop;
        // Each line is decoded from Windows-1252 on its own.
        lines << FromWindows1252(bytes.mid(start, stop - start));
        // When the last LF is the last byte, start reaches the size and the loop ends, so "a\n"
        // gives one line while "a\n\n" gives "a" and "".
        start = end + 1;
    }
    return lines;
}

bool IsEmptyLine(const QString& line)
{
    return line.trimmed().isEmpty();
}

// A number of the file, with "." or "," as decimal separator; false for any
// other text, so that nothing is read as 0 by mistake.
bool ReadNumber(const QString& text, double& value)
{
    QString t = text.trimmed();
    // A comma becomes a point and the C locale parses, so "7,85" and "7.85" both give 7.85
    // whatever the user's locale.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = QLocale::c().toDouble(t, &ok);
    // A text the locale accepts but whose value is not finite is refused as well.
    return ok && std::isfinite(value);
}

// The line of the density title: the one the conductivity title follows two
// lines later, as the writer puts it, so that a description line reading like
// the title stays description; else the first such line (a file cut short).
qsizetype DensityTitleLine(const QStringList& lines)
{
    qsizetype first = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] != QLatin1String(DensityTitle))
            continue;
        if (i + 2 < lines.size() && lines[i + 2] == QLatin1String(TableTitles[0]))
            return i;
        if (first < 0)
            first = i;
    }
    // Without any title the result is lines.size(), which ParseMaterialFile rejects as
    // NotMaterial.
    return first < 0 ? lines.size() : first;
}

// Material properties, also when the file is damaged: its first line begins
// as the writers' first line does.
bool HoldsMaterial(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    // Only the opening words of the first line are checked, so a damaged file with the right
    // header still counts. Any other file counts only if it parses fully.
    if (bytes.left(end < 0 ? bytes.size() : end).trimmed().startsWith("Calidrex material properties"))
        return true;
    TMaterialProperties material;
    // The parsed material is discarded; only whether the parse is Ok matters.
    return ParseMaterialFile(bytes, material) == TMaterialReadResult::Ok;
}

} // namespace

void GuardMaterialFiles()
{
    SetMaterialFileReader(HoldsMaterial);
}

namespace {
// Runs GuardMaterialFiles during static initialisation, so linking this unit is enough to install
// the reader.
[[maybe_unused]] const bool MaterialFilesGuarded = (GuardMaterialFiles(), true);
} // namespace

TMaterialReadResult ParseMaterialFile(const QByteArray& bytes, TMaterialProperties& material,
                                      TMaterialReadFault* fault)
{
    // Bytes over 16 MiB are refused before any splitting.
    if (bytes.size() > MaxMaterialFileBytes)
        return TMaterialReadResult::NotMaterial;
    const QStringList lines = SplitLines(bytes);
    // The header line may say anything.
    qsizetype i = DensityTitleLine(lines);
    // The title needs at least the density line after it; a missing title (i equal to
    // lines.size()) fails here as well.
    if (i + 1 >= lines.size())
        return TMaterialReadResult::NotMaterial;
    TMaterialProperties m;
    m.Description = lines.mid(1, i - 1);
    ++i;
    // Only the first space-separated word is read, so "7850 kg/m3" gives 7850.
    if (!ReadNumber(lines[i].trimmed().section(QLatin1Char(' '), 0, 0), m.Density))
        return TMaterialReadResult::NotMaterial;
    i += 2; // the density and the conductivity title

    for (int t = 0; t < MaterialTableCount; ++t) {
        // The next table's title ends a table. The last table has a null end and runs to the end
        // of the file, as does any table whose end title never comes.
        const QString end = t + 1 < MaterialTableCount ? QLatin1String(TableTitles[size_t(t + 1)]) : QString();
        std::vector<TMaterialPoint>& table = m.Tables[size_t(t)];
        for (; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (!end.isNull() && line == end)
                break;
            if (IsEmptyLine(line))
                continue;
            // Only spaces separate the two numbers: a tab-separated pair is one word, and a title
            // with trailing spaces has several, so either makes the file NotMaterial.
            const QStringList numbers = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            TMaterialPoint point;
            if (numbers.size() != 2 || !ReadNumber(numbers[0], point.Temperature) ||
                !ReadNumber(numbers[1], point.Value))
                return TMaterialReadResult::NotMaterial;
            // Checked before adding, so a table keeps at most MaxMaterialPoints points and the
            // next one is refused.
            if (table.size() >= size_t(MaxMaterialPoints))
                return TMaterialReadResult::TooManyPoints;
            // A table runs from low to high temperatures; equal ones make a step.
            if (!table.empty() && point.Temperature < table.back().Temperature) {
                // The line number is 1-based: the index of the line in the file plus one.
                if (fault)
                    *fault = {int(i) + 1, LoadUIText(JobText::TemperatureFalls)
                                              .arg(QString::number(point.Temperature, 'g', 10),
                                                   QString::number(table.back().Temperature, 'g', 10))};
                return TMaterialReadResult::TableFalls;
            }
            table.push_back(point);
        }
        // Moves past the title that ended the table. Once the file has ended, later tables read
        // nothing and stay empty.
        ++i; // the title of the next table
    }
    // Every early return leaves the caller's material untouched.
    material = std::move(m);
    return TMaterialReadResult::Ok;
}

QByteArray FormatMaterialFile(const TMaterialProperties& material)
{
    TJobFileLines out;
    out.Raw(HeaderLine).End();
    for (const QString& line : material.Description)
        out.TextLine(line);
    out.Raw(DensityTitle).End();
    out.RealLine(material.Density);
    // All five titles are written, even for empty tables, so a read finds each end title and
    // returns the empty table as empty.
    for (int t = 0; t < MaterialTableCount; ++t) {
        out.Raw(TableTitles[size_t(t)]).End();
        for (const TMaterialPoint& p : material.Tables[size_t(t)])
            out.PairLine(p.Temperature, p.Value);
    }
    return out.Bytes();
}

namespace {

// Reads up to limit bytes in pieces: a small file costs a small buffer (the size a
// device reports is not trusted, /proc files and pipes report none).
QByteArray ReadAtMost(QIODevice& device, qint64 limit)
{
    constexpr qint64 Piece = 64 * 1024;
    QByteArray bytes;
    while (bytes.size() < limit) {
        const qsizetype had = bytes.size();
        // Asks for at most 64 KiB per round: a 3 KB file costs one 64 KiB request, after which the
        // buffer shrinks to the 3 KB read.
        const qint64 want = std::min(Piece, limit - had);
        bytes.resize(had + qsizetype(want));
        const qint64 got = device.read(bytes.data() + had, want);
        // A failed read (-1) counts as 0 bytes. Any short read ends the loop as the end of the
        // data.
        bytes.resize(had + qsizetype(std::max<qint64>(got, 0)));
        if (got < want)
            break;
    }
    return bytes;
}

} // namespace

TMaterialReadResult ReadMaterialFile(const QString& FileName, TMaterialProperties& material,
                                     TMaterialReadFault* fault)
{
    QFile file(FileName);
    if (!OpenRegularFile(file))
        return TMaterialReadResult::CannotOpen;
    // A reported size over the limit is refused at once. Devices that report none are still capped
    // by ReadAtMost.
    if (file.size() > MaxMaterialFileBytes)
        return TMaterialReadResult::NotMaterial;
    // One byte more than the limit, so that a file longer than it reported reaches
    // ParseMaterialFile's size check and is refused.
    const QByteArray bytes = ReadAtMost(file, MaxMaterialFileBytes + 1);
    // A read error is reported as CannotOpen, not as a damaged file.
    if (file.error() != QFileDevice::NoError)
        return TMaterialReadResult::CannotOpen;
    return ParseMaterialFile(bytes, material, fault);
}

bool WriteMaterialFile(const QString& FileName, const TMaterialProperties& material, QString* reason)
{
    // Checked before opening, so a refused table never creates or touches the target.
    for (const auto& table : material.Tables)
        if (table.size() > size_t(MaxMaterialPoints))
            return false;
    // Held until the function returns, covering the write and the commit.
    const TOwnFileSave materialWriter(TOwnFile::Material);
    QSaveFile file(FileName);
    if (!OpenSaveFile(file, reason))
        return false;
    const QByteArray bytes = FormatMaterialFile(material);
    if (file.write(bytes) != bytes.size()) {
        // Drops the temporary file; an existing target keeps its old content.
        file.cancelWriting();
        return false;
    }
    return CommitSaveFile(file);
}

TMaterialFormFields MaterialFormFields(const TMaterialProperties& material)
{
    TMaterialFormFields form;
    form.Memo1 = material.Description;
    form.MaskEdit3 = RealToStr(8, 8, 3, material.Density);
    for (int t = 0; t < MaterialTableCount; ++t) {
        const auto& table = material.Tables[size_t(t)];
        TMaterialFormGrid& grid = form.Grids[size_t(t)];
        // The count is the table size as text, so MaterialFromFormFields reads back the same
        // number of points.
        grid.Count = QString::number(table.size());
        for (const TMaterialPoint& p : table)
            grid.Rows.emplace_back(RealToStr(8, 8, 3, p.Temperature), RealToStr(7, 7, 3, p.Value));
    }
    return form;
}

TMaterialProperties MaterialFromFormFields(const TMaterialFormFields& form)
{
    TMaterialProperties m;
    m.Description = form.Memo1;
    m.Density = StrToReal(form.MaskEdit3);
    for (int t = 0; t < MaterialTableCount; ++t) {
        const TMaterialFormGrid& grid = form.Grids[size_t(t)];
        // A count that is not an integer reads as 0, and one above 50 is cut to 50: "60" gives 50
        // points, "-3" none.
        const int n = std::clamp(grid.Count.trimmed().toInt(), 0, MaxMaterialPoints);
        for (int r = 0; r < n; ++r) {
            // Rows beyond those supplied become points (0, 0): a count of 3 with two rows adds a
            // third point at 0 °C with value 0.
            const bool present = size_t(r) < grid.Rows.size();
            m.Tables[size_t(t)].push_back({present ? StrToReal(grid.Rows[size_t(r)].first) : 0.0,
                                           present ? StrToReal(grid.Rows[size_t(r)].second) : 0.0});
        }
    }
    return m;
}

bool WriteMaterialPropertiesFile(const QString& FileName, const TMaterialProperties& Material)
{
    QString reason;
    // A table whose temperatures fall would not be read again: it is not written.
    const int temperatureText[] = {JobText::ConductivityTemp, JobText::HeatTemp, JobText::EModulusTemp,
                                   JobText::ExpansionTemp, JobText::StrengthTemp};
    // Stops at the first table whose temperatures fall.
    for (int t = 0; t < MaterialTableCount && reason.isEmpty(); ++t) {
        const auto& table = Material.Tables[size_t(t)];
        int row = 0;
        const QString fault = TemperaturesFallFault(
            int(table.size()), [&table](int k) { return table[size_t(k - 1)].Temperature; }, row);
        if (!fault.isEmpty())
            reason = TJobFault{JobField(temperatureText[t], row), fault}.Text();
    }
    // WriteMaterialFile may fill reason, so both kinds of fault reach the one message below.
    if (reason.isEmpty() && WriteMaterialFile(FileName, Material, &reason))
        return true;
    // A folder that takes no new file: another folder is needed.
    const QString folder = FolderRefusesFileText(FileName);
    LocalizedMessageDlg(!folder.isEmpty() ? folder
                                          : LoadUIText(1304) + FileName +
                                                (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason),
                        mtError, mbOK);
    return false;
}

bool WriteMaterialPropertiesFile(const QString& FileName, const TMaterialFormFields& Form)
{
    return WriteMaterialPropertiesFile(FileName, MaterialFromFormFields(Form));
}

bool ReadMaterialPropertiesFile(const QString& FileName, TMaterialProperties& Material)
{
    TMaterialProperties material;
    TMaterialReadFault fault;
    // Read into a local copy, so Material changes only on Ok.
    switch (ReadMaterialFile(FileName, material, &fault)) {
    case TMaterialReadResult::Ok:
        Material = material;
        return true;
    case TMaterialReadResult::TableFalls:
        // Shows the parser's line number and reason.
        LocalizedMessageDlg(LoadUIText(JobText::MaterialFileLine).arg(fault.Line) + fault.Reason + QLatin1Char('\n') +
                                FileName,
                            mtError, mbOK);
        return false;
    case TMaterialReadResult::CannotOpen:
        LocalizedMessageDlg(LoadUIText(938) + QStringLiteral(": ") + FileName, mtError, mbOK);
        return false;
    case TMaterialReadResult::TooManyPoints:
        LocalizedMessageDlg(LoadUIText(1303) + FileName, mtError, mbOK);
        return false;
    // Leaves the switch for the general message below.
    case TMaterialReadResult::NotMaterial:
        break;
    }
    LocalizedMessageDlg(LoadUIText(1305) + FileName, mtError, mbOK);
    return false;
}

bool ReadMaterialPropertiesFile(const QString& FileName, TMaterialFormFields& Form)
{
    TMaterialProperties material;
    if (!ReadMaterialPropertiesFile(FileName, material))
        return false;
    // Reached only on success, so Form keeps its old fields on failure.
    Form = MaterialFormFields(material);
    return true;
}

QString MaterialSaveName(const QString& chosen)
{
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.compare(QLatin1String("TempData"), Qt::CaseInsensitive) == 0)
        return chosen;
    // A name ending in a dot has an empty suffix, so the dot stays and "TempData" follows:
    // "beton." gives "beton.TempData", and "a.TXT" gives "a.TempData".
    if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 || chosen.endsWith(QLatin1Char('.')))
        return chosen.left(chosen.size() - suffix.size()) + QStringLiteral("TempData");
    return chosen + QStringLiteral(".TempData");
}
