/*
 * Tests how the program finds the desktop wallpaper picture. It covers turning a desktop settings
 * value into a local file path, using the found picture where it lies without copying it, warning
 * when no readable picture is found, and filling the workspace settings with it. Tests replace the
 * lookup through SetWallpaperLookup and install the fetcher with InstallWallpaperFetcher. TearDown
 * clears both, along with the shell hooks, so later tests see the defaults.
 */
#include "app/CalidrexDecla.h"
#include "MessageRecorder.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"
#include "TestEnvironment.h"
#include "app/gui/Wallpaper.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first; an ASSERT failure here only returns from this helper, and the
// calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file reads as an empty array, so the comparison fails instead of the
// test stopping.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Wallpaper : public testing::Test {
protected:
    void TearDown() override
    {
        SetWallpaperLookup(nullptr);
        SetWallpaperFetcher(nullptr);
        ShellHooks() = TShellHooks();
    }
};

} // namespace

// The value may be wrapped in single or double quotes and end in a newline. File URIs are
// percent-decoded (%20 becomes a space) and plain absolute paths pass. Empty values, other URL
// schemes, relative paths and error text all give an empty path.
TEST_F(Wallpaper, SettingValueToFile)
{
    struct Case {
        const char* value;
        const char* file;
    };
    const Case cases[] = {
        {"'file:///usr/share/backgrounds/gnome/adwaita-l.jpg'", "/usr/share/backgrounds/gnome/adwaita-l.jpg"},
        {"'file:///home/u/My%20Pictures/sea.png'\n", "/home/u/My Pictures/sea.png"},
        {"\"file:///home/u/it's.jpg\"", "/home/u/it's.jpg"},
        {"'/home/u/plain.jpg'", "/home/u/plain.jpg"},
        {"''", ""},
        {"'https://example.com/a.jpg'", ""},
        {"'relative/a.jpg'", ""},
        {"No such schema “org.gnome.desktop.background”", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WallpaperFileFromSetting(QString::fromUtf8(c.value)), QString::fromUtf8(c.file)) << c.value;
}

TEST_F(Wallpaper, PictureIsUsedInPlaceAndNoUserFileIsTouched)
{
    const QString picture = TestUserFolder() + QStringLiteral("/pictures/sea.jpg");
    WriteFile(picture, "picture bytes");
    // A file of the user with the name the wallpaper copy would get.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The decoy must keep its contents, and the downloads folder must hold nothing else, which
    // shows that no copy was written there.
    const QString users = downloads + QStringLiteral("/sea.jpg.jpg");
    WriteFile(users, "the user's own file");
    SetWallpaperLookup([&] { return picture; });
    MessageRecorder messages;

    QString path;
    EXPECT_TRUE(WindowsWallpaperPicture(path));
    EXPECT_EQ(path, picture);
    EXPECT_EQ(ScreenInfo.NewName, picture);
    EXPECT_EQ(ReadFile(picture), QByteArray("picture bytes"));
    EXPECT_EQ(ReadFile(users), QByteArray("the user's own file"));
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList{QStringLiteral("sea.jpg.jpg")});
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(Wallpaper, MissingPictureWarns)
{
    // An empty lookup, a missing file and a folder all count as no picture: each gives exactly one
    // beep and one unlocalized warning, 1263.
    for (const QString& lookedUp : {QString(), TestUserFolder() + QStringLiteral("/nothing-here.jpg"), TestUserFolder()}) {
        SetWallpaperLookup([&] { return lookedUp; });
        int beeps = 0;
        ShellHooks().Beep = [&](TBeepKind) { ++beeps; };
        MessageRecorder messages;
        QString path;
        EXPECT_FALSE(WindowsWallpaperPicture(path)) << qPrintable(lookedUp);
        EXPECT_EQ(beeps, 1);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.Has(1263));
        EXPECT_EQ(messages.messages[0].type, mtWarning);
        EXPECT_FALSE(messages.messages[0].localized);
    }
}

TEST_F(Wallpaper, WorkspaceSettingsFetchTheDesktopPicture)
{
    const QString picture = TestUserFolder() + QStringLiteral("/pictures/hills.png");
    WriteFile(picture, "png");
    SetWallpaperLookup([&] { return picture; });
    InstallWallpaperFetcher();
    QString path = QStringLiteral("/old/picture.jpg");
    int kind = 0;
    QString folder;
    // With nothing stored for the workspace, the fetcher supplies the wallpaper path, replacing
    // the old value passed in.
    ReadWorkspaceSettings(path, kind, folder); // nothing stored: the wallpaper
    EXPECT_EQ(path, picture);
}
