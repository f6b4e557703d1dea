#pragma once
// The program's per-user settings. Every setting is a sub-key of the settings
// key "Calidrex.Instel" named after the setting, holding its value(s). Reading
// takes one default when the sub-key is missing and another when the sub-key
// exists without the value (or with a value of the wrong kind). Integers and
// Booleans are stored as text, reals as 8-byte binary doubles.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

inline const QString SettingsKey = QStringLiteral("Calidrex.Instel");

// ---------------------------------------------------------------------------
// Access to one value of the settings key. `absentDefault`: the sub-key is
// missing; `missingDefault`: the sub-key exists, the value does not or cannot be
// read. Writers create the sub-key and return false when the value did not reach
// the disk.
bool SettingExists(const QString& section);
bool ReadSettingBool(const QString& section, const QString& ident, bool absentDefault, bool missingDefault);
int ReadSettingInteger(const QString& section, const QString& ident, int absentDefault, int missingDefault);
// As above, but a value that is there and is no whole number (no Boolean)
// raises ESettingsReadError: for the readers that report a failed read.
bool ReadSettingBoolChecked(const QString& section, const QString& ident, bool absentDefault, bool missingDefault);
int ReadSettingIntegerChecked(const QString& section, const QString& ident, int absentDefault, int missingDefault);
double ReadSettingFloat(const QString& section, const QString& ident, double absentDefault, double missingDefault);
QString ReadSettingString(const QString& section, const QString& ident, const QString& absentDefault,
                          const QString& missingDefault);
bool WriteSettingBool(const QString& section, const QString& ident, bool value);
bool WriteSettingInteger(const QString& section, const QString& ident, int value);
bool WriteSettingFloat(const QString& section, const QString& ident, double value);
bool WriteSettingString(const QString& section, const QString& ident, const QString& value);

// ---------------------------------------------------------------------------
// Main-window state that the settings carry, kept here until the main window
// exists: the figure font name and the printer orientation for figures (the GUI
// maps it onto its printer).
extern QString FontNaamMain;  // "Arial"
extern bool PrinterPortrait;  // true

// The program's start folder: the folder of the executable, without a trailing
// separator. The recent-files key and the help files are found from it.
QString ProgramStartDirectory();

// The path of a file name up to and including its last "/"; empty when it has none.
QString ExtractFilePath(const QString& fileName);

// The class name of a caught exception, for error reports.
QString ExceptionClassName(const std::exception& e);

// ---------------------------------------------------------------------------
// Figure and three-dimensional-view settings, "KnopenPlotten" to
// "AlgemeneFontEigenschappen": Model3D's display flags, AxisNormals3D,
// DrawAxes3D, AxisDivisions3D, FullScreen3D, ClipboardAsMetafile,
// PrinterPortrait, FontNaamMain, FigureFontSize, FontWasReset.
void ReadGraphicSettings();
bool WriteGraphicSettings();

// "VectorFormatToClipboard" alone (ClipboardAsMetafile).
void ReadVectorClipboardSetting();
bool WriteVectorClipboardSetting();

// Folder of the example job ("ExampleDirectory"); ExampleFolder when none is
// stored. The writer stores the folder of FileName (nothing for an empty name).
QString ReadExampleDirectory();
bool WriteExampleDirectory(const QString& FileName);

// Start folder of the open dialogs ("InvoerBestanden"); the current folder when
// none is stored. The writer stores the folder of FileName (nothing for an
// empty name).
QString ReadInputFolder();
bool SaveInputFolder(const QString& FileName);

// Folder of the material-property files ("DirectoryEigenschappenData");
// `Default` when none is stored. The writer stores the folder of FileName.
QString ReadMaterialDataFolder(const QString& Default);
bool WriteMaterialDataFolder(const QString& FileName);

// Workspace background ("WeergaveWerkbladCalidrex"). When the sub-key exists:
// DirectoryWerkblad := "WerkbladDirectory" (default its current value), Path :=
// "NaamWerkbladBitmap" (default the incoming Path), Kind := "Type_Afbeelding"
// (default 3). For kind 3, and when the sub-key is missing, the Windows-style
// wallpaper is fetched into Path through the installed fetcher; without one
// Path stays as it is.
void ReadWorkspaceSettings(QString& Path, int& Kind, QString& DirectoryWerkblad);
// The background dialog's OK: kind and folder; the picture name only when it is
// not empty.
bool WriteWorkspaceSettings(int Kind, const QString& DirectoryWerkblad, const QString& PictureName);
void SetWallpaperFetcher(std::function<void(QString& Path)> fetcher);

// Language ("TaalInstelling", True = Dutch, default False).
bool ReadLanguageSetting();
bool WriteLanguageSetting(bool Dutch);

// Dimension ("Dimensie", True = three-dimensional, default False).
bool ReadDimensionSetting();
bool WriteDimensionSetting(bool ThreeDimensional);

// Screen scaling: UseActualScreenHeight ("AutomatischeSchermVerhouding",
// default True) and ChosenScreenHeight ("SchermHoogteVerhouding", default 1080).
void ReadScreenRatioSettings();
bool WriteScreenRatioSettings();

// On-screen keyboard ("KeyboardAfmetingen"): zoom 1.0 and hidden unless stored.
struct TKeyboardSettings {
    double ZoomFactorKeyBoard = 1.0;
    bool TouchKeyBoardVisible = false;
};
TKeyboardSettings LoadKeyboardSettings();
bool StoreKeyboardSettings(const TKeyboardSettings& settings);

// Recent files: the user's setting "MRUG", values "0" to "9", the same for
// every copy of the program. Older versions kept them per program folder, under
// FolderRecentFilesKey (each folder one key level); that list is read while the
// user has none.
QString FolderRecentFilesKey(const QString& StartDirectory);
QStringList ReadRecentFiles(); // entries 0..RecentFilesMaxIndex
bool WriteRecentFiles(const QStringList& Files);

// The maker's web site. The version file of the update check
// ("VersieBestandAdres", default DefaultVersionFileAddress; an empty value
// switches the check off) and the home page ("HomePaginaAdres", default
// DefaultHomePageAddress).
inline const QString DefaultHomePageAddress = QStringLiteral("https://www.kovarent.nl/");
inline const QString DefaultVersionFileAddress = DefaultHomePageAddress + QStringLiteral("VersieCalidrex.txt");
QString ReadVersionFileAddress();
bool WriteVersionFileAddress(const QString& Address);
QString ReadHomePageAddress();
bool WriteHomePageAddress(const QString& Address);

// The calculator program ("Rekenmachine"): a program name looked up on the
// search path, or an absolute path. Empty when none is set.
QString ReadCalculatorProgram();
bool WriteCalculatorProgram(const QString& Program);
