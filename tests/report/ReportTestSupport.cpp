/*
 * Helpers for the report tests. They read files, list the ".part" scratch files, build the
 * expected bytes of a golden report, name the first differing line, run unrtf and check the brace
 * structure of RTF bytes. BuildOneLayerJob and SetOneLayerResults only fill program-wide job and
 * result variables. WriteWholeReport then calls the report routines for each output time, for the
 * temperature tables and for the end.
 */
#include "ReportTestSupport.h"

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "app/Cp1252Text.h"
#include "solver1d/Solver1D.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

QByteArray FileBytes(const QString& path)
{
    // A file that cannot be opened and an empty file both give an empty array.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList PartFiles(const QString& folder)
{
    // Hidden and System are included so that scratch files with those attributes are also listed.
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

QByteArray ExpectedReport(const QString& golden, const QString& reportPath)
{
    QString text = QString::fromUtf8(FileBytes(TestDataFolder() + QStringLiteral("/report/") + golden));
    // The date uses the system locale's short format for today.
    text.replace(QStringLiteral("@DATE@"), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    text.replace(QStringLiteral("@REPORT@"), reportPath);
    // The golden file must use LF line ends only: a CR LF in it would become CR CR LF here.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ToWindows1252(text);
}

std::string FirstDifference(const QByteArray& actual, const QByteArray& expected)
{
    const QList<QByteArray> a = actual.split('\n'), e = expected.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i)
        if (a.value(i) != e.value(i))
            return "line " + std::to_string(i + 1) + ":\n  actual:   [" + a.value(i).toStdString()
                   + "]\n  expected: [" + e.value(i).toStdString() + "]";
    return "none";
}

void BuildOneLayerJob()
{
    ProblemText = {QStringLiteral("Golden job"), QStringLiteral("one layer")};
    EmissionLeft = 0.7;
    EmissionRight = 0.9;
    RadiationFlameLeft = true;
    FlameEmissionLeft = 0.8;
    RadiationFlameRight = false;

    LayerCount = 1;
    LayerThickness[1] = 0.2;
    LayerDensity[1] = 2400;
    LayerStartTemperature[1] = 20;
    LayerMax100[1] = false;
    LayerIsCavity[1] = false;
    ConductivityPoints[1] = 2;
    PropertyTemp(ConductivityTable, 1, 1) = 20;
    PropertyValue(ConductivityTable, 1, 1) = 1.5;
    PropertyTemp(ConductivityTable, 1, 2) = 500;
    PropertyValue(ConductivityTable, 1, 2) = 1.0;
    SpecificHeatPoints[1] = 1;
    PropertyTemp(SpecificHeatTable, 1, 1) = 20;
    PropertyValue(SpecificHeatTable, 1, 1) = 900;
    LayerDescriptions[1].Count = 1;
    LayerDescriptions[1].Lines[1] = QStringLiteral("Concrete C30");

    EquivalentLoadRequested = true;
    EModulusPoints[1] = ExpansionPoints[1] = CompressiveStrengthPoints[1] = 1;
    PropertyTemp(EModulusTable, 1, 1) = 20;
    PropertyValue(EModulusTable, 1, 1) = 30000;
    PropertyTemp(ExpansionTable, 1, 1) = 20;
    PropertyValue(ExpansionTable, 1, 1) = 1.0;
    PropertyTemp(CompressiveStrengthTable, 1, 1) = 20;
    PropertyValue(CompressiveStrengthTable, 1, 1) = 40;
    ReferencePoint = 0;
    ExternalNormalForce = ExternalMoment = 0;

    TTempRandvoorwaarden& left = BoundaryConditions[0];
    left.TypeRandvoorwaarde = BcGasOnly;
    left.TEMPVERLOOP = CurveIso;
    left.Alfa = 25;
    left.IsoQDUUR = 120;
    left.TEMPTNUL = 20;
    left.DirectOpgelegdeTemp = false;
    TTempRandvoorwaarden& right = BoundaryConditions[1];
    right.TypeRandvoorwaarde = BcGasAndRadiation;
    right.TEMPVERLOOP = CurveConstant;
    right.ConstanteTemp = 20;
    right.Alfa = 4;
    right.VERLOOPSTRALING = RadiationBlock;
    right.BlokvormigStralingsVerloop = {5, 30};
    right.DirectOpgelegdeTemp = false;
    BackRadiationTemperature = 20;

    TimeStepCount = 12;
    OutputTimeCount = 2;
    OutputTimes[1] = 6;
    OutputTimes[2] = 12;
    PlaceStepInterval = 3;
}

void SetOneLayerResults()
{
    NodeCount = 5;
    LayerElementCount[1] = 4;
    LayerElementSize[1] = 0.05;
    TimeStep = 60;
    StoreInterval = 2;
    StoredRowCount = 12;
    NextOutputIndex = 3;
    PlaceStepsPending = false;
    TemperatureAtOutputs = {{0, 0, 0, 0, 0, 0}, {0, 100, 110, 120, 130, 140}, {0, 100, 130, 160, 190, 220}};
    InterfaceHistory.assign(9, std::vector<float>(3, 0.0f));
    for (int c = 1; c <= 6; ++c) {
        // For c = 1..6, column 1 runs 30..80 and column 2 runs 21..26; rows 0 and 8 stay zero.
        InterfaceHistory[size_t(c)][1] = float(20 + 10 * c);
        InterfaceHistory[size_t(c)][2] = float(20 + c);
    }
    InterfaceHistory[7] = {0, 90, 27}; // the state after the last step
    HeatFluxLeft.assign(13, 0.0f);
    HeatFluxRight.assign(13, 0.0f);
    for (int i = 0; i < 13; ++i) {
        HeatFluxLeft[size_t(i)] = float(1000 * i);
        HeatFluxRight[size_t(i)] = float(-100 * i);
    }
    // Index 6 breaks both patterns: 12345 instead of 6000, and -500 instead of -600.
    HeatFluxLeft[6] = 12345;
    HeatFluxRight[6] = -500;
}

bool WriteWholeReport()
{
    bool ok = true;
    // The call comes before "&& ok" so that each routine still runs after an earlier one has
    // failed.
    for (int k = 1; k <= OutputTimeCount; ++k)
        ok = WriteReportAtOutputTime(k) && ok;
    ok = WriteReportTemperatureTables() && ok;
    return WriteReportEnd() && ok;
}

bool UnrtfAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty();
}

TUnrtfResult RunUnrtf(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), path});
    TUnrtfResult r;
    // After 60 s without an end, the default result is returned: ok false and no text.
    if (!p.waitForFinished(60000))
        return r;
    // unrtf writes the characters of the document's code page as such.
    r.text = QString::fromLatin1(p.readAllStandardOutput());
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    // Success needs both a normal exit and exit code 0.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

QString RtfStructureFault(const QByteArray& rtf)
{
    if (!rtf.startsWith("{\\rtf1"))
        return QStringLiteral("does not start with {\\rtf1");
    int depth = 0;
    qsizetype closedAt = -1;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        // Skipping the byte after a backslash keeps "\{", "\}" and "\\" out of the depth count.
        // The remaining letters of a control word pass through as plain text.
        if (c == '\\') {
            ++i; // an escaped character or the first letter of a control word
            continue;
        }
        if (c == '{') {
            if (closedAt >= 0)
                return QStringLiteral("text after the document's end at byte %1").arg(closedAt);
            ++depth;
        } else if (c == '}') {
            // closedAt holds the byte where depth first returns to zero. For "{\rtf1 a}{" it is 8,
            // and the "{" at byte 9 is reported as text after the end at byte 8.
            if (--depth == 0)
                closedAt = i;
            if (depth < 0)
                return QStringLiteral("unbalanced } at byte %1").arg(i);
        } else if (closedAt >= 0 && c != '\r' && c != '\n') {
            return QStringLiteral("text after the document's end at byte %1").arg(closedAt);
        }
        // Any unescaped byte of 0x80 or above fails.
        if (static_cast<unsigned char>(c) >= 0x80)
            return QStringLiteral("8-bit byte at %1").arg(i);
    }
    // Reached when depth never returned to zero, for example when a group is left open.
    if (closedAt < 0)
        return QStringLiteral("the document is not closed (depth %1 at the end)").arg(depth);
    return QString();
}

QString Simplified(const QString& text)
{
    // Leading and trailing white space are removed as well.
    return text.simplified();
}
