/*
 * Round-trip tests: each document is built through a QTextCursor with the Chars, Para, Pattern and
 * InsertPicture helpers, written with WriteRtf, and read back with ReadRtf. ExpectSameDocument
 * then compares paragraphs, indents in whole twips, fragment texts, character formats and picture
 * pixels, and a second write must give the same bytes as the first. Further tests feed font names
 * the font table cannot hold and bitmaps with an odd resolution or a height too tall, checking
 * that they are merged, rewritten stably, or dropped with a stated reason.
 */
#include "platform/richtext/RichTextPictures.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An invalid default colour leaves the foreground unset rather than black, so a run with no colour
// of its own survives as such; the weight is always set, either Bold or Normal.
QTextCharFormat Chars(const char* family, double points, QColor colour = {}, bool b = false, bool i = false,
                      bool u = false, bool s = false)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{QString::fromUtf8(family)});
    f.setFontPointSize(points);
    if (colour.isValid())
        f.setForeground(colour);
    f.setFontWeight(b ? QFont::Bold : QFont::Normal);
    f.setFontItalic(i);
    f.setFontUnderline(u);
    f.setFontStrikeOut(s);
    return f;
}

// Lengths are in pixels, which ExpectSameDocument rounds to twips at 15 per pixel.
QTextBlockFormat Para(Qt::Alignment a, double first = 0, double left = 0, double right = 0)
{
    QTextBlockFormat f;
    f.setAlignment(a);
    f.setTextIndent(first);
    f.setLeftMargin(left);
    f.setRightMargin(right);
    return f;
}

// Each pixel depends on its coordinates, e.g. (3, 2) gives (3, 2, 6), so any flip, shift or
// rescaling changes the compared image.
QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

// Everything the feature set covers, compared paragraph by paragraph and run by
// run; lengths to the twip the file stores.
void ExpectSameDocument(const QTextDocument& a, const QTextDocument& b)
{
    ASSERT_EQ(a.blockCount(), b.blockCount());
    // Comparing in whole twips lets 200 / 15 = 13.33 pixels equal the 200 twips the file holds
    // after rounding.
    auto twips = [](double px) { return qRound(px * 15); };
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        SCOPED_TRACE(x.blockNumber());
        EXPECT_EQ(x.text(), y.text());
        const QTextBlockFormat fx = x.blockFormat(), fy = y.blockFormat();
        // Only horizontal bits count; vertical alignment is not part of what is written.
        EXPECT_EQ(fx.alignment() & Qt::AlignHorizontal_Mask, fy.alignment() & Qt::AlignHorizontal_Mask);
        EXPECT_EQ(twips(fx.textIndent()), twips(fy.textIndent()));
        EXPECT_EQ(twips(fx.leftMargin()), twips(fy.leftMargin()));
        EXPECT_EQ(twips(fx.rightMargin()), twips(fy.rightMargin()));
        // Looping until both blocks are exhausted, with the assertion inside, catches blocks that
        // split into different numbers of fragments.
        for (QTextBlock::iterator i = x.begin(), j = y.begin(); !i.atEnd() || !j.atEnd(); ++i, ++j) {
            ASSERT_FALSE(i.atEnd() || j.atEnd());
            const QTextFragment p = i.fragment(), q = j.fragment();
            EXPECT_EQ(p.text(), q.text());
            const QTextCharFormat f = p.charFormat(), g = q.charFormat();
            ASSERT_EQ(f.isImageFormat(), g.isImageFormat());
            if (f.isImageFormat()) {
                EXPECT_EQ(f.toImageFormat().width(), g.toImageFormat().width());
                EXPECT_EQ(f.toImageFormat().height(), g.toImageFormat().height());
                // Pictures are compared by pixels in one format, so a different stored image
                // format does not matter.
                EXPECT_EQ(PictureImage(a, f.toImageFormat()).convertToFormat(QImage::Format_RGB32),
                          PictureImage(b, g.toImageFormat()).convertToFormat(QImage::Format_RGB32));
                continue;
            }
            EXPECT_EQ(f.fontFamilies(), g.fontFamilies());
            EXPECT_EQ(f.fontPointSize(), g.fontPointSize());
            // An unset foreground and an explicit black both report black as their colour, so the
            // brush style is what tells them apart.
            EXPECT_EQ(f.foreground().style() == Qt::NoBrush, g.foreground().style() == Qt::NoBrush);
            EXPECT_EQ(f.foreground().color().rgb(), g.foreground().color().rgb());
            EXPECT_EQ(f.fontWeight(), g.fontWeight());
            EXPECT_EQ(f.fontItalic(), g.fontItalic());
            EXPECT_EQ(f.fontUnderline(), g.fontUnderline());
            EXPECT_EQ(f.fontStrikeOut(), g.fontStrikeOut());
        }
    }
}

} // namespace

// read(write(d)) = d, and write(read(write(d))) = write(d) byte for byte.
TEST(RtfRoundTrip, DocumentsSurviveWriteAndRead)
{
    using Build = std::function<void(QTextCursor&)>;
    struct Case {
        const char* name;
        Build build;
    };
    const Case cases[] = {
        {"runs",
         [](QTextCursor& c) {
             c.insertText(QStringLiteral("plain "), Chars("Courier New", 10));
             c.insertText(QStringLiteral("bold red "), Chars("Times New Roman", 18, Qt::red, true));
             c.insertText(QStringLiteral("all styles"), Chars("Arial", 10.5, QColor(0, 128, 0), true, true, true, true));
             // No colour and a 1 pt size: the smallest size together with the automatic colour.
             c.insertText(QStringLiteral(" auto colour"), Chars("Courier New", 1));
         }},
        {"characters",
         [](QTextCursor& c) {
             // Backslash, braces, tab, no-break space and a character needing a surrogate pair all
             // need escaping in the written text.
             c.insertText(QString::fromUtf8("°C m² € \\ {x} tab\there α\u00A0ω \xF0\x9F\x98\x80 end"),
                          Chars("Courier New", 10));
         }},
        {"alignment and indents",
         [](QTextCursor& c) {
             // 200 / 15 pixels is 200 twips, that is 10 pt at 20 twips per point.
             c.setBlockFormat(Para(Qt::AlignLeft, 200 / 15.0));
             c.insertText(QStringLiteral("left, first line 10 pt"), Chars("Courier New", 10));
             c.insertBlock(Para(Qt::AlignHCenter, 0, 30, 45));
             c.insertText(QStringLiteral("centred"), Chars("Courier New", 10));
             // A negative first-line indent with a left margin gives a hanging indent.
             c.insertBlock(Para(Qt::AlignRight, -20, 40));
             c.insertText(QStringLiteral("right, hanging"), Chars("Courier New", 10));
             c.insertBlock(Para(Qt::AlignJustify));
             c.insertText(QStringLiteral("justified"), Chars("Courier New", 10));
             // An empty final paragraph must survive as its own block.
             c.insertBlock(Para(Qt::AlignLeft));
         }},
        {"pictures",
         [](QTextCursor& c) {
             c.insertText(QStringLiteral("before "), Chars("Courier New", 10));
             InsertPicture(c, Pattern(475, 420));
             c.insertText(QStringLiteral(" between "), Chars("Courier New", 10));
             // A shown size whose aspect differs from the 30 x 20 pixels checks that width and
             // height are stored separately.
             InsertPicture(c, Pattern(30, 20), QSizeF(60, 10));
             c.insertBlock();
             // A paragraph holding only a picture, in the default character format.
             InsertPicture(c, Pattern(3, 3));
         }},
        {"empty document", [](QTextCursor&) {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTextDocument d;
        QTextCursor cursor(&d);
        k.build(cursor);
        const QByteArray first = WriteRtf(d);
        QTextDocument again;
        const TRtfReadResult r = ReadRtf(first, again);
        ASSERT_EQ(r.Status, TRtfReadResult::Complete) << r.Problem.toStdString();
        ExpectSameDocument(d, again);
        // Writing the read-back document must reproduce every byte, not only an equivalent file.
        EXPECT_EQ(WriteRtf(again), first);
        EXPECT_TRUE(first.endsWith('}'));
        for (char ch : first)
            ASSERT_TRUE(ch == '\r' || ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "byte " << int(ch);
    }
}

// Font names that differ only in what the font table cannot hold (separators,
// control characters, blanks at the ends, length beyond what is read) share one
// entry, so writing, reading and writing again gives the same text.
TEST(RtfRoundTrip, FontNamesTheTableCannotHoldShareAnEntry)
{
    // 300 characters lie beyond what the reader takes of a font name, so the two names differ only
    // past that point.
    const QString longName(300, QLatin1Char('x'));
    const struct {
        QString a, b;
    } cases[] = {
        {QStringLiteral("Times\tNew"), QStringLiteral("TimesNew")},
        {QStringLiteral("  Arial "), QStringLiteral("Arial")},
        {QStringLiteral("A;B"), QStringLiteral("AB")},
        {longName + QStringLiteral("1"), longName + QStringLiteral("2")},
        {QStringLiteral("\t;"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toStdString());
        QTextDocument d;
        QTextCursor cursor(&d);
        QTextCharFormat a, b;
        a.setFontFamilies(QStringList{c.a});
        // An empty expected name means the second run gets no family at all.
        if (!c.b.isEmpty())
            b.setFontFamilies(QStringList{c.b});
        cursor.insertText(QStringLiteral("one "), a);
        cursor.insertText(QStringLiteral("two"), b);
        const QByteArray first = WriteRtf(d);
        // Exactly one font table entry must be written for the two runs.
        EXPECT_EQ(first.count("\\fnil"), 1) << first.toStdString();
        QTextDocument again;
        ASSERT_EQ(ReadRtf(first, again).Status, TRtfReadResult::Complete);
        EXPECT_EQ(WriteRtf(again), first);
    }
}

// A bitmap without a usable resolution (negative pixels per metre, as a found
// input had) is written so that reading and writing it again gives the same text.
TEST(RtfRoundTrip, PictureWithoutAResolutionWritesTheSameTwice)
{
    const QByteArray header = QByteArray::fromHex("28000000" "02000000" "02000000" "0100" "1800" "00000000"
                                                  "10000000" "FFFFFFFF" "00FFFFFF" "00000000" "00000000");
    const QByteArray rtf = "{\\rtf1 a{\\pict\\dibitmap0\\picw2\\pich2 " +
                           (header + QByteArray(16, '\x40')).toHex() + "}b}";
    QTextDocument doc;
    // The picture must be kept despite its unusable resolution, or there would be nothing to
    // rewrite.
    ASSERT_EQ(ReadRtf(rtf, doc).PicturesDropped, 0);
    const QByteArray first = WriteRtf(doc);
    QTextDocument again;
    ASSERT_EQ(ReadRtf(first, again).Status, TRtfReadResult::Complete);
    EXPECT_EQ(WriteRtf(again), first);
}

// A picture the reader takes in is written so that it reads back; one the writer
// could not store readably (a DIB of 2 x 1,048,577 pixels in 20 bytes, PNG holds
// at most 1,000,000 rows) is left out on reading, with the reason.
TEST(RtfRoundTrip, PicturesReadAreWrittenReadably)
{
    const QByteArray header = QByteArray::fromHex("28000000" "02000000" "01001000" "0100" "1800" "00000000"
                                                  "00000000" "00000000" "00000000" "00000000" "00000000");
    const QByteArray tall = "{\\rtf1 a{\\pict\\dibitmap0\\picw2\\pich1048577 " +
                            (header + QByteArray(20, '\x7f')).toHex() + "}b}";
    QTextDocument doc;
    const TRtfReadResult r = ReadRtf(tall, doc);
    // Dropping the picture does not lower the status below Complete.
    EXPECT_EQ(r.Status, TRtfReadResult::Complete);
    QTextDocument back;
    // What is written without the dropped picture must read back with nothing dropped and the same
    // text.
    const TRtfReadResult again = ReadRtf(WriteRtf(doc), back);
    ASSERT_EQ(again.Status, TRtfReadResult::Complete);
    EXPECT_EQ(again.PicturesDropped, 0) << again.Problem.toStdString();
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(r.PicturesDropped, 1);
    // The reason must name the picture's size as width x height.
    EXPECT_TRUE(r.Problem.contains(QLatin1String("2 x 1048577"))) << r.Problem.toStdString();
}
