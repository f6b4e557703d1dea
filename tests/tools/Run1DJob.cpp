// Test driver: reads a one-dimensional job file and calculates it with the
// routine of the Calculation command (RunCalculation1D), without windows,
// writing the report beside the job (the job's name with the extension ".TMU").
//
//   calidrex_run1d JOBFILE [--plain] [--csv FILE]
//
// The report is rich text, or plain text with --plain: the input echo and the
// output heading before the run; after a complete run the results at every
// output time, the history tables and the end; after a stopped run the closing
// lines of a stopped calculation. A job the checks refuse is not calculated and
// leaves an existing report as it was.
// With --csv, FILE gets one row per node: the node's place (m), then its
// temperature (°C) at every output time; the header row holds x_m and the
// output times (min); an existing file stays until the new one is whole.
// Exit status: 0 calculated, 1 refused or stopped,
// 2 the job file could not be read, 3 the CSV file could not be written,
// 4 the report could not be written, 64 wrong arguments. Messages go to
// standard error.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile1D.h"
#include "app/JobFileName.h"
#include "app/ResourceLocalizer.h"
#include "report/CalidrexUitvoer.h"
#include "report/RunCalculation1D.h"
#include "solver1d/Solver1D.h"

#include "DriverRun.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace {

QByteArray Number(double v, int digits)
{
    return QByteArray::number(v, 'g', digits);
}

// The rows of the CSV file: the header, then one row per node.
void CsvRows(const std::function<bool(const QByteArray&)>& put)
{
    QByteArray line = "x_m";
    for (int k = 1; k <= OutputTimeCount; ++k)
        line += ',' + Number(OutputTimes[k], 17);
    bool ok = put(line);
    const std::vector<double> x = NodePlaces1D();
    for (int i = 1; ok && i <= NodeCount; ++i) {
        line = Number(x[size_t(i)], 17);
        for (int k = 1; k <= OutputTimeCount; ++k)
            line += ',' + Number(double(TemperatureAtOutputs[size_t(k)][size_t(i)]), 9);
        ok = put(line);
    }
}

int Run(const QString& jobFile, const QString& csvFile, bool plain)
{
    InitializeDeclarations();
    Mode3D = false;
    InitializeJobData();
    JobFailed = JobReadFailed = false;
    if (!Read1DJobFile(jobFile) || JobFailed || JobReadFailed)
        return 2;

    ReportAsRtf = !plain;
    JobFileName = jobFile;
    const QString report = ReportFileOf(jobFile);
    if (const QString fault = DriverCsvFault(jobFile, csvFile, {report}); !fault.isEmpty())
        return CsvRefused(csvFile, fault);
    switch (RunCalculation1D()) {
    case TCalculationOutcome::ReportFailed:
        return 4;
    case TCalculationOutcome::Refused:
    case TCalculationOutcome::Stopped:
        return 1;
    case TCalculationOutcome::Calculated:
        break;
    }
    return WriteDriverCsv(jobFile, csvFile, CsvRows);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDriverCommandLine line;
    if (const int refused = ReadDriverCommandLine(DriverArguments(argc, argv), {QStringLiteral("--csv")},
                                                  {QStringLiteral("--plain")},
                                                  "calidrex_run1d JOBFILE [--plain] [--csv FILE]", line))
        return refused;
    const QString jobFile = line.jobFile, csvFile = line.values.value(QStringLiteral("--csv"));
    const bool plain = line.given.contains(QStringLiteral("--plain"));

    return RunDriver([&] { return Run(jobFile, csvFile, plain); });
}
