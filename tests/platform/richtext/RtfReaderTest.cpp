/*
 * Exercises ReadRtf on fixture files and on inline rich text, each test reading into its own
 * QTextDocument and checking the returned status and problem text together with the document's
 * text, character formats, paragraphs and pictures. Fixture loads input bytes from the test data
 * folder. FormatOf and BlockText pull single facts out of the finished document, so each
 * table-driven case can state its expectation as one value. Damaged input is checked for the
 * status it yields, for the text kept, and for whether the document from before the call survives.
 */
#include "platform/richtext/RtfReader.h"

#include "TestEnvironment.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

namespace {

// Opening the file is only an expectation, so a missing fixture lets the test go on with an empty
// array and fail at its own checks.
QByteArray Fixture(const QString& name)
{
    QFile f(TestDataFolder() + QStringLiteral("/richtext/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The character format at the start of the first occurrence of `text`.
QTextCharFormat FormatOf(const QTextDocument& doc, const QString& text)
{
    QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    // A cursor's charFormat is that of the character before its position, so stepping one past
    // selectionStart gives the format of the match's first character rather than of the text
    // before it.
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

QString BlockText(const QTextDocument& doc, int n)
{
    // A block number past the end gives an invalid block whose text is empty, so a short document
    // fails the comparison instead of crashing.
    return doc.findBlockByNumber(n).text();
}

} // namespace

// The report writer's codes: \f3 Courier New, \f4 Times New Roman; \fsN half
// points; \cf0..3 black, red, green (0,128,0), blue; \b \i \ul.
TEST(RtfReader, ReportRunsKeepTheWritersFormats)
{
    QTextDocument doc;
    const TRtfReadResult r = ReadRtf(Fixture(QStringLiteral("report-sample.TMU")), doc);
    ASSERT_EQ(r.Status, TRtfReadResult::Complete) << r.Problem.toStdString();

    // One expected run, with its size in points: for example, \fs20 in the fixture must come out
    // as 10.
    struct Run {
        const char* text;
        const char* family;
        double points;
        QRgb colour;
        bool bold, italic, underline;
    };
    const Run runs[] = {
        {"C a l i d r e x", "Times New Roman", 18, qRgb(255, 0, 0), true, false, false},
        {"Date is:", "Courier New", 10, qRgb(0, 0, 0), false, false, false},
        {"I N P U T", "Times New Roman", 12, qRgb(0, 128, 0), true, true, true},
        {"Data for calculation", "Courier New", 11, qRgb(0, 0, 255), true, true, false},
        {"Layer  Temp.", "Courier New", 10, qRgb(0, 0, 0), true, false, false},
        {"1.2297E+00", "Courier New", 10, qRgb(0, 0, 0), false, false, false},
        {"Equivalent mean RISE", "Courier New", 10, qRgb(0, 0, 0), true, false, false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.text);
        const QTextCharFormat f = FormatOf(doc, QString::fromUtf8(run.text));
        // Only the first family is compared, so the reader may add fallback families after it.
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), QString::fromUtf8(run.family));
        EXPECT_DOUBLE_EQ(f.fontPointSize(), run.points);
        EXPECT_EQ(f.foreground().color().rgb(), run.colour);
        // Bold means exactly QFont::Bold, so any other heavy weight would count as not bold.
        EXPECT_EQ(f.fontWeight() == QFont::Bold, run.bold);
        EXPECT_EQ(f.fontItalic(), run.italic);
        EXPECT_EQ(f.fontUnderline(), run.underline);
    }
}

// Paragraph by paragraph as counted by hand in the fixture; \'b0 and the raw
// byte 0xB0 both read as the degree sign.
TEST(RtfReader, ReportParagraphsAndDegreeSign)
{
    QTextDocument doc;
    ReadRtf(Fixture(QStringLiteral("report-sample.TMU")), doc);
    EXPECT_EQ(doc.blockCount(), 15);
    // Block numbers count from 0, and empty paragraphs are counted too.
    EXPECT_EQ(BlockText(doc, 0), QString());
    EXPECT_EQ(BlockText(doc, 5), QStringLiteral("Soil side (right): 15 °C, heat transfer 9 W/m²K"));
    EXPECT_EQ(BlockText(doc, 9), QStringLiteral("  1   2.00E+1   1.3330E+00"));
    EXPECT_EQ(BlockText(doc, 10), QStringLiteral("      1.00E+2   1.2297E+00"));
    EXPECT_EQ(BlockText(doc, 11), QString());
    const QTextCursor found = doc.find(QStringLiteral("Equivalent mean RISE in temperature [°C]:"));
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.block().blockNumber(), 12);
    // The heading must start its paragraph, not merely lie inside it.
    EXPECT_EQ(found.selectionStart(), found.block().position());
}

// Rich text as other programs write it; the expected texts are read off the
// inputs by hand.
TEST(RtfReader, TextOfOtherWriters)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"unicode with fallback", R"({\rtf1\ansi\uc1 caf\u233?s \u8364? \uc2\u945 xx!})", QStringLiteral("cafés € α!")},
        {"surrogate pair", R"({\rtf1\u-10179?\u-8704?})", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"escapes and symbols", R"({\rtf1 a\\b\{c\}\~d\tab e\emdash\ldblquote x\rdblquote})",
         QString::fromUtf8("a\\b{c}\u00A0d\te\u2014\u201Cx\u201D")},
        {"skipped destinations",
         R"({\rtf1{\fonttbl{\f0 Arial;}}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}{\*\generator W;}{\*\unknown zz}text})",
         QStringLiteral("text")},
        {"fields show their result", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", QStringLiteral("link")},
        {"paragraphs and lines", "{\\rtf1 one\\par two\\line three\\\r\nfour}",
         QStringLiteral("one\ntwo\u2028three\nfour")},
        {"bin data skipped outside pictures", "{\\rtf1 a{\\*\\x\\bin3 }}}}b}", QStringLiteral("ab")},
        {"unknown words ignored", R"({\rtf1\foo12\barbaz-3 x\qux y})", QStringLiteral("xy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        const TRtfReadResult r = ReadRtf(c.rtf, doc);
        EXPECT_EQ(r.Status, TRtfReadResult::Complete) << r.Problem.toStdString();
        // toRawText keeps U+2028 and U+00A0 as they are, which toPlainText would turn into a
        // newline and a space; only the paragraph separators are mapped for the comparison.
        QString text = doc.toRawText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        EXPECT_EQ(text, c.text);
    }
}

// Damaged input: read as far as it goes, or refused; never a crash, and a
// refused text leaves the document as it was.
TEST(RtfReader, DamagedInput)
{
    // 100000 nested groups: the reader gives up partway through, keeping only the text before the
    // nesting.
    QByteArray deep = "{\\rtf1 start";
    deep += QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
    // The picture claims 100000 x 100000 pixels but carries only a few bytes; it is dropped, the
    // status stays Complete, and the text around it is kept.
    QByteArray huge = "{\\rtf1 a{\\pict\\pngblip\\picw100000\\pich100000 89504e470d0a1a0a}b}";
    struct Case {
        const char* name;
        QByteArray rtf;
        TRtfReadResult::TStatus status;
        QString text;
    };
    const Case cases[] = {
        {"no final brace", "{\\rtf1 abc\\par def", TRtfReadResult::Partial, QStringLiteral("abc\ndef")},
        {"closed too often", "{\\rtf1 abc}} trailing", TRtfReadResult::Complete, QStringLiteral("abc")},
        {"bin beyond the end", "{\\rtf1 abc{\\pict\\pngblip\\bin500 xyz}}", TRtfReadResult::Partial,
         QStringLiteral("abc")},
        {"deep nesting", deep, TRtfReadResult::Partial, QStringLiteral("start")},
        {"picture claiming 10^10 pixels", huge, TRtfReadResult::Complete, QStringLiteral("ab")},
        {"not rich text", "hello", TRtfReadResult::Refused, QStringLiteral("before")},
        {"truncated escape", "{\\rtf1 a\\'4", TRtfReadResult::Partial, QStringLiteral("a4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // Preset text shows whether a refused input left the document untouched.
        doc.setPlainText(QStringLiteral("before"));
        const TRtfReadResult r = ReadRtf(c.rtf, doc);
        EXPECT_EQ(r.Status, c.status);
        // Problem must be empty exactly when the read is Complete with no picture dropped, so the
        // oversized picture case has to report a reason.
        EXPECT_EQ(r.Status == TRtfReadResult::Complete && r.PicturesDropped == 0, r.Problem.isEmpty());
        EXPECT_EQ(doc.toPlainText(), c.text);
    }
}

// Pictures from hex, from \bin, and as a device-independent bitmap; the size
// comes from \picwgoal / \pichgoal (twips, 15 per pixel) and the scale.
TEST(RtfReader, Pictures)
{
    // The 6 x 4 fill colour is the first pixel expected back from both PNG cases.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    // A 2 x 1 bottom-up 24-bit DIB: header (40 bytes) and one padded row.
    QByteArray dib = QByteArray::fromHex("28000000" "02000000" "01000000" "0100" "1800" "00000000" "08000000"
                                         "00000000" "00000000" "00000000" "00000000"
                                         "0000ff" "00ff00" "0000");
    struct Case {
        const char* name;
        QByteArray rtf;
        QSize pixels;
        QSizeF shown;
        QRgb first;
    };
    const Case cases[] = {
        {"png hex", "{\\rtf1 a{\\pict\\pngblip\\picwgoal150\\pichgoal300 " + png.toHex() + "}b}", {6, 4}, {10, 20},
         qRgb(10, 200, 30)},
        {"png bin, scaled", "{\\rtf1 a{\\pict\\pngblip\\picscalex50\\picscaley200\\bin" +
                                QByteArray::number(png.size()) + " " + png + "}b}",
         {6, 4}, {3, 8}, qRgb(10, 200, 30)},
        {"dib", "{\\rtf1 a{\\pict\\dibitmap0\\picw2\\pich1 " + dib.toHex() + "}b}", {2, 1}, {2, 1},
         qRgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        const TRtfReadResult r = ReadRtf(c.rtf, doc);
        ASSERT_EQ(r.Status, TRtfReadResult::Complete) << r.Problem.toStdString();
        // Position 0 is "a", 1 the picture and 2 "b", plus the final paragraph end.
        ASSERT_EQ(doc.characterCount(), 4); // a, picture, b and the paragraph end
        QTextCursor cursor(&doc);
        // At position 2 the character before the cursor is the picture.
        cursor.setPosition(2);
        const QTextImageFormat f = cursor.charFormat().toImageFormat();
        ASSERT_TRUE(f.isValid());
        EXPECT_DOUBLE_EQ(f.width(), c.shown.width());
        EXPECT_DOUBLE_EQ(f.height(), c.shown.height());
        // The image is stored as a document resource under the name the image format carries.
        const QImage got = doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        EXPECT_EQ(got.size(), c.pixels);
        // Alpha is forced to opaque so an image with or without an alpha channel compares alike.
        EXPECT_EQ(got.pixel(0, 0) | 0xFF000000u, c.first);
    }
}
