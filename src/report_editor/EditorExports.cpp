// The editor's exports: rich text for the word processors, HTML for the
// browser, PDF through the report page engine.

#include "report_editor/EditorExports.h"

#include "report_editor/CalidrexEditor.h"
#include "report_editor/ReportPdfEngine.h"
#include "report_editor/RichPrint.h"

#include "app/CalidrexDecla.h"
#include "app/JobFileCommon.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ShellCommands.h"
#include "platform/SaveFile.h"
#include "platform/richtext/RichTextPictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <map>
#include <utility>

namespace {

constexpr int TextWordInUse = 1019, TextFolderReadOnly = 1020, TextWriterMissing = 1023,
              TextWriterInUse = 1024, TextPdfUnavailable = 1581, TextPdfNotWritten = 1582,
              TextHtmlNotWritten = 1583, TextExportWrittenTo = 1412, TextReplaceFile = 1592,
              TextNoRtfApplication = 1593;

TReportFileOpener& Opener()
{
    static TReportFileOpener opener;
    return opener;
}

// The hourglass for as long as an export runs.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

void Warn(const QString& text, TMsgDlgType type = mtWarning)
{
    if (BeepOnMessages)
        QApplication::beep();
    PlainMessageDlg(text, type, mbOK);
}

QString WithExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + extension);
}

// True unless the desktop says it has no application for the file's kind
// (xdg-mime); a desktop that cannot be asked gets the file all the same.
bool HasDesktopApplicationFor(const QString& path)
{
    const QString mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

// An exported file is shown by the desktop; where nothing can show it, the
// user is told where it was written.
void ShowExportedFile(const QString& path)
{
    if (!OpenReportFile(path))
        PlainMessageDlg(T(TextExportWrittenTo) + QDir::toNativeSeparators(path), mtInformation, mbOK);
}

// Size and time of a file, to tell whether an export touched it.
std::pair<qint64, QDateTime> Stamp(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? std::pair{info.size(), info.lastModified()} : std::pair{qint64(-1), QDateTime()};
}

} // namespace

bool MayReplaceFile(const QString& path)
{
    // No question about a file that may not be written (a job's file, say).
    if (const QString fault = SaveTargetFault(path, TSaveName::Made); !fault.isEmpty()) {
        Warn(QDir::toNativeSeparators(path) + QLatin1Char('\n') + fault, mtError);
        return false;
    }
    if (!QFileInfo::exists(path))
        return true;
    const QString question = T(TextReplaceFile).arg(QDir::toNativeSeparators(path));
    return PlainMessageDlg(question, mtConfirmation, mbYes | mbNo, mbNo) == mrYes;
}

TReportFileOpener SetReportFileOpener(TReportFileOpener opener)
{
    return std::exchange(Opener(), std::move(opener));
}

bool OpenReportFile(const QString& path)
{
    if (Opener())
        return Opener()(path);
    // Without an application for the file's kind the desktop would open nothing, silently.
    if (!HasDesktopApplicationFor(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString HandOffFileName(const QString& reportFile)
{
    if (!reportFile.isEmpty())
        return QFileInfo(WithExtension(reportFile, QStringLiteral(".rtf"))).absoluteFilePath();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    return QDir(cache).absoluteFilePath(QStringLiteral("Calidrex.rtf"));
}

bool WriteHtmlFile(const QTextDocument& doc, const QString& path, const QString& title, QString* error)
{
    // Every picture's resource name becomes the PNG data itself.
    std::map<QString, QString> pictures;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            if (pictures.count(image.name()))
                continue;
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            PictureImage(doc, image).save(&buffer, "PNG");
            pictures[image.name()] = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        }
    QString html = doc.toHtml();
    for (const auto& [name, data] : pictures)
        html.replace(QStringLiteral("src=\"%1\"").arg(name.toHtmlEscaped()), QStringLiteral("src=\"%1\"").arg(data));
    // A document without a title of its own gets the one asked for.
    if (!html.contains(QLatin1String("<title>"))) {
        const QString head = QStringLiteral("<head>");
        if (const qsizetype at = html.indexOf(head); at >= 0)
            html.insert(at + head.size(), QStringLiteral("<title>%1</title>").arg(title.toHtmlEscaped()));
    }

    // The page's name is made beside the report: a link there goes.
    return ReplaceFileBytes(path, html.toUtf8(), error, TSaveName::Made);
}

// ---- the editor's buttons ----------------------------------------------------------

QString TEditForm::HandOffRtf(int inUseText)
{
    const QString name = HandOffFileName(Filename);
    // Beside a report the file may be the user's own; the cache folder's is the program's.
    if (!Filename.isEmpty() && !MayReplaceFile(name))
        return {};
    QString error;
    if (SaveTextFile(name, *RichEdit1->document(), TTextFileFormat::Rtf, &error, TSaveName::Made))
        return name;
    const QString folder = QFileInfo(name).absolutePath();
    if (const QString fault = SaveTargetFault(name, TSaveName::Made); !fault.isEmpty())
        Warn(QDir::toNativeSeparators(name) + QLatin1Char('\n') + fault, mtError);
    else if (!QFileInfo(folder).isWritable())
        Warn(T(TextFolderReadOnly) + QStringLiteral(" (") + folder + QLatin1Char(')'));
    else
        Warn(T(inUseText) + QStringLiteral(" (") + name + QLatin1Char(')'));
    return {};
}

namespace {

// The word processor did not take the file it was handed: which program was
// missing, and where the file is.
void WarnNotShown(const QString& missing, const QString& file)
{
    Warn(missing + QLatin1Char('\n') + T(TextExportWrittenTo) + QDir::toNativeSeparators(file));
}

} // namespace

bool TEditForm::WordEditorClick()
{
    const QString name = HandOffRtf(TextWordInUse);
    if (name.isEmpty())
        return false;
    // No Word here: the desktop's application for rich-text files.
    if (!OpenReportFile(name)) {
        const QString kind = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
        WarnNotShown(T(TextNoRtfApplication).arg(kind), name);
        return false;
    }
    return true;
}

bool TEditForm::OpenOfficeWriterClick()
{
    QString program = FindProgram(QStringLiteral("lowriter"));
    QStringList arguments;
    if (program.isEmpty()) {
        program = FindProgram(QStringLiteral("soffice"));
        arguments << QStringLiteral("--writer");
    }
    const QString name = HandOffRtf(TextWriterInUse);
    if (name.isEmpty())
        return false;
    // An absolute path never reads as an option.
    arguments << name;
    if (program.isEmpty() || !StartProgram(program, arguments)) {
        const QString tried = program.isEmpty() ? QStringLiteral("lowriter, soffice") : program;
        WarnNotShown(T(TextWriterMissing) + QStringLiteral(" (") + tried + QLatin1Char(')'), name);
        return false;
    }
    return true;
}

bool TEditForm::SpeedButton17Click()
{
    TWaitCursor wait;
    QString html;
    if (Filename.isEmpty()) {
        html = WithExtension(HandOffFileName(Filename), QStringLiteral(".html"));
    } else {
        // The page is written from the text on the screen: the editor's own
        // file and its name stay as they are, so that Save still writes the
        // report under its name.
        QString base = Filename;
        if (!QFileInfo(OutputFolder).isDir())
            OutputFolder = ProgramStartDirectory();
        if (!base.contains(QLatin1Char('/')))
            base = QDir(OutputFolder).filePath(base);
        html = QFileInfo(base).suffix().isEmpty() ? base + QStringLiteral(".html")
                                                  : WithExtension(base, QStringLiteral(".html"));
    }
    if (!MayReplaceFile(html))
        return false;
    QString error;
    // The page's title: the report's file name, as the editor's caption shows it.
    const QString title = QFileInfo(Filename.isEmpty() ? html : Filename).fileName();
    if (!WriteHtmlFile(*RichEdit1->document(), html, title, &error)) {
        Warn(WriteFailureText(T(TextHtmlNotWritten), html, error), mtError);
        return false;
    }
    ShowExportedFile(html);
    return true;
}

bool TEditForm::PDFKnopClick()
{
    TWaitCursor wait;
    if (!ReportPdfExporterInstalled()) {
        Warn(T(TextPdfUnavailable), mtError);
        return false;
    }
    TReportPdfRequest request;
    request.Document = RichEdit1->document();
    request.FileName = QFileInfo(Filename.isEmpty() ? HandOffFileName(Filename) : Filename).absoluteFilePath();
    // The report's title: its file name, as the editor's caption shows it.
    request.Title = QFileInfo(request.FileName).fileName();
    request.FileName = WithExtension(request.FileName, QStringLiteral(".pdf"));
    if (!MayReplaceFile(request.FileName))
        return false;
    request.FooterFontPt = 10;
    request.FooterDoubleLine = true;
    request.PageNumberText = QStringLiteral("%d/%d");
    request.PageNumberXMm = request.MarginMm;
    if (const QPrinter* printer = SystemPrinter()) { // the paper of the page set-up
        request.PageLayout = printer->pageLayout();
        if (printer->outputFormat() == QPrinter::NativeFormat)
            request.PrinterPpi = printer->resolution();
    }
    const auto before = Stamp(request.FileName);
    TReportPdfResult result = ExportReportPdf(request);
    if (result.Written && !QFileInfo(request.FileName).isFile()) {
        result.Written = false;
        result.Error = QStringLiteral("no file");
    }
    if (!result.Written) {
        // What the failed write left behind goes; an older file it never touched stays.
        if (Stamp(request.FileName) != before && !QFile::remove(request.FileName))
            qWarning("PDF export: the partial file %s could not be removed", qPrintable(request.FileName));
        Warn(WriteFailureText(T(TextPdfNotWritten), request.FileName, result.Error), mtError);
        return false;
    }
    ShowExportedFile(request.FileName);
    return true;
}
