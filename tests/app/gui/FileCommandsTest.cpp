// New, open, save, save as and the recent-files list of the main window.
#include "FileCommandsSupport.h"

#include "app/gui/CalidrexAbout.h"
#include "app/gui/FileCommands.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "../JobFileTestSupport.h"
#include "app/gui/MainCommands.h"
#include "app/gui/ShippedExamples.h"
#include "app/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

// The darkest grey level of the pixels of a menu item, as the menu draws it.
int DarkestLevel(QMenu* menu, QAction* item)
{
    // The menu pops up and events run, so it lays out and draws before the grab; it is hidden
    // again once the item's rectangle is known.
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const QImage shot = menu->grab().toImage();
    const QRect r = menu->actionGeometry(item);
    menu->hide();
    int darkest = 255;
    // Keeps the lowest qGray value over the item's rectangle. The tests treat a value of at least
    // 0x70 as greyed text and one below 0x40 as black text.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}

} // namespace

// ---------------------------------------------------------------------------
// The recent-files list

TEST(RecentFilesList, UpdatePutsTheNameOnTopOnceAndKeepsTenEntries)
{
    const QString a = QStringLiteral("/jobs/a.Calidrex"), b = QStringLiteral("/jobs/b.Calidrex");
    const auto list = [](std::initializer_list<const char*> names) {
        QStringList l;
        for (const char* n : names)
            l << QString::fromUtf8(n);
        return l;
    };
    struct Case {
        const char* what;
        QStringList before;
        QString add;
        QStringList after;
    };
    QStringList full;
    for (int k = 0; k < 10; ++k)
        full << QStringLiteral("/jobs/%1.Calidrex").arg(k);
    // The expected list puts full[9] first and drops the old last slot, giving 9, 0, 1, ..., 8.
    QStringList fullWithLastAgain = full;
    fullWithLastAgain.prepend(full[9]);
    fullWithLastAgain.removeLast();
    // Each list keeps 10 slots. A name already present moves to the top once, and the slots behind
    // it shift down. Names are compared with their letter case. A full list drops its last entry,
    // and a short one is padded with empty names.
    const Case cases[] = {
        {"new name, empty list", QStringList(10), a, QStringList{a} + QStringList(9)},
        {"the same name again", QStringList{a, b} + QStringList(8), a, QStringList{a, b} + QStringList(8)},
        {"a name further down moves up", QStringList{b, QString(), a} + QStringList(7), a,
         QStringList{a, b, QString()} + QStringList(7)},
        {"another letter case is another file", QStringList{a} + QStringList(9), a.toUpper(),
         QStringList{a.toUpper(), a} + QStringList(8)},
        {"a full list loses its last entry", full, a, QStringList{a} + full.mid(0, 9)},
        {"the last entry comes to the top", full, full[9], fullWithLastAgain},
        {"a short list is filled up", list({"/x.Calidrex"}), a, QStringList{a, QStringLiteral("/x.Calidrex")} + QStringList(8)},
    };
    for (const Case& c : cases) {
        QStringList l = c.before;
        MRUGUpdate(l, c.add);
        EXPECT_EQ(l, c.after) << c.what;
    }
}

TEST_F(FileCommandsTest, OpeningFilesPutsThemOnTopOnceAndTheListIsKeptInTheSettings)
{
    const QString a = Path(QStringLiteral("a.Calidrex")), b = Path(QStringLiteral("b.Calidrex"));
    WriteJob(a, 2);
    WriteJob(b, 3);
    Start();
    // Opening a, b, then a again leaves a on top and b second; a third item stays hidden because
    // its slot is empty.
    for (const QString& file : {a, b, a}) {
        chooser->Choose(file);
        form->OpenItem->trigger();
    }
    EXPECT_EQ(form->RecentFiles, QStringList({a, b}) + QStringList(8));
    EXPECT_EQ(form->MRUG[0]->text(), QStringLiteral("&1 ") + a);
    EXPECT_EQ(form->MRUG[1]->text(), QStringLiteral("&2 ") + b);
    EXPECT_FALSE(form->MRUG[2]->isVisible());

    // Closing writes the list to the settings; a fresh Start must read the same list back.
    form->close();
    EXPECT_EQ(ReadRecentFiles(), form->RecentFiles);
    form.reset();
    Start();
    EXPECT_EQ(form->RecentFiles, QStringList({a, b}) + QStringList(8));
    EXPECT_EQ(form->MRUG[1]->text(), QStringLiteral("&2 ") + b);
}

TEST_F(FileCommandsTest, UsedEntriesAreNumberedInOrderAndMissingFilesAreGreyed)
{
    const QString first = Path(QStringLiteral("first.Calidrex")), last = Path(QStringLiteral("last.Calidrex"));
    const QString missing = Path(QStringLiteral("gone/missing.Calidrex"));
    const QString folder = Path(QStringLiteral("folder.Calidrex")); // a folder is no job either
    WriteJob(first, 1);
    WriteJob(last, 1);
    QDir().mkpath(folder);
    // Used slots 0, 4, 6 and 9 are shown as items &1 to &4 in order. Status tip 1187 goes with the
    // readable jobs and 1188 with the missing file and the folder.
    QStringList entries(10);
    entries[0] = first;
    entries[4] = missing;
    entries[6] = folder;
    entries[9] = last;
    WriteRecentFiles(entries);
    Start();

    struct Shown {
        int entry;
        QString caption;
        int hint;
        bool grey;
    };
    const Shown shown[] = {{0, QStringLiteral("&1 ") + first, 1187, false},
                           {4, QStringLiteral("&2 ") + missing, 1188, true},
                           {6, QStringLiteral("&3 ") + folder, 1188, true},
                           {9, QStringLiteral("&4 ") + last, 1187, false}};
    for (const Shown& s : shown) {
        QAction* item = form->MRUG[s.entry];
        EXPECT_TRUE(item->isVisible()) << s.entry;
        EXPECT_EQ(item->text(), s.caption);
        EXPECT_EQ(item->statusTip(), T(s.hint)) << s.entry;
        const int darkest = DarkestLevel(form->FileMenu, item);
        if (s.grey)
            EXPECT_GE(darkest, 0x70) << "entry " << s.entry << " is not grey";
        else
            EXPECT_LT(darkest, 0x40) << "entry " << s.entry << " is not black";
    }
    for (int k : {1, 2, 3, 5, 7, 8})
        EXPECT_FALSE(form->MRUG[k]->isVisible()) << k;

    // A file that goes away is greyed, with its hint, the next time the menu opens.
    ASSERT_TRUE(QFile::remove(first));
    // DarkestLevel opens the menu again; removing the file alone changes first's item to grey with
    // hint 1188.
    EXPECT_GE(DarkestLevel(form->FileMenu, form->MRUG[0]), 0x70);
    EXPECT_EQ(form->MRUG[0]->statusTip(), T(1188));
}

TEST_F(FileCommandsTest, AVeryLongRecentPathKeepsTheMenuOnTheScreenAndShowsWholeAsItsTip)
{
    // Eight copies of a 39-character folder name make a path of over 300 characters.
    const QString deep = Path(QStringLiteral("a-rather-long-folder-name-of-a-project/").repeated(8) +
                              QStringLiteral("wall.Calidrex"));
    WriteRecentFiles(QStringList{deep} + QStringList(9));
    Start();
    form->MRUGDisplay();
    QMenu* menu = form->FileMenu;
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const QRect screen = menu->screen()->availableGeometry();
    const QRect row = menu->actionGeometry(form->MRUG[0]);
    const int full = menu->fontMetrics().horizontalAdvance(deep);
    menu->hide();
    // If the path were narrower than the screen, the width checks below would pass anyway, so the
    // test stops here.
    ASSERT_GT(full, screen.width()) << "the path is not long enough to show the fault";
    // The whole menu fits on the screen, with room to spare.
    EXPECT_LE(menu->width(), screen.width() * 3 / 4);
    EXPECT_LE(row.width(), screen.width() * 3 / 4);
    // The whole path as the item's tip; the hint in the status bar as before.
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_EQ(form->MRUG[0]->toolTip(), deep);
    EXPECT_EQ(form->MRUG[0]->statusTip(), T(1188));
}

TEST_F(FileCommandsTest, RecentFileOpensWithoutReorderingTheList)
{
    const QString a = Path(QStringLiteral("a.Calidrex")), b = Path(QStringLiteral("b.Calidrex"));
    WriteJob(a, 2);
    WriteJob(b, 4);
    WriteRecentFiles(QStringList{a, b} + QStringList(8));
    Start();
    // An About box, a child window and three set flags are put in place, so the open must be seen
    // to clear each of them.
    About1Click();
    auto* child = new QWidget;
    form->AddChildWindow(child)->show();
    JobModified = true;
    ResultsUpToDate = true;
    SuppressAutoSave = true;

    // MRUG[1] is b; opening from the list leaves b in its slot, where Open would move it to the
    // top.
    form->MRUG[1]->trigger();
    EXPECT_EQ(LayerCount, 4);
    EXPECT_EQ(JobFileName, b);
    EXPECT_FALSE(JobModified);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_FALSE(SuppressAutoSave);
    EXPECT_EQ(form->RecentFiles, QStringList({a, b}) + QStringList(8));
    // The changed job was given up (text 1410), then the file was read.
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->messages[0].text, T(1410));
    // With No as the default, Enter keeps the changed job.
    EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo)) << "Enter would discard the job";
    EXPECT_EQ(messages->messages[1].text, T(1014) + b);
    EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + QStringLiteral("1- ") + T(738) +
                                       QStringLiteral("   (64 bits)  ") + b);
    ProcessEvents();
    // After events run, the About box is gone and the workspace holds no child window.
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_TRUE(form->Workspace->subWindowList().isEmpty());
    // The input folder becomes the opened file's folder, with a trailing slash.
    EXPECT_EQ(ReadInputFolder(), dir.path() + QLatin1Char('/'));
}

// Whatever stops an open, the job in memory, its name and the caption stay, and a
// following Save writes that job to its own file.
TEST_F(FileCommandsTest, FailedOpenLeavesTheJobAndItsFileAlone)
{
    struct Case {
        const char* what;
        // prepare builds the target inside the temporary folder; viaDialog chooses between Open
        // and the first recent entry; message is the text id that must appear.
        std::function<QString(const QDir&)> prepare; // returns the file to open
        bool viaDialog;
        int message;
    };
    const Case cases[] = {
        {"recent file deleted", [](const QDir& d) { return d.filePath(QStringLiteral("deleted.Calidrex")); }, false,
         1012},
        {"recent file's folder deleted",
         [](const QDir& d) { return d.filePath(QStringLiteral("no folder/job.Calidrex")); }, false, 1012},
        {"recent file is not a job",
         [](const QDir& d) {
             const QString p = d.filePath(QStringLiteral("corrupt.Calidrex"));
             PutFileBytes(p, "WindowsversieBeideZijden\r\n\r\nseven\r\n");
             return p;
         },
         false, 654},
        {"opened file is not a job",
         [](const QDir& d) {
             const QString p = d.filePath(QStringLiteral("corrupt.Calidrex"));
             PutFileBytes(p, "WindowsversieBeideZijden\r\n\r\n3\r\n1\r\n");
             return p;
         },
         true, 654},
        {"opened file vanished", [](const QDir& d) { return d.filePath(QStringLiteral("vanished.Calidrex")); }, true,
         938},
        // Refused at once with what they are (the reader's text 938 and the reason).
        {"recent file is a folder",
         [](const QDir& d) {
             const QString p = d.filePath(QStringLiteral("folder.Calidrex"));
             QDir().mkpath(p);
             return p;
         },
         false, 938},
        {"recent file is a pipe without a writer",
         [](const QDir& d) {
             const QString p = d.filePath(QStringLiteral("pipe.Calidrex"));
             ::mkfifo(QFile::encodeName(p).constData(), 0644);
             return p;
         },
         false, 938},
        {"opened file is a pipe without a writer",
         [](const QDir& d) {
             const QString p = d.filePath(QStringLiteral("pipe2.Calidrex"));
             ::mkfifo(QFile::encodeName(p).constData(), 0644);
             return p;
         },
         true, 938},
        {"recent file is a link loop",
         [](const QDir& d) {
             const QString p = d.filePath(QStringLiteral("loop.Calidrex"));
             // A link pointing to itself cannot be resolved.
             QFile::link(p, p);
             return p;
         },
         false, 938},
    };
    const QString current = Path(QStringLiteral("current.Calidrex"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The current job's file is rewritten with 3 layers and its bytes are kept, to check that
        // the failed open leaves them alone.
        WriteJob(current, 3);
        const QByteArray currentBytes = FileBytes(current);
        const QString target = c.prepare(QDir(dir.path()));
        // The target is the first recent entry, so MRUG[0] opens it.
        WriteRecentFiles(QStringList{target} + QStringList(9));
        Start();
        MakeCurrentJob(current, 3);
        form->setWindowTitle(QStringLiteral("caption of the current job"));
        messages->Clear();

        if (c.viaDialog) {
            chooser->Choose(target);
            form->OpenItem->trigger();
        } else {
            form->MRUG[0]->trigger();
        }
        EXPECT_TRUE(messages->Has(c.message));
        EXPECT_EQ(LayerCount, 3);
        EXPECT_EQ(JobFileName, current);
        EXPECT_TRUE(JobModified);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("caption of the current job"));
        EXPECT_EQ(form->RecentFiles.value(0), target);
        EXPECT_EQ(FileBytes(current), currentBytes);

        // After the failure, Save must still write the job in memory to current: 5 layers in place
        // of 3.
        LayerCount = 5;
        form->SaveItem->trigger();
        EXPECT_EQ(LayersInFile(current), 5);
        form->close();
        form.reset();
    }
}

TEST_F(FileCommandsTest, RecentFileInUseOrWriteProtected)
{
    const QString file = Path(QStringLiteral("shared.Calidrex"));
    const QString current = Path(QStringLiteral("current.Calidrex"));
    struct Case {
        const char* what;
        bool lock;
        bool writeProtected;
        int answer;
        bool opens;
    };
    const Case cases[] = {
        {"in use by another process", true, false, mrYes, false},
        {"write-protected, protection kept", false, true, mrNo, false},
        {"write-protected, protection lifted", false, true, mrYes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writable again for the new job: no save goes over a read-only file.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        WriteJob(file, 6);
        if (c.writeProtected)
            QFile::setPermissions(file, QFileDevice::ReadOwner);
        const QFileDevice::Permissions before = QFile::permissions(file);
        WriteRecentFiles(QStringList{file} + QStringList(9));
        Start();
        MakeCurrentJob(current, 2);
        JobModified = false; // nothing to give up: the file's own questions come first
        messages->Clear();
        messages->Answer(c.answer);
        {
            // An empty path locks nothing, as the ASSERT confirms. The lock is held only for the
            // trigger and released when the block ends.
            OpenFileLock lock(c.lock ? file : QString());
            ASSERT_EQ(lock.Locked(), c.lock);
            form->MRUG[0]->trigger();
        }
        if (c.writeProtected) {
            ASSERT_GE(messages->Count(), 1);
            EXPECT_EQ(messages->messages[0].type, mtConfirmation);
            // The confirmation names the file first, and message 1401 is among those shown.
            EXPECT_TRUE(messages->messages[0].text.startsWith(file));
            EXPECT_TRUE(messages->Has(1401));
        }
        if (c.opens) {
            EXPECT_EQ(LayerCount, 6);
            EXPECT_EQ(JobFileName, file);
            // When Yes lifts the protection, the file is writable again after the open.
            EXPECT_TRUE(QFile::permissions(file) & QFileDevice::WriteOwner);
            EXPECT_TRUE(messages->Has(1014));
        } else {
            EXPECT_TRUE(messages->Has(1013));
            EXPECT_FALSE(messages->messages.back().localized);
            EXPECT_EQ(LayerCount, 2);
            EXPECT_EQ(JobFileName, current);
            // A refused open leaves the file's permissions as they were before the trigger.
            EXPECT_EQ(QFile::permissions(file), before);
        }
        form->close();
        form.reset();
    }
}

// ---------------------------------------------------------------------------
// Open

TEST_F(FileCommandsTest, OpenStartsInTheInputFolderAndTakesTheJobOver)
{
    const QString inputs = Path(QStringLiteral("inputs"));
    // The stored input path points into inputs/, which does not exist yet; Open must create it
    // before asking.
    SaveInputFolder(inputs + QStringLiteral("/old.Calidrex"));
    const QString file = Path(QStringLiteral("jobs/wall.Calidrex"));
    QDir().mkpath(Path(QStringLiteral("jobs")));
    WriteJob(file, 4);
    // The example folder starts at examples/, so a move of it can be seen.
    WriteExampleDirectory(Path(QStringLiteral("examples/Example.Calidrex")));
    Start();
    About1Click();
    ResultsUpToDate = true;
    SuppressAutoSave = true;
    JobModified = true;

    chooser->Choose(file);
    form->OpenBtn->click();
    ASSERT_EQ(chooser->requests.size(), 1u);
    const TFileChooserRequest& r = chooser->requests[0];
    EXPECT_EQ(r.Mode, TFileChooserRequest::OpenExisting);
    EXPECT_TRUE(QFileInfo(inputs).isDir()); // created for the dialog
    EXPECT_EQ(QDir(r.Folder), QDir(inputs));
    EXPECT_EQ(r.NameFilters, QStringList{QStringLiteral("Calidrex (*.Calidrex)")});
    EXPECT_EQ(r.FilterIndex, 1);

    EXPECT_EQ(LayerCount, 4);
    EXPECT_EQ(JobFileName, file);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_FALSE(SuppressAutoSave);
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + QStringLiteral("1- ") + T(738) +
                                       QStringLiteral("   (64 bits)  ") + file);
    EXPECT_EQ(form->Label5->text(), QStringLiteral("1- ") + T(738) + QStringLiteral("  "));
    EXPECT_EQ(ReadInputFolder(), Path(QStringLiteral("jobs/")));
    // An ordinary job does not move the example folder.
    EXPECT_EQ(ReadExampleDirectory(), Path(QStringLiteral("examples/")));
    ProcessEvents();
    EXPECT_EQ(AboutBox, nullptr);
    ASSERT_EQ(messages->Count(), 1); // the changed job was given up
    EXPECT_EQ(messages->messages[0].text, T(1410));

    // The example job itself does.
    const QString example = Path(QStringLiteral("jobs/Example.Calidrex"));
    WriteJob(example, 2);
    chooser->Choose(example);
    form->OpenItem->trigger();
    EXPECT_EQ(ReadExampleDirectory(), Path(QStringLiteral("jobs/")));
}

TEST_F(FileCommandsTest, CancelledOpenChangesNothing)
{
    Start();
    MakeCurrentJob(Path(QStringLiteral("mine.Calidrex")), 3);
    // No answer is queued, so the chooser cancels and the job and the empty list stay as they
    // were.
    form->OpenItem->trigger();
    EXPECT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(LayerCount, 3);
    EXPECT_EQ(JobFileName, Path(QStringLiteral("mine.Calidrex")));
    EXPECT_EQ(form->RecentFiles, QStringList(10));
}

// Open and a recent file ask before they discard a changed job, as New does;
// No keeps the job and its name, and no file is read.
TEST_F(FileCommandsTest, OpenAsksBeforeDiscardingAChangedJob)
{
    const QString other = Path(QStringLiteral("other.Calidrex"));
    WriteJob(other, 2);
    WriteRecentFiles(QStringList{other} + QStringList(9));
    Start();
    // The same checks run for Open and for a recent entry: No first, then a second try without a
    // queued No.
    for (bool recent : {false, true}) {
        SCOPED_TRACE(recent ? "recent file" : "Open");
        const auto open = [&] {
            if (recent) {
                form->MRUG[0]->trigger();
            } else {
                chooser->Choose(other);
                form->OpenItem->trigger();
            }
        };
        MakeCurrentJob(Path(QStringLiteral("mine.Calidrex")), 3);
        chooser->requests.clear();
        chooser->answers.clear();
        messages->Clear();
        messages->Answer(mrNo);
        open();
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, T(1410));
        EXPECT_EQ(messages->messages[0].buttons, TMsgDlgButtons(mbYes | mbNo));
        // No file dialog is shown after No: the question comes first.
        EXPECT_TRUE(chooser->requests.empty());
        EXPECT_EQ(LayerCount, 3);
        EXPECT_EQ(JobFileName, Path(QStringLiteral("mine.Calidrex")));
        EXPECT_TRUE(JobModified);

        // In the Open way the name queued before the No was never used, so it is dropped before
        // open() queues it again.
        chooser->answers.clear();
        messages->Clear();
        open(); // Yes
        EXPECT_TRUE(messages->Has(1410));
        EXPECT_EQ(LayerCount, 2);
        EXPECT_EQ(JobFileName, other);
        EXPECT_FALSE(JobModified);
    }

    // An unchanged job goes without a question.
    messages->Clear();
    chooser->Choose(other);
    form->OpenItem->trigger();
    EXPECT_FALSE(messages->Has(1410));
    EXPECT_EQ(JobFileName, other);
}

// ---------------------------------------------------------------------------
// Save and Save As

TEST_F(FileCommandsTest, SaveWritesTheJobUnderItsJobFileName)
{
    Start();
    const QString job = Path(QStringLiteral("tunnel.Calidrex"));
    // After a calculation the name is the report's.
    MakeCurrentJob(Path(QStringLiteral("tunnel.TMU")), 4);
    form->SaveBtn->click();
    EXPECT_TRUE(chooser->requests.empty());
    EXPECT_EQ(LayersInFile(job), 4);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("tunnel.TMU"))));
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(JobFileName, job);
    EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + QStringLiteral("1- ") + T(738) +
                                       QStringLiteral("   (64 bits)  ") + job);
    EXPECT_EQ(form->RecentFiles, QStringList(10)) << "only Open adds a name";
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(FileCommandsTest, SaveWritesOverTheJobFileWhoseExtensionDiffersInCase)
{
    struct Case {
        const char* current;
        const char* onDisk; // the file the job was read from, "" for none
        const char* written;
    };
    // A current name with a .calidrex extension in another letter case is kept. .TMU with nothing
    // on disk becomes .Calidrex. With wall.calidrex on disk, that file is written over. With
    // Wall.calidrex, whose base name differs in case, wall.Calidrex is written instead.
    for (const Case& c : {Case{"wall.calidrex", "", "wall.calidrex"}, Case{"wall.CALIDREX", "", "wall.CALIDREX"},
                          Case{"wall.TMU", "", "wall.Calidrex"},
                          // after a calculation the name is the report's
                          Case{"wall.TMU", "wall.calidrex", "wall.calidrex"},
                          Case{"wall.TMU", "Wall.calidrex", "wall.Calidrex"}}) {
        SCOPED_TRACE(std::string(c.current) + " from " + c.onDisk);
        // The folder is emptied between cases, so the final listing shows only this case's file.
        for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(Path(old));
        Start();
        const QString written = Path(QString::fromLatin1(c.written));
        MakeCurrentJob(Path(QString::fromLatin1(c.current)), 3);
        // An empty onDisk string means no file on disk.
        JobFileOnDisk = *c.onDisk ? Path(QString::fromLatin1(c.onDisk)) : QString();
        form->SaveBtn->click();
        EXPECT_TRUE(chooser->requests.empty());
        EXPECT_EQ(JobFileName, written);
        EXPECT_EQ(LayersInFile(written), 3);
        // Nothing is written beside the job's own file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(written).fileName()});
    }
    // JobFileOnDisk is a global; it is cleared so later tests do not see the last case.
    JobFileOnDisk.clear();
}

TEST_F(FileCommandsTest, SaveOntoAFileInUseKeepsTheJobModifiedAndTheFile)
{
    const QString job = Path(QStringLiteral("locked.Calidrex"));
    // Each pass holds one kind of lock: the other lock gets an empty path and locks nothing.
    for (const bool recordLock : {false, true}) {
        SCOPED_TRACE(recordLock ? "record lock" : "flock");
        WriteJob(job, 2);
        const QByteArray before = FileBytes(job);
        Start();
        MakeCurrentJob(job, 5);
        form->setWindowTitle(QStringLiteral("caption before"));
        messages->Clear();
        {
            ForeignRecordLock record(recordLock ? job : QString());
            OpenFileLock flock(recordLock ? QString() : job);
            ASSERT_TRUE(record.Locked() || flock.Locked());
            form->SaveItem->trigger();
        }
        // Message 80 is shown, the job stays modified with JobFailed set, and the file keeps its
        // old bytes.
        EXPECT_TRUE(messages->Has(80));
        EXPECT_TRUE(JobModified);
        EXPECT_TRUE(JobFailed);
        EXPECT_EQ(FileBytes(job), before);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("caption before"));
        EXPECT_EQ(form->RecentFiles, QStringList(10));
        form->close();
        form.reset();
        // JobFailed is cleared, so the next pass and the next test start without it.
        JobFailed = false;
    }
}

TEST_F(FileCommandsTest, UntitledJobIsSavedThroughSaveAs)
{
    // An empty name and UntitledJobName both count as untitled: Save turns into a Save dialog with
    // no suggested name, and the cancel writes nothing, neither in the working folder nor in the
    // temporary one.
    for (const QString& untitled : {QString(), UntitledJobName}) {
        SCOPED_TRACE(qPrintable(untitled));
        Start();
        MakeCurrentJob(untitled, 3);
        chooser->requests.clear();
        form->SaveItem->trigger(); // cancelled
        ASSERT_EQ(chooser->requests.size(), 1u);
        EXPECT_EQ(chooser->requests[0].Mode, TFileChooserRequest::Save);
        EXPECT_EQ(chooser->requests[0].FileName, QString());
        EXPECT_TRUE(JobModified);
        EXPECT_EQ(JobFileName, untitled);
        EXPECT_FALSE(QFile::exists(UntitledJobName));
        EXPECT_FALSE(QFile::exists(Path(UntitledJobName + QStringLiteral(".Calidrex"))));
        form->close();
        form.reset();
    }
}

TEST_F(FileCommandsTest, SaveAsWritesUnderTheChosenNameOnlyWhenTheWriteSucceeds)
{
    const QString first = Path(QStringLiteral("first.Calidrex"));
    const QString chosen = Path(QStringLiteral("chosen.Calidrex"));
    Start();
    MakeCurrentJob(first, 3);
    chooser->Choose(chosen);
    form->BewaarAls1->trigger();
    ASSERT_EQ(chooser->requests.size(), 1u);
    const TFileChooserRequest& r = chooser->requests[0];
    EXPECT_EQ(r.Mode, TFileChooserRequest::Save);
    EXPECT_EQ(r.FilterIndex, 1);
    EXPECT_EQ(r.DefaultSuffix, QStringLiteral("Calidrex"));
    EXPECT_EQ(QDir(r.Folder), QDir(dir.path()));
    // The dialog opens in the job's folder and suggests the job's current file name.
    EXPECT_EQ(r.FileName, QStringLiteral("first.Calidrex"));
    EXPECT_EQ(LayersInFile(chosen), 3);
    EXPECT_EQ(JobFileName, chosen);
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(form->RecentFiles, QStringList(10)) << "only Open adds a name";
    EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + QStringLiteral("1- ") + T(738) +
                                       QStringLiteral("   (64 bits)  ") + chosen);
    // Save As does not move the example folder.
    EXPECT_EQ(ReadExampleDirectory(), ExampleFolder);

    // A name that cannot be written: the job keeps its name and stays modified.
    JobModified = true;
    LayerCount = 7;
    messages->Clear();
    chooser->Choose(Path(QStringLiteral("no such folder/x.Calidrex")));
    form->BewaarAls1->trigger();
    EXPECT_TRUE(messages->Has(80));
    EXPECT_EQ(JobFileName, chosen);
    EXPECT_TRUE(JobModified);
    EXPECT_EQ(form->RecentFiles, QStringList(10));
    EXPECT_EQ(LayersInFile(chosen), 3);
}

// Save and Save As of a one- or three-dimensional job write the file and leave
// the recent-files list and its menu as Open left them.
TEST_F(FileCommandsTest, SaveAndSaveAsLeaveTheRecentFilesAlone)
{
    struct Case {
        bool threeDimensional;
        bool saveAs;
        const char* written;
    };
    // One- and three-dimensional jobs, each by Save and by Save As; three-dimensional jobs use the
    // .Calidrex3D extension and filter 2.
    for (const Case& c : {Case{false, false, "job.Calidrex"}, Case{false, true, "copy.Calidrex"},
                          Case{true, false, "job.Calidrex3D"}, Case{true, true, "copy.Calidrex3D"}}) {
        SCOPED_TRACE(std::string(c.written) + (c.saveAs ? " by Save As" : " by Save"));
        for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(Path(old));
        Start();
        Mode3D = c.threeDimensional;
        InitializeJobData();
        const QString opened = Path(QStringLiteral("opened.Calidrex"));
        // The list is set directly and the menu refreshed, so only entry 0 shows before the save.
        form->RecentFiles = QStringList{opened} + QStringList(9);
        form->MRUGDisplay();
        JobFileName = Path(c.threeDimensional ? QStringLiteral("job.Calidrex3D") : QStringLiteral("job.Calidrex"));
        JobModified = true;
        if (c.saveAs) {
            chooser->Choose(Path(QString::fromLatin1(c.written)), c.threeDimensional ? 2 : 1);
            form->BewaarAls1->trigger();
        } else {
            form->SaveItem->trigger();
        }
        EXPECT_TRUE(QFile::exists(Path(QString::fromLatin1(c.written))));
        EXPECT_EQ(JobFileName, Path(QString::fromLatin1(c.written)));
        EXPECT_FALSE(JobModified);
        EXPECT_EQ(form->RecentFiles, QStringList{opened} + QStringList(9));
        EXPECT_TRUE(form->MRUG[0]->isVisible());
        EXPECT_FALSE(form->MRUG[1]->isVisible());
        form->close();
        form.reset();
    }
    // The global mode and job data are reset for later tests.
    Mode3D = false;
    InitializeJobData();
}

// A name chosen with a dot at its end takes the job's extension after that dot.
TEST_F(FileCommandsTest, SaveAsOfANameEndingInADotPutsTheExtensionAfterThatDot)
{
    struct Case {
        bool threeDimensional;
        const char* written;
    };
    for (const Case& c : {Case{false, "dotend.Calidrex"}, Case{true, "dotend.Calidrex3D"}}) {
        SCOPED_TRACE(c.written);
        Start();
        Mode3D = c.threeDimensional;
        InitializeJobData();
        // "dotend." becomes "dotend.Calidrex", with a single dot; it is the only file written and
        // no message appears.
        chooser->Choose(Path(QStringLiteral("dotend.")), c.threeDimensional ? 2 : 1);
        form->BewaarAls1->trigger();
        EXPECT_EQ(JobFileName, Path(QString::fromLatin1(c.written)));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(c.written)});
        EXPECT_EQ(messages->Count(), 0);
        QFile::remove(Path(QString::fromLatin1(c.written)));
        form->close();
        form.reset();
    }
}

// ---------------------------------------------------------------------------
// New

TEST_F(FileCommandsTest, NewAsksBeforeDiscardingChangesAndMakesTheJobUntitled)
{
    const QString file = Path(QStringLiteral("kept.Calidrex"));
    WriteJob(file, 3);
    const QByteArray bytes = FileBytes(file);
    Start();

    // Changed job, the user keeps it.
    MakeCurrentJob(file, 3);
    ResultsUpToDate = true;
    // No answers question 1402, which defaults to No, so the job, its name and ResultsUpToDate
    // stay.
    messages->Answer(mrNo);
    form->Nieuwprobleem1->trigger();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(1402));
    EXPECT_EQ(messages->messages[0].buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo)) << "Enter would discard the job";
    EXPECT_EQ(LayerCount, 3);
    EXPECT_EQ(JobFileName, file);
    EXPECT_TRUE(ResultsUpToDate);

    // Changed job, discarded.
    messages->Clear();
    form->Nieuwprobleem1->trigger();
    // Without a queued No the job is discarded: the question comes first, then message 81, and the
    // job becomes an untitled one-layer job.
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->messages[1].text, T(81));
    EXPECT_EQ(LayerCount, 1);
    EXPECT_TRUE(IsUntitledJobName(JobFileName));
    EXPECT_FALSE(JobModified);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + QStringLiteral(" (64 bits)"));

    // Unchanged job: no question. Save then asks for a name and leaves the old file alone.
    messages->Clear();
    // The job is unchanged now, so only message 81 appears. The next Save asks for a name and
    // leaves kept.Calidrex as it was.
    form->Nieuwprobleem1->trigger();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(81));
    form->SaveItem->trigger();
    EXPECT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(FileBytes(file), bytes);
}

// ---------------------------------------------------------------------------
// The user's copy of a shipped example

// The copy in the user's data folder is the one file there that holds the
// shipped job itself; anything else at its name (a changed copy, a link,
// wherever it leads) stays as it is and the copy takes the next free name.
TEST(ShippedExampleCopy, OnlyTheUsersOwnFileIsTakenForTheCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shipped = dir.filePath(QStringLiteral("shipped"));
    ASSERT_TRUE(QDir().mkpath(shipped));
    const QString example = shipped + QStringLiteral("/Example.Calidrex");
    const QByteArray job = "WindowsversieBeideZijden\r\nthe shipped job\r\n";
    PutFileBytes(example, job);
    const QString keptFolder = ExampleFolder;
    // The shipped example is pointed at the temporary folder here and restored at the end.
    ExampleFolder = shipped + QLatin1Char('/');
    const QString copies = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/examples");
    // The user's copy goes to first; when that name is taken by something else, it goes to
    // "Example (2)".
    const QString first = copies + QStringLiteral("/Example.Calidrex"), next = copies + QStringLiteral("/Example (2).Calidrex");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.Calidrex"));
    const struct {
        const char* what;
        QByteArray bytes; // at the copy's name, or in the file a link there leads to
        bool linked;
        bool taken; // the name is the user's copy
    } cases[] = {
        {"nothing there", {}, false, true},
        {"the shipped job", job, false, true},
        {"a changed copy", "the user's own job\r\n", false, false},
        {"a link to a file holding the shipped job", job, true, false},
        {"a link to another file", "another file\r\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty copies folder and no file at elsewhere.
        ASSERT_TRUE(QDir(copies).removeRecursively());
        QFile::remove(elsewhere);
        ASSERT_TRUE(QDir().mkpath(copies));
        if (c.linked) {
            PutFileBytes(elsewhere, c.bytes);
            ASSERT_TRUE(QFile::link(elsewhere, first));
        } else if (!c.bytes.isEmpty()) {
            PutFileBytes(first, c.bytes);
        }
        const QString copy = UserCopyOfShippedJob(example);
        // Only an absent name or a plain file holding the shipped bytes is taken as the copy. A
        // changed file or any link stays as it is, and the copy lands at next.
        EXPECT_EQ(copy.toStdString(), (c.taken ? first : next).toStdString());
        EXPECT_FALSE(QFileInfo(copy).isSymLink());
        EXPECT_EQ(FileBytes(copy), job);
        EXPECT_EQ(QFileInfo(first).isSymLink(), c.linked);
        // Whatever stood at the copy's name keeps its bytes, including the file a link leads to.
        if (!c.bytes.isEmpty())
            EXPECT_EQ(FileBytes(c.linked ? elsewhere : first), c.bytes);
    }
    ExampleFolder = keptFolder;
    // Making the copies never changes the shipped example.
    EXPECT_EQ(FileBytes(example), job);
}
