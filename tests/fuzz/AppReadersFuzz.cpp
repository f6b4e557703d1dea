// Readers of what the user or the network hands the program, one per build
// (APP_READER): 0 the per-user settings file (reals as 8-byte binaries), 1 the
// update check's downloaded version file and its number, 2 plain-text reports,
// 3 pictures the user picks (company logo, workspace picture). None may crash or hang.

#include "FuzzSupport.h"

#include <QCoreApplication>

#if APP_READER == 0
#include "app/Settings.h"
#include "platform/RegistryIni.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#elif APP_READER == 1
#include "app/gui/UpdateCheck.h"
#include <QLocale>
#elif APP_READER == 2
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfReader.h"
#include <QGuiApplication>
#include <QTextDocument>
#else
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#endif

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<QCoreApplication> Application()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_app_readers";
    static char* argv[] = {name, nullptr};
#if APP_READER >= 2
    return std::make_unique<QGuiApplication>(argc, argv);
#else
    return std::make_unique<QCoreApplication>(argc, argv);
#endif
}

#if APP_READER == 0
// Every value of every key, in each of the store's types.
void ReadKey(const QString& key, int depth)
{
    const TRegistryIni ini(key);
    for (const QString& section : ini.ReadSections()) {
        if (depth < 4)
            ReadKey(key + QLatin1Char('\\') + section, depth + 1);
        for (const QString& ident : ini.ReadSection(section)) {
            (void)ini.ReadString(section, ident, {});
            (void)ini.ReadInteger(section, ident, 0);
            (void)ini.ReadBool(section, ident, false);
            (void)ini.ReadFloat(section, ident, 0);
        }
    }
}

void Settings(const QByteArray& bytes)
{
    static const bool folder = [] {
        const QString home = QFileInfo(FuzzInputFile(QStringLiteral("probe"), {})).path() + QStringLiteral("/xdg");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        return QDir().mkpath(QFileInfo(TRegistryIni::FileName()).path());
    }();
    if (!folder)
        FuzzFail("no settings folder");
    QFile file(TRegistryIni::FileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        FuzzFail("cannot write the settings file");
    file.close();
    FuzzRestoreState();
    ReadGraphicSettings();
    ReadVectorClipboardSetting();
    (void)ReadExampleDirectory();
    (void)ReadInputFolder();
    (void)ReadMaterialDataFolder(QStringLiteral("."));
    QString path, folderName;
    int kind = 0;
    ReadWorkspaceSettings(path, kind, folderName);
    (void)ReadLanguageSetting();
    (void)ReadDimensionSetting();
    ReadKey(SettingsKey, 0);
}
#elif APP_READER == 1
// What the program does with the downloaded bytes: it keeps at most
// MaxVersionFileBytes as the version file, reads the number from that file,
// compares it with its own version and shows it in the announcement.
void UpdateCheck(const QByteArray& body)
{
    const QString file = FuzzInputFile(QStringLiteral("version.txt"), body.left(MaxVersionFileBytes));
    double fromFile = -1, fromBytes = -1;
    const bool read = ReadVersionNumber(file, fromFile);
    if (read != ParseVersionNumber(body, fromBytes) || (read && fromFile != fromBytes))
        FuzzFail("the version file and the downloaded bytes give different numbers");
    if (!read)
        return;
    if (!std::isfinite(fromFile))
        FuzzFail("a version number that is not finite");
    (void)IsNewerVersion(fromFile);
    const QString shown = VersionNumberText(fromFile);
    bool ok = false;
    (void)QLocale::c().toDouble(shown.trimmed(), &ok);
    if (!ok || shown.size() < 5)
        FuzzFail("the announcement shows no version number");
}
#elif APP_READER == 2
// A plain-text report reads, saves in its own format and reads back the same text.
void PlainReport(const QByteArray& bytes)
{
    if (LooksLikeRtf(bytes))
        return; // the rich-text target reads those
    QTextDocument doc;
    const TTextFileLoad load = LoadTextFile(FuzzInputFile(QStringLiteral("report.TMU"), bytes), doc);
    if (!load.Loaded)
        return;
    const QString saved = FuzzInputFile(QStringLiteral("saved.TMU"), {});
    QString error;
    if (!SaveTextFile(saved, doc, load.Format, &error))
        FuzzFail("a report that was read cannot be saved");
    QTextDocument again;
    const TTextFileLoad second = LoadTextFile(saved, again);
    if (!second.Loaded || DocumentPlainText(again) != DocumentPlainText(doc))
        FuzzFail("save and read changed the text");
}
#else
// The logo form shows the picture scaled; the workspace draws it as it is.
void Picture(const QByteArray& bytes)
{
    const QString path = FuzzInputFile(QStringLiteral("picture"), bytes);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    (void)QPixmap::fromImage(image.scaled(QSize(200, 160)));
    QImage workspace;
    if (!workspace.load(path))
        FuzzFail("a picture the logo reader takes does not load");
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<QCoreApplication> app = Application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
#if APP_READER == 0
    Settings(bytes);
#elif APP_READER == 1
    UpdateCheck(bytes);
#elif APP_READER == 2
    PlainReport(bytes);
#else
    Picture(bytes);
#endif
    return 0;
}
