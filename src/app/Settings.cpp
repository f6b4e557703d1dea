/*
 * Reads and writes the per-user settings under SettingsKey, each setting in its own sub-key. Every
 * free Read* and Write* function opens a fresh TRegistryIni. The readers go through
 * TSettingsReader, which returns the absent default when the sub-key is missing and otherwise
 * hands the missing default to the registry read. The grouped readers, such as
 * ReadGraphicSettings, fill program globals in place. Their writers push every value through one
 * TRegistryIni and check its Failed state once at the end. The file also holds helpers for the
 * start folder, file paths and exception names, plus the optional wallpaper fetcher that
 * ReadWorkspaceSettings calls.
 */
#include "app/Settings.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "platform/RegistryIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

// Holds "Arial" until ReadGraphicSettings runs, which is the same value that reader falls back to.
QString FontNaamMain = QStringLiteral("Arial");
bool PrinterPortrait = true;

namespace {

// A function-local static is built on its first call, whatever the order of static initialisation
// across files. It stays empty until SetWallpaperFetcher installs a function.
std::function<void(QString&)>& WallpaperFetcher()
{
    static std::function<void(QString&)> fetcher;
    return fetcher;
}

// One open settings key with the read pattern of two defaults.
class TSettingsReader {
public:
    // Each instance opens its own TRegistryIni on the key, SettingsKey unless another key is
    // given.
    explicit TSettingsReader(const QString& key = SettingsKey) : reg_(key) {}

    bool Exists(const QString& section) const { return reg_.SectionExists(section); }
    // Exists is checked on every call, so the two defaults split as follows: with no sub-key the
    // result is `absent`; with the sub-key present, `missing` goes to the registry read as its
    // fallback.
    bool Bool(const QString& section, const QString& ident, bool absent, bool missing) const
    {
        return Exists(section) ? reg_.ReadBool(section, ident, missing) : absent;
    }
    int Integer(const QString& section, const QString& ident, int absent, int missing) const
    {
        return Exists(section) ? reg_.ReadInteger(section, ident, missing) : absent;
    }
    // The checked variants differ only in the registry call they make. Per the header, a stored
    // value of the wrong kind raises ESettingsReadError, and that exception passes through here
    // uncaught.
    bool CheckedBool(const QString& section, const QString& ident, bool absent, bool missing) const
    {
        return Exists(section) ? reg_.ReadBoolChecked(section, ident, missing) : absent;
    }
    int CheckedInteger(const QString& section, const QString& ident, int absent, int missing) const
    {
        return Exists(section) ? reg_.ReadIntegerChecked(section, ident, missing) : absent;
    }
    double Float(const QString& section, const QString& ident, double absent, double missing) const
    {
        return Exists(section) ? reg_.ReadFloat(section, ident, missing) : absent;
    }
    QString String(const QString& section, const QString& ident, const QString& absent,
                   const QString& missing) const
    {
        return Exists(section) ? reg_.ReadString(section, ident, missing) : absent;
    }

private:
    TRegistryIni reg_;
};

// With no fetcher installed this does nothing, so path keeps its incoming value.
void FetchWallpaper(QString& path)
{
    if (WallpaperFetcher())
        WallpaperFetcher()(path);
}

} // namespace

// ---------------------------------------------------------------------------

bool SettingExists(const QString& section)
{
    // A temporary reader per call means every read opens the key anew, and no state is kept
    // between calls.
    return TSettingsReader().Exists(section);
}

bool ReadSettingBool(const QString& section, const QString& ident, bool absentDefault, bool missingDefault)
{
    return TSettingsReader().Bool(section, ident, absentDefault, missingDefault);
}

int ReadSettingInteger(const QString& section, const QString& ident, int absentDefault, int missingDefault)
{
    return TSettingsReader().Integer(section, ident, absentDefault, missingDefault);
}

bool ReadSettingBoolChecked(const QString& section, const QString& ident, bool absentDefault, bool missingDefault)
{
    return TSettingsReader().CheckedBool(section, ident, absentDefault, missingDefault);
}

int ReadSettingIntegerChecked(const QString& section, const QString& ident, int absentDefault, int missingDefault)
{
    return TSettingsReader().CheckedInteger(section, ident, absentDefault, missingDefault);
}

double ReadSettingFloat(const QString& section, const QString& ident, double absentDefault, double missingDefault)
{
    return TSettingsReader().Float(section, ident, absentDefault, missingDefault);
}

QString ReadSettingString(const QString& section, const QString& ident, const QString& absentDefault,
                          const QString& missingDefault)
{
    return TSettingsReader().String(section, ident, absentDefault, missingDefault);
}

// Writers make no existence check. The value goes straight to a new TRegistryIni, whose result is
// returned.
bool WriteSettingBool(const QString& section, const QString& ident, bool value)
{
    return TRegistryIni(SettingsKey).WriteBool(section, ident, value);
}

bool WriteSettingInteger(const QString& section, const QString& ident, int value)
{
    return TRegistryIni(SettingsKey).WriteInteger(section, ident, value);
}

bool WriteSettingFloat(const QString& section, const QString& ident, double value)
{
    return TRegistryIni(SettingsKey).WriteFloat(section, ident, value);
}

bool WriteSettingString(const QString& section, const QString& ident, const QString& value)
{
    return TRegistryIni(SettingsKey).WriteString(section, ident, value);
}

// ---------------------------------------------------------------------------

QString ProgramStartDirectory()
{
    // Once a QCoreApplication exists, Qt supplies the folder. Before that, the executable's path
    // is resolved from the /proc/self/exe link, which exists on Linux.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath();
}

QString ExtractFilePath(const QString& fileName)
{
    // lastIndexOf gives -1 when there is no "/", so left(0) is empty. For "/a/b.txt" the index is
    // 2, and left(3) gives "/a/".
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExceptionClassName(const std::exception& e)
{
    // typeid on a reference to a polymorphic type gives the dynamic type, so a derived exception
    // reports its own name.
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc; status 0 means success.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // If demangling fails, the raw mangled name is used instead.
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // free on a null pointer does nothing, so this is correct whether or not demangling succeeded.
    std::free(demangled);
    return name;
}

// ---------------------------------------------------------------------------
// Figure and three-dimensional-view settings

void ReadGraphicSettings()
{
    // One reader serves all values below, so the key is opened once.
    const TSettingsReader r;
    // Each flag uses its own name both as the sub-key and as the value name.
    auto flag = [&](const char* name, bool absent, bool missing) {
        const QString n = QString::fromLatin1(name);
        return r.Bool(n, n, absent, missing);
    };

    Model3D.KnoopnummersPlotten = flag("KnopenPlotten", true, false);
    Model3D.KnoopnummersIndicatie = flag("KnoopIndicaties", true, false);
    Model3D.DiameterKnopen = r.Integer(QStringLiteral("KnoopDiameter"), QStringLiteral("CodeKnoopDiameter"), 1, 1);
    Model3D.VolumeEntiteitenTonen = flag("VolumeEntiteitenTonen", true, false);
    Model3D.OvergangSymbolenTonen = flag("OvergangSymbolenTonen", true, false);
    AxisNormals3D[1] = flag("NormaleRichtingAssen1", true, false);
    AxisNormals3D[2] = flag("NormaleRichtingAssen2", true, false);
    AxisNormals3D[3] = flag("NormaleRichtingAssen3", true, false);
    // This flag and the two others read with (true, true) stay on even when the sub-key exists
    // without a value. Most flags here fall to false in that case.
    DrawAxes3D = flag("AssenTekenen3D", true, true);
    AxisDivisions3D = flag("AsVerdeling3D", true, true);
    Model3D.Rasterlijnen = flag("RasterTonen3D", true, false);
    FullScreen3D = flag("GeheleScherm3D", true, true);
    ClipboardAsMetafile = flag("VectorFormatToClipboard", false, false);
    Model3D.OverallesSchalen = flag("OverallesSchalen", true, false);
    // Stored as an integer where only 1 means portrait. Any other stored number gives landscape,
    // and a missing value gives 1.
    PrinterPortrait =
        r.Integer(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"), 1, 1) == 1;
    Model3D.WelkVlakKnopenZichtbaar =
        r.Integer(QStringLiteral("WelkVlakKnopenZichtbaar"), QStringLiteral("WelkVlakKnopenZichtbaar"), 0, 0);
    Model3D.GifAnimatie = flag("GifAnimatie", false, false);

    // The three font values share one sub-key, unlike the one-sub-key-per-flag pattern above.
    const QString font = QStringLiteral("AlgemeneFontEigenschappen");
    FontNaamMain = r.String(font, QStringLiteral("AlgemeneFontNaam"), QStringLiteral("Arial"), QStringLiteral("Arial"));
    FigureFontSize = r.Integer(font, QStringLiteral("AlgemeneFontGrootte"), 10, 10);
    FontWasReset = r.Bool(font, QStringLiteral("FontOpnieuwIngesteld"), false, false);
}

bool WriteGraphicSettings()
{
    // One registry object carries every write. The individual results are ignored, and only
    // Failed() is checked at the end.
    TRegistryIni reg(SettingsKey);
    auto flag = [&](const char* name, bool value) {
        const QString n = QString::fromLatin1(name);
        reg.WriteBool(n, n, value);
    };

    // The names must match those in ReadGraphicSettings exactly, otherwise the next read falls
    // back to the defaults.
    flag("KnopenPlotten", Model3D.KnoopnummersPlotten);
    flag("KnoopIndicaties", Model3D.KnoopnummersIndicatie);
    reg.WriteInteger(QStringLiteral("KnoopDiameter"), QStringLiteral("CodeKnoopDiameter"), Model3D.DiameterKnopen);
    flag("VolumeEntiteitenTonen", Model3D.VolumeEntiteitenTonen);
    flag("OvergangSymbolenTonen", Model3D.OvergangSymbolenTonen);
    flag("NormaleRichtingAssen1", AxisNormals3D[1]);
    flag("NormaleRichtingAssen2", AxisNormals3D[2]);
    flag("NormaleRichtingAssen3", AxisNormals3D[3]);
    flag("AssenTekenen3D", DrawAxes3D);
    flag("AsVerdeling3D", AxisDivisions3D);
    flag("RasterTonen3D", Model3D.Rasterlijnen);
    flag("GeheleScherm3D", FullScreen3D);
    flag("VectorFormatToClipboard", ClipboardAsMetafile);
    flag("OverallesSchalen", Model3D.OverallesSchalen);
    // Written as 1 or 0, the mapping the reader expects.
    reg.WriteInteger(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"),
                     PrinterPortrait ? 1 : 0);
    reg.WriteInteger(QStringLiteral("WelkVlakKnopenZichtbaar"), QStringLiteral("WelkVlakKnopenZichtbaar"),
                     Model3D.WelkVlakKnopenZichtbaar);
    flag("GifAnimatie", Model3D.GifAnimatie);

    const QString font = QStringLiteral("AlgemeneFontEigenschappen");
    reg.WriteString(font, QStringLiteral("AlgemeneFontNaam"), FontNaamMain);
    reg.WriteInteger(font, QStringLiteral("AlgemeneFontGrootte"), FigureFontSize);
    reg.WriteBool(font, QStringLiteral("FontOpnieuwIngesteld"), FontWasReset);
    return !reg.Failed();
}

void ReadVectorClipboardSetting()
{
    // Same key as in ReadGraphicSettings, read here without touching the other globals.
    ClipboardAsMetafile = ReadSettingBool(QStringLiteral("VectorFormatToClipboard"),
                                          QStringLiteral("VectorFormatToClipboard"), false, false);
}

bool WriteVectorClipboardSetting()
{
    return WriteSettingBool(QStringLiteral("VectorFormatToClipboard"), QStringLiteral("VectorFormatToClipboard"),
                            ClipboardAsMetafile);
}

// ---------------------------------------------------------------------------
// Folders

QString ReadExampleDirectory()
{
    const QString n = QStringLiteral("ExampleDirectory");
    // ExampleFolder applies both when the sub-key is missing and when the value is.
    return ReadSettingString(n, n, ExampleFolder, ExampleFolder);
}

bool WriteExampleDirectory(const QString& FileName)
{
    // An empty name writes nothing and counts as success, so the stored folder stays as it was.
    if (FileName.isEmpty())
        return true;
    const QString n = QStringLiteral("ExampleDirectory");
    // Only the folder is stored, with its trailing "/": "/data/job.cal" stores "/data/".
    return WriteSettingString(n, n, ExtractFilePath(FileName));
}

QString ReadInputFolder()
{
    const QString n = QStringLiteral("InvoerBestanden");
    // The working directory is taken at each call, so the default follows it.
    const QString current = QDir::currentPath();
    return ReadSettingString(n, n, current, current);
}

bool SaveInputFolder(const QString& FileName)
{
    if (FileName.isEmpty())
        return true;
    const QString n = QStringLiteral("InvoerBestanden");
    return WriteSettingString(n, n, ExtractFilePath(FileName));
}

QString ReadMaterialDataFolder(const QString& Default)
{
    const QString n = QStringLiteral("DirectoryEigenschappenData");
    return ReadSettingString(n, n, Default, Default);
}

// Unlike the two writers above, there is no empty-name check: an empty FileName stores an empty
// string.
bool WriteMaterialDataFolder(const QString& FileName)
{
    const QString n = QStringLiteral("DirectoryEigenschappenData");
    return WriteSettingString(n, n, ExtractFilePath(FileName));
}

// ---------------------------------------------------------------------------
// Workspace background

void ReadWorkspaceSettings(QString& Path, int& Kind, QString& DirectoryWerkblad)
{
    // A failed checked read, or an exception from the fetcher, is reported through ShowCaughtError
    // and not passed to the caller.
    try {
        const QString section = QStringLiteral("WeergaveWerkbladCalidrex");
        const TSettingsReader r;
        if (r.Exists(section)) {
            // Read whole before anything changes: a failed read keeps all three.
            const int kind = r.CheckedInteger(section, QStringLiteral("Type_Afbeelding"), 3, 3);
            DirectoryWerkblad = r.String(section, QStringLiteral("WerkbladDirectory"), DirectoryWerkblad,
                                         DirectoryWerkblad);
            Path = r.String(section, QStringLiteral("NaamWerkbladBitmap"), Path, Path);
            // Kind is assigned only after both strings are read, so a raise from the checked read
            // leaves all three outputs untouched.
            Kind = kind;
            // Only kind 3 replaces Path with the fetched wallpaper; any other kind keeps the
            // stored picture name.
            if (Kind == 3)
                FetchWallpaper(Path);
        } else {
            // With no sub-key, Kind and DirectoryWerkblad keep their incoming values and only Path
            // may change.
            FetchWallpaper(Path);
        }
    } catch (const std::exception& e) {
        // The message from what() is decoded as local 8-bit text.
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowCaughtError(QStringLiteral("Exception"), QString());
    }
}

bool WriteWorkspaceSettings(int Kind, const QString& DirectoryWerkblad, const QString& PictureName)
{
    const QString section = QStringLiteral("WeergaveWerkbladCalidrex");
    TRegistryIni reg(SettingsKey);
    reg.WriteInteger(section, QStringLiteral("Type_Afbeelding"), Kind);
    reg.WriteString(section, QStringLiteral("WerkbladDirectory"), DirectoryWerkblad);
    // An empty picture name is skipped, so the name stored earlier survives.
    if (!PictureName.isEmpty())
        reg.WriteString(section, QStringLiteral("NaamWerkbladBitmap"), PictureName);
    return !reg.Failed();
}

void SetWallpaperFetcher(std::function<void(QString& Path)> fetcher)
{
    // Replaces any earlier fetcher; an empty function switches fetching off again.
    WallpaperFetcher() = std::move(fetcher);
}

// ---------------------------------------------------------------------------
// Start-up settings of the main window

bool ReadLanguageSetting()
{
    const QString n = QStringLiteral("TaalInstelling");
    // Both defaults are false, so only a stored true selects Dutch.
    return ReadSettingBool(n, n, false, false);
}

bool WriteLanguageSetting(bool Dutch)
{
    const QString n = QStringLiteral("TaalInstelling");
    return WriteSettingBool(n, n, Dutch);
}

bool ReadDimensionSetting()
{
    const QString n = QStringLiteral("Dimensie");
    return ReadSettingBool(n, n, false, false);
}

bool WriteDimensionSetting(bool ThreeDimensional)
{
    const QString n = QStringLiteral("Dimensie");
    return WriteSettingBool(n, n, ThreeDimensional);
}

void ReadScreenRatioSettings()
{
    const TSettingsReader r;
    const QString automatic = QStringLiteral("AutomatischeSchermVerhouding");
    const QString height = QStringLiteral("SchermHoogteVerhouding");
    UseActualScreenHeight = r.Bool(automatic, automatic, true, true);
    // DesignScreenHeight serves both when the sub-key is missing and when the value is.
    ChosenScreenHeight = r.Integer(height, height, DesignScreenHeight, DesignScreenHeight);
}

bool WriteScreenRatioSettings()
{
    TRegistryIni reg(SettingsKey);
    const QString automatic = QStringLiteral("AutomatischeSchermVerhouding");
    const QString height = QStringLiteral("SchermHoogteVerhouding");
    reg.WriteBool(automatic, automatic, UseActualScreenHeight);
    reg.WriteInteger(height, height, ChosenScreenHeight);
    return !reg.Failed();
}

TKeyboardSettings LoadKeyboardSettings()
{
    const TSettingsReader r;
    const QString section = QStringLiteral("KeyboardAfmetingen");
    TKeyboardSettings k;
    // Both values live in one sub-key; each falls back to the struct's own initial value.
    k.ZoomFactorKeyBoard = r.Float(section, QStringLiteral("ZoomFactorKeyBoard"), 1.0, 1.0);
    k.TouchKeyBoardVisible = r.Bool(section, QStringLiteral("TouchKeyBoardVisible"), false, false);
    return k;
}

bool StoreKeyboardSettings(const TKeyboardSettings& settings)
{
    TRegistryIni reg(SettingsKey);
    const QString section = QStringLiteral("KeyboardAfmetingen");
    reg.WriteFloat(section, QStringLiteral("ZoomFactorKeyBoard"), settings.ZoomFactorKeyBoard);
    reg.WriteBool(section, QStringLiteral("TouchKeyBoardVisible"), settings.TouchKeyBoardVisible);
    return !reg.Failed();
}

// ---------------------------------------------------------------------------
// Recent files

QString FolderRecentFilesKey(const QString& StartDirectory)
{
    // The older key for recent files is the program folder with a fixed file name appended.
    return StartDirectory + QStringLiteral("/CalidrexRead.INI");
}

QStringList ReadRecentFiles()
{
    const QString section = QStringLiteral("MRUG");
    // A list kept by an older version under its program folder is taken over
    // until the user's own list is first written.
    const TRegistryIni user(SettingsKey);
    const TRegistryIni folder(FolderRecentFilesKey(ProgramStartDirectory()));
    // The choice rests only on whether the user's section exists, so once it has been written,
    // even with all entries empty, the folder list is never read. The two lists are never merged.
    const TRegistryIni& reg = user.SectionExists(section) ? user : folder;
    QStringList files;
    // The bound is inclusive, giving RecentFilesMaxIndex + 1 entries. A missing value becomes an
    // empty string, so each entry keeps its position.
    for (int k = 0; k <= RecentFilesMaxIndex; ++k)
        files += reg.ReadString(section, QString::number(k), QString());
    return files;
}

bool WriteRecentFiles(const QStringList& Files)
{
    TRegistryIni reg(SettingsKey);
    // value(k) returns an empty string past the end of Files, so a shorter list clears the
    // remaining slots. Entries beyond RecentFilesMaxIndex are not written.
    for (int k = 0; k <= RecentFilesMaxIndex; ++k)
        reg.WriteString(QStringLiteral("MRUG"), QString::number(k), Files.value(k));
    return !reg.Failed();
}

// ---------------------------------------------------------------------------
// Web addresses and the calculator

QString ReadVersionFileAddress()
{
    const QString n = QStringLiteral("VersieBestandAdres");
    // Surrounding blanks are trimmed after the read. A value of only blanks becomes empty, which
    // the header says switches the update check off.
    return ReadSettingString(n, n, DefaultVersionFileAddress, DefaultVersionFileAddress).trimmed();
}

bool WriteVersionFileAddress(const QString& Address)
{
    const QString n = QStringLiteral("VersieBestandAdres");
    // Stored as given; trimming happens only on read.
    return WriteSettingString(n, n, Address);
}

QString ReadHomePageAddress()
{
    const QString n = QStringLiteral("HomePaginaAdres");
    return ReadSettingString(n, n, DefaultHomePageAddress, DefaultHomePageAddress).trimmed();
}

bool WriteHomePageAddress(const QString& Address)
{
    const QString n = QStringLiteral("HomePaginaAdres");
    return WriteSettingString(n, n, Address);
}

QString ReadCalculatorProgram()
{
    const QString n = QStringLiteral("Rekenmachine");
    // Empty when nothing is stored, and trimmed like the addresses.
    return ReadSettingString(n, n, QString(), QString()).trimmed();
}

bool WriteCalculatorProgram(const QString& Program)
{
    const QString n = QStringLiteral("Rekenmachine");
    return WriteSettingString(n, n, Program);
}
