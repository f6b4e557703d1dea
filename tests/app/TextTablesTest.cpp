/*
 * Tests the numbered interface texts, which come from tab-separated tables of number, English text
 * and Dutch text, and are picked by LanguageOffset: 20000 gives English and 10000 gives Dutch.
 * Besides single lookups, the tests read the program's own sources and tables at run time from
 * CALIDREX_SOURCE_DIR, so they need the source tree at the path fixed by the build. Every text
 * number written literally in the sources must exist in both languages, no number may be given two
 * different lines, and no text may contain a listed misspelt word.
 */
#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(TextTables, LanguageOffsetChoosesTheTable)
{
    // LanguageOffset is a global, so setting it switches the language of every later LoadUIText
    // call; the same number 1133 gives "Warning" at 20000 and "Waarschuwing" at 10000.
    LanguageOffset = 20000;
    EXPECT_EQ(LoadUIText(1133), QStringLiteral("Warning"));
    EXPECT_EQ(LoadUIText(0), QStringLiteral("English"));
    LanguageOffset = 10000;
    EXPECT_EQ(LoadUIText(1133), QStringLiteral("Waarschuwing"));
    EXPECT_EQ(LoadUIText(1132), QStringLiteral("Oké"));
    EXPECT_EQ(LoadUIText(0), QStringLiteral("Nederlands"));
}

TEST(TextTables, MissingNumberGivesEmptyText)
{
    // Both an absent positive number and a negative one come back as an empty string rather than
    // failing.
    EXPECT_EQ(LoadUIText(1225), QString());
    EXPECT_EQ(LoadUIText(-5), QString());
}

TEST(TextTables, LeadingAndTrailingBlanksAreKept)
{
    // The table loader must not trim: text 1185 is glued between other strings at run time, so its
    // leading and trailing spaces are part of the text.
    EXPECT_EQ(LoadUIText(1185), QStringLiteral(" error occurred, with message: "));
}

// Every text number the program uses exists in both languages, and no number
// is given two different texts by two table files.
TEST(TextTables, EveryNumberUsedHasBothLanguages)
{
    QSet<int> used;
    // Only numbers written as decimal literals inside LoadUIText(...) or TextNo(...) are
    // collected; a call whose argument is a variable or an expression is not matched.
    const QRegularExpression use(QStringLiteral(R"((?:LoadUIText|TextNo)\(\s*(\d+)\s*\))"));
    QDirIterator it(QStringLiteral(CALIDREX_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString src = QString::fromUtf8(f.readAll());
        for (auto m = use.globalMatch(src); m.hasNext();)
            used.insert(m.next().captured(1).toInt());
    }
    // An empty set would mean the scan found no sources, which would let the checks below pass
    // without testing anything.
    ASSERT_FALSE(used.isEmpty());
    for (int n : used) {
        // LoadUITextById takes the full number, so language offset plus text number; e.g. text
        // 1133 is checked as 21133 and 11133.
        EXPECT_FALSE(LoadUITextById(20000 + n).isEmpty()) << "English text " << n << " is missing";
        EXPECT_FALSE(LoadUITextById(10000 + n).isEmpty()) << "Dutch text " << n << " is missing";
    }

    QHash<int, QString> seen;
    // Only the .tsv files directly in app/texts are read; there is no Subdirectories flag, unlike
    // the source scan above.
    QDirIterator tables(QStringLiteral(CALIDREX_SOURCE_DIR "/app/texts"), {QStringLiteral("*.tsv")}, QDir::Files);
    while (tables.hasNext()) {
        QFile f(tables.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Empty lines, including the one split() yields after a final newline, and lines
            // starting with '#' are skipped as comments.
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList cols = line.split(QLatin1Char('\t'));
            // Each line must hold exactly three tab-separated columns: the number, the English
            // text and the Dutch text.
            EXPECT_EQ(cols.size(), 3) << qPrintable(f.fileName()) << ": " << qPrintable(line);
            bool ok = false;
            const int n = cols.value(0).toInt(&ok);
            EXPECT_TRUE(ok) << qPrintable(line);
            // The whole line is compared, so the same number may appear in several table files as
            // long as its line is identical in each.
            if (seen.contains(n)) {
                EXPECT_EQ(seen.value(n), line) << "text " << n << " is given twice, differently";
            }
            seen.insert(n, line);
        }
    }
}

// Wording that was once misspelt stays mended (the text numbers stay).
TEST(TextTables, TextsHaveNoKnownMisspellings)
{
    // Each case gives the full number, offset included, and the wording that must be present;
    // where wrong is null, only the right wording is checked.
    constexpr int English = 20000, Dutch = 10000;
    const struct {
        int id;
        const char* wrong;
        const char* right;
    } cases[] = {
        {English + 58, "everwhere", "everywhere"},
        {English + 62, "laguage", "ENGLISH language"},
        {English + 348, "Complexe", "Complex conditions"},
        {English + 392, nullptr, "calculation process"},
        {English + 729, "differentation", "differentiation method"},
        {English + 736, "Nilcolson", "Crank-Nicolson differentiation"},
        {English + 1048, "methode", "differentiation method is default"},
        {English + 1194, "differation", "differentiation method"},
        {English + 1197, "methode", "EXPLICIT differentiation method is default"},
        {English + 309, "then zero", "larger than zero"},
        {English + 403, "then zero", "larger than zero"},
        {English + 404, "then available", "time steps than available"},
        {English + 1008, "coeffcient", "heat conduction coefficient"},
        {English + 230, "place step ", "number of place steps is too big"},
        {Dutch + 320, "Inverteeer", "Inverteer Min & Max"},
        {English + 817, "Aktive", "Active material category no.:"},
        {Dutch + 817, nullptr, "Actieve materiaalcategorie nr.:"},
    };
    for (const auto& c : cases) {
        const QString text = LoadUITextById(c.id);
        // Checking the right wording as well keeps the test from passing when a text has gone
        // missing, since an empty text contains no wrong word.
        EXPECT_TRUE(text.contains(QLatin1String(c.right))) << c.id << ": " << qPrintable(text);
        if (c.wrong) {
            EXPECT_FALSE(text.contains(QLatin1String(c.wrong))) << c.id << ": " << qPrintable(text);
        }
    }
}

// Words that are right in neither language appear in no text of either table,
// under any number.
TEST(TextTables, NoTextOfEitherTableHasAWordKnownMisspelt)
{
    // The words are lower case because each text is lowered before the search, which catches any
    // letter case in the tables.
    const QStringList wrong = {
        QStringLiteral("aktive"),      QStringLiteral("everwhere"),      QStringLiteral("laguage"),
        QStringLiteral("differentation"), QStringLiteral("nilcolson"), QStringLiteral("coeffcient"),
        QStringLiteral("differation"), QStringLiteral("inverteeer"),
    };
    int texts = 0;
    QDirIterator tables(QStringLiteral(CALIDREX_SOURCE_DIR "/app/texts"), {QStringLiteral("*.tsv")}, QDir::Files);
    while (tables.hasNext()) {
        QFile f(tables.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList cols = line.split(QLatin1Char('\t'));
            // Column 1 is English and column 2 Dutch; value() gives an empty string for a missing
            // column, so a short line is still counted, just with nothing to search.
            for (int language : {1, 2}) {
                const QString text = cols.value(language).toLower();
                ++texts;
                for (const QString& word : wrong)
                    EXPECT_FALSE(text.contains(word))
                        << qPrintable(QFileInfo(f.fileName()).fileName()) << " text " << qPrintable(cols.value(0))
                        << (language == 1 ? " (English): " : " (Dutch): ") << qPrintable(cols.value(language));
            }
        }
    }
    // texts counts two per table line, so zero means no table file was found or every line was a
    // comment.
    EXPECT_GT(texts, 0) << "the text tables were not found";
}
