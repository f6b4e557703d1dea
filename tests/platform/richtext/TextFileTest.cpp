/*
 * Tests the plain-text codec, the text file loader and saver, and pictures in rich text. The
 * helpers read and write whole files and build a repeatable picture. Decoding must report the
 * encoding it detected, and encoding must report the one it actually used. Loading a file reports
 * a format, and saving in that format must give the same kind of file back. One test runs soffice
 * and pdfimages, when they are installed, to check that another program reads the RTF the same
 * way.
 */
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RichTextPictures.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing output file shows up as a
// failed comparison rather than an error.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper. The calling test goes on, and its
// next load or comparison reports the failure.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The colour depends only on the position, so a reloaded picture can be compared pixel by pixel
// with a freshly built one. For example, pixel (10, 2) is qRgb(70, 6, 90).
QImage StripedPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, 90));
    return image;
}

} // namespace

TEST(PlainText, EncodingIsDetected)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        TTextEncoding encoding;
        QString text;
    };
    // Each case pairs raw bytes with the encoding DecodePlainText should report and the text it
    // should return. Both CRLF and a lone CR come back as a single newline.
    const Case cases[] = {
        {"utf-8", "15 \xC2\xB0" "C\r\nnext", TTextEncoding::Utf8, QStringLiteral("15 °C\nnext")},
        {"windows-1252", "15 \xB0" "C\r\n\x80 5", TTextEncoding::Windows1252, QStringLiteral("15 °C\n€ 5")},
        {"byte order mark, lone CR", "\xEF\xBB\xBF" "a\rb", TTextEncoding::Utf8, QStringLiteral("a\nb")},
        {"ascii", "abc", TTextEncoding::Utf8, QStringLiteral("abc")},
        {"mark-like bytes before windows-1252", "\xEF\xBB\xBF\xFF", TTextEncoding::Windows1252,
         QStringLiteral("ï»¿ÿ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Value-initialised, so the check sees only what the decoder wrote.
        TTextEncoding found{};
        EXPECT_EQ(DecodePlainText(c.bytes, &found), c.text);
        EXPECT_EQ(found, c.encoding);
    }
    TTextEncoding used{};
    // Encoding to Windows1252 turns each newline into CRLF.
    EXPECT_EQ(EncodePlainText(QStringLiteral("°\nx"), TTextEncoding::Windows1252, &used), QByteArray("\xB0\r\nx"));
    EXPECT_EQ(used, TTextEncoding::Windows1252);
    // A character the code page cannot hold makes the encoder write UTF-8 instead and report that
    // through used.
    EXPECT_EQ(EncodePlainText(QStringLiteral("α"), TTextEncoding::Windows1252, &used), QByteArray("\xCE\xB1"));
    EXPECT_EQ(used, TTextEncoding::Utf8);
    // Whatever is written reads back as the same text, also where the code
    // page's bytes would form UTF-8 (a found report: "Â°" came back as "°").
    for (const QString& text : {QStringLiteral("15 °C\n€"), QStringLiteral(" Â°"), QStringLiteral("ï»¿a"),
                                QStringLiteral("α and °"), QStringLiteral("plain"), QStringLiteral("ï»¿ï»¿ÿ"),
                                QStringLiteral("\uFEFFα"), QStringLiteral("\uFEFFx")}) {
        // Every text is encoded both ways and must decode to itself, so the decoder's guess has to
        // agree with whichever encoding the encoder chose.
        for (const TTextEncoding encoding : {TTextEncoding::Windows1252, TTextEncoding::Utf8})
            EXPECT_EQ(DecodePlainText(EncodePlainText(text, encoding)), text) << text.toStdString();
    }
}

// A file keeps the format it was loaded in.
TEST(TextFile, FormatFollowsTheLoadedFile)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        TTextFileFormat format;
    };
    const Case cases[] = {
        {"rich text", "{\\rtf1 a\\par b}", TTextFileFormat::Rtf},
        {"plain 1252", "a \xB0\r\nb", TTextFileFormat::Plain1252},
        {"plain utf-8", "a \xC2\xB0\r\nb", TTextFileFormat::PlainUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, named after the case.
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        WriteAll(path, c.bytes);
        QTextDocument doc;
        const TTextFileLoad load = LoadTextFile(path, doc);
        ASSERT_TRUE(load.Loaded);
        EXPECT_EQ(load.Format, c.format);
        // The file is saved in the format the load reported. Plain files must come back byte for
        // byte, while RTF output may differ from the input, so only its header is checked.
        ASSERT_TRUE(SaveTextFile(path, doc, load.Format));
        if (c.format != TTextFileFormat::Rtf)
            EXPECT_EQ(ReadAll(path), c.bytes);
        else
            EXPECT_TRUE(ReadAll(path).startsWith("{\\rtf1"));
    }
    QTextDocument doc;
    // A missing file gives Loaded false, and a path in a folder that does not exist makes
    // SaveTextFile return false.
    EXPECT_FALSE(LoadTextFile(dir.filePath(QStringLiteral("missing")), doc).Loaded);
    EXPECT_FALSE(SaveTextFile(dir.filePath(QStringLiteral("no/such/folder/x.rtf")), doc, TTextFileFormat::Rtf));
}

// A plain file stays plain text through save and load, with every character,
// also when its text starts like rich text (found: a no-break space before
// "{\rtf" came back as a blank, and the saved file read as rich text).
TEST(TextFile, PlainTextStaysPlainThroughSaveAndLoad)
{
    QTemporaryDir dir;
    // Every case is plain text. The first two put a no-break space or a byte order mark before an
    // RTF header, so a file only counts as rich text when the header comes first.
    const QByteArray cases[] = {"\xA0{\\rtf1 x}", "\xEF\xBB\xBF{\\rtf1 x}", "a\xA0\xB0" "b"};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        const QString path = dir.filePath(QStringLiteral("plain.txt"));
        WriteAll(path, bytes);
        QTextDocument doc;
        const TTextFileLoad load = LoadTextFile(path, doc);
        ASSERT_TRUE(load.Loaded);
        ASSERT_NE(load.Format, TTextFileFormat::Rtf);
        const QString text = DocumentPlainText(doc);
        ASSERT_TRUE(SaveTextFile(path, doc, load.Format));
        QTextDocument again;
        EXPECT_NE(LoadTextFile(path, again).Format, TTextFileFormat::Rtf);
        EXPECT_EQ(DocumentPlainText(again), text);
        // Each no-break space byte must come back as QChar::Nbsp rather than an ordinary space.
        EXPECT_EQ(text.count(QChar::Nbsp), bytes.count('\xA0'));
    }
}

// A 475 x 420 picture inserted in the middle of a word is one more character
// and comes back from the file at the same place and size.
TEST(TextFile, PictureKeepsPlaceAndSize)
{
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("first line\nsecond line"));
    const int before = doc.characterCount();
    // "first line" takes positions 0 to 9 and the newline 10, so position 14 falls after "sec" in
    // "second".
    c.setPosition(14);
    QImage image = StripedPicture(475, 420);
    InsertPicture(c, image);
    // Blacking out the caller's image checks that InsertPicture does not share the pixels with the
    // document.
    image.fill(Qt::black); // the document keeps its own copy
    EXPECT_EQ(doc.characterCount(), before + 1);

    const QString path = dir.filePath(QStringLiteral("picture.rtf"));
    ASSERT_TRUE(SaveTextFile(path, doc, TTextFileFormat::Rtf));
    QTextDocument again;
    ASSERT_TRUE(LoadTextFile(path, again).Loaded);
    EXPECT_EQ(again.characterCount(), before + 1);
    EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    QTextCursor at(&again);
    // A cursor's charFormat is the format of the character before it, so position 15 reads the
    // picture inserted at 14.
    at.setPosition(15);
    const QTextImageFormat f = at.charFormat().toImageFormat();
    ASSERT_TRUE(f.isValid());
    EXPECT_EQ(f.width(), 475);
    EXPECT_EQ(f.height(), 420);
    // Both images are converted to RGB32 so the comparison does not depend on the pixel format the
    // loader returns.
    EXPECT_EQ(PictureImage(again, f).convertToFormat(QImage::Format_RGB32), StripedPicture(475, 420));
}

// LibreOffice reads the writer's files: the same text, and the picture.
TEST(TextFile, LibreOfficeReadsTheWritersFile)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    // The test is skipped rather than failed when either tool is absent.
    if (soffice.isEmpty() || pdfimages.isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-writer-nogui) or pdfimages (poppler-utils) is not installed";
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor c(&doc);
    const QString text = QStringLiteral("Temperature 15 °C, 9 W/m²K\n\tTab {braces} \\ € α\nPicture: ");
    c.insertText(text);
    InsertPicture(c, StripedPicture(475, 420));
    const QString rtf = dir.filePath(QStringLiteral("doc.rtf"));
    ASSERT_TRUE(SaveTextFile(rtf, doc, TTextFileFormat::Rtf));

    auto convert = [&](const char* to) {
        QProcess p;
        // A profile inside the temporary directory keeps the run apart from the user's own soffice
        // profile.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString::fromLatin1(to),
                          QStringLiteral("--outdir"), dir.path(), rtf});
        ASSERT_TRUE(p.waitForFinished(180000));
    };
    convert("txt:Text (encoded):UTF8");
    QString got = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("doc.txt"))));
    // The converter's output may start with a byte order mark and use CRLF, so both are removed.
    // trimmed() then drops the trailing space of "Picture: " and any final newline.
    got.remove(QChar(0xFEFF));
    got.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(got.trimmed(), text.trimmed());

    convert("pdf");
    QProcess list;
    list.start(pdfimages, {QStringLiteral("-list"), dir.filePath(QStringLiteral("doc.pdf"))});
    ASSERT_TRUE(list.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Two heading lines, then one line per image: page num type width height ...
    ASSERT_GE(lines.size(), 3);
    // lines[2] is the first image row. Its fields 3 and 4 are the width and height, which must
    // equal the inserted 475 x 420.
    const QStringList fields = lines[2].simplified().split(QLatin1Char(' '));
    ASSERT_GE(fields.size(), 5);
    EXPECT_EQ(fields[3], QStringLiteral("475"));
    EXPECT_EQ(fields[4], QStringLiteral("420"));
}
