// Installs the build into a temporary prefix, as `cmake --install` does for a user,
// and checks what the desktop finds there: the program, its shared files, the icon
// in every size of the icon theme, the desktop entry and the job-file types.
#include "app/BuildSwitches.h"
#include "app/gui/ProgramIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Result of one child process: exitCode stays -1 when the process timed out or did not exit
// normally, and output holds its stdout and stderr together, read as local 8-bit text.
struct TRun {
    int exitCode = -1;
    QString output;
};

// Starts the program, waits up to 300000 ms (five minutes) and returns its exit code and merged
// output; a default, empty env leaves the inherited environment in place.
TRun RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {})
{
    QProcess p;
    // Merged channels let one readAll gather stdout and stderr alike, so a failing tool's message
    // reaches the assertion output whichever stream it used.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, arguments);
    // On timeout the child is killed and waited for again before QProcess goes out of scope;
    // whatever it printed so far goes into the result text.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("did not finish: ") + QString::fromLocal8Bit(p.readAll())};
    }
    // After a crash exitCode() carries no usable code, so a crash is reported as -1, the same as a
    // timeout.
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return {code, QString::fromLocal8Bit(p.readAll())};
}

// Every test gets its own temporary directory and a fresh install into its "prefix" subfolder;
// QTemporaryDir removes the lot when the fixture is destroyed.
class InstallTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp keeps the test body from running when no temporary directory could be
        // made.
        ASSERT_TRUE(tmp.isValid());
        prefix = tmp.filePath(QStringLiteral("prefix"));
        // The cmake command and the build directory are build-time macros, so the checks cover
        // what this build really installs; the prefix is passed on the command line.
        const TRun install = RunProgram(QStringLiteral(CALIDREX_CMAKE_COMMAND),
                                        {QStringLiteral("--install"), QStringLiteral(CALIDREX_BUILD_DIR),
                                         QStringLiteral("--prefix"), prefix});
        ASSERT_EQ(install.exitCode, 0) << qPrintable(install.output);
    }

    // Joins the prefix and a slash-separated relative path, e.g. "share/mime/mime.cache" becomes
    // "<prefix>/share/mime/mime.cache".
    QString Installed(const QString& relative) const { return prefix + QLatin1Char('/') + relative; }

    // The keys of the [Desktop Entry] group of the installed desktop entry.
    std::map<QString, QString> DesktopEntry() const
    {
        QFile f(Installed(QStringLiteral("share/applications/calidrex.desktop")));
        // EXPECT rather than ASSERT because the function returns a value; if the open fails,
        // readAll gives nothing and the map comes back empty, so the key checks fail instead.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
        std::map<QString, QString> keys;
        bool inEntry = false;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Every group header resets inEntry, so keys of any later group are left out; a key
            // repeated inside the group keeps its last value.
            if (line.startsWith(QLatin1Char('[')))
                inEntry = line == QLatin1String("[Desktop Entry]");
            else if (inEntry && line.contains(QLatin1Char('=')))
                keys[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
        }
        return keys;
    }

    // Declared before prefix, which points inside it; both live as long as the fixture.
    QTemporaryDir tmp;
    QString prefix;
};

} // namespace

TEST_F(InstallTest, ProgramSharedFilesAndIconsGoUnderThePrefix)
{
    const QFileInfo program(Installed(QStringLiteral("bin/calidrex")));
    // Being there is not enough: the installed program must also carry execute permission.
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    // Each missing file is named in its own failure message.
    for (const char* file : {"share/calidrex/examples/Example.Calidrex", "share/calidrex/help/en/index.html",
                             "share/calidrex/help/nl/index.html", "share/applications/calidrex.desktop",
                             "share/mime/packages/calidrex.xml"})
        EXPECT_TRUE(QFileInfo(Installed(QString::fromLatin1(file))).isFile()) << file;

    // The default workspace picture: a JPEG of a few tens of kilobytes at most.
    const QString picture = Installed(QStringLiteral("share/calidrex/CalidrexBackGround.JPG"));
    // The explicit "JPEG" format makes the load fail for a file that only has the extension and
    // holds some other format.
    EXPECT_FALSE(QImage(picture, "JPEG").isNull()) << qPrintable(picture);
    // 64 * 1024 = 65536 bytes is the ceiling.
    EXPECT_LE(QFileInfo(picture).size(), 64 * 1024);

    // Every size of the hicolor theme, each drawn for its size.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        // The %1 is used twice, so size 48 gives "48x48".
        const QString file =
            Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/calidrex.png").arg(size));
        const QImage icon(file, "PNG");
        // ASSERT, because the size and pixel checks below need a loaded image.
        ASSERT_FALSE(icon.isNull()) << qPrintable(file);
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        // Both sides are compared in one pixel format, so the installed PNG must equal what
        // ProgramIconImage draws at that size, pixel for pixel, and a rescaled picture of another
        // size fails.
        EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied), ProgramIconImage(size)) << size;
    }
}

TEST_F(InstallTest, DesktopEntryIsValidAndHandsTheJobFileOverAsOneArgument)
{
    const std::map<QString, QString> entry = DesktopEntry();
    // A missing key gives an empty string, so absent keys fail the checks below rather than
    // breaking the lookup.
    const auto value = [&](const char* key) {
        const auto it = entry.find(QString::fromLatin1(key));
        return it == entry.end() ? QString() : it->second;
    };
    // The program by name, then the one file the desktop opens with it.
    const QStringList exec = value("Exec").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Spaces are split with empty parts dropped, so "calidrex  %f" still counts as two words; any
    // extra argument fails here. The ASSERT guards the indexing below.
    ASSERT_EQ(exec.size(), 2) << qPrintable(value("Exec"));
    EXPECT_EQ(exec[0], QStringLiteral("calidrex"));
    // The Exec name must resolve to an executable under the installed bin folder, not to one
    // elsewhere on the PATH.
    EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/") + exec[0])).isExecutable());
    // In the desktop entry standard %f stands for a single file path, which the desktop passes as
    // one argument.
    EXPECT_EQ(exec[1], QStringLiteral("%f"));
    // Icon must be a bare name found as "<name>.png" in the installed 48x48 hicolor folder; a path
    // or an extension in the value would not match.
    EXPECT_TRUE(
        QFileInfo(Installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(value("Icon"))))
            .isFile());
    EXPECT_EQ(value("Name"), QStringLiteral("Calidrex"));
    // Each of these keys needs an untranslated value and a Dutch one; the localized key is built
    // as e.g. "Comment[nl]".
    for (const char* key : {"GenericName", "Comment"}) {
        EXPECT_FALSE(value(key).isEmpty()) << key;
        EXPECT_FALSE(value((QByteArray(key) + "[nl]").constData()).isEmpty()) << key << "[nl]";
    }
    // The file type it opens is one the installed MIME package defines.
    QFile mime(Installed(QStringLiteral("share/mime/packages/calidrex.xml")));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QString types = QString::fromUtf8(mime.readAll());
    // SkipEmptyParts drops the empty item after a trailing ';'.
    const QStringList opened = value("MimeType").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_FALSE(opened.isEmpty());
    // Only the job files this build opens: three-dimensional ones with the 3D side.
    QStringList opens{QStringLiteral("application/x-calidrex")};
    // The expected list depends on the build switch; QStringList equality also checks order, so
    // the 3D type must come second.
    if (Features3DEnabled)
        opens << QStringLiteral("application/x-calidrex3d");
    EXPECT_EQ(opened, opens);
    // A plain text search for type="..." in the package file, not an XML parse.
    for (const QString& type : opened)
        EXPECT_TRUE(types.contains(QStringLiteral("type=\"%1\"").arg(type))) << qPrintable(type);

    // The validator runs last, so the checks above have already run before a missing tool skips
    // the rest.
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const TRun check =
        RunProgram(validate, {Installed(QStringLiteral("share/applications/calidrex.desktop"))});
    EXPECT_EQ(check.exitCode, 0) << qPrintable(check.output);
    // The validator must print nothing, so warnings and hints fail the test as well as errors.
    EXPECT_TRUE(check.output.trimmed().isEmpty()) << qPrintable(check.output);
}

// The desktop's own lookup (GLib, from the database update-mime-database built
// during the install) names the type of a job file whatever the letter case.
TEST_F(InstallTest, JobFilesAreKnownByTheirExtensionInAnyLetterCase)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) or update-mime-database (shared-mime-info) is not installed";
    // The cache under the prefix shows that the install ran the database update; without it gio
    // could not know the types.
    ASSERT_TRUE(QFileInfo(Installed(QStringLiteral("share/mime/mime.cache"))).isFile());

    QFile example(Installed(QStringLiteral("share/calidrex/examples/Example.Calidrex")));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    // Every case file gets the same example bytes, so only the file name differs between the
    // cases.
    const QByteArray job = example.readAll();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_DATA_HOME points at a folder inside the temporary directory, so MIME definitions in the
    // user's own data folder can't change the answer.
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("home-data")));
    // The installed share folder comes first, then /usr/share for base types such as text/plain.
    env.insert(QStringLiteral("XDG_DATA_DIRS"),
               Installed(QStringLiteral("share")) + QStringLiteral(":/usr/share"));
    // Keeps gio on its local file backend.
    env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));

    // Upper- and lower-case spellings of both extensions must give the same type, and
    // "wall.Calidrex.txt" shows that only the last extension is taken.
    const std::pair<const char*, const char*> cases[] = {
        {"Wall.Calidrex", "application/x-calidrex"},       {"WALL.CALIDREX", "application/x-calidrex"},
        {"wall.calidrex", "application/x-calidrex"},       {"Tunnel.Calidrex3D", "application/x-calidrex3d"},
        {"tunnel.CALIDREX3D", "application/x-calidrex3d"}, {"wall.Calidrex.txt", "text/plain"},
    };
    for (const auto& [name, type] : cases) {
        const QString path = tmp.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(job);
        f.close();
        // "gio info -a standard::content-type" asks for that one attribute; the regex takes the
        // first word after its label.
        const TRun info = RunProgram(
            gio,
            {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), path},
            env);
        ASSERT_EQ(info.exitCode, 0) << qPrintable(info.output);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("standard::content-type: (\\S+)")).match(info.output);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(info.output);
        // On a mismatch the case's file name is printed.
        EXPECT_EQ(m.captured(1), QString::fromLatin1(type)) << name;
    }
}
