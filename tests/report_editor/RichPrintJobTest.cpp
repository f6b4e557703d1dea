// Whole print jobs into PDF files, read back with pdfinfo and pdftotext.

#include "NoFileGrowth.h"
#include "PrintTestSupport.h"
#include "TestEnvironment.h"
#include "app/ResourceLocalizer.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RichTextPictures.h"
#include "report_editor/RichPrint.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QProcess>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <QFontMetricsF>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

class RichPrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Tool(QStringLiteral("pdfinfo")).isEmpty() || Tool(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    void TearDown() override { SetSystemPrinter(nullptr); }

    // Prints `doc` into `name`; the page count the printer reported.
    int Print(const QTextDocument& doc, const QString& name, const QString& title = QStringLiteral("Calidrex report"))
    {
        pdf = TestUserFolder() + QLatin1Char('/') + name;
        printer = PdfPrinter(pdf);
        SetSystemPrinter(printer.get());
        TRichPrinter p;
        p.ShowProgress = false;
        p.SetTitle(title);
        p.HeaderFormat = QStringLiteral("<150");
        p.FooterFormat = QStringLiteral(">150");
        p.PrintRichEdit(doc, 1);
        textHeight = p.TextAreaHeight();
        return p.PagesPrinted();
    }

    QString pdf;
    std::unique_ptr<QPrinter> printer;
    int textHeight = 0;
};

} // namespace

// The example report: as many PDF pages as the printer counted; the header on
// every page, the page numbers in order, and the text of all pages together is
// the report's text.
TEST_F(RichPrintJobTest, ExampleReport)
{
    QTextDocument doc;
    ASSERT_TRUE(LoadTextFile(ExampleReportFile(), doc).Loaded);
    const int pages = Print(doc, QStringLiteral("example.pdf"));
    EXPECT_GT(pages, 20);
    EXPECT_EQ(PdfPages(pdf), pages);
    const QStringList texts = PdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), pages);
    QStringList body;
    for (int i = 0; i < texts.size(); ++i) {
        QStringList lines = texts[i].split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.front().trimmed().isEmpty())
            lines.removeFirst();
        while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
            lines.removeLast();
        ASSERT_GE(lines.size(), 2) << "page " << i + 1;
        EXPECT_EQ(lines.front().trimmed(), QStringLiteral("Calidrex report")) << "page " << i + 1;
        EXPECT_EQ(lines.back().trimmed(), QStringLiteral("Page %1").arg(i + 1)) << "page " << i + 1;
        body << lines.mid(1, lines.size() - 2);
    }
    const QStringList printed = Words(body.join(QLatin1Char('\n')));
    const QStringList report = Words(DocumentPlainText(doc));
    EXPECT_EQ(printed.size(), report.size());
    int firstDifference = 0;
    while (firstDifference < std::min(printed.size(), report.size()) &&
           printed[firstDifference] == report[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, report.size()) << "first difference: "
                                              << printed.value(firstDifference).toStdString() << " / "
                                              << report.value(firstDifference).toStdString();
}

// Lines of a fixed height that exactly fill the text area, then the final
// paragraph mark: one page. One line of text more: two.
TEST_F(RichPrintJobTest, FinalParagraphMarkOpensNoPage)
{
    // The text area's height at 600 dpi for the default margins (30 and 25 mm)
    // of a page whose printable area starts 5 mm from each edge.
    const int area = int(std::nearbyint(600 * 287 / 25.4)) - int(std::nearbyint(600 * 25 / 25.4)) -
                     int(std::nearbyint(600 * 20 / 25.4));
    const int lineHeight = 60; // device pixels
    const int fit = area / lineHeight;
    for (const bool extraLine : {false, true}) {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextBlockFormat f;
        f.setLineHeight(lineHeight * 96.0 / 600, QTextBlockFormat::FixedHeight);
        c.setBlockFormat(f);
        for (int i = 0; i < fit; ++i) {
            c.insertText(QStringLiteral("line %1").arg(i + 1));
            c.insertBlock(f);
        }
        if (extraLine)
            c.insertText(QStringLiteral("one more"));
        const int pages = Print(doc, QStringLiteral("final-mark-%1.pdf").arg(extraLine));
        EXPECT_EQ(textHeight, area);
        EXPECT_EQ(pages, extraLine ? 2 : 1);
        EXPECT_EQ(PdfPages(pdf), pages);
    }
}

// A picture taller than the text area is printed on a page of its own and the
// lines after it follow.
TEST_F(RichPrintJobTest, PictureTallerThanTheTextArea)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("before the picture"));
    c.insertBlock();
    QImage tall(100, 2000, QImage::Format_RGB32); // about 530 mm at 96 dpi
    tall.fill(Qt::darkGreen);
    InsertPicture(c, tall);
    for (int i = 1; i <= 3; ++i) {
        c.insertBlock();
        c.insertText(QStringLiteral("after the picture %1").arg(i));
    }
    const int pages = Print(doc, QStringLiteral("tall-picture.pdf"));
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(PdfPages(pdf), 3);
    const QStringList texts = PdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("before the picture")));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(texts[2].contains(QStringLiteral("after the picture %1").arg(i))) << i;
    const QString images = Tool(QStringLiteral("pdfimages"));
    if (!images.isEmpty()) {
        QProcess list;
        list.start(images, {QStringLiteral("-list"), pdf});
        list.waitForFinished();
        const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'));
        const QStringList page2 = rows.filter(QRegularExpression(QStringLiteral("^\\s+2\\s+\\d+\\s+image")));
        EXPECT_EQ(page2.size(), 1) << "the picture on page 2";
    }
}

// A header wider than its column is printed whole: a row of one column widens
// within the text area, whatever its alignment, and wraps at blanks to the
// text area's width when it is wider than that; a cell beside others wraps in
// its own column. No word is cut.
TEST_F(RichPrintJobTest, HeaderWiderThanItsColumnIsPrintedWhole)
{
    const QString title = QStringLiteral("Calidrex -- Calculation of temperature distribution -- Tunnel");
    const QString longTitle = title + QStringLiteral(" wall of the east tube between ring 120 and ring 245,") +
                              QStringLiteral(" lining of 350 mm with fire protection board");
    QTextDocument doc(QStringLiteral("only the text"));
    struct Case {
        const char* format;
        QString title;
        int lines; // of the header on the page; 0: more than one
    };
    for (const Case& c : {Case{">  90", title, 1}, Case{"^40", title, 1}, Case{"<20", title, 1},
                          Case{">  90", longTitle, 0}, Case{"<30|>60", title, 0}}) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.title.size()) + " characters");
        pdf = TestUserFolder() + QStringLiteral("/wide-header.pdf");
        printer = PdfPrinter(pdf);
        SetSystemPrinter(printer.get());
        TRichPrinter p;
        p.ShowProgress = false;
        p.SetTitle(c.title);
        p.HeaderFormat = QString::fromLatin1(c.format);
        p.Header = p.HeaderFormat.contains(QLatin1Char('|')) ? QStringLiteral("Left|{$TITLE}") : QStringLiteral("{$TITLE}");
        p.PrintRichEdit(doc, 1);
        const QString page = PdfPageTexts(pdf).value(0);
        // The header's lines are those before the text; together they are the title, word by word.
        QStringList header = page.left(page.indexOf(QStringLiteral("only the text"))).split(QLatin1Char('\n'));
        for (QString& line : header) {
            line = line.trimmed();
            if (line.startsWith(QStringLiteral("Left "))) // the first column, beside the title's first line
                line = line.mid(5).trimmed();
        }
        header.removeAll(QString());
        if (c.lines > 0)
            EXPECT_EQ(header.size(), c.lines) << page.toStdString();
        else
            EXPECT_GT(header.size(), 1) << page.toStdString();
        EXPECT_EQ(header.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                  c.title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            << page.toStdString();
    }
}

// The logo below the header row covers no text: the text of every page starts
// below it, also with frame lines.
TEST_F(RichPrintJobTest, LogoCoversNoText)
{
    const QString render = Tool(QStringLiteral("pdftoppm"));
    if (render.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTextDocument doc;
    QTextCursor c(&doc);
    for (int i = 1; i <= 120; ++i) {
        if (i > 1)
            c.insertBlock();
        c.insertText(QStringLiteral("Layer Temp. XXXXXXXXXXXXXXXXXXXXXXXXXXXX %1").arg(i));
    }
    pdf = TestUserFolder() + QStringLiteral("/logo.pdf");
    printer = PdfPrinter(pdf);
    SetSystemPrinter(printer.get());
    TRichPrinter p;
    p.ShowProgress = false;
    p.SetTitle(QStringLiteral("Calidrex"));
    p.PageBorders = pbTop | pbBottom | pbLeft | pbRight;
    QImage logo(250, 200, QImage::Format_RGB32); // 25 x 20 mm, as the logo window's defaults
    logo.fill(QColor(0, 255, 0));
    p.BitmapLogo = logo;
    p.PrintRichEdit(doc, 1);
    ASSERT_GE(p.PagesPrinted(), 2);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QString base = TestUserFolder() + QStringLiteral("/logo-page");
        QProcess ppm;
        ppm.start(render, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QString::number(page),
                           QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), pdf, base});
        ASSERT_TRUE(ppm.waitForFinished(60000));
        const QImage shown(base + QStringLiteral(".png"));
        ASSERT_FALSE(shown.isNull());
        // The logo's green, and the dark pixels of text (or a frame line) inside it.
        QRect green;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor px = shown.pixelColor(x, y);
                if (px.green() > 200 && px.red() < 60 && px.blue() < 60)
                    green |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(green.isEmpty()) << "no logo";
        int dark = 0;
        for (int y = green.top() + 1; y < green.bottom(); ++y)
            for (int x = green.left() + 1; x < green.right(); ++x)
                if (qGray(shown.pixel(x, y)) < 100)
                    ++dark;
        EXPECT_EQ(dark, 0) << "in the logo at " << green.x() << "," << green.y() << " " << green.width() << "x"
                           << green.height();
    }
}

namespace {
struct TPdfWord {
    QString text;
    QRectF box; // points
};
// The words of every page with their boxes (pdftotext -bbox), and the pages' sizes.
QVector<QVector<TPdfWord>> PdfWordBoxes(const QString& pdf, QVector<QSizeF>* sizes)
{
    QProcess tool;
    tool.start(Tool(QStringLiteral("pdftotext")), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000))
        return {};
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    QVector<QVector<TPdfWord>> pages;
    static const QRegularExpression item(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)"|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.append(QVector<TPdfWord>());
            sizes->append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
        } else if (!pages.isEmpty()) {
            pages.last().append({m.captured(7), QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                                      QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()))});
        }
    }
    return pages;
}
} // namespace

// On a narrow page (A6 portrait, the editor's margins) a long header, or
// footer, wraps to many rows: every page's text and frame lines stand between
// them, the text is all there, and the page number beside the right margin is
// printed whole.
TEST_F(RichPrintJobTest, LongHeaderOrFooterOnANarrowPageOverprintsNothing)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    for (int i = 1; i <= 60; ++i) {
        if (i > 1)
            c.insertBlock();
        c.insertText(QStringLiteral("Body%1 layer temperature").arg(i));
    }
    for (const bool longFooter : {false, true}) {
        SCOPED_TRACE(longFooter ? "long footer" : "long header");
        pdf = TestUserFolder() + QStringLiteral("/a6-long-row.pdf");
        printer = PdfPrinter(pdf);
        printer->setPageSize(QPageSize(QPageSize::A6));
        SetSystemPrinter(printer.get());
        TRichPrinter p;
        p.ShowProgress = false;
        p.SetMarginTop(30.0);
        p.SetMarginBottom(15.9173333333333);
        p.SetMarginLeft(25.0);
        p.SetMarginRight(15.0);
        p.SetTitle(QStringLiteral("Calidrex -- Calculation of the temperature distribution in the east tube wall "
                                  "between ring 120 and ring 245 with fire protection board of 25 mm LASTWORD"));
        p.Header = longFooter ? QStringLiteral("Pagina {$PAGE}") : QStringLiteral("{$TITLE}");
        p.Footer = longFooter ? QStringLiteral("{$TITLE}") : QStringLiteral("Pagina {$PAGE}");
        p.HeaderFormat = p.FooterFormat = QStringLiteral(">  90");
        p.PageBorders = pbTop | pbBottom | pbLeft | pbRight;
        struct Layout {
            QRect header, body, footer;
        };
        QVector<Layout> laid;
        p.OnNewPage = [&] { laid.append({p.HeaderRect(), p.BodyRect(), p.FooterRect()}); };
        p.PrintRichEdit(doc, 1);
        ASSERT_GE(p.PagesPrinted(), 2);
        ASSERT_EQ(laid.size(), p.PagesPrinted());
        const int frame = p.UnitsToPixelsY(p.BorderOffset);
        const int pageBottom = p.UnitsToPixelsY(p.AvailablePageHeight());
        for (int i = 0; i < laid.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            const Layout& l = laid[i];
            EXPECT_GT((longFooter ? l.footer : l.header).height(), 3 * p.LineSpace()) << "the row is not long";
            EXPECT_GE(l.header.top(), 0);
            EXPECT_LT(l.header.bottom(), l.body.top() - frame) << "the header reaches the frame line above the text";
            EXPECT_GT(l.footer.top(), l.body.bottom() + (longFooter ? 2 * frame : 0))
                << "the footer reaches the text or the frame line below it";
            EXPECT_LE(l.footer.bottom(), pageBottom);
        }
        QVector<QSizeF> sizes;
        const QVector<QVector<TPdfWord>> pages = PdfWordBoxes(pdf, &sizes);
        ASSERT_EQ(pages.size(), p.PagesPrinted());
        const double offset = p.BorderOffset * 72 / 25.4;
        QStringList body;
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE("PDF page " + std::to_string(i + 1));
            QRectF title, text;
            for (const TPdfWord& w : pages[i]) {
                if (w.text == QStringLiteral("Calidrex") || w.text == QStringLiteral("LASTWORD"))
                    title |= w.box;
                if (w.text.startsWith(QStringLiteral("Body"))) {
                    text |= w.box;
                    body << w.text;
                }
                EXPECT_LE(w.box.right(), sizes[i].width()) << w.text.toStdString() << " runs off the page";
            }
            ASSERT_GT(title.height(), 0) << "no whole title";
            if (longFooter)
                EXPECT_GT(title.top(), text.bottom() + offset) << "the footer reaches the frame line below the text";
            else
                EXPECT_LT(title.bottom(), text.top() - offset) << "the header reaches the frame line above the text";
            EXPECT_LE(title.bottom(), sizes[i].height()) << "the title runs off the page";
            EXPECT_TRUE(PdfPageTexts(pdf).value(i).contains(QStringLiteral("Pagina %1").arg(i + 1)));
        }
        QStringList expected;
        for (int i = 1; i <= 60; ++i)
            expected << QStringLiteral("Body%1").arg(i);
        EXPECT_EQ(body, expected);
    }
}

// A white header font prints black; an empty header and footer print nothing.
TEST_F(RichPrintJobTest, EmptyHeaderAndFooterPrintNoRows)
{
    QTextDocument doc(QStringLiteral("only the text"));
    pdf = TestUserFolder() + QStringLiteral("/no-rows.pdf");
    printer = PdfPrinter(pdf);
    SetSystemPrinter(printer.get());
    TRichPrinter p;
    p.ShowProgress = false;
    p.Header.clear();
    p.Footer.clear();
    p.PrintRichEdit(doc, 1);
    EXPECT_EQ(Words(PdfPageTexts(pdf).value(0)), QStringList({"only", "the", "text"}));
    p.SetFontColor_HeaderFooter(Qt::white);
    EXPECT_EQ(p.FontColor_HeaderFooter(), QColor(Qt::black));
}

// A print to a file that the disk cannot take part-way keeps the old file and
// leaves no other behind; the error names the file and the system's reason.
// The printer prints again as before: with room, the print replaces the old file.
TEST_F(RichPrintJobTest, FailedPrintToAFileKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    pdf = dir.filePath(QStringLiteral("Example-print.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old print");
    }
    QTextDocument doc;
    QTextCursor c(&doc);
    for (int i = 0; i < 600; ++i)
        c.insertText(QStringLiteral("Line %1 of a report that takes many pages to print\n").arg(i));
    printer = PdfPrinter(pdf);
    SetSystemPrinter(printer.get());
    TRichPrinter p;
    p.ShowProgress = false;
    QString error;
    {
        NoFileGrowth full(8000);
        try {
            p.PrintRichEdit(doc, 1);
        } catch (const ELinePrinter& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    EXPECT_EQ(error, LoadUIText(4072) + QLatin1Char('\n') + pdf + QStringLiteral(": ") +
                         QString::fromLocal8Bit(std::strerror(EFBIG)));
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old print"));
    kept.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Example-print.pdf")});
    EXPECT_EQ(SystemPrinter(), printer.get());
    EXPECT_EQ(printer->outputFileName(), pdf);
    EXPECT_FALSE(p.Printing());

    p.PrintRichEdit(doc, 1);
    EXPECT_GT(p.PagesPrinted(), 5);
    EXPECT_EQ(PdfPages(pdf), p.PagesPrinted());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Example-print.pdf")});
}
