// Tables in rich text: read with their cells and rows apart (a word
// processor's file and hand-written cases), written back as a table.
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

QByteArray TableFixture(const QString& name)
{
    QFile f(TestDataFolder() + QStringLiteral("/richtext/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The tables of the document's top level, in order.
QList<QTextTable*> Tables(const QTextDocument& doc)
{
    QList<QTextTable*> tables;
    for (QTextFrame* child : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(child))
            tables << t;
    return tables;
}

// The cells' texts row by row, "|" between cells, "/" between rows.
QString Cells(const QTextTable& t)
{
    QStringList rows;
    for (int r = 0; r < t.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.columns(); ++c) {
            const QTextTableCell cell = t.cellAt(r, c);
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            cells << cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('+'));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('/'));
}

// Top-level paragraphs outside the tables, with "[T]" where a table stands.
QString Outline(const QTextDocument& doc)
{
    QStringList parts;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        parts << (it.currentFrame() ? QStringLiteral("[T]") : it.currentBlock().text());
    return parts.join(QLatin1Char('\n'));
}

} // namespace

TEST(RtfTables, WordProcessorTableKeepsCellsAndRows)
{
    // Made by LibreOffice from table-2x2.fodt (soffice --headless --convert-to rtf).
    QTextDocument doc;
    const TRtfReadResult r = ReadRtf(TableFixture(QStringLiteral("table-2x2.rtf")), doc);
    EXPECT_EQ(r.Status, TRtfReadResult::Complete) << r.Problem.toStdString();
    const QList<QTextTable*> tables = Tables(doc);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->rows(), 2);
    EXPECT_EQ(tables[0]->columns(), 2);
    EXPECT_EQ(Cells(*tables[0]).toStdString(), "a|b/1|2");
    EXPECT_EQ(Outline(doc).toStdString(), "Before the table\n[T]\nAfter the table\n");
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("ab12")));
    EXPECT_GT(tables[0]->format().border(), 0); // its cells have borders (\clbrdrt ...)
    // \cellx4819\cellx9638: two columns of 4819 twips
    const QList<QTextLength> widths = tables[0]->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_NEAR(widths[0].rawValue(), 4819 / 15.0, 0.01);
    EXPECT_NEAR(widths[1].rawValue(), 4819 / 15.0, 0.01);
}

TEST(RtfTables, HandWrittenCases)
{
    const struct {
        const char* name;
        const char* rtf;
        const char* outline;
        const char* cells; // of every table, ";" between tables
    } cases[] = {
        {"row definition after the cells (Word)",
         R"({\rtf1 x\par\pard\intbl a\cell b\cell\trowd\cellx1000\cellx2000\row\pard y\par})", "x\n[T]\ny\n",
         "a|b"},
        {"empty cells and a paragraph inside a cell",
         R"({\rtf1\trowd\cellx1000\cellx2000\cellx3000\pard\intbl\cell p\par q\cell\cell\row\pard end})",
         "\n[T]\nend", "|p+q|"},
        {"a longer row adds a column",
         R"({\rtf1\trowd\cellx1000\pard\intbl a\cell\row\trowd\cellx1000\cellx2000\pard\intbl b\cell c\cell\row})",
         "\n[T]\n", "a|/b|c"},
        {"two tables with a paragraph between",
         R"({\rtf1\trowd\cellx900\pard\intbl 1\cell\row\pard between\par\trowd\cellx900\pard\intbl 2\cell\row})",
         "\n[T]\nbetween\n[T]\n", "1;2"},
        {"a row never ended",
         R"({\rtf1\trowd\cellx900\pard\intbl 1\cell\pard after})", "\n[T]\nafter", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        ReadRtf(QByteArray(c.rtf), doc);
        EXPECT_EQ(Outline(doc).toStdString(), c.outline);
        QStringList cells;
        for (const QTextTable* t : Tables(doc)) {
            cells << Cells(*t);
            EXPECT_EQ(t->format().border(), 0); // no cell border given
        }
        EXPECT_EQ(cells.join(QLatin1Char(';')).toStdString(), c.cells);
    }
}

TEST(RtfTables, WrittenBackAsATable)
{
    QTextDocument doc;
    ReadRtf(TableFixture(QStringLiteral("table-2x2.rtf")), doc);
    const QByteArray written = WriteRtf(doc);
    EXPECT_TRUE(written.contains("\\trowd")) << written.toStdString();
    EXPECT_EQ(written.count("\\cell\r\n"), 4);
    EXPECT_EQ(written.count("\\row"), 2);
    // read again: the same structure, and writing once more changes nothing
    QTextDocument again;
    ReadRtf(written, again);
    const QList<QTextTable*> tables = Tables(again);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(Cells(*tables[0]).toStdString(), "a|b/1|2");
    EXPECT_EQ(Outline(again), Outline(doc));
    EXPECT_EQ(WriteRtf(again), written);
}

// Rows wider than a page (a found input had four columns of 17 cm): every
// column keeps its width up to 22 inches, and writing, reading and writing
// again gives the same text.
TEST(RtfTables, WideRowsKeepTheirColumnsThroughWriteAndRead)
{
    const struct {
        const char* rtf;
        std::vector<double> twips; // the column widths read
    } cases[] = {
        {R"({\rtf1\trowd\cellx9638\cellx19276\cellx28914\cellx38552\pard\intbl a\cell b\cell c\cell d\cell\row})",
         {9638, 9638, 9638, 9638}},
        {R"({\rtf1\trowd\cellx40000\cellx41000\pard\intbl a\cell b\cell\row})", {31680, 1000}},
        {R"({\rtf1\trowd\trleft-2147483647\cellx2147483647\pard\intbl a\cell\row})", {31680}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument doc;
        ReadRtf(QByteArray(c.rtf), doc);
        ASSERT_EQ(Tables(doc).size(), 1);
        const QList<QTextLength> widths = Tables(doc)[0]->format().columnWidthConstraints();
        ASSERT_EQ(size_t(widths.size()), c.twips.size());
        for (size_t i = 0; i < c.twips.size(); ++i)
            EXPECT_NEAR(widths[qsizetype(i)].rawValue() * 15, c.twips[i], 0.01) << "column " << i;
        const QByteArray written = WriteRtf(doc);
        QTextDocument again;
        ReadRtf(written, again);
        EXPECT_EQ(WriteRtf(again), written);
    }
}
