// The dialog in which the user picks the file a bug report is saved to.
#include "crash/gui/KrlGuiWindows.h"

#include "FileDialogTyping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <unistd.h>

using namespace krl;

TEST(KrlSaveDialog, StartsAtTheProposedFileAndGivesTextFiles)
{
    // Uses a per-process folder so parallel runs do not share files, and empties it first so no
    // earlier file affects the dialog.
    const QString folder = QDir::tempPath() + QStringLiteral("/krl_savedialog_%1").arg(getpid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::shared_ptr<TKrlWindows> host = MakeGuiWindows();

    struct Case {
        const char* typed;    // what the user types as the file name
        const char* expected; // the file the save gets
    };
    // A name without an extension gets the default suffix txt; a name with its own extension keeps
    // it.
    for (const Case c : {Case{"mine", "mine.txt"}, Case{"notes.log", "notes.log"}}) {
        SCOPED_TRACE(c.typed);
        QString directory, title;
        QStringList filters, preselected;
        QString suffix;
        bool typed = false;
        QTimer poll;
        // ChooseSaveFile blocks in a modal dialog, so a 20 ms timer polls for it, records its
        // setup, then types the name and accepts. If typing or accepting fails, the timer rejects
        // the dialog, so the modal call still returns and the loop cannot hang.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            directory = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            preselected = dialog->selectedFiles();
            typed = TypeFileName(*dialog, QLatin1String(c.typed)) && PressAcceptButton(*dialog);
            if (!typed)
                dialog->reject();
        });
        poll.start(20);
        const WideString chosen =
            host->ChooseSaveFile((folder + QStringLiteral("/bugreport.txt")).toStdU16String(), u"Save bug report");
        EXPECT_TRUE(typed);
        EXPECT_EQ(directory, folder);
        EXPECT_EQ(title, QStringLiteral("Save bug report"));
        EXPECT_EQ(filters, QStringList{QStringLiteral("*.txt (*.txt)")});
        EXPECT_EQ(suffix, QStringLiteral("txt"));
        // The proposed path is preselected, and its folder is the one opened.
        EXPECT_EQ(preselected, QStringList{folder + QStringLiteral("/bugreport.txt")});
        EXPECT_EQ(QString::fromStdU16String(chosen), folder + QLatin1Char('/') + QLatin1String(c.expected));
    }
    QDir(folder).removeRecursively();
}
