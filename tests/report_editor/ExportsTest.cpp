// The editor's exports: the word processors get the absolute path of a rich-text
// file beside the report, HTML is written in process and opened only when
// written, PDF goes through the registered engine.

#include "EditorTestSupport.h"
#include "MessageRecorder.h"
#include "NoFileGrowth.h"

#include "app/ResourceLocalizer.h"
#include "report_editor/EditorExports.h"
#include "report_editor/ReportPdfEngine.h"
#include "report_editor/re_bmp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray ReportText = "*** Conditions at SIDE    1   ***\r\n"
                              "\r\n"
                              "Place    Temperature\r\n"
                              "  0.0000    100.00\r\n";

// Records the files the exports open, and answers as told.
struct RecordingOpener {
    // Installs the lambda as the file opener and keeps the opener it replaces. Each path handed to
    // it is appended to opened, and the call returns answer. A test sets answer to false to act as
    // an open that failed.
    RecordingOpener() { previous = SetReportFileOpener([this](const QString& p) { opened << p; return answer; }); }
    // Puts back the opener that was installed before, so later tests get it back even when an
    // assertion leaves a test early.
    ~RecordingOpener() { SetReportFileOpener(previous); }
    QStringList opened;
    bool answer = true;
    TReportFileOpener previous;
};

// PATH holds only one folder while it lives.
struct OnlyPath {
    // Saves the current PATH before overwriting it, so while this object lives a program lookup
    // can only find what lies in folder. The destructor restores the saved bytes.
    explicit OnlyPath(const QString& folder) : saved(qgetenv("PATH")) { qputenv("PATH", folder.toLocal8Bit()); }
    ~OnlyPath() { qputenv("PATH", saved); }
    QByteArray saved;
};

// Writes the fixed report text to name inside dir and returns the full path. A name with a
// subfolder needs that folder to exist already.
QString WriteReport(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    WriteBytes(path, ReportText);
    return path;
}

// Polls path every 20 ms for up to 10 seconds until its content ends with the line END, because
// the launched script runs on its own and may still be writing. For "1\n/x/r.rtf\nEND\n" it
// returns {"1", "/x/r.rtf"}: empty lines are dropped and END is removed. On timeout it returns an
// empty list.
QStringList WaitForLines(const QString& path)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray all = f.readAll();
            // A partly written file does not end with END yet, so the loop tries again rather than
            // return a short list.
            if (all.endsWith("END\n")) {
                QStringList lines = QString::fromLocal8Bit(all).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                lines.removeLast();
                return lines;
            }
        }
        QThread::msleep(20);
    }
    return {};
}

TEST(EditorExports, WriterGetsOneAbsolutePath)
{
    QTemporaryDir bin, dir;
    const QString record = bin.filePath(QStringLiteral("args"));
    // A stand-in for the word processor: writes its argument count and arguments.
    const QString fake = bin.filePath(QStringLiteral("lowriter"));
    // The script writes the argument count, then each argument on its own line, then END, all into
    // the record file, so WaitForLines can tell when the record is complete.
    WriteBytes(fake, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; echo END; } > \"" +
                         record.toLocal8Bit() + "\"\n");
    // The script is named lowriter and made executable so that the PATH lookup finds it.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // PATH holds only bin, so the script is the only word processor that can be found.
    OnlyPath path(bin.path());
    QDir(dir.path()).mkpath(QStringLiteral("job folder"));
    // The names cover a plain name, a folder and file name with spaces, and a name starting with a
    // dash. Each must arrive as exactly one absolute-path argument, so the dash name cannot read
    // as an option.
    for (const char* name : {"report.TMU", "job folder/my report.TMU", "-dash.TMU"}) {
        // The previous name's record is removed first, so WaitForLines cannot return its content.
        QFile::remove(record);
        std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QString::fromLatin1(name))));
        ASSERT_TRUE(e->OpenOfficeWriterClick()) << name;
        const QStringList args = WaitForLines(record);
        // The expected path is the report's folder, then the complete base name, then .rtf. For
        // "job folder/my report.TMU" that gives <dir>/job folder/my report.rtf.
        const QString rtf = QFileInfo(dir.filePath(QString::fromLatin1(name))).absolutePath() + QLatin1Char('/') +
                            QFileInfo(QString::fromLatin1(name)).completeBaseName() + QStringLiteral(".rtf");
        EXPECT_EQ(args, (QStringList{QStringLiteral("1"), rtf})) << name;
        EXPECT_TRUE(ReadBytes(rtf).startsWith("{\\rtf")) << name;
    }
    // Nothing is written into the current folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("report.rtf"))));

    // With the script removed, PATH holds no word processor, so the click must fail and show a
    // message.
    QFile::remove(fake);
    MessageRecorder messages;
    std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QStringLiteral("report.TMU"))));
    EXPECT_FALSE(e->OpenOfficeWriterClick());
    EXPECT_TRUE(messages.Has(1023));
}

TEST(EditorExports, WordButtonOpensTheRtfWithTheDesktop)
{
    QTemporaryDir dir;
    std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QStringLiteral("job.TMU"))));
    // The opener is replaced, so no desktop program starts. The click must hand the rtf beside the
    // report to the recorder.
    RecordingOpener opener;
    MessageRecorder messages;
    EXPECT_TRUE(e->WordEditorClick());
    EXPECT_EQ(opener.opened, QStringList{dir.filePath(QStringLiteral("job.rtf"))});
    // When the open is refused, the click returns false and a message is recorded.
    opener.answer = false;
    EXPECT_FALSE(e->WordEditorClick());
    EXPECT_TRUE(messages.Has(1412));
    // Without a file name the hand-off goes to the cache folder, not the current one.
    TEditForm unnamed;
    opener.answer = true;
    opener.opened.clear();
    EXPECT_TRUE(unnamed.WordEditorClick());
    ASSERT_EQ(opener.opened.size(), 1);
    // The hand-off for an unnamed report is named Calidrex.rtf and must lie outside the current
    // folder.
    EXPECT_TRUE(opener.opened[0].endsWith(QStringLiteral("/Calidrex.rtf")));
    EXPECT_NE(QFileInfo(opener.opened[0]).absolutePath(), QDir::currentPath());
    // That file is the program's own: handed off again without a question.
    messages.Clear();
    // The second click writes the same file again. Unlike the replace case tested below, no
    // question is asked, and the file is handed off a second time.
    EXPECT_TRUE(unnamed.WordEditorClick());
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(opener.opened.size(), 2);
}

TEST(EditorExports, HtmlKeepsBlanksAndEmbedsEveryPicture)
{
    QTemporaryDir dir;
    std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QStringLiteral("job.TMU"))));
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The same image is inserted twice. The page must carry two separate pictures, each as inline
    // PNG data.
    InsertBitmapIntoRichEdit(e->RichEdit1, red);
    InsertBitmapIntoRichEdit(e->RichEdit1, red);
    RecordingOpener opener;
    ASSERT_TRUE(e->SpeedButton17Click());
    const QString html = dir.filePath(QStringLiteral("job.html"));
    EXPECT_EQ(opener.opened, QStringList{html});
    const QByteArray bytes = ReadBytes(html);
    EXPECT_TRUE(bytes.contains("*** Conditions at SIDE"));
    EXPECT_TRUE(bytes.contains("Place    Temperature"));
    // pre-wrap keeps the report's runs of blanks, such as the four spaces in "Place
    // Temperature".
    EXPECT_TRUE(bytes.contains("pre-wrap"));
    EXPECT_EQ(bytes.count("<img"), 2);
    EXPECT_EQ(bytes.count("src=\"data:image/png;base64,"), 2);
    // The browser's tab names the report.
    EXPECT_EQ(bytes.count("<title>job.TMU</title>"), 1);
}

// A report named without an extension keeps its name and its edits: the page
// goes beside it, and a later Save still writes the report itself.
TEST(EditorExports, HtmlOfAReportWithoutExtensionLeavesItsName)
{
    QTemporaryDir dir;
    const QString report = WriteReport(dir, QStringLiteral("job"));
    std::unique_ptr<TEditForm> e(OpenEditor(report));
    // Appending marks the document modified. The export must leave that flag set and Filename
    // unchanged.
    e->RichEdit1->append(QStringLiteral("edited line"));
    ASSERT_TRUE(e->RichEdit1->document()->isModified());
    RecordingOpener opener;
    ASSERT_TRUE(e->SpeedButton17Click());
    EXPECT_EQ(opener.opened, QStringList{dir.filePath(QStringLiteral("job.html"))});
    EXPECT_TRUE(ReadBytes(dir.filePath(QStringLiteral("job.html"))).contains("edited line"));
    EXPECT_EQ(e->Filename, report);
    EXPECT_TRUE(e->RichEdit1->document()->isModified());
    // A save after the export still writes the report without an extension, and no .ShtOut file
    // appears beside it.
    ASSERT_TRUE(e->Schrijventekstbestand1Click());
    EXPECT_TRUE(ReadBytes(report).contains("edited line"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("job.ShtOut"))));
}

TEST(EditorExports, FailedHtmlOpensNothing)
{
    QTemporaryDir dir;
    std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QStringLiteral("job.TMU"))));
    const QString html = dir.filePath(QStringLiteral("job.html"));
    // Both targets hold "stale" beforehand. A failed export must leave an older file exactly as it
    // was.
    WriteBytes(html, "stale");
    RecordingOpener opener;
    MessageRecorder messages;
    const QString rtf = dir.filePath(QStringLiteral("job.rtf"));
    WriteBytes(rtf, "stale");
    {
        // Inside this scope both exports are expected to fail and hand nothing to the opener.
        NoFileGrowth full;
        EXPECT_FALSE(e->SpeedButton17Click());
        EXPECT_FALSE(e->WordEditorClick());
    }
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(messages.Has(1583));
    EXPECT_TRUE(messages.Has(1019));
    EXPECT_EQ(ReadBytes(html), "stale");
    EXPECT_EQ(ReadBytes(rtf), "stale");
}

// A stand-in for the report page engine.
struct FakePdfEngine {
    // Write writes a minimal complete PDF and reports success. WritePartialAndFail leaves a
    // truncated file and reports failure. FailUntouched reports failure without touching the file.
    // ClaimWithoutFile reports success but writes nothing.
    enum Mode { Write, WritePartialAndFail, FailUntouched, ClaimWithoutFile } mode = Write;
    // Holds the last request received, so the test can check what the editor passed to the engine.
    TReportPdfRequest seen;
    int calls = 0;
    TReportPdfExporter previous;

    FakePdfEngine()
    {
        // Installs the lambda as the PDF exporter and keeps the previous exporter for the
        // destructor to restore.
        previous = SetReportPdfExporter([this](const TReportPdfRequest& r) {
            ++calls;
            seen = r;
            switch (mode) {
            case Write:
                WriteBytes(r.FileName, "%PDF-1.4\n%%EOF\n");
                return TReportPdfResult{true, {}};
            case WritePartialAndFail:
                WriteBytes(r.FileName, "%PDF-1.4\n");
                return TReportPdfResult{false, QStringLiteral("disk full")};
            case FailUntouched:
                return TReportPdfResult{false, QStringLiteral("cannot create")};
            case ClaimWithoutFile:
                return TReportPdfResult{true, {}};
            }
            // Reached only when mode holds a value outside the enum, and then returns a default
            // result.
            return TReportPdfResult{};
        });
    }
    ~FakePdfEngine() { SetReportPdfExporter(previous); }
};

TEST(EditorExports, PdfThroughTheEngine)
{
    QTemporaryDir dir;
    std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QStringLiteral("job.TMU"))));
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    RecordingOpener opener;
    MessageRecorder messages;
    {
        // No engine: a message, nothing opened.
        const TReportPdfExporter none = SetReportPdfExporter({});
        // With an empty exporter installed, the click fails with its message. The previous
        // exporter is put back right after.
        EXPECT_FALSE(e->PDFKnopClick());
        EXPECT_TRUE(messages.Has(1581));
        SetReportPdfExporter(none);
    }
    FakePdfEngine engine;
    ASSERT_TRUE(e->PDFKnopClick());
    EXPECT_EQ(engine.seen.FileName, pdf);
    // The engine receives the editor's own document object, and the footer settings are fixed
    // values.
    EXPECT_EQ(engine.seen.Document, e->RichEdit1->document());
    EXPECT_EQ(engine.seen.PageNumberText, QStringLiteral("%d/%d"));
    EXPECT_TRUE(engine.seen.FooterDoubleLine);
    EXPECT_EQ(engine.seen.FooterFontPt, 10);
    EXPECT_EQ(opener.opened, QStringList{pdf});
    // Exporting the PDF leaves the editor's file name on the report.
    EXPECT_EQ(e->Filename, dir.filePath(QStringLiteral("job.TMU")));

    // Each row gives the engine's behaviour, whether an older PDF exists first, and whether a PDF
    // must exist afterwards. A partial write removes even an older file. Only FailUntouched keeps
    // the older one.
    const struct {
        FakePdfEngine::Mode mode;
        bool older; // an earlier export is there
        bool fileAfter;
    } failures[] = {
        {FakePdfEngine::WritePartialAndFail, false, false},
        {FakePdfEngine::WritePartialAndFail, true, false},
        {FakePdfEngine::FailUntouched, true, true}, // the earlier file was not touched
        {FakePdfEngine::ClaimWithoutFile, false, false},
    };
    for (const auto& c : failures) {
        // Each case starts from no file, then writes the older export if the row asks for it.
        QFile::remove(pdf);
        if (c.older)
            WriteBytes(pdf, "%PDF-1.4 earlier\n%%EOF\n");
        engine.mode = c.mode;
        opener.opened.clear();
        messages.Clear();
        // Every failure mode returns false, opens nothing and records message 1582, including the
        // claimed success with no file behind it.
        EXPECT_FALSE(e->PDFKnopClick()) << c.mode;
        EXPECT_TRUE(opener.opened.isEmpty()) << c.mode;
        EXPECT_TRUE(messages.Has(1582)) << c.mode;
        EXPECT_EQ(QFile::exists(pdf), c.fileAfter) << c.mode;
    }
}

} // namespace

// Where nothing can show an exported file, the user is told where it went; a
// word processor that was not found is named.
TEST(EditorExports, ExportWithoutViewerSaysWhereTheFileWent)
{
    // emptyBin stays empty, so with PATH set to it no word processor can be found.
    QTemporaryDir dir, emptyBin;
    std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QStringLiteral("job.TMU"))));
    RecordingOpener opener;
    // The opener refuses every file, as if no viewer existed.
    opener.answer = false;
    FakePdfEngine engine;
    OnlyPath noWriter(emptyBin.path());
    const QString noRtfApplication = LoadUIText(1593);
    struct Case {
        const char* what;
        std::function<bool()> run;
        QString file;
        bool written;   // the export counts as done
        QString missing; // how the message begins: the program not found
    } cases[] = {
        {"HTML", [&] { return e->SpeedButton17Click(); }, dir.filePath(QStringLiteral("job.html")), true, {}},
        {"PDF", [&] { return e->PDFKnopClick(); }, dir.filePath(QStringLiteral("job.pdf")), true, {}},
        {"Word", [&] { return e->WordEditorClick(); }, dir.filePath(QStringLiteral("job.rtf")), false,
         noRtfApplication.left(noRtfApplication.indexOf(QStringLiteral("%1")))},
        {"Writer", [&] { return e->OpenOfficeWriterClick(); }, dir.filePath(QStringLiteral("job.rtf")), false,
         LoadUIText(1023) + QStringLiteral(" (lowriter, soffice)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the target first keeps the replace question away, so exactly one message is
        // expected.
        QFile::remove(c.file);
        MessageRecorder messages;
        // HTML and PDF count as done once written, even when nothing shows them. The word
        // processor hand-offs return false because no program took the file.
        EXPECT_EQ(c.run(), c.written);
        EXPECT_TRUE(QFileInfo::exists(c.file));
        ASSERT_EQ(messages.Count(), 1);
        const QString& text = messages.messages[0].text;
        const QString where = LoadUIText(1412) + c.file;
        if (c.missing.isEmpty()) {
            // Without a missing program, the whole message is message 1412's text followed by the
            // file path.
            EXPECT_EQ(text, where);
        } else {
            EXPECT_TRUE(text.startsWith(c.missing)) << qPrintable(text);
            // With a missing program, the location part comes last, after a line break.
            EXPECT_TRUE(text.endsWith(QLatin1Char('\n') + where)) << qPrintable(text);
        }
        // The message is informational when only the viewer is missing, and a warning when a
        // program could not be found.
        EXPECT_EQ(messages.messages[0].type, c.missing.isEmpty() ? mtInformation : mtWarning);
    }

    // A file that a viewer shows needs no message.
    opener.answer = true;
    // The page is removed so no replace question comes up. With a working opener, the export shows
    // no message at all.
    QFile::remove(dir.filePath(QStringLiteral("job.html")));
    MessageRecorder messages;
    EXPECT_TRUE(e->SpeedButton17Click());
    EXPECT_EQ(messages.Count(), 0);
}

// An export that would replace an existing file asks first; No leaves the file
// and shows nothing, Yes writes it. The word processors' hand-offs too: a
// "job.rtf" beside the report may be the user's own.
TEST(EditorExports, ExportAsksBeforeItReplacesAFile)
{
    QTemporaryDir dir, bin;
    std::unique_ptr<TEditForm> e(OpenEditor(WriteReport(dir, QStringLiteral("job.TMU"))));
    RecordingOpener opener;
    FakePdfEngine engine;
    // A stand-in for the word processor, counting its starts.
    const QString starts = bin.filePath(QStringLiteral("starts"));
    const QString writer = bin.filePath(QStringLiteral("lowriter"));
    // The script appends one line to starts each time it runs, so the line count gives the number
    // of starts.
    WriteBytes(writer, "#!/bin/sh\necho started >> \"" + starts.toLocal8Bit() + "\"\n");
    QFile::setPermissions(writer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    OnlyPath path(bin.path());
    // The stand-in's file exists before its line is in it: its line is waited for.
    auto writerStarts = [&] {
        QElapsedTimer t;
        t.start();
        // Waits up to 60 seconds for the first line, because the script runs on its own and its
        // file may exist before the line is in it.
        while (!ReadBytes(starts).contains("started\n") && t.elapsed() < 60000)
            QThread::msleep(20);
        return int(ReadBytes(starts).count("started\n"));
    };
    struct Case {
        const char* what;
        std::function<bool()> run;
        QString file;
        std::function<int()> shown; // how often the file was shown
    } cases[] = {
        {"HTML", [&] { return e->SpeedButton17Click(); }, dir.filePath(QStringLiteral("job.html")),
         [&] { return int(opener.opened.size()); }},
        {"PDF", [&] { return e->PDFKnopClick(); }, dir.filePath(QStringLiteral("job.pdf")),
         [&] { return int(opener.opened.size()); }},
        {"Word", [&] { return e->WordEditorClick(); }, dir.filePath(QStringLiteral("job.rtf")),
         [&] { return int(opener.opened.size()); }},
        {"Writer", [&] { return e->OpenOfficeWriterClick(); }, dir.filePath(QStringLiteral("job.rtf")), writerStarts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each target holds "earlier" before both answers. No keeps the file, so the Yes round
        // still finds it and is asked again.
        WriteBytes(c.file, "earlier");
        for (const int answer : {mrNo, mrYes}) {
            MessageRecorder messages;
            messages.Answer(answer);
            opener.opened.clear();
            // starts is removed so that a start from an earlier round is not counted.
            QFile::remove(starts);
            EXPECT_EQ(c.run(), answer == mrYes);
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.messages[0].text, LoadUIText(1592).arg(c.file));
            EXPECT_EQ(messages.messages[0].type, mtConfirmation);
            // The default button is No, so pressing Enter keeps the file.
            EXPECT_EQ(messages.messages[0].defaultButton, unsigned(mbNo)) << "Enter would replace the file";
            EXPECT_EQ(ReadBytes(c.file) == "earlier", answer == mrNo);
            if (answer == mrYes) {
                // Writer's starts are counted from the script's file, and the other cases from the
                // opener's list.
                EXPECT_EQ(c.shown(), 1);
            } else {
                EXPECT_TRUE(opener.opened.isEmpty());
                EXPECT_FALSE(QFile::exists(starts));
            }
        }
    }
}

// A picture takes the place of the selection as one character; it keeps its own
// copy of the caller's image, and the same image inserted twice gives two pictures.
TEST(PictureInsertion, ReplacesTheSelectionWithItsOwnCopy)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("abcdef"));
    QTextCursor selection = edit.textCursor();
    // Positions 2 to 4 select "cd", which the first picture replaces.
    selection.setPosition(2);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    edit.setTextCursor(selection);
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    InsertBitmapIntoRichEdit(&edit, picture);
    // Refilling the caller's image after the insert must leave the first picture red, because the
    // document keeps its own copy.
    picture.fill(Qt::blue); // the caller's image changes afterwards
    edit.moveCursor(QTextCursor::End);
    InsertBitmapIntoRichEdit(&edit, picture);

    const QString text = edit.toPlainText();
    // "abcdef" loses the two selected characters and gains two pictures, giving six characters:
    // "ab", a picture, "ef", a picture.
    ASSERT_EQ(text.size(), 6);
    EXPECT_EQ(text, QStringLiteral("ab") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("ef")
                        + QChar(QChar::ObjectReplacementCharacter));
    const auto pictureAt = [&edit](int position) {
        QTextCursor c(edit.document());
        // A cursor's char format is that of the character before its position, so position + 1
        // reads the picture at position.
        c.setPosition(position + 1);
        const QTextImageFormat f = c.charFormat().toImageFormat();
        // The picture is looked up among the document's image resources by the name its format
        // carries.
        return qvariant_cast<QImage>(edit.document()->resource(QTextDocument::ImageResource, QUrl(f.name())));
    };
    // Positions 2 and 5 hold the two object replacement characters.
    const QImage first = pictureAt(2), second = pictureAt(5);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(second.pixelColor(3, 3), QColor(Qt::blue));
}
