// Speed of the report in the results editor.
//
//   ReadReport:    the example job's report (about 220 KB of RTF) into a QTextDocument.
//   WriteReport:   that document back to RTF.
//   CalculateRoad: the Calculate command on the example: save, report,
//                  calculation, results, editor open (the graph window is not
//                  part of the program yet).
//   OpenLongProblemText/N: the input echo of a job whose problem text is N
//                  empty lines, opened in a results editor and laid out; the
//                  time per line stays the same as N grows (beyond the
//                  editor's limit: the time to read the report and refuse it).
//
// CALIDREX_BENCH_SMOKE=1 uses a small job instead of the example.

#include "BenchSupport.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/MessageDlg.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "report/CalidrexUitvoer.h"
#include "report/RunCalculation1D.h"
#include "report_editor/CalculationCommands.h"
#include "report_editor/CalidrexEditor.h"
#include "solver1d/Solver1D.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* Folder = nullptr;
QString Job;
QByteArray Report;

void LoadJob()
{
    InitializeJobData();
    Read1DJobFile(Job);
    JobFileName = Job;
    JobModified = false;
    SuppressAutoSave = false;
}

void Prepare()
{
    Folder = new QTemporaryDir;
    Job = Folder->filePath(QStringLiteral("Example.Calidrex"));
    QFile::copy(BenchSmoke() ? QStringLiteral(CALIDREX_SMALL_JOB) : QStringLiteral(CALIDREX_EXAMPLE_JOB), Job);
    LoadJob();
    RunCalculation1D();
    QFile f(Folder->filePath(QStringLiteral("Example.TMU")));
    f.open(QIODevice::ReadOnly);
    Report = f.readAll();
}

void ReadReport(benchmark::State& state)
{
    for (auto _ : state) {
        QTextDocument doc;
        ReadRtf(Report, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Report.size());
    state.counters["report_bytes"] = double(Report.size());
}
BENCHMARK(ReadReport)->Unit(benchmark::kMillisecond);

void WriteReport(benchmark::State& state)
{
    QTextDocument doc;
    ReadRtf(Report, doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRtf(doc).size());
}
BENCHMARK(WriteReport)->Unit(benchmark::kMillisecond);

void CalculateRoad(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        LoadJob();
        state.ResumeTiming();
        Berekening1Click();
        state.PauseTiming();
        delete EditForm;
        state.ResumeTiming();
    }
}
BENCHMARK(CalculateRoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The echo report of the small job with `lines` empty problem-text lines.
QString LongProblemReport(int lines)
{
    const QString name = Folder->filePath(QStringLiteral("Long%1.Calidrex").arg(lines));
    InitializeJobData();
    Read1DJobFile(QStringLiteral(CALIDREX_SMALL_JOB));
    ProblemText.clear();
    for (int k = 0; k < lines; ++k)
        ProblemText << QString();
    JobFileName = name;
    WriteReportInputEcho(false);
    return JobFileName;
}

// Messages are counted, not shown.
class TQuietMessages : public IMessagePresenter {
public:
    int ShowMessage(const QString&, TMsgDlgType, TMsgDlgButtons, bool) override
    {
        ++Count;
        return mrOk;
    }
    int Count = 0;
};

void OpenLongProblemText(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const QString report = LongProblemReport(lines);
    TQuietMessages messages;
    IMessagePresenter* before = SetMessagePresenter(&messages);
    bool shown = false;
    for (auto _ : state) {
        // As the Calculate command shows a report.
        auto* form = new TEditForm;
        form->RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 10));
        shown = form->Open(report);
        form->show();
        benchmark::DoNotOptimize(form->RichEdit1->document()->documentLayout()->documentSize());
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
    SetMessagePresenter(before);
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
    state.counters["shown"] = shown ? 1 : 0;
}
// Up to 450,000 lines the report is shown; 1,000,000 lines are beyond what
// the editor shows, and it says so.
BENCHMARK(OpenLongProblemText)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](benchmark::internal::Benchmark* b) {
        static const int smoke[] = {100, 200};
        static const int full[] = {25000, 50000, 100000, 250000, 450000, 1000000};
        if (BenchSmoke())
            for (int lines : smoke)
                b->Arg(lines);
        else
            for (int lines : full)
                b->Arg(lines);
    });

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeDeclarations();
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Folder;
    return 0;
}
