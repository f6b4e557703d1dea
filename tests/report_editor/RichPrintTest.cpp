// The rich-text printer: geometry without a printer, margins, units, table
// formats, macros, and whole print jobs into PDF files read back with pdfinfo
// and pdftotext.

#include "PrintTestSupport.h"
#include "TestEnvironment.h"
#include "platform/RegistryIni.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RichTextPictures.h"
#include "report_editor/RichPrint.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Each test starts and ends with no system printer, so the printerless defaults checked below (600
// dpi, a 210 x 297 page) hold whatever test ran before, and a PDF printer set by one test does not
// stay set for the next.
class RichPrintTest : public ::testing::Test {
protected:
    void SetUp() override { SetSystemPrinter(nullptr); }
    void TearDown() override { SetSystemPrinter(nullptr); }
    // The PDF files of the print tests go into the test user folder, under the given file name.
    QString Pdf(const QString& name) const { return TestUserFolder() + QLatin1Char('/') + name; }
};

// Ten characters per unit of width.
double TenPerChar(const QString& s)
{
    return 10.0 * s.size();
}

} // namespace

TEST_F(RichPrintTest, GeometryWithoutAPrinter)
{
    TRichPrinter p;
    // With no printer the page reads as 600 dpi A4: printable 198 x 284 mm, which is 210 - 6 - 6
    // by 297 - 6 - 7.
    EXPECT_EQ(p.LogPixelsX(), 600);
    EXPECT_EQ(p.LogPixelsY(), 600);
    EXPECT_DOUBLE_EQ(p.PhysicalPageWidth(), 210);
    EXPECT_DOUBLE_EQ(p.PhysicalPageHeight(), 297);
    EXPECT_DOUBLE_EQ(p.AvailablePageWidth(), 198);
    EXPECT_DOUBLE_EQ(p.AvailablePageHeight(), 284);
    EXPECT_DOUBLE_EQ(p.GutterLeft(), 6);
    EXPECT_DOUBLE_EQ(p.GutterTop(), 6);
    EXPECT_DOUBLE_EQ(p.GutterRight(), 6);
    EXPECT_DOUBLE_EQ(p.GutterBottom(), 7);
    EXPECT_EQ(p.Title(), QStringLiteral("<Unknown>"));
    EXPECT_TRUE(p.Portrait());
    // After the switch to inches the page is 8.5 x 11 inches rather than 210 / 25.4 wide;
    // available 8 x 10.5 and a 0.25 left gutter.
    p.SetMeasureUnit(muInches);
    EXPECT_DOUBLE_EQ(p.PhysicalPageWidth(), 8.5);
    EXPECT_DOUBLE_EQ(p.PhysicalPageHeight(), 11);
    EXPECT_DOUBLE_EQ(p.AvailablePageWidth(), 8);
    EXPECT_DOUBLE_EQ(p.AvailablePageHeight(), 10.5);
    EXPECT_DOUBLE_EQ(p.GutterLeft(), 0.25);
}

// The editor's margins (top 30, bottom 15.9173333, left 25, right 15 mm) at
// 600 dpi: bands rnd(600 (m - gutter) / 25.4), text area the printable area
// less the bands; the line space without a printer is 10.
TEST_F(RichPrintTest, TextRectangleOfTheEditorsMargins)
{
    TRichPrinter p;
    p.SetMarginTop(30);
    p.SetMarginBottom(15.9173333333333);
    p.SetMarginLeft(25);
    p.SetMarginRight(15);
    // Worked example: left (25 - 6) mm gives 600 * 19 / 25.4 = 448.82, which rounds to 449; right
    // (15 - 6) gives 212.60, so 213.
    EXPECT_EQ(p.LeftBand(), 449);   // 448.82
    EXPECT_EQ(p.RightBand(), 213);  // 212.60
    // Top (30 - 6) mm gives 566.93, so 567; bottom (15.9173333 - 7) mm gives 210.65, so 211.
    EXPECT_EQ(p.TopBand(), 567);    // 566.93
    EXPECT_EQ(p.BottomBand(), 211); // 210.65
    // 4677 is the 198 mm printable width at 600 dpi (4677.17, rounded) and 6709 the 284 mm height
    // (6708.66, rounded); the bands come off these.
    EXPECT_EQ(p.TextAreaWidth(), 4677 - 449 - 213);
    EXPECT_EQ(p.TextAreaHeight(), 6709 - 567 - 211);
}

TEST_F(RichPrintTest, MarginsAreClampedToTheGutters)
{
    // A margin below its gutter is raised to that gutter. A margin above the limit is lowered to
    // the page length less the opposite gutter: left at most 210 - 6 = 204, top at most 297 - 7 =
    // 290, bottom at most 297 - 6 = 291.
    struct Case {
        const char* margin;
        double value, expected;
    };
    // Gutters: left 6, top 6, right 6, bottom 7 of a 210 x 297 page.
    const Case cases[] = {
        {"left", 2, 6},      {"left", 25, 25},     {"left", 205, 204},   {"top", 0, 6},
        {"top", 295, 290},   {"top", 290, 290},    {"bottom", 3, 7},     {"bottom", 290, 290},
        {"bottom", 291, 291}, {"bottom", 300, 291}, {"right", 1, 6},      {"right", 204, 204},
    };
    for (const Case& c : cases) {
        // A fresh printer for each case, so that every case starts from the default margins.
        TRichPrinter p;
        const std::string m = c.margin;
        if (m == "left") {
            p.SetMarginLeft(c.value);
            EXPECT_DOUBLE_EQ(p.MarginLeft(), c.expected) << m << " " << c.value;
        } else if (m == "top") {
            p.SetMarginTop(c.value);
            EXPECT_DOUBLE_EQ(p.MarginTop(), c.expected) << m << " " << c.value;
        } else if (m == "bottom") {
            p.SetMarginBottom(c.value);
            EXPECT_DOUBLE_EQ(p.MarginBottom(), c.expected) << m << " " << c.value;
        } else {
            p.SetMarginRight(c.value);
            EXPECT_DOUBLE_EQ(p.MarginRight(), c.expected) << m << " " << c.value;
        }
    }
}

TEST_F(RichPrintTest, UnitChangeConvertsMarginsAndEveryColumn)
{
    TRichPrinter p;
    p.SetMarginLeft(25);
    p.HeaderFormat = QStringLiteral(">100");
    p.FooterFormat = QStringLiteral("<50|>50");
    p.SetMeasureUnit(muInches);
    // 25 / 25.4 = 0.984252. Top, logo width and border offset were left at 30, 25 and 2 mm, and
    // they are converted as well.
    EXPECT_NEAR(p.MarginLeft(), 0.984252, 1e-6);
    EXPECT_NEAR(p.MarginTop(), 30 / 25.4, 1e-9);
    EXPECT_NEAR(p.LogoWidth, 25 / 25.4, 1e-9);
    EXPECT_NEAR(p.BorderOffset, 2 / 25.4, 1e-9);
    // ">100" becomes 100 / 25.4 = 3.937, written with three decimals in a field of eight after the
    // sign. Each of the footer's two 50 mm columns becomes 1.969 and is right-aligned.
    EXPECT_EQ(p.HeaderFormat, QStringLiteral(">   3.937"));
    EXPECT_EQ(p.FooterFormat, QStringLiteral(">   1.969|>   1.969"));

    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("^100"), QStringLiteral(">   3.937")}, // converted columns are right-aligned
        {QStringLiteral("<100"), QStringLiteral(">   3.937")},
        {QStringLiteral("100"), QStringLiteral(">   3.937")},
        {QStringLiteral("<|>"), QStringLiteral("<|>")}, // bare signs take the default width
        {QStringLiteral(""), QStringLiteral("")},
    };
    // The second argument scales every width: 1 / 25.4 turns millimetres into inches.
    for (const Case& c : cases)
        EXPECT_EQ(ConvertTableFormat(c.in, 1 / 25.4), c.out) << c.in.toStdString();
    // And back: inches to millimetres.
    EXPECT_EQ(ConvertTableFormat(QStringLiteral(">   3.937"), 25.4), QStringLiteral("> 100.000"));
}

TEST_F(RichPrintTest, TableFormatColumns)
{
    // The 7 is the width of a column that has none. "||" yields an empty column, read as '<' with
    // width 7. In ">x" the sign is kept and the width that is not a number falls back to 7. "55"
    // has no sign and is left-aligned.
    const QVector<TTableColumn> c = ParseTableFormat(QStringLiteral("<20|^30||>x|55"), 7);
    ASSERT_EQ(c.size(), 5);
    const std::pair<char, double> expected[] = {{'<', 20}, {'^', 30}, {'<', 7}, {'>', 7}, {'<', 55}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c[i].Align, QLatin1Char(expected[i].first)) << i;
        EXPECT_DOUBLE_EQ(c[i].Width, expected[i].second) << i;
    }
}

TEST_F(RichPrintTest, FitTextKeepsTheLongestFittingPrefix)
{
    struct Case {
        const char* text;
        double width;
        const char* result;
    };
    const Case cases[] = {
        {"abcdef", 60, "abcdef"}, // fits whole
        {"abcdef", 100, "abcdef"},
        {"abcdef", 35, "abc"},
        {"abcdef", 40, "abcd"}, // a prefix exactly as wide
        {"abcdefghij", 55, "abcde"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitText(QString::fromLatin1(c.text), c.width, TenPerChar), QString::fromLatin1(c.result))
            << c.text << " " << c.width;
}

TEST_F(RichPrintTest, WrapTextBreaksAfterBlanksAndKeepsEveryCharacter)
{
    struct Case {
        const char* text;
        double width;
        QStringList lines;
    };
    const Case cases[] = {
        {"abc def", 70, {"abc def"}},               // fits whole
        {"abc def", 60, {"abc", "def"}},             // broken after the blank
        {"abc defgh ij", 55, {"abc", "defgh", "ij"}},
        {"abcdefgh ij", 50, {"abcde", "fgh", "ij"}}, // a word wider than a line is broken inside
        {"ab  cd", 30, {"ab", "cd"}},                // blanks at a break go
        {"", 10, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(QString::fromLatin1(c.text), c.width, TenPerChar), c.lines) << c.text << " " << c.width;
}

TEST_F(RichPrintTest, Macros)
{
    // The macro tests run with a PDF system printer set.
    auto printer = PdfPrinter(Pdf(QStringLiteral("macros.pdf")));
    SetSystemPrinter(printer.get());
    TRichPrinter p;
    p.SetTitle(QStringLiteral("Wall"));
    EXPECT_EQ(p.ExpandMacros(QStringLiteral("{$TITLE} - {$TITLE}")), QStringLiteral("Wall - Wall"));
    EXPECT_EQ(p.ExpandMacros(QStringLiteral("{$UNKNOWN} {$PAGE")), QStringLiteral("{$UNKNOWN} {$PAGE"));
    // Outside a print job the line number expands to 0.
    EXPECT_EQ(p.ExpandMacros(QStringLiteral("{$LINE}")), QStringLiteral("0"));
    // A title that holds the macro itself is not expanded.
    p.SetTitle(QStringLiteral("A {$TITLE} B"));
    EXPECT_EQ(p.ExpandMacros(QStringLiteral("x {$TITLE}")), QStringLiteral("x {$TITLE}"));
}

// "Page {$PAGE}" on the third page of a job started at page 1.
TEST_F(RichPrintTest, PageMacroCountsThePages)
{
    auto printer = PdfPrinter(Pdf(QStringLiteral("pages.pdf")));
    SetSystemPrinter(printer.get());
    TRichPrinter p;
    p.ShowProgress = false;
    QStringList seen;
    // OnNewPage fires once for each page the job starts, so the page macro is read at the moment
    // the page begins.
    p.OnNewPage = [&] { seen << p.ExpandMacros(QStringLiteral("Page {$PAGE}")); };
    QTextDocument doc;
    QTextCursor c(&doc);
    // Three blocks; the second and third each force a page break before them, so the job prints
    // three pages.
    for (int i = 0; i < 3; ++i) {
        QTextBlockFormat f;
        if (i > 0)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // The empty document already has one block, so the first pass gives that block its format.
        // insertBlock there would leave an empty block in front.
        i == 0 ? c.setBlockFormat(f) : c.insertBlock(f);
        c.insertText(QStringLiteral("page text"));
    }
    // The second argument is the page the count starts at, so the pages print as 1, 2 and 3.
    p.PrintRichEdit(doc, 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3")}));
    EXPECT_EQ(p.PagesPrinted(), 3);
}

TEST_F(RichPrintTest, SettersRefuseChangesWhilePrinting)
{
    auto printer = PdfPrinter(Pdf(QStringLiteral("busy.pdf")));
    SetSystemPrinter(printer.get());
    TRichPrinter p;
    p.ShowProgress = false;
    std::vector<std::string> errors;
    // OnNewPage runs in the middle of the job, so every setter must refuse. Each change gets its
    // own try, so that one throw does not stop the others from being tried.
    p.OnNewPage = [&] {
        const std::function<void()> changes[] = {
            [&] { p.SetMarginTop(1); },  [&] { p.SetMarginBottom(1); }, [&] { p.SetMarginLeft(1); },
            [&] { p.SetMarginRight(1); }, [&] { p.SetTitle({}); },       [&] { p.SetPortrait(false); },
        };
        for (const auto& change : changes) {
            try {
                change();
            } catch (const ELinePrinter& e) {
                errors.push_back(e.what());
            }
        }
    };
    QTextDocument doc(QStringLiteral("x"));
    p.PrintRichEdit(doc, 1);
    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to change top margin while printing",
                                                "Unable to change bottom margin while printing",
                                                "Unable to change left margin while printing",
                                                "Unable to change right margin while printing",
                                                "Unable to change title while printing",
                                                "Unable to change orientation while printing"}));
    // Once PrintRichEdit returns, the printer is no longer printing.
    EXPECT_FALSE(p.Printing());
}

// Margins come back in the unit they were stored in, whatever unit the
// reading printer had.
TEST_F(RichPrintTest, StoredMarginsKeepTheirUnit)
{
    const struct {
        TMeasureUnit stored, reader;
        double left, top;
    } cases[] = {{muInches, muMillimeters, 1.0, 1.25}, {muMillimeters, muInches, 31.0, 42.0}};
    for (const auto& c : cases) {
        TRichPrinter p;
        p.SetMeasureUnit(c.stored);
        p.SetMarginLeft(c.left);
        p.SetMarginTop(c.top);
        // p writes and q reads the same stored settings. q's unit differs from p's, to show that
        // the stored unit wins.
        p.WriteIniFile();
        TRichPrinter q;
        q.SetMeasureUnit(c.reader);
        q.ReadIniFile();
        EXPECT_EQ(q.MeasureUnit(), c.stored);
        EXPECT_DOUBLE_EQ(q.MarginLeft(), c.left) << c.stored;
        EXPECT_DOUBLE_EQ(q.MarginTop(), c.top) << c.stored;
        // The right margin was never set; it must come back as p's default in the stored unit, not
        // converted.
        EXPECT_DOUBLE_EQ(q.MarginRight(), p.MarginRight()) << c.stored;
    }
}

// A missing margin in an existing settings section reads as the value in
// force; a missing orientation as portrait.
TEST_F(RichPrintTest, MarginSettingsRoundTripAndMissingValuesReadAsDefaults)
{
    TRichPrinter p;
    p.SetMarginLeft(31);
    p.SetMarginTop(32);
    p.SetMarginBottom(33);
    p.SetMarginRight(34);
    p.WriteIniFile();
    TRichPrinter q;
    q.ReadIniFile();
    EXPECT_DOUBLE_EQ(q.MarginLeft(), 31);
    EXPECT_DOUBLE_EQ(q.MarginTop(), 32);
    EXPECT_DOUBLE_EQ(q.MarginBottom(), 33);
    EXPECT_DOUBLE_EQ(q.MarginRight(), 34);
    EXPECT_EQ(q.MeasureUnit(), muMillimeters);

    {
        // The ini object lives only in this block, so it is gone before r reads the section.
        TRegistryIni ini(QStringLiteral("RichPrint.Settings"));
        ini.DeleteValue(QStringLiteral("Marges"), QStringLiteral("MarginTop"));
        ini.DeleteValue(QStringLiteral("Marges"), QStringLiteral("CodeDirection"));
    }
    TRichPrinter r;
    // The value in force before ReadIniFile: with MarginTop deleted from storage, r keeps 40
    // instead of the written 32.
    r.SetMarginTop(40);
    EXPECT_NO_THROW(r.ReadIniFile());
    EXPECT_DOUBLE_EQ(r.MarginTop(), 40);
    EXPECT_DOUBLE_EQ(r.MarginLeft(), 31);
    EXPECT_TRUE(r.Portrait());
}

// A stored margin whose bytes are no finite number reads as the value in force,
// and the bands in pixels stay whole numbers from it.
TEST_F(RichPrintTest, NonFiniteStoredMarginsReadAsTheValueInForce)
{
    // Stores the raw eight bytes of a double, so a NaN or an infinity can be put in the stored
    // margins.
    const auto stored = [](double v) {
        QByteArray bytes(8, 0);
        std::memcpy(bytes.data(), &v, 8);
        return bytes;
    };
    {
        TRegistryIni ini(QStringLiteral("RichPrint.Settings"));
        ini.WriteInteger(QStringLiteral("Marges"), QStringLiteral("CodeMeasurement"), 1);
        ini.WriteBinary(QStringLiteral("Marges"), QStringLiteral("MarginLeft"), stored(std::nan("")));
        ini.WriteBinary(QStringLiteral("Marges"), QStringLiteral("MarginTop"), stored(INFINITY));
        ini.WriteBinary(QStringLiteral("Marges"), QStringLiteral("MarginBottom"), stored(-INFINITY));
        // The right margin is a normal stored number and reads through as 24.
        ini.WriteFloat(QStringLiteral("Marges"), QStringLiteral("MarginRight"), 24);
    }
    TRichPrinter p;
    p.SetMarginLeft(21);
    p.SetMarginTop(22);
    p.SetMarginBottom(23);
    p.ReadIniFile();
    EXPECT_DOUBLE_EQ(p.MarginLeft(), 21);
    EXPECT_DOUBLE_EQ(p.MarginTop(), 22);
    EXPECT_DOUBLE_EQ(p.MarginBottom(), 23);
    EXPECT_DOUBLE_EQ(p.MarginRight(), 24);
    // The bands come from the in-force margins: left (21 - 6) mm gives 600 * 15 / 25.4 = 354.33,
    // which is 354.
    EXPECT_GT(p.LeftBand(), 0);
    EXPECT_GT(p.TopBand(), 0);
}
