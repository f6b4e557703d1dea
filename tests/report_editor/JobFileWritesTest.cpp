// Only the job writer writes a job file. Every other writer of the program is
// refused the open job's file (also through a link, or its name in another
// letter case, whatever the file holds) and any other file that holds a job of
// either dimension (what a job reader reads, whatever its first line): it says
// so naming the job, and the file stays as it was.
// The open job's report is refused the same way to all but the editor's own
// save of it, the program's settings files to every one of them, and a file
// of material properties to all but the material writers. An ordinary file in
// the same place it writes.
#include "EditorTestSupport.h"
#include "DriverRun.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"

#include "app/CalidrexDecla.h"
#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/PrintToFile.h"
#include "crash/KrlBitmap.h"
#include "crash/KrlBugReportFile.h"
#include "crash/KrlReport.h"
#include "crash/KrlWindows.h"
#include "model3d/Categories3D.h"
#include "platform/RegistryIni.h"
#include "platform/SaveFile.h"
#include "platform/richtext/RichTextFile.h"
#include "report_editor/EditorExports.h"
#include "report_editor/ReportPdfEngine.h"
#include "report_editor/RichPrint.h"
#include "solver1d/MaterialFile.h"
#include "views3d/GifWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a writer did: whether the file was written, and what it said (its
// messages, or the reason it gave).
struct TWrite {
    // True when the road reports success; the print-to-file road instead sets it from whether the
    // file now starts with a PDF header, since its click gives no result.
    bool written = false;
    // The text the writer gave: recorded messages joined by newlines, the error or reason string,
    // or the host's shown boxes. It stays empty for roads with `tells` false, whose reason is
    // never checked.
    QString said;
};

// Joins every recorded message text in order with newlines, so the test can look for an expected
// reason with `contains` among other messages. An empty recorder gives an empty string.
QString Messages(const MessageRecorder& messages)
{
    QStringList texts;
    for (const RecordedMessage& m : messages.messages)
        texts << m.text;
    return texts.join(QLatin1Char('\n'));
}

// Gives the absolute path with native separators, the form in which the expected refusal texts
// below name a file.
QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A bug-report host that hands out one file and notes the errors it shows.
class TBugReportHost final : public krl::TKrlWindows {
public:
    // Every hook except MessageBox and ChooseSaveFile does nothing or answers with a refusal value
    // (cancel, false, null), so the bug-report save runs without any desktop interaction.
    void PresentException(const krl::IKXException&) override {}
    void ShowDetails(const krl::IKXException&) override {}
    void CloseBox(const krl::IKXException&) override {}
    krl::TNVModalResult RunAssistant(const krl::WideString&, const krl::IKXException&) override
    {
        return krl::nvmCancel;
    }
    int CreateProgress(const krl::WideString&, bool) override { return 0; }
    void AddProgressArea(int, const krl::WideString&, std::int64_t) override {}
    void SetProgress(int, int, int) override {}
    void CloseProgress(int) override {}
    // Only the text is kept, not the caption; the bug-report road joins these lines into `said`.
    void MessageBox(const krl::WideString&, const krl::WideString& text) override { shown << QString::fromStdU16String(text); }
    // Ignores both arguments and answers `chosen` on every call, which the road sets to the path
    // under test.
    krl::WideString ChooseSaveFile(const krl::WideString&, const krl::WideString&) override { return chosen; }
    bool PrintReport(const krl::WideString&, const krl::WideString&) override { return false; }
    void CopyToClipboard(const krl::WideString&) override {}
    bool OpenUrl(const krl::WideString&) override { return false; }
    krl::TScreenShot CaptureScreen(bool) override { return nullptr; }

    // UTF-16 form of the path, as the krl layer takes it.
    krl::WideString chosen;
    QStringList shown;
};

// The exports open nothing on the desktop.
struct TNoViewer {
    // Installs an opener that reports success without opening anything and keeps the one it
    // replaced; the destructor puts that back, so the export must run inside this object's scope.
    TNoViewer() : previous(SetReportFileOpener([](const QString&) { return true; })) {}
    ~TNoViewer() { SetReportFileOpener(previous); }
    TReportFileOpener previous;
};

struct TRealPdfEngine {
    // The current exporter is cleared and kept, then the real engine is installed; the destructor
    // restores the kept exporter, so each PDF road runs with the real engine and leaves the
    // previous setup in place.
    TRealPdfEngine() : previous(SetReportPdfExporter({})) { InstallReportPdfEngine(); }
    ~TRealPdfEngine() { SetReportPdfExporter(previous); }
    TReportPdfExporter previous;
};

// Builds a printer that writes an A4 portrait PDF at 300 dpi with 5 mm margins to `path`. The
// caller owns it, and it must outlive any raw pointer handed to SetSystemPrinter.
std::unique_ptr<QPrinter> PdfFilePrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(300);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                       QPageLayout::Millimeter));
    printer->setOutputFileName(path);
    return printer;
}

// A writer of the program. It writes `file` (a name in a folder of its own
// beside the report "walk.TMU"); `tells` when the user learns why it did not;
// `savesReport` when it is the editor's own save of its text, which may be
// the open job's report; `ownName` when it writes a name of its own beside the
// report, whatever `path` says (only a link there leads it elsewhere);
// `writesMaterial` when it is a material writer.
struct TRoad {
    // The label shown in traces; the second test also picks roads by this exact text, so changing
    // it drops the road from that test.
    const char* what;
    QString file;
    bool tells;
    // Runs the writer aimed at `path` and reports what happened. Editor roads also place the
    // report walk.TMU in path's folder.
    std::function<TWrite(const QString& path)> write;
    bool savesReport = false;
    bool ownName = false;
    bool writesMaterial = false;
};

// A short report in CRLF lines, written as walk.TMU before each editor opens.
const QByteArray ReportBytes = "*** Conditions at SIDE    1   ***\r\n\r\nPlace    Temperature\r\n";

// An editor on the report "walk.TMU" beside `path`.
std::unique_ptr<TEditForm> EditorBeside(const QString& path)
{
    // The report goes in the folder of `path`, so a writer that names its own file lands beside
    // the file under test; the test later discounts walk.TMU from the folder listing.
    const QString report = QFileInfo(path).dir().filePath(QStringLiteral("walk.TMU"));
    WriteBytes(report, ReportBytes);
    // OpenEditor hands back a raw pointer; wrapping it destroys the editor when the road returns.
    return std::unique_ptr<TEditForm>(OpenEditor(report));
}

// Builds a fresh list on each call. Trailing booleans fill savesReport, ownName and writesMaterial
// by position: `true` after the editor save is savesReport, `false, true` is ownName, `false,
// false, true` is writesMaterial.
std::vector<TRoad> WriteRoads()
{
    return {
        {"editor: save", QStringLiteral("walk.Calidrex"), true,
         [](const QString& path) {
             auto e = EditorBeside(path);
             // Created just before the save, so the messages the save shows are the ones
             // collected.
             MessageRecorder messages;
             // Points Save at the file under test instead of the report the editor opened.
             e->Filename = path;
             const bool written = e->Schrijventekstbestand1Click();
             return TWrite{written, Messages(messages)};
         },
         true},
        {"editor: save as", QStringLiteral("walk.Calidrex"), true,
         [](const QString& path) {
             auto e = EditorBeside(path);
             // Kept to check that a refused Save As leaves both the editor's file name and its
             // title as they were.
             const QString name = e->Filename, title = e->windowTitle();
             ScriptedChooser chooser;
             // The file dialog is answered with the path under test.
             chooser.answers = {path};
             MessageRecorder messages;
             const bool written = e->SchrijventekstbestandAls1Click();
             // Refused, the text keeps its own name: Save and the close question write the report.
             EXPECT_EQ(e->Filename.toStdString(), (written ? path : name).toStdString());
             if (!written) {
                 EXPECT_EQ(e->windowTitle().toStdString(), title.toStdString());
             }
             return TWrite{written, Messages(messages)};
         }},
        {"editor: rich text for the word processor", QStringLiteral("walk.rtf"), true,
         [](const QString& path) {
             // For this own-name road, `path` only decides the folder; the export picks its own
             // name beside the report.
             auto e = EditorBeside(path);
             TNoViewer viewer;
             MessageRecorder messages;
             const bool written = e->WordEditorClick();
             return TWrite{written, Messages(messages)};
         },
         false, true},
        {"editor: HTML", QStringLiteral("walk.html"), true,
         [](const QString& path) {
             auto e = EditorBeside(path);
             TNoViewer viewer;
             MessageRecorder messages;
             const bool written = e->SpeedButton17Click();
             return TWrite{written, Messages(messages)};
         },
         false, true},
        {"editor: PDF", QStringLiteral("walk.pdf"), true,
         [](const QString& path) {
             auto e = EditorBeside(path);
             TNoViewer viewer;
             // Declared after the viewer, so it is destroyed first and the two restores run in
             // reverse order.
             TRealPdfEngine engine;
             MessageRecorder messages;
             const bool written = e->PDFKnopClick();
             return TWrite{written, Messages(messages)};
         },
         false, true},
        {"editor: print to a file", QStringLiteral("walk-print.pdf"), true,
         [](const QString& path) {
             auto e = EditorBeside(path);
             const auto printer = PdfFilePrinter(path);
             // The editor prints to this PDF printer. It is unset before `printer` goes out of
             // scope, so no dangling printer stays installed.
             SetSystemPrinter(printer.get());
             // Accepts the print dialog without showing one.
             e->RunPrintDialog = [](QPrinter*) { return true; };
             MessageRecorder messages;
             e->Afdrukkentekstfile1Click();
             SetSystemPrinter(nullptr);
             // Success is judged from the file itself: it must begin with "%PDF-".
             return TWrite{ReadBytes(path).startsWith("%PDF-"), Messages(messages)};
         }},
        {"report page engine: PDF", QStringLiteral("walk.pdf"), true,
         [](const QString& path) {
             TRealPdfEngine engine;
             QTextDocument doc(QStringLiteral("a report"));
             TReportPdfRequest request;
             request.Document = &doc;
             request.FileName = path;
             // The engine reports success and its error in the result rather than through
             // messages.
             const TReportPdfResult result = ExportReportPdf(request);
             return TWrite{result.Written, result.Error};
         }},
        {"print to a file (graph, 3D picture)", QStringLiteral("walk graph.pdf"), true,
         [](const QString& path) {
             const auto printer = PdfFilePrinter(path);
             TPrintToFile file(printer.get());
             // A refused start gives the failure text at once, and nothing is painted.
             if (!file.Start())
                 return TWrite{false, file.Failure()};
             QPainter painter(file.Printer());
             // One line gives the page something to draw before Finish writes the file.
             painter.drawLine(0, 0, 100, 100);
             painter.end();
             return TWrite{file.Finish(), file.Failure()};
         }},
        {"text file", QStringLiteral("walk.txt"), true,
         [](const QString& path) {
             QTextDocument doc(QStringLiteral("plain text"));
             QString error;
             // Written as plain UTF-8; a refusal fills `error`.
             const bool written = SaveTextFile(path, doc, TTextFileFormat::PlainUtf8, &error);
             return TWrite{written, error};
         }},
        {"animated GIF", QStringLiteral("walk.gif"), true,
         [](const QString& path) {
             // A single 8x8 red frame is enough for Save to have something to write.
             QImage frame(8, 8, QImage::Format_RGB32);
             frame.fill(Qt::red);
             TAnimatedGif gif;
             gif.Start(frame, 10);
             QString reason;
             const bool written = gif.Save(path, &reason);
             return TWrite{written, reason};
         }},
        {"material file of a layer", QStringLiteral("walk.TempData"), true,
         [](const QString& path) {
             TMaterialProperties material;
             // A density gives the written properties content.
             material.Density = 2400;
             QString reason;
             const bool written = WriteMaterialFile(path, material, &reason);
             return TWrite{written, reason};
         },
         false, false, true},
        {"material file of a 3D category", QStringLiteral("walk.TempData"), true,
         [](const QString& path) {
             TMaterialProperties material;
             material.Density = 2400;
             MessageRecorder messages;
             // Unlike the layer writer, this one reports its refusal through shown messages, not a
             // reason parameter.
             const bool written = WriteMaterialFile3D(path, material);
             return TWrite{written, Messages(messages)};
         },
         false, false, true},
        {"bug-report file chosen by the user", QStringLiteral("walk.txt"), true,
         [](const QString& path) {
             krl::TExceptionFacts facts;
             // A report built from empty facts; it only supplies the settings the save reads.
             const krl::IKXException settings = krl::TIKXException::NewExceptionReport(0, facts);
             const auto host = std::make_shared<TBugReportHost>();
             host->chosen = path.toStdU16String();
             // A setting with a folder: a refused choice has no fallback file
             // to go to (that road is the bug-report file's own test).
             settings->SetBugReportFile(path.toStdU16String());
             // The host is installed for this save only; SetWindows(nullptr) and clearing
             // ReportServices afterwards keep it from reaching later roads and tests.
             krl::SetWindows(host);
             krl::InstallWindowServices();
             // The first argument is empty, so the file name reaches the save only through the
             // setting and the host's chosen answer.
             const bool written = krl::SaveBugReportFile({}, u"date/time : now\r\nexception : test", *settings, false);
             krl::SetWindows(nullptr);
             krl::ReportServices() = {};
             return TWrite{written, host->shown.join(QLatin1Char('\n'))};
         }},
        {"bug-report file of a crash", QStringLiteral("bugreport.txt"), false,
         [](const QString& path) {
             krl::TExceptionFacts facts;
             const krl::IKXException settings = krl::TIKXException::NewExceptionReport(0, facts);
             // Here the path is passed directly and `tells` is false, so only the written flag and
             // the file's bytes are checked.
             return TWrite{krl::SaveBugReportFile(path.toStdU16String(), u"date/time : now\r\nexception : test",
                                                  *settings, true),
                           {}};
         }},
        {"screenshot", QStringLiteral("walk.bmp"), false,
         [](const QString& path) {
             // A 4x4 bitmap saved under the locally encoded file name.
             return TWrite{krl::TINVBitmap::Create(4, 4)->SaveBmp(QFile::encodeName(path).toStdString()), {}};
         }},
        {"CSV of the test driver", QStringLiteral("walk.csv"), false,
         [](const QString& path) {
             // The driver gets the open job and the path, and the callback puts one row; a status
             // of 0 counts as written.
             const int status = WriteDriverCsv(JobFileOnDisk, path, [](const std::function<bool(const QByteArray&)>& put) {
                 put("x_m,0");
             });
             return TWrite{status == 0, {}};
         }},
    };
}

// Where the file stands and what it holds before the writer comes.
enum class TPlace {
    OpenJob,
    OpenJobHoldingText,
    LinkToOpenJob,
    OpenJobInOtherCase,
    Job1D,
    OlderJob1D,
    Job3D,
    // The odd jobs keep a job's body under a first line that is not a job header, so a refusal
    // cannot rest on the first line alone.
    OddJob1D,
    OddJob3D,
    OpenJobReport,
    LinkToOpenJobReport,
    OpenJobReportInOtherCase,
    SettingsFile,
    GraphSizeFile,
    LinkToSettingsFile,
    MaterialFile,
    LinkToMaterialFile,
    DamagedMaterialFile,
    MaterialFileName,
    Ordinary
};

struct TPlaceCase {
    const char* what;
    TPlace place;
};

// Every road meets each of these places, except the skips for own-name roads in the test below.
const TPlaceCase Places[] = {
    {"the open job's file", TPlace::OpenJob},
    {"the open job's file, whatever it holds", TPlace::OpenJobHoldingText},
    {"a link to the open job's file", TPlace::LinkToOpenJob},
    {"the open job's file in other letters", TPlace::OpenJobInOtherCase},
    {"another one-dimensional job", TPlace::Job1D},
    {"another job of the older layout", TPlace::OlderJob1D},
    {"another three-dimensional job", TPlace::Job3D},
    {"a one-dimensional job whose first line is MyJob", TPlace::OddJob1D},
    {"a three-dimensional job whose header follows blank lines", TPlace::OddJob3D},
    {"the open job's report", TPlace::OpenJobReport},
    {"a link to the open job's report", TPlace::LinkToOpenJobReport},
    {"the open job's report in other letters", TPlace::OpenJobReportInOtherCase},
    {"the program's settings file", TPlace::SettingsFile},
    {"the graph window's size file", TPlace::GraphSizeFile},
    {"a link to the program's settings file", TPlace::LinkToSettingsFile},
    {"a file of material properties", TPlace::MaterialFile},
    {"a link to a file of material properties", TPlace::LinkToMaterialFile},
    {"a file of material properties cut short", TPlace::DamagedMaterialFile},
    {"any file named as material properties are", TPlace::MaterialFileName},
    {"an ordinary file", TPlace::Ordinary},
};

QByteArray JobBytes(const char* name)
{
    // Reads a fixture by its name relative to the test data folder.
    return ReadBytes(TestDataFolder() + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

TEST(JobFileWrites, EveryWriterButTheJobWriterIsRefusedAJobFile)
{
    // The fixtures must start with the headers checked below; otherwise the job places would
    // quietly become ordinary files.
    const QByteArray job1D = JobBytes("jobs/default.Calidrex");
    const QByteArray older1D = JobBytes("jobs/older-layout.Calidrex");
    const QByteArray job3D = JobBytes("report/column.Calidrex3D");
    ASSERT_TRUE(job1D.startsWith("WindowsversieBeideZijden") && older1D.startsWith("Windowsversie\r\n") &&
                job3D.contains("&HeaderText"));
    // Not a job at all: used where a refusal must come from being the open job, not from what the
    // file holds.
    const QByteArray text = "the open job's file holds this text now\r\n";
    TMaterialProperties concrete;
    concrete.Description = {QStringLiteral("concrete")};
    concrete.Density = 1800;
    concrete.Tables[MaterialConductivity] = {{20, 1.5}, {1200, 0.6}};
    // The bytes a material file holds, from the same formatter the material writers use: a
    // description, a density and a two-point conductivity table.
    const QByteArray material = FormatMaterialFile(concrete);
    for (const TRoad& road : WriteRoads()) {
        for (const TPlaceCase& c : Places) {
            SCOPED_TRACE(std::string(road.what) + ", " + c.what);
            // These places move `path` to a fixed file (the report or a settings file); an
            // own-name road cannot be aimed there, and MaterialFileName renames it too, so those
            // pairs are skipped.
            const bool elsewhere = c.place == TPlace::OpenJobReport || c.place == TPlace::OpenJobReportInOtherCase ||
                                   c.place == TPlace::SettingsFile || c.place == TPlace::GraphSizeFile;
            if (road.ownName && (elsewhere || c.place == TPlace::MaterialFileName))
                continue;
            // A fresh folder for each pair, so no case sees another's files or leftovers.
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            // Not const: several places redirect it or make it a link.
            QString path = dir.filePath(road.file);
            // The open job, and what the writer would replace.
            QString openJob;
            QByteArray before;
            // The file the writer is refused when it is neither a job's nor
            // the one it writes (the open job's report, a settings file).
            QString other;
            // 0 means the job refusals apply; the report, settings and material cases set it to
            // 3989, 3990 and 3991. It picks both the expected refusal text and which roads may
            // still write.
            int otherText = 0;
            const QString report = dir.filePath(QStringLiteral("open.TMU"));
            // The real settings locations; both files are snapshotted so the settings cases can
            // put them back afterwards.
            const QString settings = TRegistryIni::FileName();
            QDir().mkpath(QFileInfo(settings).absolutePath());
            const QString graphSize = TRegistryIni::GraphSizeFileName(true);
            const QByteArray settingsBefore = ReadBytes(settings), graphSizeBefore = ReadBytes(graphSize);
            // Places with no open job leave `openJob` empty, which clears JobFileOnDisk for them.
            switch (c.place) {
            case TPlace::OpenJob:
                openJob = path;
                before = job1D;
                break;
            // Same name as the open job but holding text; the refusal must come from the name.
            case TPlace::OpenJobHoldingText:
                openJob = path;
                before = text;
                break;
            // The real open job is elsewhere and holds text; `path` is a link to it, so reading
            // through the link gives that text.
            case TPlace::LinkToOpenJob:
                openJob = dir.filePath(QStringLiteral("the job.Calidrex"));
                WriteBytes(openJob, text);
                ASSERT_TRUE(QFile::link(openJob, path));
                before = text;
                break;
            // The open job is the upper-case name, and `path` itself is never created, so writing
            // it would make a second file differing only in case; the check expects it still
            // absent.
            case TPlace::OpenJobInOtherCase:
                openJob = dir.filePath(road.file.toUpper());
                WriteBytes(openJob, job1D);
                break;
            // An open job is named but never written; `path` holds a separate job, so the refusal
            // names `path` with text 3987.
            case TPlace::Job1D:
                openJob = dir.filePath(QStringLiteral("open.Calidrex"));
                before = job1D;
                break;
            case TPlace::OlderJob1D:
                before = older1D;
                break;
            case TPlace::Job3D:
                before = job3D;
                break;
            case TPlace::OddJob1D:
                // Replaces the first line only: "WindowsversieBeideZijden\r\n..." becomes
                // "MyJob\r\n...".
                before = "MyJob" + job1D.mid(job1D.indexOf("\r\n"));
                break;
            case TPlace::OddJob3D:
                // The rest starts with its CRLF, so "MyJob" is followed by four blank lines and
                // then the job's second line.
                before = "MyJob\r\n\r\n\r\n\r\n" + job3D.mid(job3D.indexOf("\r\n"));
                break;
            case TPlace::OpenJobReport:
            case TPlace::LinkToOpenJobReport:
            case TPlace::OpenJobReportInOtherCase:
                // The open job is open.Calidrex, and its report is open.TMU beside it.
                openJob = dir.filePath(QStringLiteral("open.Calidrex"));
                WriteBytes(openJob, job1D);
                before = "an older report\r\n";
                other = report;
                otherText = 3989;
                if (c.place == TPlace::OpenJobReport) {
                    path = report;
                } else if (c.place == TPlace::LinkToOpenJobReport) {
                    WriteBytes(report, before);
                    ASSERT_TRUE(QFile::link(report, path));
                } else {
                    // Same report in other letters; `before` is cleared so nothing is written
                    // there, and the refusal must not create it.
                    path = dir.filePath(QStringLiteral("OPEN.tmu"));
                    before.clear();
                }
                break;
            case TPlace::SettingsFile:
            case TPlace::GraphSizeFile:
            case TPlace::LinkToSettingsFile:
                // INI text written into the real settings file or its graph-size file, or behind a
                // link to the settings file.
                before = "[General]\nkept=1\n";
                other = c.place == TPlace::GraphSizeFile ? graphSize : settings;
                otherText = 3990;
                if (c.place == TPlace::LinkToSettingsFile) {
                    WriteBytes(settings, before);
                    ASSERT_TRUE(QFile::link(settings, path));
                } else {
                    path = other;
                }
                break;
            case TPlace::MaterialFile:
            case TPlace::LinkToMaterialFile:
                before = material;
                otherText = 3991;
                // The material sits at concrete.TempData, and `path` is a link to it; in the plain
                // case `other` stays empty and only `path` is checked.
                if (c.place == TPlace::LinkToMaterialFile) {
                    other = dir.filePath(QStringLiteral("concrete.TempData"));
                    WriteBytes(other, before);
                    ASSERT_TRUE(QFile::link(other, path));
                }
                break;
            case TPlace::DamagedMaterialFile:
                // Cut just before the "Specific mass" heading of the formatted text, yet still
                // treated as a material file.
                before = material.left(material.indexOf("Specific mass"));
                otherText = 3991;
                break;
            case TPlace::MaterialFileName:
                before = text;
                // Plain text under the material extension in other letters: for walk.txt the path
                // becomes walk.tempDATA.
                path = dir.filePath(QFileInfo(road.file).completeBaseName() + QStringLiteral(".tempDATA"));
                otherText = 3991;
                break;
            case TPlace::Ordinary:
                before = "an old file\r\n";
                break;
            }
            // A linked path was already made in the switch and must not be written over here.
            const bool linked = c.place == TPlace::LinkToOpenJob || c.place == TPlace::LinkToOpenJobReport ||
                                c.place == TPlace::LinkToSettingsFile || c.place == TPlace::LinkToMaterialFile;
            // An empty `before` leaves `path` absent (the case-variant places).
            if (!linked && !before.isEmpty())
                WriteBytes(path, before);
            // The open job the writers consult, empty when the place has none.
            JobFileOnDisk = openJob;
            const QByteArray openJobBefore = openJob.isEmpty() ? QByteArray() : ReadBytes(openJob);
            const QString folder = QFileInfo(path).absolutePath();
            // Listed with hidden and system files, so a temporary file left behind shows up.
            const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);

            const TWrite result = road.write(path);

            const QByteArray written = ReadBytes(path), otherAfter = other.isEmpty() ? QByteArray() : ReadBytes(other);
            const bool pathExists = QFileInfo::exists(path), pathLinked = QFileInfo(path).isSymLink();
            QStringList after = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
            // Settings cases restore both files from their snapshots, remove first, then write
            // only if there was content, so a file that did not exist stays absent. The editor's
            // report made beside the settings path is removed too.
            if (otherText == 3990) {
                // The tests' own settings as they were.
                for (const auto& [file, bytes] : {std::pair{settings, settingsBefore}, std::pair{graphSize, graphSizeBefore}}) {
                    QFile::remove(file);
                    if (!bytes.isEmpty())
                        WriteBytes(file, bytes);
                }
                QFile::remove(QDir(folder).filePath(QStringLiteral("walk.TMU"))); // an editor's report
            }
            // The only allowed writes: ordinary files by every road, the open job's report by the
            // editor's own save, and material files by material writers.
            if (c.place == TPlace::Ordinary || (otherText == 3989 && road.savesReport) ||
                (otherText == 3991 && road.writesMaterial)) {
                // The editor's own save of the open job's report writes it.
                EXPECT_TRUE(result.written) << result.said.toStdString();
                // The content must really change; for a link, the target behind it must change as
                // well.
                EXPECT_NE(written, before);
                if (c.place == TPlace::LinkToOpenJobReport || c.place == TPlace::LinkToMaterialFile)
                    EXPECT_NE(otherAfter, before);
                continue;
            }
            // Every other pair must refuse.
            EXPECT_FALSE(result.written);
            // The case-variant file never existed and must not be created.
            if (c.place == TPlace::OpenJobInOtherCase || c.place == TPlace::OpenJobReportInOtherCase) {
                EXPECT_FALSE(pathExists);
            } else if (otherText == 3990) {
                // The settings store itself may add to it while the writer runs.
                EXPECT_TRUE(written.startsWith(before)) << written.toStdString();
                EXPECT_TRUE(otherAfter.startsWith(before)) << otherAfter.toStdString();
            } else {
                // Refused files keep their bytes, and so does a link's target.
                EXPECT_EQ(written, before);
                if (!other.isEmpty())
                    EXPECT_EQ(otherAfter, before);
            }
            // A refused write leaves the link a link rather than replacing it.
            if (linked)
                EXPECT_TRUE(pathLinked);
            // The open job itself never changes.
            if (!openJob.isEmpty())
                EXPECT_EQ(ReadBytes(openJob), openJobBefore);
            // Nothing beside it either: no temporary file left, no other file written.
            after.removeOne(QStringLiteral("walk.TMU")); // the editor's report
            // The folder holds exactly the names it held before, apart from the editor's report.
            EXPECT_EQ(after, entries);
            if (road.tells) {
                // Every place except the five other-job places counts as the open job.
                const bool theOpenJob = c.place != TPlace::Job1D && c.place != TPlace::OlderJob1D &&
                                        c.place != TPlace::Job3D && c.place != TPlace::OddJob1D &&
                                        c.place != TPlace::OddJob3D;
                // Material refusals name `path`; report and settings refusals name the real file,
                // not a link to it; open-job refusals name the open job. Example: LinkToOpenJob
                // has otherText 0 and theOpenJob true, so 3986 must name "the job.Calidrex", not
                // the link.
                const QString reason = otherText == 3991 ? LoadUIText(otherText).arg(Shown(path))
                                       : otherText != 0  ? LoadUIText(otherText).arg(Shown(other))
                                       : theOpenJob   ? LoadUIText(3986).arg(Shown(openJob))
                                                      : LoadUIText(3987).arg(Shown(path));
                // `contains`, since the writer may say more than the reason.
                EXPECT_TRUE(result.said.contains(reason)) << result.said.toStdString();
            }
        }
    }
    // Clears the global so later tests start with no open job.
    JobFileOnDisk.clear();
}

// A writer that names its file itself (beside the report, from the job's name)
// never writes through a link planted there: the link goes and the file takes
// its place, whatever the link led to. A writer of a name the user chose keeps
// the desktop's rule: the link stays and its target (when it may be written)
// takes the save.
TEST(JobFileWrites, ALinkAtANameTheProgramMadeIsReplaced)
{
    // Roads are picked by their exact `what` text; a renamed road silently leaves this test.
    const std::set<std::string> made = {"editor: rich text for the word processor", "editor: HTML", "editor: PDF",
                                        "report page engine: PDF", "animated GIF", "CSV of the test driver"};
    const std::set<std::string> chosen = {"editor: save as", "print to a file (graph, 3D picture)", "text file",
                                          "material file of a layer"};
    // Each link target: an existing file of the user's, a read-only file under another owner, or
    // nothing, giving a dangling link.
    const struct {
        const char* what;
        bool exists;
        bool others;
    } targets[] = {{"a file of the user's", true, false}, {"a file of another user", true, true},
                   {"nothing", false, false}};
    // No open job, so no job refusal can mask what the link does.
    JobFileOnDisk.clear();
    for (const TRoad& road : WriteRoads()) {
        const bool isMade = made.count(road.what) > 0;
        if (!isMade && !chosen.count(road.what))
            continue;
        for (const auto& t : targets) {
            // A chosen name whose link leads nowhere is skipped.
            if (!isMade && !t.exists)
                continue; // a dangling link the user chose: as the desktop does
            SCOPED_TRACE(std::string(road.what) + ", " + t.what);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString target = dir.filePath(QStringLiteral("precious.txt"));
            const QByteArray before = "precious\r\n";
            if (t.exists)
                WriteBytes(target, before);
            if (t.others) {
                // The ownership change may fail and its result is ignored; the read-only mode must
                // be set.
                [[maybe_unused]] const int given = ::chown(QFile::encodeName(target).constData(), 65534, 65534);
                ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
            }
            const QString path = dir.filePath(road.file);
            ASSERT_TRUE(QFile::link(target, path));
            // Answers the dialog of a road that asks for its file name.
            ScriptedChooser chooser;
            chooser.answers = {path};
            const TWrite result = road.write(path);
            // Own-name roads write and replace the link with a regular file holding data;
            // chosen-name roads are refused a read-only target. Either way the target keeps its
            // bytes or stays absent.
            if (isMade || t.others) {
                EXPECT_EQ(result.written, isMade) << result.said.toStdString();
                EXPECT_EQ(QFileInfo::exists(target), t.exists);
                EXPECT_EQ(ReadBytes(target), t.exists ? before : QByteArray());
                EXPECT_EQ(QFileInfo(path).isSymLink(), !isMade);
                if (isMade)
                    EXPECT_FALSE(ReadBytes(path).isEmpty());
            } else {
                // A chosen name on a writable target: the link stays and its target takes the
                // save.
                EXPECT_TRUE(result.written) << result.said.toStdString();
                EXPECT_TRUE(QFileInfo(path).isSymLink());
                EXPECT_NE(ReadBytes(target), before);
            }
            ::chmod(QFile::encodeName(target).constData(), 0644);
        }
    }
}

// The job writer itself saves over its own file and over another job.
TEST(JobFileWrites, TheJobWriterSavesOverAJob)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("walk.Calidrex"));
    WriteBytes(job, JobBytes("jobs/default.Calidrex"));
    // The file saved over is itself the open job.
    JobFileOnDisk = job;
    QString reason;
    // Saving over the open job is allowed to the job writer.
    EXPECT_TRUE(SaveJobFileBytes(job, "WindowsversieBeideZijden\r\nsaved again\r\n", &reason)) << reason.toStdString();
    EXPECT_EQ(ReadBytes(job), QByteArray("WindowsversieBeideZijden\r\nsaved again\r\n"));
    // Outside the job writer the same save is refused again.
    EXPECT_FALSE(ReplaceFileBytes(job, "report", &reason));
    // The refusal names the job with text 3986, as in the main test's open-job places.
    EXPECT_EQ(reason, LoadUIText(3986).arg(Shown(job)));
    // Leaves no open job for the tests that follow.
    JobFileOnDisk.clear();
}
