// Test driver: reads a three-dimensional job file and calculates it with the
// routine of the Calculation command (RunCalculation3D), without windows.
//
//   calidrex_run3d JOBFILE [--method N] [--csv FILE]
//
// --method replaces the job's calculation method. With --csv, FILE gets one
// row per node: the node number, its x, y, z (m), then its temperature (°C) at
// every output time; the header row holds node, x_m, y_m, z_m and the output
// times (min); an existing file stays until the new one is whole. Exit
// status: 0 calculated, 1 refused or stopped, 2 the job file
// could not be read, 3 the CSV file could not be written, 64 wrong
// arguments. Messages go to standard error.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile3D.h"
#include "app/ResourceLocalizer.h"
#include "solver3d/Run3DCalculation.h"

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

// The rows of the CSV file: the header, then one row per node. They go to the
// file as they are made, so a large grid needs no copy of its results in memory.
void CsvRows(const std::function<bool(const QByteArray&)>& put)
{
    const TData3D& m = Model3D;
    QByteArray line = "node,x_m,y_m,z_m";
    for (int k = 1; k <= OutputTimeCount; ++k)
        line += ',' + Number(OutputTimes[size_t(k)], 17);
    bool ok = put(line);
    std::size_t n = 0;
    for (int i = 0; ok && i < m.NX; ++i) {
        for (int j = 0; ok && j < m.NY; ++j) {
            for (int k = 0; ok && k < m.NZ; ++k) {
                const VectorType& c = m.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)];
                ++n;
                line = QByteArray::number(qulonglong(n)) + ',' + Number(c.x, 17) + ',' + Number(c.y, 17) + ',' +
                       Number(c.z, 17);
                for (int r = 1; r <= OutputTimeCount; ++r)
                    line += ',' + Number(m.TN3D[size_t(r)][n], 9);
                ok = put(line);
            }
        }
    }
}

int Run(const QString& jobFile, const QString& csvFile, int method)
{
    InitializeDeclarations();
    Mode3D = true;
    InitializeJobData();
    JobFailed = JobReadFailed = false;
    if (!Read3DJobFile(jobFile) || JobFailed || JobReadFailed)
        return 2;
    if (method != 0)
        Method3D = method;
    JobFileName = jobFile;
    if (const QString fault = DriverCsvFault(jobFile, csvFile); !fault.isEmpty())
        return CsvRefused(csvFile, fault);
    if (!RunCalculation3D())
        return 1;
    return WriteDriverCsv(jobFile, csvFile, CsvRows);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDriverCommandLine line;
    if (const int refused = ReadDriverCommandLine(DriverArguments(argc, argv),
                                                  {QStringLiteral("--method"), QStringLiteral("--csv")}, {},
                                                  "calidrex_run3d JOBFILE [--method N] [--csv FILE]", line))
        return refused;
    const QString jobFile = line.jobFile, csvFile = line.values.value(QStringLiteral("--csv"));
    bool ok = true;
    const int method = line.given.contains(QStringLiteral("--method"))
                           ? line.values.value(QStringLiteral("--method")).toInt(&ok)
                           : 0;
    if (!ok) {
        std::fprintf(stderr, "usage: calidrex_run3d JOBFILE [--method N] [--csv FILE]\n");
        return 64;
    }

    return RunDriver([&] { return Run(jobFile, csvFile, method); });
}
