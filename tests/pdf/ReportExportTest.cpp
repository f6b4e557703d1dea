// PDF export of the report pages, checked with qpdf and poppler: structure,
// page size, information, text with page numbers, fonts, outlines and links,
// reproducible bytes, encryption with an owner password nobody knows, PDF/A,
// 600 ppi pages, and every failure path (nothing written, nothing opened).
#include "OutsideTool.h"
#include "ReportEngineSupport.h"

#include "pdf/PdfWrite.h"
#include "pdf/PellmarReport.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace qpdf;

namespace {

// Expands to a bare if statement that skips the test, rather than failing it, when any of the four
// programs is not found. It therefore belongs on its own line as a full statement at the start of
// a test body.
#define REQUIRE_TOOLS()                                                                                      \
    if (!HasProgram("qpdf") || !HasProgram("pdfinfo") || !HasProgram("pdftotext") ||                         \
        !HasProgram("pdffonts"))                                                                             \
    GTEST_SKIP() << "qpdf and poppler-utils are needed (Debian packages in scripts/setup)"

// Every call gives the same encoded clock value and a random source seeded with `seed`, so exports
// built with the same seed can be compared byte for byte. The encryption test passes seeds 1, 2
// and 3 to get three exports whose owner keys are compared. The third member is left null.
TPdfDocumentServices Fixed(std::uint32_t seed = 7)
{
    return TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); }, PdfSeededRandom(seed),
                                nullptr};
}

// Records what the export asks of the desktop.
struct Desktop {
    // Replaces the dialog, error and viewer services with recorders and keeps the services it
    // replaced, so each Desktop is meant to live within one test scope.
    Desktop()
    {
        // The dialog callback records the suggested name, then answers from the `answers` queue
        // until it is empty and from `chosen` after that. SaveDialogAndViewer leaves `chosen`
        // empty to stand for a cancelled dialog.
        previous = SetReportExportServices({[this](const QString&, const QString& initial) {
                                                initialNames << initial;
                                                return answers.isEmpty() ? chosen : answers.takeFirst();
                                            },
                                            [this](const QString& m) { errors << m; },
                                            [this](const QString& p) {
                                                // The viewer callback only records the path and
                                                // reports success, so no program is ever started.
                                                opened << p;
                                                return true;
                                            }});
    }
    // Puts back the services that were active before, so later tests do not see this object's
    // callbacks.
    ~Desktop() { SetReportExportServices(previous); }
    QString chosen;
    QStringList answers; // given before `chosen`, one per dialog
    QStringList initialNames, errors, opened;
    TReportExportServices previous;
};

// Three pages: a title with an outline entry and bookmark, text, a link on the
// last page back to the title, page numbers "k/N" in the footer.
void Compose(TGDIPages& pages)
{
    // The caption has spaces at both ends. The title check in the first test requires that no
    // space follows "report" in the PDF information.
    pages.Caption = QStringLiteral(" Fire test report ");
    // Fixed services here make every composed report repeatable.
    // FixedClockAndSeedGiveIdenticalFiles relies on this when it compares bytes.
    pages.ExportServices = Fixed();
    pages.BeginDoc();
    pages.SaveLayout();
    pages.SetFontSize(10);
    pages.AddLineToFooter(true);
    // The "%d/%d" pattern is filled with page number and page count. The text check expects the
    // last line of page k to read "k/3", for example "2/3".
    pages.AddPagesToFooterAt(QStringLiteral("%d/%d"), 10, 1);
    pages.RestoreSavedLayout();
    // The bookmark name "input" is the one the text on the third page points to. The outline test
    // expects "Input data" listed on the first page.
    pages.DrawTitle(QStringLiteral("Input data"), true, 0, QStringLiteral("input"));
    pages.DrawText(QStringLiteral("Layer 1: concrete, 120 mm, 2400 kg/m3"));
    pages.NewPage();
    // This title has no bookmark name, yet it is still expected in the outline on the second page.
    pages.DrawTitle(QStringLiteral("Results"), false, 1);
    pages.DrawText(QStringLiteral("Temperature after 90 minutes: 512 C"));
    pages.NewPage();
    // Text drawn with a bookmark name becomes the single link annotation on page 3. Its
    // destination is expected to be page 1.
    pages.DrawTextAt(QStringLiteral("Back to the input"), 20, QStringLiteral("input"));
    pages.EndDoc();
}

// Returns the tool's standard output followed by its error output, so checks see messages from
// either stream. The exit code is dropped.
QString Out(const QString& program, const QStringList& args)
{
    const OutsideToolResult r = RunOutsideTool(program, args);
    return QString::fromStdString(r.Out + r.Err);
}

// Gives an empty array when the file cannot be opened, so a missing file compares unequal to a
// written PDF instead of stopping the test.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The background is drawn before the first text of the page's content.
bool BackgroundDrawnBeforeText(const QByteArray& qdf)
{
    // Expects the uncompressed qdf form, where content streams are readable text. The first "BT"
    // (begin text) must come after the first drawing of the background image.
    const qsizetype picture = qdf.indexOf("/BackgroundImage Do");
    const qsizetype text = qdf.indexOf("BT\n");
    return picture >= 0 && text > picture;
}

// With a password, qpdf's report also says whether that password was accepted as the owner
// password. The encryption test searches for that phrase.
QString EncryptionOf(const QString& pdf, const QString& password = {})
{
    QStringList args{QStringLiteral("--show-encryption")};
    if (!password.isEmpty())
        args << QStringLiteral("--password=") + password;
    return Out(QStringLiteral("qpdf"), args << pdf);
}

} // namespace

// Checks the composed report through qpdf and poppler: structure check, page count, A4 size,
// title, no encryption, version, per-page text, fonts, and outlines with the link read from qpdf's
// JSON.
TEST(ReportExport, StructureTextFontsOutlinesAndLinks)
{
    REQUIRE_TOOLS();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    TGDIPages pages;
    Compose(pages);
    Desktop desktop;
    // The third argument is false, and the viewer callback is expected to stay unused.
    // LongReportShowsTheBusyCursor passes true and relies on the viewer being called.
    ASSERT_TRUE(pages.ExportPDF(pdf, true, false));
    EXPECT_TRUE(desktop.errors.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());

    const OutsideToolResult check = RunOutsideTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    const QString info = Out(QStringLiteral("pdfinfo"), {pdf});
    // 595 x 842 points is A4 (210 x 297 mm at 72 points per inch).
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Fire test report\\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
    // Any version from 1.3 to 1.7 is accepted.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("PDF version:\\s+1\\.[3-7]"))));

    for (int k = 1; k <= 3; ++k) {
        // Setting -f and -l to the same k extracts one page at a time. The "-" target writes the
        // text to standard output.
        const QString text = Out(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(k),
                                  QStringLiteral("-l"), QString::number(k), pdf, QStringLiteral("-")});
        // SkipEmptyParts drops empty lines but keeps lines of blanks, or the form feed pdftotext
        // ends a page with. The loop below trims those from the end so the last line is the
        // footer.
        QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last().trimmed(), QStringLiteral("%1/3").arg(k)) << text.toStdString();
        if (k == 1) {
            EXPECT_LT(text.indexOf(QStringLiteral("Input data")),
                      text.indexOf(QStringLiteral("Layer 1: concrete")));
            // Confirms the body line exists: indexOf gives -1 for missing text, and the comparison
            // above alone cannot show presence.
            EXPECT_GE(text.indexOf(QStringLiteral("Layer 1: concrete")), 0);
        }
    }

    // Fonts: embedded subsets with their real family names and a Unicode map.
    const QString fonts = Out(QStringLiteral("pdffonts"), {pdf});
    // mid(2) skips pdffonts' header line and the dashed rule under it.
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    for (const QString& row : rows) {
        // A subset font's name starts with six capital letters and a plus sign before the family
        // name, as the PDF format defines.
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+[A-Za-z]"))))
            << row.toStdString();
        // The three columns are pdffonts' emb, sub and uni: embedded, subset, and with a Unicode
        // map.
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("yes\\s+yes\\s+yes"))))
            << row.toStdString();
    }

    // Outline entries on their pages, and a link on page 3 to the bookmark on page 1.
    const QJsonObject pagesJson =
        QJsonDocument::fromJson(
            Out(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"), pdf})
                .toUtf8())
            .object();
    // --json-key=pages limits qpdf's JSON to the page list. Each page there gives its object
    // reference and the outline items that point to it.
    const QJsonArray pageList = pagesJson[QStringLiteral("pages")].toArray();
    ASSERT_EQ(pageList.size(), 3);
    // Takes a zero-based index, so outlineTitles(1) reads the second page.
    const auto outlineTitles = [&](int k) {
        QStringList titles;
        for (const QJsonValue& o : pageList[k][QStringLiteral("outlines")].toArray())
            titles << o[QStringLiteral("title")].toString();
        return titles;
    };
    EXPECT_EQ(outlineTitles(0), QStringList{QStringLiteral("Input data")});
    EXPECT_EQ(outlineTitles(1), QStringList{QStringLiteral("Results")});
    const QString firstPage = pageList[0][QStringLiteral("object")].toString();
    const QString lastPage = pageList[2][QStringLiteral("object")].toString();
    // In qpdf's JSON the "qpdf" key holds an array whose second element maps "obj:" plus a
    // reference to each object's value. The page's /Annots and the link's dictionary are both read
    // from that map.
    const QJsonObject objects =
        QJsonDocument::fromJson(
            Out(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), pdf})
                .toUtf8())
            .object()[QStringLiteral("qpdf")]
            .toArray()[1]
            .toObject();
    const QJsonArray annots =
        objects[QStringLiteral("obj:") + lastPage][QStringLiteral("value")][QStringLiteral("/Annots")]
            .toArray();
    // Exactly one annotation is expected on page 3: the link drawn in Compose.
    ASSERT_EQ(annots.size(), 1);
    const QJsonObject link =
        objects[QStringLiteral("obj:") + annots[0].toString()][QStringLiteral("value")].toObject();
    EXPECT_EQ(link[QStringLiteral("/Subtype")].toString(), QStringLiteral("/Link"));
    // The first element of a destination array is the target page's reference, which must be page
    // 1's object.
    EXPECT_EQ(link[QStringLiteral("/Dest")].toArray()[0].toString(), firstPage);
}

// Rewrites the file as qdf with object streams disabled, so every content stream is plain text.
// For each stream that shows text (Tj or TJ), a Tf font selection must come first in the same
// stream. Exactly three showing streams are expected.
TEST(ReportExport, EveryTextShowFollowsAFontSelection)
{
    REQUIRE_TOOLS();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf")), qdf = dir.filePath(QStringLiteral("r.qdf"));
    TGDIPages pages;
    Compose(pages);
    ASSERT_TRUE(pages.ExportPDF(pdf, false, false));
    ASSERT_EQ(RunOutsideTool(QStringLiteral("qpdf"),
                             {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, qdf})
                  .ExitCode,
              0);
    const QString content = QString::fromLatin1(Read(qdf));
    int shows = 0;
    static const QRegularExpression streams(QStringLiteral("stream\\n(.*?)endstream"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = streams.globalMatch(content); it.hasNext();) {
        const QString s = it.next().captured(1);
        const qsizetype tj = s.indexOf(QRegularExpression(QStringLiteral("T[Jj]\\n")));
        if (tj < 0)
            continue;
        ++shows;
        // Only the first Tf and the first show operator of a stream are compared.
        const qsizetype tf = s.indexOf(QRegularExpression(QStringLiteral(" Tf\\n")));
        EXPECT_GE(tf, 0);
        EXPECT_LT(tf, tj);
    }
    EXPECT_EQ(shows, 3);
}

// Needs no outside tools. The same report is exported twice to one path with the fixed clock and
// seed 7. The bytes of the first export are read before the second overwrites it, and the two must
// be equal.
TEST(ReportExport, FixedClockAndSeedGiveIdenticalFiles)
{
    QTemporaryDir dir;
    QByteArray files[2];
    for (QByteArray& bytes : files) {
        TGDIPages pages;
        Compose(pages);
        const QString pdf = dir.filePath(QStringLiteral("same.pdf"));
        ASSERT_TRUE(pages.ExportPDF(pdf, false, false));
        bytes = Read(pdf);
    }
    EXPECT_TRUE(files[0].startsWith("%PDF-1."));
    EXPECT_EQ(files[0], files[1]);
}

// Makes three exports with 128-bit RC4 that allow only printing. Two have no owner password (seeds
// 1 and 2); the third has a given one.
TEST(ReportExport, EncryptionOwnerPasswordIsNeverAFixedText)
{
    REQUIRE_TOOLS();
    QTemporaryDir dir;
    const auto exportWith = [&](const QString& name, const QString& owner, std::uint32_t seed) {
        TGDIPages pages;
        Compose(pages);
        pages.ExportServices = Fixed(seed);
        pages.fExportPDFEncryptionLevel = TPdfEncryptionLevel::elRC4_128;
        pages.fExportPDFEncryptionOwnerPassword = owner;
        pages.fExportPDFEncryptionPermissions = {TPdfEncryptionPermission::epPrinting};
        const QString pdf = dir.filePath(name);
        EXPECT_TRUE(pages.ExportPDF(pdf, false, false));
        return pdf;
    };
    // Neither of these files gets an owner password. Their seeds differ so the random source can
    // give them different owner keys.
    const QString a = exportWith(QStringLiteral("a.pdf"), {}, 1),
                  b = exportWith(QStringLiteral("b.pdf"), {}, 2);
    const QString given = exportWith(QStringLiteral("c.pdf"), QStringLiteral("s3cret"), 3);

    const QString shown = EncryptionOf(a);
    // R = 3 is the security handler revision used with 128-bit RC4.
    EXPECT_TRUE(shown.contains(QStringLiteral("R = 3"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("modify anything: not allowed"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("print low resolution: allowed"))) << shown.toStdString();
    // The file opens without a user password, so qpdf can check it and pdftotext can still read
    // the title.
    EXPECT_EQ(RunOutsideTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), a}).ExitCode, 0);
    EXPECT_TRUE(
        Out(QStringLiteral("pdftotext"), {a, QStringLiteral("-")}).contains(QStringLiteral("Input data")));
    // The old built-in owner password, and the one given, are recognised only where they were used.
    for (const QString& pdf : {a, b}) {
        // qpdf prints "owner password" only when the password given opens the file as owner. The
        // files exported without one must not open with this text.
        EXPECT_FALSE(EncryptionOf(pdf, QStringLiteral("QuillarDocWriter7.42.1085"))
                         .contains(QStringLiteral("owner password")));
    }
    EXPECT_TRUE(EncryptionOf(given, QStringLiteral("s3cret")).contains(QStringLiteral("owner password")));
    // Two files without a given owner password have different owner keys.
    const QRegularExpression owner(QStringLiteral("/O <([0-9a-f]+)>|/O \\(([^)]*)\\)"));
    // Joins the trailer with qpdf's JSON encrypt section. Both show the /O owner key, so different
    // keys make the two strings differ.
    const auto ownerKey = [&](const QString& pdf) {
        return Out(QStringLiteral("qpdf"), {QStringLiteral("--show-object=trailer"), pdf}) +
               Out(QStringLiteral("qpdf"),
                   {QStringLiteral("--json"), QStringLiteral("--json-key=encrypt"), pdf});
    };
    EXPECT_NE(ownerKey(a), ownerKey(b));
}

TEST(ReportExport, OptionsPdfAFontsAndResolution)
{
    REQUIRE_TOOLS();
    QTemporaryDir dir;
    {
        TGDIPages pages;
        // PDF/A is switched on before Compose. It is checked through the XMP metadata that pdfinfo
        // -meta prints, which must name a pdfaid part.
        pages.fExportPDFA1 = true;
        Compose(pages);
        const QString pdf = dir.filePath(QStringLiteral("a1.pdf"));
        ASSERT_TRUE(pages.ExportPDF(pdf, false, false));
        EXPECT_TRUE(Out(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf})
                        .contains(QStringLiteral("pdfaid:part")));
    }
    {
        TGDIPages pages;
        // With embedding off, each font row's emb column must read "no". The pattern is anchored
        // on the trailing object and generation numbers.
        pages.fExportPDFEmbeddedTTF = false;
        Compose(pages);
        const QString pdf = dir.filePath(QStringLiteral("plain.pdf"));
        ASSERT_TRUE(pages.ExportPDF(pdf, false, false));
        const QString fonts = Out(QStringLiteral("pdffonts"), {pdf});
        for (const QString& row : fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2))
            EXPECT_TRUE(row.contains(
                QRegularExpression(QStringLiteral("\\s+no\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))))
                << row.toStdString();
    }
    {
        // Pages composed at 600 ppi (4960 × 7016 px) are A4 in points.
        TGDIPages pages;
        pages.SetPrinterMetricsSource([](TPrinterOrientation) {
            // At 600 ppi, 4960 x 7016 pixels is 8.27 x 11.69 inches, which is A4.
            return TPrinterMetrics{QStringLiteral("fine"), {600, 600}, {4960, 7016}, {100, 100}};
        });
        Compose(pages);
        // The composed first page keeps the pixel size of the printer in use at composing time.
        ASSERT_EQ(pages.Page(0).SizePx, QPoint(4960, 7016));
        // Another printer afterwards does not change how the composed pages export.
        pages.SetPrinterMetricsSource([](TPrinterOrientation) {
            return TPrinterMetrics{QStringLiteral("coarse"), {300, 300}, {2480, 3508}, {50, 50}};
        });
        // Metrics now come from a 300 ppi printer. If the export read 4960 pixels at 300 ppi,
        // pages would come out 1190 x 1684 points instead of 595 x 842.
        pages.UpdateMetricsFromPrinter();
        const QString pdf = dir.filePath(QStringLiteral("fine.pdf"));
        ASSERT_TRUE(pages.ExportPDF(pdf, false, false));
        const QString info = Out(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))))
            << info.toStdString();
        const QString text =
            Out(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Layer 1: concrete, 120 mm"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("3/3")));
    }
    {
        // One background picture object, drawn under the content of every page.
        TGDIPages pages;
        // A single-colour 40 x 60 picture. pdfimages must list it three times, once per page, all
        // from the same object.
        pages.fExportPDFBackground = QImage(40, 60, QImage::Format_RGB32);
        pages.fExportPDFBackground.fill(QColor(250, 240, 200));
        Compose(pages);
        const QString pdf = dir.filePath(QStringLiteral("background.pdf"));
        ASSERT_TRUE(pages.ExportPDF(pdf, false, false));
        const OutsideToolResult check =
            RunOutsideTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
        const QStringList rows = Out(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .mid(2);
        ASSERT_EQ(rows.size(), 3);
        QSet<QString> objects;
        for (const QString& row : rows)
            objects << row.simplified().section(QLatin1Char(' '), 10, 10); // the object number
        EXPECT_EQ(objects.size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
        const QString qdf = dir.filePath(QStringLiteral("background-qdf.pdf"));
        RunOutsideTool(QStringLiteral("qpdf"),
                       {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, qdf});
        const QByteArray bytes = Read(qdf);
        // In qdf form each page's content draws the picture by the name /BackgroundImage, so a
        // count of 3 means one draw per page.
        EXPECT_EQ(bytes.count("/BackgroundImage Do"), 3);
        EXPECT_TRUE(BackgroundDrawnBeforeText(bytes));
        // the page's own text is still there, above the picture
        EXPECT_TRUE(
            Out(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Layer 1")));
    }
}

namespace {

// The renderer fails on the second page.
class FailingRenderer : public TGDIPages {
protected:
    // Counts every page rendered by this object. The first page goes through the base renderer;
    // the second call throws before anything is drawn.
    void RenderPage(TPdfCanvas& canvas, const emf::EmfReader& metafile,
                    const TPdfRenderOptions& options) override
    {
        if (++fRendered == 2)
            throw std::runtime_error("renderer failed");
        TGDIPages::RenderPage(canvas, metafile, options);
    }

private:
    // Never reset, so only the second page rendered over this object's whole life throws.
    int fRendered = 0;
};

// A page whose packed data is damaged.
class DamagedPage : public TGDIPages {
public:
    // An exclusive or with a nonzero value always changes the middle byte of the page's compressed
    // data. The damaged page then reads back empty, as checked below. The page data must not be
    // empty.
    void Damage(int index)
    {
        std::string& bytes = MutablePage(index).MetaFileCompressed;
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
    }
};

} // namespace

TEST(ReportExport, FailuresLeaveNoFileAndOpenNothing)
{
    QTemporaryDir dir;
    // A plain file where a folder is expected makes any path beneath it impossible to create.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Opening the probe succeeds only when the folder's mode is not enforced. In that case the
    // loop skips the read-only case.
    const bool permissionsHold = !QFile(readOnly + QStringLiteral("/probe")).open(QIODevice::WriteOnly);

    const struct {
        const char* name;
        QString target;
        bool failingRenderer;
    } cases[] = {
        {"folder is a file", dir.filePath(QStringLiteral("not-a-folder/report.pdf")), false},
        {"read-only folder", readOnly + QStringLiteral("/report.pdf"), false},
        {"renderer error", dir.filePath(QStringLiteral("report.pdf")), true},
    };
    // In every case the export must return false, leave no file at the target, never call the
    // viewer, report exactly one error and keep ExportError set.
    for (const auto& c : cases) {
        if (QString::fromUtf8(c.name) == QStringLiteral("read-only folder") && !permissionsHold) {
            continue; // running with rights that ignore the folder's mode
        }
        Desktop desktop;
        std::unique_ptr<TGDIPages> pages =
            c.failingRenderer ? std::make_unique<FailingRenderer>() : std::make_unique<TGDIPages>();
        Compose(*pages);
        EXPECT_FALSE(pages->ExportPDF(c.target, true, true)) << c.name;
        EXPECT_FALSE(QFile::exists(c.target)) << c.name;
        EXPECT_TRUE(desktop.opened.isEmpty()) << c.name;
        EXPECT_EQ(desktop.errors.size(), 1) << c.name;
        EXPECT_FALSE(pages->ExportError().isEmpty()) << c.name;
    }
    // Gives the write permission back so QTemporaryDir can remove the folder.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QDir::Files lists only files. The blocker must be the only one, so no failed export left a
    // file behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("not-a-folder")});
}

TEST(ReportExport, DamagedPageFailsTheExport)
{
    QTemporaryDir dir;
    DamagedPage pages;
    Compose(pages);
    // Damages the second page; index 1 is reported as "page 2" in the messages checked below.
    pages.Damage(1);
    EXPECT_TRUE(pages.GetMetaFileForPage(1).isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    // The second pass first writes an earlier file to the target. The failed export must leave it
    // byte for byte as it was.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "new file");
        if (earlier) {
            QFile old(pdf);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("%PDF-1.4 earlier\n");
        }
        Desktop desktop;
        EXPECT_FALSE(pages.ExportPDF(pdf, true, true));
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains(QStringLiteral("page 2"))) << desktop.errors[0].toStdString();
        EXPECT_TRUE(pages.ExportError().contains(QStringLiteral("page 2")));
        EXPECT_TRUE(desktop.opened.isEmpty());
        // The target exists afterwards only in the pass that created it beforehand.
        EXPECT_EQ(QFile::exists(pdf), earlier);
        if (earlier) {
            QFile old(pdf);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("%PDF-1.4 earlier\n"));
        }
    }
}

TEST(ReportExport, SaveDialogAndViewer)
{
    QTemporaryDir dir;
    TGDIPages pages;
    Compose(pages);
    // In this example the colons, backslash, slash, dot and dash are dropped and the trailing
    // spaces trimmed, giving "Report cjobswallTMU" as the suggested name.
    pages.Caption = QStringLiteral("Report: c:\\jobs/wall.TMU - ");
    Desktop desktop;
    // An empty path makes ExportPDF ask the dialog. With no queued answers and `chosen` still
    // empty, the export reports false.
    EXPECT_FALSE(pages.ExportPDF({}, true, true)); // cancelled
    EXPECT_EQ(desktop.initialNames, QStringList{QStringLiteral("Report cjobswallTMU")});
    desktop.chosen = dir.filePath(QStringLiteral("chosen.pdf"));
    // The third argument true hands the written file to the viewer callback.
    EXPECT_TRUE(pages.ExportPDF({}, true, true));
    EXPECT_TRUE(QFile::exists(desktop.chosen));
    EXPECT_EQ(desktop.opened, QStringList{desktop.chosen});
    EXPECT_TRUE(desktop.errors.isEmpty());

    // A name that cannot be written is said so and the dialog comes back.
    const QString folder = dir.filePath(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first answer is a folder, so writing fails and the error callback is called once. The
    // dialog then asks again and gets the second answer.
    desktop.answers = {folder, dir.filePath(QStringLiteral("second.pdf"))};
    desktop.initialNames.clear();
    EXPECT_TRUE(pages.ExportPDF({}, true, false));
    EXPECT_EQ(desktop.initialNames.size(), 2);
    EXPECT_EQ(desktop.errors, QStringList{QStringLiteral("Unable to write to ") + folder});
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("second.pdf"))));
    // The failed attempt must neither replace nor remove the folder.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A report of more than ten pages shows the busy cursor while it is exported.
TEST(ReportExport, LongReportShowsTheBusyCursor)
{
    QTemporaryDir dir;
    // 10 and 11 pages sit on either side of the page count at which the busy cursor is expected.
    for (const int count : {10, 11}) {
        SCOPED_TRACE(count);
        TGDIPages pages;
        pages.ExportServices = Fixed();
        pages.BeginDoc();
        for (int n = 1; n <= count; ++n) {
            if (n > 1)
                pages.NewPage();
            pages.DrawText(QStringLiteral("Page %1").arg(n));
        }
        pages.EndDoc();
        ASSERT_EQ(pages.PageCount(), count);
        std::optional<Qt::CursorShape> during;
        // Only the viewer callback is set. It runs during ExportPDF, so it samples the override
        // cursor that is active while the export is still in progress.
        const TReportExportServices previous = SetReportExportServices({{}, {}, [&during](const QString&) {
                                                                            const QCursor* c =
                                                                                QGuiApplication::overrideCursor();
                                                                            // ArrowCursor stands for "no override cursor", which
                                                                            // is what the 10-page case expects.
                                                                            during = c ? c->shape() : Qt::ArrowCursor;
                                                                            return true;
                                                                        }});
        EXPECT_TRUE(pages.ExportPDF(dir.filePath(QStringLiteral("long.pdf")), false, true));
        SetReportExportServices(previous);
        ASSERT_TRUE(during.has_value());
        EXPECT_EQ(*during, count > 10 ? Qt::WaitCursor : Qt::ArrowCursor);
        // After ExportPDF returns, no override cursor may remain, including after the long report.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}
