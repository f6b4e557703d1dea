/*
 * Checks the readers and writers of the stored user settings against a TRegistryIni under
 * SettingsKey. It covers defaults on an empty store, defaults when a sub-key lacks its value or
 * holds the wrong kind, exact round trips, case-insensitive names, folder extraction, the
 * workspace background and the recent-file list. GraphicFlags drives the Boolean graphic settings
 * from one table, and ScrambleGraphicSettings puts each graphic global away from the empty-store
 * result so every check proves the read assigned it. Raw reads stored text directly, and
 * MessageRecorder shows which reads report nothing.
 */
#include "app/CalidrexDecla.h"
#include "MessageRecorder.h"
#include "app/NumberFormat.h"
#include "platform/RegistryIni.h"
#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace {

// The Boolean settings of the figure and 3D views: sub-key (and value), the
// variable, and the defaults for a missing sub-key and for a missing value.
struct FlagRow {
    const char* name;
    // Returns a reference to the global, so one row can both set and check it.
    std::function<bool&()> var;
    // absent is the value with no sub-key, missing the value when the sub-key exists without this
    // value; KnopenPlotten gives true and false.
    bool absent, missing;
};

std::vector<FlagRow> GraphicFlags()
{
    return {
        {"KnopenPlotten", [] () -> bool& { return Model3D.KnoopnummersPlotten; }, true, false},
        {"KnoopIndicaties", [] () -> bool& { return Model3D.KnoopnummersIndicatie; }, true, false},
        {"VolumeEntiteitenTonen", [] () -> bool& { return Model3D.VolumeEntiteitenTonen; }, true, false},
        {"OvergangSymbolenTonen", [] () -> bool& { return Model3D.OvergangSymbolenTonen; }, true, false},
        {"NormaleRichtingAssen1", [] () -> bool& { return AxisNormals3D[1]; }, true, false},
        {"NormaleRichtingAssen2", [] () -> bool& { return AxisNormals3D[2]; }, true, false},
        {"NormaleRichtingAssen3", [] () -> bool& { return AxisNormals3D[3]; }, true, false},
        {"AssenTekenen3D", [] () -> bool& { return DrawAxes3D; }, true, true},
        {"AsVerdeling3D", [] () -> bool& { return AxisDivisions3D; }, true, true},
        {"RasterTonen3D", [] () -> bool& { return Model3D.Rasterlijnen; }, true, false},
        {"GeheleScherm3D", [] () -> bool& { return FullScreen3D; }, true, true},
        {"VectorFormatToClipboard", [] () -> bool& { return ClipboardAsMetafile; }, false, false},
        {"OverallesSchalen", [] () -> bool& { return Model3D.OverallesSchalen; }, true, false},
        {"GifAnimatie", [] () -> bool& { return Model3D.GifAnimatie; }, false, false},
    };
}

void ScrambleGraphicSettings()
{
    // Each flag goes to the opposite of its empty-store value.
    for (const FlagRow& row : GraphicFlags())
        row.var() = !row.absent;
    // The other values also differ from their defaults (1, 0, portrait, Arial, 10, false);
    // GraphicSettingsRoundTrip writes these and reads them back.
    Model3D.DiameterKnopen = 7;
    Model3D.WelkVlakKnopenZichtbaar = 5;
    PrinterPortrait = false;
    FontNaamMain = QStringLiteral("Courier");
    FigureFontSize = 3;
    FontWasReset = true;
}

QString Raw(const char* section, const char* ident)
{
    return TRegistryIni(SettingsKey).ReadString(QString::fromLatin1(section), QString::fromLatin1(ident),
                                                QStringLiteral("<none>"));
}

} // namespace

// With nothing stored, each reader gives its default and reports nothing.
TEST(Settings, FreshUserGetsEveryDefault)
{
    MessageRecorder messages;

    EXPECT_FALSE(ReadLanguageSetting());
    EXPECT_FALSE(ReadDimensionSetting());

    UseActualScreenHeight = false;
    ChosenScreenHeight = 600;
    ReadScreenRatioSettings();
    EXPECT_TRUE(UseActualScreenHeight);
    EXPECT_EQ(ChosenScreenHeight, 1080);

    const TKeyboardSettings keyboard = LoadKeyboardSettings();
    EXPECT_EQ(keyboard.ZoomFactorKeyBoard, 1.0);
    EXPECT_FALSE(keyboard.TouchKeyBoardVisible);

    ScrambleGraphicSettings();
    ReadGraphicSettings();
    for (const FlagRow& row : GraphicFlags())
        EXPECT_EQ(row.var(), row.absent) << row.name;
    EXPECT_EQ(Model3D.DiameterKnopen, 1);
    EXPECT_EQ(Model3D.WelkVlakKnopenZichtbaar, 0);
    EXPECT_TRUE(PrinterPortrait);
    EXPECT_EQ(FontNaamMain, QStringLiteral("Arial"));
    EXPECT_EQ(FigureFontSize, 10);
    EXPECT_FALSE(FontWasReset);

    ClipboardAsMetafile = true;
    ReadVectorClipboardSetting();
    EXPECT_FALSE(ClipboardAsMetafile);

    // Wallpaper background: the wallpaper is fetched, the kind stays.
    int fetched = 0;
    // The fetcher is installed only around this read; it replaces the path while the given folder
    // is kept.
    SetWallpaperFetcher([&](QString& path) {
        ++fetched;
        path = QStringLiteral("/wallpaper.jpg");
    });
    QString path = QStringLiteral("given.jpg"), folder = QStringLiteral("/pictures");
    int kind = 3;
    ReadWorkspaceSettings(path, kind, folder);
    SetWallpaperFetcher(nullptr);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(path, QStringLiteral("/wallpaper.jpg"));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(folder, QStringLiteral("/pictures"));

    // The example and input folders default to ExampleFolder and the working folder, and the
    // material folder to the argument given.
    EXPECT_EQ(ReadExampleDirectory(), ExampleFolder);
    EXPECT_EQ(ReadInputFolder(), QDir::currentPath());
    EXPECT_EQ(ReadMaterialDataFolder(QStringLiteral("../data/")), QStringLiteral("../data/"));
    const QStringList recent = ReadRecentFiles();
    // The list has RecentFilesMaxIndex + 1 entries, with empty ones for unused places.
    ASSERT_EQ(recent.size(), RecentFilesMaxIndex + 1);
    for (const QString& f : recent)
        EXPECT_TRUE(f.isEmpty());

    EXPECT_EQ(messages.Count(), 0);
}

// Each sub-key gets only an unrelated value "Other", so every read meets a present sub-key without
// its value: flags take their missing default, and the other settings their plain defaults.
TEST(Settings, SubKeyWithoutItsValueGivesTheValueDefault)
{
    {
        TRegistryIni reg(SettingsKey);
        for (const FlagRow& row : GraphicFlags())
            reg.WriteString(QString::fromLatin1(row.name), QStringLiteral("Other"), QStringLiteral("1"));
        for (const char* s : {"KnoopDiameter", "GrafischeRichting", "WelkVlakKnopenZichtbaar",
                              "AlgemeneFontEigenschappen", "KeyboardAfmetingen", "AutomatischeSchermVerhouding"})
            reg.WriteString(QString::fromLatin1(s), QStringLiteral("Other"), QStringLiteral("1"));
    }
    ScrambleGraphicSettings();
    ReadGraphicSettings();
    for (const FlagRow& row : GraphicFlags())
        EXPECT_EQ(row.var(), row.missing) << row.name;
    EXPECT_FALSE(Model3D.KnoopnummersPlotten);
    EXPECT_EQ(Model3D.DiameterKnopen, 1);
    EXPECT_EQ(Model3D.WelkVlakKnopenZichtbaar, 0);
    EXPECT_TRUE(PrinterPortrait);
    EXPECT_EQ(FontNaamMain, QStringLiteral("Arial"));
    EXPECT_EQ(FigureFontSize, 10);
    EXPECT_FALSE(FontWasReset);

    const TKeyboardSettings keyboard = LoadKeyboardSettings();
    EXPECT_EQ(keyboard.ZoomFactorKeyBoard, 1.0);
    EXPECT_FALSE(keyboard.TouchKeyBoardVisible);
    UseActualScreenHeight = false;
    ReadScreenRatioSettings();
    EXPECT_TRUE(UseActualScreenHeight);
}

// Each value is stored in a kind its reader does not expect: a float for a flag, text for a
// number, three bytes for a flag, or a height of 99999999999. Each reads as its default, and
// unlike the number-format settings nothing is reported.
TEST(Settings, ValuesOfTheWrongKindReadAsTheirDefaults)
{
    {
        TRegistryIni reg(SettingsKey);
        reg.WriteFloat(QStringLiteral("KnopenPlotten"), QStringLiteral("KnopenPlotten"), 1.0);
        reg.WriteString(QStringLiteral("KnoopDiameter"), QStringLiteral("CodeKnoopDiameter"), QStringLiteral("big"));
        reg.WriteString(QStringLiteral("AssenTekenen3D"), QStringLiteral("AssenTekenen3D"), QStringLiteral("yes"));
        reg.WriteFloat(QStringLiteral("AlgemeneFontEigenschappen"), QStringLiteral("AlgemeneFontNaam"), 2.0);
        reg.WriteString(QStringLiteral("KeyboardAfmetingen"), QStringLiteral("ZoomFactorKeyBoard"), QStringLiteral("2"));
        reg.WriteBinary(QStringLiteral("KeyboardAfmetingen"), QStringLiteral("TouchKeyBoardVisible"), QByteArray(3, 'x'));
        reg.WriteString(QStringLiteral("SchermHoogteVerhouding"), QStringLiteral("SchermHoogteVerhouding"),
                        QStringLiteral("99999999999"));
        reg.WriteFloat(QStringLiteral("TaalInstelling"), QStringLiteral("TaalInstelling"), 1.0);
        reg.WriteFloat(QStringLiteral("InvoerBestanden"), QStringLiteral("InvoerBestanden"), 1.0);
    }
    MessageRecorder messages;
    ScrambleGraphicSettings();
    ReadGraphicSettings();
    EXPECT_FALSE(Model3D.KnoopnummersPlotten);
    EXPECT_EQ(Model3D.DiameterKnopen, 1);
    // "yes" is not read as a flag either; DrawAxes3D ends true because that is its default.
    EXPECT_TRUE(DrawAxes3D);
    EXPECT_EQ(FontNaamMain, QStringLiteral("Arial"));

    const TKeyboardSettings keyboard = LoadKeyboardSettings();
    EXPECT_EQ(keyboard.ZoomFactorKeyBoard, 1.0);
    EXPECT_FALSE(keyboard.TouchKeyBoardVisible);
    ChosenScreenHeight = 5;
    ReadScreenRatioSettings();
    EXPECT_EQ(ChosenScreenHeight, 1080);
    EXPECT_FALSE(ReadLanguageSetting());
    EXPECT_EQ(ReadInputFolder(), QDir::currentPath());
    EXPECT_EQ(messages.Count(), 0);
}

TEST(Settings, GraphicSettingsRoundTrip)
{
    // The scrambled values are written, and Raw then shows their stored form: landscape as
    // orientation code 0, with the diameter and font name as text.
    ScrambleGraphicSettings();
    ASSERT_TRUE(WriteGraphicSettings());
    EXPECT_EQ(Raw("GrafischeRichting", "CodeDirectionGrafics"), QStringLiteral("0"));
    EXPECT_EQ(Raw("KnoopDiameter", "CodeKnoopDiameter"), QStringLiteral("7"));
    EXPECT_EQ(Raw("AlgemeneFontEigenschappen", "AlgemeneFontNaam"), QStringLiteral("Courier"));

    // Each flag is set to its empty-store value, the opposite of what was written, so the read
    // must restore all of them.
    for (const FlagRow& row : GraphicFlags())
        row.var() = row.absent;
    PrinterPortrait = true;
    FontNaamMain.clear();
    ReadGraphicSettings();
    for (const FlagRow& row : GraphicFlags())
        EXPECT_EQ(row.var(), !row.absent) << row.name;
    EXPECT_EQ(Model3D.DiameterKnopen, 7);
    EXPECT_EQ(Model3D.WelkVlakKnopenZichtbaar, 5);
    EXPECT_FALSE(PrinterPortrait);
    EXPECT_EQ(FontNaamMain, QStringLiteral("Courier"));
    EXPECT_EQ(FigureFontSize, 3);
    EXPECT_TRUE(FontWasReset);

    // Any orientation code other than 1 is landscape.
    WriteSettingInteger(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"), 2);
    PrinterPortrait = true;
    ReadGraphicSettings();
    EXPECT_FALSE(PrinterPortrait);
    WriteSettingInteger(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"), 1);
    ReadGraphicSettings();
    EXPECT_TRUE(PrinterPortrait);

    // The vector-clipboard setting also stands alone.
    ClipboardAsMetafile = false;
    ASSERT_TRUE(WriteVectorClipboardSetting());
    ClipboardAsMetafile = true;
    // ReadGraphicSettings reads the clipboard flag too, so the stand-alone write is seen there.
    ReadGraphicSettings();
    EXPECT_FALSE(ClipboardAsMetafile);
}

TEST(Settings, AlignmentIsStoredAsTextInItsOwnSubKey)
{
    // Left alignment (prefix "-") is stored as the text "1" and right as "0", and the section
    // holds no other value.
    for (bool left : {false, true}) {
        AlignPrefix = left ? QStringLiteral("-") : QString();
        ASSERT_TRUE(WriteNumberFormatSettings());
        EXPECT_EQ(Raw("Uitlijnen", "Uitlijnen"), left ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(TRegistryIni(SettingsKey).ReadSection(QStringLiteral("Uitlijnen")),
                  QStringList{QStringLiteral("Uitlijnen")});
    }
    // The same write stores the format code and separator choice in their own sections.
    EXPECT_EQ(Raw("UitvoerNumeriekFormaat", "UitvoerNumeriekFormaat"), QStringLiteral("0"));
    EXPECT_EQ(Raw("DecimaalScheidingsTeken", "DecimaalScheidingsTeken"), QStringLiteral("0"));
}

// memcmp compares the bits, so -0.0 must not come back as 0.0, and the denormal and the largest
// double must survive unchanged; the visible flag is stored alongside each time.
TEST(Settings, KeyboardZoomRoundTripsBitForBit)
{
    const double values[] = {0.1, 1.0 / 3.0, 1.2345678901234567, -0.0, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max()};
    for (double v : values) {
        ASSERT_TRUE(StoreKeyboardSettings({v, true}));
        const TKeyboardSettings back = LoadKeyboardSettings();
        EXPECT_EQ(std::memcmp(&back.ZoomFactorKeyBoard, &v, sizeof v), 0) << v;
        EXPECT_TRUE(back.TouchKeyBoardVisible);
    }
}

TEST(Settings, NamesIgnoreLetterCase)
{
    // The section is written as "Bedrijfslogo" and found as "BedrijfsLogo", and "geenlogo" matches
    // "GeenLogo". The second write under another spelling updates the same section, so exactly one
    // section matches when compared without case.
    ASSERT_TRUE(WriteSettingBool(QStringLiteral("Bedrijfslogo"), QStringLiteral("GeenLogo"), true));
    EXPECT_TRUE(SettingExists(QStringLiteral("BedrijfsLogo")));
    EXPECT_TRUE(ReadSettingBool(QStringLiteral("BedrijfsLogo"), QStringLiteral("geenlogo"), false, false));
    WriteSettingBool(QStringLiteral("BedrijfsLogo"), QStringLiteral("GeenLogo"), false);
    EXPECT_FALSE(ReadSettingBool(QStringLiteral("Bedrijfslogo"), QStringLiteral("GeenLogo"), true, true));
    int logoSections = 0;
    for (const QString& s : TRegistryIni(SettingsKey).ReadSections())
        logoSections += s.compare(QStringLiteral("bedrijfslogo"), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(logoSections, 1);
}

TEST(Settings, StartUpValuesRoundTrip)
{
    // Both flags are stored, the language one as the text "1".
    ASSERT_TRUE(WriteLanguageSetting(true));
    ASSERT_TRUE(WriteDimensionSetting(true));
    EXPECT_TRUE(ReadLanguageSetting());
    EXPECT_TRUE(ReadDimensionSetting());
    EXPECT_EQ(Raw("TaalInstelling", "TaalInstelling"), QStringLiteral("1"));

    UseActualScreenHeight = false;
    ChosenScreenHeight = 768;
    // After writing, the switch and the height are set to other values, so the read must restore
    // both.
    ASSERT_TRUE(WriteScreenRatioSettings());
    UseActualScreenHeight = true;
    ChosenScreenHeight = 0;
    ReadScreenRatioSettings();
    EXPECT_FALSE(UseActualScreenHeight);
    EXPECT_EQ(ChosenScreenHeight, 768);
}

TEST(Settings, FoldersStoreTheFolderOfTheFileName)
{
    // Only the folder, with its trailing '/', is stored; an empty name leaves the stored folder as
    // it was.
    SaveInputFolder(QStringLiteral("/jobs/tunnel/wall.Calidrex"));
    EXPECT_EQ(ReadInputFolder(), QStringLiteral("/jobs/tunnel/"));
    SaveInputFolder(QString());
    EXPECT_EQ(ReadInputFolder(), QStringLiteral("/jobs/tunnel/"));

    WriteExampleDirectory(QStringLiteral("/examples/Example.Calidrex"));
    EXPECT_EQ(ReadExampleDirectory(), QStringLiteral("/examples/"));

    WriteMaterialDataFolder(QStringLiteral("/data/concrete.TempData"));
    // The argument is only the fallback, ignored once a folder is stored.
    EXPECT_EQ(ReadMaterialDataFolder(QStringLiteral("x")), QStringLiteral("/data/"));
}

TEST(Settings, WorkspaceBackground)
{
    int fetched = 0;
    SetWallpaperFetcher([&](QString& path) {
        ++fetched;
        path = QStringLiteral("/wallpaper.jpg");
    });

    // Kind 2 takes the stored picture path and folder and does not fetch.
    ASSERT_TRUE(WriteWorkspaceSettings(2, QStringLiteral("/pictures/"), QStringLiteral("/pictures/own.jpg")));
    QString path = QStringLiteral("given.jpg"), folder = QStringLiteral("/old/");
    int kind = 0;
    ReadWorkspaceSettings(path, kind, folder);
    EXPECT_EQ(fetched, 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(path, QStringLiteral("/pictures/own.jpg"));
    EXPECT_EQ(folder, QStringLiteral("/pictures/"));

    // Kind 3 keeps the stored name and fetches the wallpaper; an empty name is not written.
    ASSERT_TRUE(WriteWorkspaceSettings(3, QStringLiteral("/pictures/"), QString()));
    EXPECT_EQ(Raw("WeergaveWerkbladCalidrex", "NaamWerkbladBitmap"), QStringLiteral("/pictures/own.jpg"));
    ReadWorkspaceSettings(path, kind, folder);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(path, QStringLiteral("/wallpaper.jpg"));

    // A failing fetch is reported, not raised.
    SetWallpaperFetcher([](QString&) { throw std::runtime_error("no wallpaper"); });
    MessageRecorder messages;
    // The fetcher's exception is caught inside the read and becomes one message containing UI text
    // 1185, starting with the exception class and ending with its message.
    ReadWorkspaceSettings(path, kind, folder);
    SetWallpaperFetcher(nullptr);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Has(1185));
    EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral("std::runtime_error")));
    EXPECT_TRUE(messages.messages[0].text.endsWith(QStringLiteral("no wallpaper")));
}

// Two copies of the program in different folders show the user one list; a
// list an older version kept under its program folder is taken over once.
TEST(Settings, RecentFilesAreTheUsersWhateverTheProgramFolder)
{
    const QStringList older = {QStringLiteral("/jobs/old.Calidrex")};
    // An older list stored under the program folder's own key, in section MRUG, is read while the
    // user's settings hold none.
    TRegistryIni folder(FolderRecentFilesKey(ProgramStartDirectory()));
    ASSERT_TRUE(folder.WriteString(QStringLiteral("MRUG"), QStringLiteral("0"), older[0]));
    EXPECT_EQ(ReadRecentFiles().value(0), older[0]);

    // Once a list is written to the user's settings it is the one read, padded to
    // RecentFilesMaxIndex + 1 entries.
    ASSERT_TRUE(WriteRecentFiles({QStringLiteral("/jobs/a.Calidrex"), QStringLiteral("/jobs/b.Calidrex")}));
    const QStringList back = ReadRecentFiles();
    ASSERT_EQ(back.size(), RecentFilesMaxIndex + 1);
    EXPECT_EQ(back[0], QStringLiteral("/jobs/a.Calidrex"));
    EXPECT_EQ(back[1], QStringLiteral("/jobs/b.Calidrex"));
    EXPECT_TRUE(back[9].isEmpty());

    // Kept in the user's settings, not under a program folder.
    EXPECT_TRUE(SettingExists(QStringLiteral("MRUG")));
    // The older store is left as it was; FolderRecentFilesKey places it as CalidrexRead.INI in the
    // given folder.
    EXPECT_EQ(folder.ReadString(QStringLiteral("MRUG"), QStringLiteral("0"), QString()), older[0]);
    EXPECT_EQ(FolderRecentFilesKey(QStringLiteral("/opt/calidrex-a/bin")),
              QStringLiteral("/opt/calidrex-a/bin/CalidrexRead.INI"));
}
