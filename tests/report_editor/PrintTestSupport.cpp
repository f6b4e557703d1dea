/*
 * Holds the outside pieces the printing tests share: a QPrinter that writes A4 PDF files, lookups
 * and runs of the pdfinfo and pdftotext tools, and the example report. ExampleReportFile copies
 * the example job into the test user's folder, reads it into the program's global job data, sets
 * JobFileName and runs the 1D calculation. It keeps the resulting report path for the rest of the
 * process, so the calculation runs once while that file stays.
 */
#include "PrintTestSupport.h"

#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "report/RunCalculation1D.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

std::unique_ptr<QPrinter> PdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // The resolution is set to 600 dpi explicitly after the HighResolution mode.
    printer->setResolution(600);
    printer->setOutputFileName(path);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                       QPageLayout::Millimeter));
    return printer;
}

QString Tool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

namespace {
// Run waits up to 60 s and returns standard output only. When the tool is not installed the start
// fails and the text is empty, so PdfPages then returns -1.
QString Run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(Tool(tool), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

int PdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList PdfPageTexts(const QString& pdf)
{
    // pdftotext ends each page with a form feed, so splitting leaves one empty piece at the end:
    // two pages give three pieces, and two once it is dropped.
    QStringList pages = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString ExampleReportFile()
{
    static QString report;
    // The cached path is reused only while the file still exists; if a test deletes it, the
    // calculation runs again.
    if (!report.isEmpty() && QFile::exists(report))
        return report;
    const QString folder = TestUserFolder() + QStringLiteral("/example-report");
    QDir().mkpath(folder);
    const QString job = folder + QStringLiteral("/Example.Calidrex");
    // The old copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(job);
    QFile::copy(QStringLiteral(CALIDREX_EXAMPLE_JOB), job);
    InitializeJobData();
    Read1DJobFile(job);
    JobFileName = job;
    RunCalculation1D();
    // The report is taken from beside the job under the job's name: Example.Calidrex gives
    // Example.TMU.
    report = folder + QStringLiteral("/Example.TMU");
    return report;
}

QStringList Words(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}
