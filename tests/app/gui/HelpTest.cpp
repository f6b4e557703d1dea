/*
 * Tests how help pages are found and opened. The fixture swaps the help opener for a recorder that
 * keeps every URL and returns openSucceeds. TearDown removes that recorder and clears any help
 * folder override. MakeFolder builds throwaway help folders holding placeholder pages, so a test
 * controls exactly which pages exist. The tests cover folder lookup from the program folder, the
 * contents page for each language, fallback from a context page, and the messages shown for a
 * missing page or a failed open.
 */
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexHelp.h"
#include "MessageRecorder.h"
#include "app/ResourceLocalizer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

class Help : public testing::Test {
protected:
    void SetUp() override
    {
        // Captures `this`, so each URL lands in `opened`, and setting openSucceeds to false makes
        // the opener report failure.
        SetHelpOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        });
    }
    void TearDown() override
    {
        SetHelpOpener(nullptr);
        SetHelpFolderOverride(QString());
    }

    // A help folder of our own with the given pages.
    QString MakeFolder(const QStringList& pages)
    {
        // The pre-incremented counter gives each call its own folder (help-1, help-2, ...), so the
        // loop in the missing-page test starts with a fresh empty folder for each language.
        const QString folder = TestUserFolder() + QStringLiteral("/help-") + QString::number(++made);
        for (const QString& page : pages) {
            // Creates the page's parent folder first, so nested pages such as "en/index.html" can
            // be written.
            QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + page).absolutePath());
            QFile f(folder + QLatin1Char('/') + page);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<html></html>");
        }
        return folder;
    }

    std::vector<QUrl> opened;
    bool openSucceeds = true;
    int made = 0;
};

} // namespace

TEST_F(Help, PagesLieBesideTheProgramFolder)
{
    // A program folder <prefix>/bin maps to <prefix>/share/calidrex/help.
    EXPECT_EQ(HelpFolderFor(QStringLiteral("/usr/local/bin")), QStringLiteral("/usr/local/share/calidrex/help"));
    // In the build tree the executable is in <build>/src and the pages are copied to <build>/share.
    const QString buildHelp = QStringLiteral(CALIDREX_BUILD_HELP_DIR);
    // cleanPath drops the ".." segments so both sides compare as plain paths.
    EXPECT_EQ(HelpFolderFor(QFileInfo(buildHelp + QStringLiteral("/../../../src")).absoluteFilePath()),
              QDir::cleanPath(buildHelp));
    for (const char* language : {"en", "nl"})
        EXPECT_TRUE(QFileInfo(buildHelp + QLatin1Char('/') + QLatin1String(language) + QStringLiteral("/index.html")).isFile())
            << language;
}

TEST_F(Help, ContentsPageOfTheLanguageOpensInTheBrowser)
{
    SetHelpFolderOverride(QStringLiteral(CALIDREX_BUILD_HELP_DIR));
    MessageRecorder messages;
    for (const int offset : {20000, 10000}) {
        LanguageOffset = offset;
        opened.clear();
        EXPECT_TRUE(ShowHelpContents());
        // ASSERT stops here if nothing opened, before opened[0] is read.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].isLocalFile());
        EXPECT_EQ(opened[0].toLocalFile(), QDir::cleanPath(QStringLiteral(CALIDREX_BUILD_HELP_DIR) + (offset == 10000 ? QStringLiteral("/nl/index.html") : QStringLiteral("/en/index.html"))));
    }
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(Help, ContextPageOrElseTheContents)
{
    LanguageOffset = 20000;
    SetHelpFolderOverride(MakeFolder({QStringLiteral("en/index.html"), QStringLiteral("en/context-110.html")}));
    MessageRecorder messages;

    // 110 has its own page, and 245 has none so it falls back to index.html. 0 returns false,
    // opens nothing and shows no message.
    EXPECT_TRUE(ShowHelpContext(110));
    EXPECT_TRUE(ShowHelpContext(245));
    EXPECT_FALSE(ShowHelpContext(0));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/en/context-110.html")));
    EXPECT_TRUE(opened[1].toLocalFile().endsWith(QStringLiteral("/en/index.html")));
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(Help, MissingPageGivesANumberedMessageInBothLanguages)
{
    for (const int offset : {10000, 20000}) {
        LanguageOffset = offset;
        SetHelpFolderOverride(MakeFolder({}));
        MessageRecorder messages;
        opened.clear();
        EXPECT_FALSE(ShowHelpContents());
        EXPECT_FALSE(ShowHelpContext(110));
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(messages.Count(), 2);
        // The fixed text before the first "%1" is checked as a prefix, because the missing page's
        // path fills the placeholder.
        const QString lead = LoadUIText(1261).section(QStringLiteral("%1"), 0, 0);
        EXPECT_FALSE(lead.isEmpty());
        EXPECT_TRUE(messages.messages[0].text.startsWith(lead)) << qPrintable(messages.messages[0].text);
        EXPECT_TRUE(messages.messages[0].text.contains(offset == 10000 ? QStringLiteral("/nl/index.html") : QStringLiteral("/en/index.html")));
        EXPECT_EQ(messages.messages[0].type, mtError);
        EXPECT_EQ(messages.messages[0].buttons, TMsgDlgButtons(mbOK));
    }
}

TEST_F(Help, BrowserThatCannotOpenIsReported)
{
    LanguageOffset = 20000;
    SetHelpFolderOverride(MakeFolder({QStringLiteral("en/index.html")}));
    openSucceeds = false;
    MessageRecorder messages;
    EXPECT_FALSE(ShowHelpContents());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(LoadUIText(1262).section(QStringLiteral("%1"), 0, 0)));
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("file://")));
}
