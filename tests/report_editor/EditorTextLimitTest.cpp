// The height of text the editor shows. Qt's layout of a text taller than about
// 8.4 million pixels never ends after a change, so a longer text is refused
// with a message (the file stays as it is), and a text near the limit still
// takes whole-text commands.
#include "EditorTestSupport.h"
#include "HangWatch.h"
#include "MessageRecorder.h"

#include "app/ResourceLocalizer.h"
#include "report_editor/EditorTextLimit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class EditorTextLimitTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QList<QPointer<TEditForm>> forms;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TEditForm*>(w))
                forms << f;
        for (const QPointer<TEditForm>& f : forms)
            delete f.data();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    MessageRecorder messages;
};

// The numbers of a "too long" message: its text with %1, %2 and %3 filled.
struct TTooLong {
    bool Matches = false;
    QString Name;
    long long Lines = 0, MaxLines = 0;
};
TTooLong ReadTooLong(const QString& message)
{
    const QString text = LoadUIText(EditorText::FileTooLong);
    static const QRegularExpression placeholder(QStringLiteral("%([123])"));
    QString pattern;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& p : placeholder.globalMatch(text)) {
        pattern += QRegularExpression::escape(text.mid(at, p.capturedStart() - at));
        pattern += p.captured(1) == QLatin1String("1") ? QStringLiteral("(.+)") : QStringLiteral("(\\d+)");
        at = p.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(at));
    const QRegularExpressionMatch m =
        QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(message);
    if (!m.hasMatch())
        return {};
    return {true, m.captured(1), m.captured(2).toLongLong(), m.captured(3).toLongLong()};
}

} // namespace

// A text taller than the editor shows is refused, whether it is a report
// opened in a new editor or a file loaded into an editor that shows another
// text: the message names the file, its length and the limit; the editor keeps
// what it had and the file its bytes.
TEST_F(EditorTextLimitTest, TooTallTextIsRefusedAndNothingIsLost)
{
    const QString tall = Path(QStringLiteral("tall.TMU"));
    const QByteArray bytes = TallRtf(1.15);
    WriteBytes(tall, bytes);
    const QString other = Path(QStringLiteral("other.txt"));
    WriteBytes(other, "other text\r\n");

    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "loaded into an editor" : "opened as a report");
        messages.Clear();
        TEditForm* form = load ? OpenEditor(other) : new TEditForm;
        bool shown = false;
        {
            const HangWatch watch("opening a text too tall for the editor");
            if (load) {
                ScriptedChooser chooser;
                chooser.answers = {tall};
                form->Inlezentekstbestand1Click();
            } else {
                shown = form->Open(tall);
            }
        }
        EXPECT_FALSE(shown);
        ASSERT_EQ(messages.Count(), 1);
        const TTooLong said = ReadTooLong(messages.messages[0].text);
        ASSERT_TRUE(said.Matches) << messages.messages[0].text.toStdString();
        EXPECT_EQ(said.Name, tall);
        // The limit in 10-point lines: about half a million of them.
        EXPECT_GT(said.MaxLines, 400000);
        EXPECT_LT(said.MaxLines, 600000);
        EXPECT_GE(double(said.Lines), 1.15 * double(said.MaxLines) - 1);
        EXPECT_EQ(form->RichEdit1->toPlainText(),
                  load ? QStringLiteral("other text\n") : QStringLiteral("RichEdit1"));
        EXPECT_EQ(form->Filename, load ? other : QString());
        EXPECT_FALSE(form->windowTitle().contains(QStringLiteral("tall")));
        EXPECT_FALSE(form->RichEdit1->document()->isModified());
        delete form;
    }
    EXPECT_EQ(ReadBytes(tall), bytes);
}

// Just below the limit a text opens, and a whole-text command (bold, which
// lays out every line again) comes back: the limit keeps clear of the height
// at which the layout no longer ends.
TEST_F(EditorTextLimitTest, TextJustBelowTheLimitOpensAndTakesWholeTextCommands)
{
    const QString path = Path(QStringLiteral("near.TMU"));
    WriteBytes(path, TallRtf(0.97));
    const HangWatch watch("a whole-text command on a text near the limit");
    TEditForm* form = OpenEditor(path);
    EXPECT_EQ(messages.Count(), 0);
    ASSERT_EQ(form->Filename, path);
    QAbstractTextDocumentLayout* layout = form->RichEdit1->document()->documentLayout();
    EXPECT_GT(layout->documentSize().height(), 0.8 * MaxEditorTextHeight);
    ASSERT_TRUE(form->CheckBox1->isChecked()); // whole-text mode
    form->BoldButton->click();
    EXPECT_GT(layout->documentSize().height(), 0.8 * MaxEditorTextHeight);
    QTextCursor last(form->RichEdit1->document()->lastBlock().previous());
    EXPECT_EQ(last.charFormat().fontWeight(), QFont::Bold);
}

// The estimate is never below the height Qt lays the text out to, and not far
// above it: reports, tables, pictures, line breaks and mixed sizes.
TEST_F(EditorTextLimitTest, EstimateBoundsTheLaidOutHeightFromAbove)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(40, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        picture.save(&buffer, "PNG");
    }
    QByteArray mixed = "{\\rtf1{\\fonttbl{\\f0 Courier New;}{\\f1 Times New Roman;}}";
    for (int i = 0; i < 200; ++i)
        mixed += "\\f" + QByteArray::number(i % 2) + "\\fs" + QByteArray::number(16 + 4 * (i % 9)) +
                 " line " + QByteArray::number(i) + (i % 7 == 0 ? "\\line second\\line third" : "") +
                 "\\par ";
    mixed += "}";
    const struct {
        const char* what;
        QString path;
        QByteArray bytes; // written to a file of the case's own unless empty
    } cases[] = {
        {"report", EditorFixture(QStringLiteral("report-sample.TMU")), {}},
        {"table", EditorFixture(QStringLiteral("table-2x2.rtf")), {}},
        {"sizes and line breaks", Path(QStringLiteral("mixed.rtf")), mixed},
        {"pictures", Path(QStringLiteral("pictures.rtf")),
         "{\\rtf1 a{\\pict\\pngblip " + png.toHex() + "}b\\par {\\pict\\pngblip\\picscalex50\\picscaley50 " +
             png.toHex() + "}\\par c\\par }"},
        {"plain text", Path(QStringLiteral("plain.txt")), QByteArray("one\r\n").repeated(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.isEmpty())
            WriteBytes(c.path, c.bytes);
        TEditForm* form = OpenEditor(c.path);
        ASSERT_EQ(form->Filename, c.path);
        const QTextDocument& doc = *form->RichEdit1->document();
        const double laidOut = doc.documentLayout()->documentSize().height();
        const double estimate = EstimatedTextHeight(doc, form->RichEdit1->viewport());
        EXPECT_GE(estimate, laidOut - 0.5);
        EXPECT_LE(estimate, 1.5 * laidOut + 20);
        // What the file's bytes alone tell is never more, and (pictures aside)
        // far from nothing.
        const double least = LeastFileTextHeight(c.path, doc, form->RichEdit1->viewport());
        EXPECT_LE(least, estimate);
        if (least > 0 && QLatin1String(c.what) != QLatin1String("pictures")) {
            EXPECT_GE(least, 0.5 * laidOut);
        }
        EXPECT_EQ(least == 0, QLatin1String(c.what) == QLatin1String("table"));
        delete form;
    }
}

// A report far taller than the editor shows is told from its bytes at once,
// before it is read into a document (which would hold the windows still for
// many seconds): a million lines of text, also when they are not empty.
// Paragraphs in a destination the reader skips count for nothing.
TEST_F(EditorTextLimitTest, FarTooTallReportIsToldFromItsBytes)
{
    const QByteArray head =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil MS Sans Serif;}{\\f3\\fnil Courier New;}}"
        "{\\colortbl\\red0\\green0\\blue0;}\r\n\\par \\plain\\f3\\fs20\\cf0 \r\n";
    QByteArray text = head, empty = head;
    text.reserve(30 * 1000000);
    for (int i = 0; i < 1000000; ++i) {
        text += "\\par problem text line " + QByteArray::number(i).rightJustified(7, '0') + "\r\n";
        empty += "\\par \r\n";
    }
    const QByteArray skipped =
        head + "{\\*\\generator " + QByteArray("\\par ").repeated(1000000) + "}\\par x\r\n}";
    const struct {
        const char* what;
        QByteArray bytes;
        bool tooTall;
    } cases[] = {
        {"lines of text", text + "\\par }\r\n", true},
        {"empty lines", empty + "\\par }\r\n", true},
        {"paragraphs in a skipped destination", skipped, false},
    };
    TEditForm* form = new TEditForm;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path(QStringLiteral("long.TMU"));
        WriteBytes(path, c.bytes);
        const double least =
            LeastFileTextHeight(path, *form->RichEdit1->document(), form->RichEdit1->viewport());
        if (c.tooTall) {
            EXPECT_GT(least, 1.8 * MaxEditorTextHeight);
        } else {
            EXPECT_LT(least, 0.01 * MaxEditorTextHeight);
        }
    }
    delete form;
}

// A paste that would make the text taller than the editor shows is refused
// with a message; the text stays as it was.
TEST_F(EditorTextLimitTest, PasteBeyondTheLimitIsRefused)
{
    TEditForm* form = OpenEditor(Path(QStringLiteral("none.txt")));
    form->RichEdit1->setPlainText(QStringLiteral("short"));
    form->RichEdit1->document()->setModified(false);
    const int lines = int(std::lround(1.15 * MaxEditorTextHeight / TallTextLineHeight()));
    QString html = QStringLiteral("<html><body>");
    html.reserve(40 * lines);
    for (int i = 0; i < lines; ++i)
        html += QStringLiteral("<p style=\"font-size:%1pt\">x</p>").arg(TallTextPoints);
    auto* data = new QMimeData;
    data->setHtml(html + QStringLiteral("</body></html>"));
    data->setText(QStringLiteral("x"));
    QApplication::clipboard()->setMimeData(data);
    {
        const HangWatch watch("pasting a text too tall for the editor");
        form->Paste1Click();
    }
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(
        LoadUIText(EditorText::PasteTooLong).section(QLatin1Char(':'), 0, 0)));
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("short"));
    EXPECT_FALSE(form->RichEdit1->document()->isModified());

    // A short paste goes in.
    messages.Clear();
    QApplication::clipboard()->setText(QStringLiteral("er"));
    form->RichEdit1->moveCursor(QTextCursor::End);
    form->Paste1Click();
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("shorter"));
    EXPECT_EQ(messages.Count(), 0);
}
