// A named pipe where the program expects a file it reads on a command: the
// read is refused at once (opening a pipe would wait for a writer, for ever
// when none comes), and the command goes on as with a file it cannot read.
#include "EditorTestSupport.h"
#include "MessageRecorder.h"
#include "PipeWatchdog.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/UpdateCheck.h"
#include "charts/Calidrexgrafisch.h"
#include "report_editor/CalidrexLogo.h"
#include "solver1d/MaterialFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(PipeInPlaceOfAFile, EveryReaderRefusesItAtOnce)
{
    QTemporaryDir dir;
    GraphShowsInput = true;
    const QString sizeFile = TForm2::SizeFileName(); // beside the settings
    struct Case {
        const char* what;
        QString path;                        // where the pipe goes
        std::function<bool(const QString&)> read; // true when the reader took it for a file it read
    };
    const Case cases[] = {
        {"report in the editor", dir.filePath(QStringLiteral("Wall.TMU")),
         [](const QString& path) {
             MessageRecorder messages;
             std::unique_ptr<TEditForm> form(OpenEditor(path));
             // Said so, with the reason.
             return !(messages.Count() == 1 && messages.Has(1531) &&
                      messages.messages[0].text.endsWith(LoadUIText(3982)));
         }},
        {"material file", dir.filePath(QStringLiteral("concrete.TempData")),
         [](const QString& path) {
             TMaterialProperties material;
             return ReadMaterialFile(path, material) != TMaterialReadResult::CannotOpen;
         }},
        {"company logo", dir.filePath(QStringLiteral("logo.bmp")),
         [](const QString& path) {
             WriteSettingString(QStringLiteral("BedrijfsLogo"), QStringLiteral("LogoFileName"), path);
             TForm85 form;
             return !form.Image1->pixmap().isNull();
         }},
        {"version file of the update check", dir.filePath(QStringLiteral("VersieCalidrexCheck.txt")),
         [](const QString& path) {
             double version = 0;
             return ReadVersionNumber(path, version);
         }},
        {"graph window size", sizeFile,
         [](const QString&) {
             GraphKind = 3;
             TForm2 form;
             return false; // opened at its own size
         }},
    };
    QDir().mkpath(QFileInfo(sizeFile).absolutePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool read = false;
        {
            PipeWatchdog pipe(c.path);
            ASSERT_TRUE(pipe.Made());
            read = c.read(c.path);
            EXPECT_FALSE(pipe.Fired()) << "the reader waited on the pipe";
        }
        EXPECT_FALSE(read);
        QFile::remove(c.path);
    }
}
