/*
 * Exercises the report editor window TEditForm through its own slots, actions and dialogs: opening
 * files, the question asked before closing or loading over a changed text, saving plain or rich
 * text, find and replace, font size, bold, paste, the busy state, print settings, the ruler, undo
 * and damaged input. Each test works in its own temporary folder. MessageRecorder collects the
 * messages the editor shows and hands out queued answers. ScriptedChooser gives file names in the
 * order they were queued and counts how often one was asked for. TearDown deletes every editor
 * window a test left open, so tests may open forms without freeing them.
 */
#include "EditorTestSupport.h"
#include "ClosedFolder.h"
#include "MessageRecorder.h"
#include "NoFileGrowth.h"
#include "app/CalidrexDecla.h"
#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "report_editor/EditorRuler.h"
#include "platform/richtext/RichTextPictures.h"
#include "report_editor/Calidrexsrch.h"
#include "report_editor/re_bmp.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QToolButton>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

class EditorTest : public ::testing::Test {
protected:
    // Collects the editors first as QPointers: a QPointer reads null once its form is gone, and
    // delete on null does nothing, so no form is deleted twice.
    void TearDown() override
    {
        QList<QPointer<TEditForm>> forms;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TEditForm*>(w))
                forms << f;
        for (const QPointer<TEditForm>& f : forms)
            delete f.data();
    }
    // Resolves a file name inside this test's own temporary folder, so tests never share files.
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Lives as long as the test and is removed together with its contents when the fixture is
    // destroyed.
    QTemporaryDir dir;
    // Records every message the editor shows; Clear empties it between cases, and Answer queues
    // the button the next question returns.
    MessageRecorder messages;
};

// Writes the exact bytes, line ends included, and then opens an editor on that file, so each case
// starts from known contents.
TEditForm* EditorOnText(const QString& path, const QByteArray& bytes)
{
    WriteBytes(path, bytes);
    return OpenEditor(path);
}

} // namespace

TEST_F(EditorTest, OpenShowsTheReportIndented)
{
    TEditForm* form = OpenEditor(EditorFixture(QStringLiteral("report-sample.TMU")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Editor:  report-sample.TMU"));
    const QTextDocument* doc = form->RichEdit1->document();
    EXPECT_EQ(doc->blockCount(), 15);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // First line 10 pt (13 1/3 px) from the margin, the other lines too.
        EXPECT_NEAR(b.blockFormat().leftMargin() + b.blockFormat().textIndent(), 40.0 / 3, 1e-9);
        // With the sum above also at 40/3, this pins textIndent to zero: the margin alone carries
        // the 10 pt.
        EXPECT_NEAR(b.blockFormat().leftMargin(), 40.0 / 3, 1e-9);
    }
    // Loading does not count as an edit, and the caret starts at the top.
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(form->RichEdit1->textCursor().position(), 0);
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(EditorTest, MissingFileLeavesTheTextAndSaysNothing)
{
    TEditForm* form = OpenEditor(Path(QStringLiteral("none.TMU")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Editor:  none.TMU"));
    EXPECT_EQ(form->Filename, Path(QStringLiteral("none.TMU")));
    // With no file to read, the widget keeps the text it was built with, and no error is shown.
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("RichEdit1"));
    EXPECT_EQ(messages.Count(), 0);
}

// Cancel keeps the window, No discards, Yes closes only after the file was written.
TEST_F(EditorTest, CloseQuestion)
{
    // One close attempt: whether the text was edited, the answer queued for the question, whether
    // the file name points somewhere writable, and the expected outcome for the window and the
    // file.
    struct Case {
        const char* name;
        bool modified;
        int answer;
        bool writable;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"not modified", false, mrYes, true, true, false},
        {"cancel", true, mrCancel, true, false, false},
        {"no", true, mrNo, true, true, false},
        {"yes", true, mrYes, true, true, true},
        {"yes, save fails", true, mrYes, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        // Each case gets its own file, named after the case and holding "old text" with a CRLF
        // line end.
        QPointer<TEditForm> form = EditorOnText(path, "old text\r\n");
        if (c.modified)
            form->RichEdit1->insertPlainText(QStringLiteral("new "));
        if (!c.writable)
            form->Filename = Path(QStringLiteral("no/such/folder/x.txt"));
        if (c.modified)
            messages.Answer(c.answer);
        form->close();
        // Lets the event loop run any pending deletion, so the QPointer shows whether the window
        // really went.
        QApplication::processEvents();
        EXPECT_EQ(form.isNull(), c.closes);
        EXPECT_EQ(messages.messages.empty(), !c.modified);
        if (c.modified) {
            // The question is a space, the quoted window title, then UI text 432; it is recorded
            // with localized false.
            EXPECT_EQ(messages.messages[0].text,
                      QStringLiteral(" \"Editor:  %1.txt\"").arg(QString::fromLatin1(c.name)) + LoadUIText(432));
            EXPECT_FALSE(messages.messages[0].localized);
        }
        // Only a Yes that managed to write leaves the new text on disk, still with the CRLF of the
        // original.
        EXPECT_EQ(ReadBytes(path), c.saved ? QByteArray("new old text\r\n") : QByteArray("old text\r\n"));
        if (form) {
            // A window that stayed open, through Cancel or a failed save, keeps its changed state.
            EXPECT_TRUE(form->RichEdit1->document()->isModified());
        }
    }
}

// Yes without a file name runs Save As; cancelling it keeps the window.
TEST_F(EditorTest, CloseQuestionWithoutNameAsksForOne)
{
    // No answers are queued yet, so the first Save As request finds none and ends like a cancel,
    // leaving the window open.
    ScriptedChooser chooser;
    // A new form has no file name, so Yes at the close question has to ask for one.
    QPointer<TEditForm> form = new TEditForm;
    form->show();
    form->RichEdit1->insertPlainText(QStringLiteral("x"));
    messages.Answer(mrYes);
    form->close();
    EXPECT_EQ(chooser.requests, 1);
    EXPECT_FALSE(form.isNull());
    // Second attempt: the chooser now supplies a name, so Yes saves there and the window closes.
    chooser.answers.push_back(Path(QStringLiteral("named.rtf")));
    messages.Answer(mrYes);
    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(form.isNull());
    // The file is written as rich text.
    EXPECT_TRUE(ReadBytes(Path(QStringLiteral("named.rtf"))).startsWith("{\\rtf1"));
}

// Files → Load over a changed text asks the text's own question first: Cancel
// keeps the text and opens nothing, No loads the other file, Yes saves first.
TEST_F(EditorTest, LoadOverAChangedTextAsksFirst)
{
    struct Case {
        const char* name;
        int answer;
        bool loads;
        bool saved;
    };
    // Cancel stops before the chooser is asked; No and Yes both go on to ask for the file to load.
    const Case cases[] = {{"cancel", mrCancel, false, false}, {"no", mrNo, true, false}, {"yes", mrYes, true, true}};
    const QString other = Path(QStringLiteral("other.txt"));
    WriteBytes(other, "other text\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        TEditForm* form = EditorOnText(path, "old text\r\n");
        form->RichEdit1->insertPlainText(QStringLiteral("new "));
        ScriptedChooser chooser;
        chooser.answers = {other};
        messages.Answer(c.answer);
        form->Inlezentekstbestand1Click();
        // Exactly one message, the changed-text question; the load itself shows nothing.
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.Has(432));
        EXPECT_EQ(chooser.requests, c.loads ? 1 : 0);
        // toPlainText gives line ends as \n, so a file ending in CRLF shows one trailing newline.
        const QString shown = c.loads ? QStringLiteral("other text\n") : QStringLiteral("new old text\n");
        EXPECT_EQ(form->RichEdit1->toPlainText(), shown);
        // Only Yes writes the changed text back before the other file replaces it.
        EXPECT_EQ(ReadBytes(path), c.saved ? QByteArray("new old text\r\n") : QByteArray("old text\r\n"));
    }
    // An unchanged text asks nothing.
    messages.Clear();
    TEditForm* form = EditorOnText(Path(QStringLiteral("plain.txt")), "old text\r\n");
    ScriptedChooser chooser;
    chooser.answers = {other};
    // The text is unchanged, so the chooser's file loads straight away, without a question.
    form->Inlezentekstbestand1Click();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("other text\n"));
}

// Save writes the format the file came in; Save As writes rich text.
TEST_F(EditorTest, SaveKeepsTheFormat)
{
    // The typed € is expected on disk as the single byte 0x80, and the byte B0 already in the file
    // comes back unchanged, so plain files stay in a one-byte encoding.
    TEditForm* plain = EditorOnText(Path(QStringLiteral("plain.txt")), "15 \xB0" "C\r\nline 2\r\n");
    plain->RichEdit1->moveCursor(QTextCursor::End);
    plain->RichEdit1->insertPlainText(QStringLiteral("€"));
    // True means the save succeeded; the existing CRLF ends are kept, and no newline is added
    // after the appended character.
    ASSERT_TRUE(plain->Schrijventekstbestand1Click());
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("plain.txt"))), QByteArray("15 \xB0" "C\r\nline 2\r\n\x80"));
    // After a save the title is the bare file name, without the "Editor:" prefix shown on opening.
    EXPECT_EQ(plain->windowTitle(), QStringLiteral("plain.txt"));
    EXPECT_FALSE(plain->RichEdit1->document()->isModified());

    TEditForm* rich = OpenEditor(EditorFixture(QStringLiteral("report-sample.TMU")));
    ScriptedChooser chooser;
    // The answers are used in order: the first Save As gets copy.TMU, the second copy.txt.
    chooser.answers = {Path(QStringLiteral("copy.TMU")), Path(QStringLiteral("copy.txt"))};
    ASSERT_TRUE(rich->SchrijventekstbestandAls1Click());
    EXPECT_TRUE(ReadBytes(Path(QStringLiteral("copy.TMU"))).startsWith("{\\rtf1"));
    ASSERT_TRUE(rich->SchrijventekstbestandAls1Click());
    // Even a .txt name gets rich text from Save As.
    EXPECT_TRUE(ReadBytes(Path(QStringLiteral("copy.txt"))).startsWith("{\\rtf1"));
}

namespace {

// Counts text fragments whose format is an image, to check how many figures a reopened file holds.
int PicturesIn(const QTextDocument* doc)
{
    int pictures = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            pictures += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    return pictures;
}

// Appends a 120 by 80 picture of one colour at the end of the text through
// InsertBitmapIntoRichEdit.
void InsertFigure(TEditForm* form)
{
    QImage figure(120, 80, QImage::Format_RGB32);
    figure.fill(qRgb(30, 60, 90));
    form->RichEdit1->moveCursor(QTextCursor::End);
    InsertBitmapIntoRichEdit(form->RichEdit1, figure);
}

} // namespace

// A plain report given a figure: Save As writes rich text under any name, the
// figure included, and the text then counts as saved.
TEST_F(EditorTest, SaveAsKeepsTheFiguresWhateverTheName)
{
    // A name with no extension, an unrelated one, a plain-text one and an rtf one.
    for (const char* name : {"Report with figures", "x.doc", "x.txt", "x.rtf"}) {
        SCOPED_TRACE(name);
        TEditForm* form = EditorOnText(Path(QStringLiteral("report.TMU")), "Results\r\nline 2\r\n");
        InsertFigure(form);
        ScriptedChooser chooser;
        chooser.answers = {Path(QString::fromLatin1(name))};
        ASSERT_TRUE(form->SchrijventekstbestandAls1Click());
        const QByteArray bytes = ReadBytes(Path(QString::fromLatin1(name)));
        EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
        // \pict is the RTF group that holds a picture, so the figure went into the file.
        EXPECT_TRUE(bytes.contains("\\pict"));
        EXPECT_FALSE(form->RichEdit1->document()->isModified());
        // Reading the file back has to give the figure and the text in front of it.
        TEditForm* again = OpenEditor(Path(QString::fromLatin1(name)));
        EXPECT_EQ(PicturesIn(again->RichEdit1->document()), 1);
        EXPECT_TRUE(again->RichEdit1->toPlainText().startsWith(QStringLiteral("Results\nline 2")));
    }
}

// Save of a plain-text file: plain while plain text holds all of the text;
// figures or formatting make it rich text, which reads back with them.
TEST_F(EditorTest, SaveOfAPlainFileLosesNothing)
{
    struct Case {
        const char* name;
        // Applied to the freshly opened text before Save; plain says whether the file must stay
        // plain text.
        std::function<void(TEditForm*)> edit;
        bool plain;
    };
    // Turning bold on and off again leaves no formatting behind, so that case stays plain.
    const Case cases[] = {
        {"typed", [](TEditForm* f) { f->RichEdit1->insertPlainText(QStringLiteral("new ")); }, true},
        {"bold on and off", [](TEditForm* f) { f->Vet1->trigger(); f->Vet1->trigger(); }, true},
        {"figure", InsertFigure, false},
        {"bold", [](TEditForm* f) { f->Vet1->trigger(); }, false},
        {"centred", [](TEditForm* f) { f->Center1->trigger(); }, false},
        {"other font",
         [](TEditForm* f) {
             // Setting the combo box text is followed by FontNameChange, which applies the chosen
             // font to the text.
             f->FontName->setCurrentText(QStringLiteral("DejaVu Serif"));
             f->FontNameChange();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        TEditForm* form = EditorOnText(path, "old text\r\nline 2\r\n");
        c.edit(form);
        ASSERT_TRUE(form->Schrijventekstbestand1Click());
        const QByteArray bytes = ReadBytes(path);
        // Rich text begins with {\rtf1; on failure the first 80 bytes are printed.
        EXPECT_EQ(bytes.startsWith("{\\rtf1"), !c.plain) << bytes.left(80).toStdString();
        if (c.plain) {
            // A plain save keeps the original lines and their CRLF ends; the "typed" case adds its
            // text in front of them.
            EXPECT_TRUE(bytes.endsWith("old text\r\nline 2\r\n")) << bytes.toStdString();
        }
        TEditForm* again = OpenEditor(path);
        // Only the figure case holds a picture after reading back.
        EXPECT_EQ(PicturesIn(again->RichEdit1->document()), QByteArray(c.name) == "figure" ? 1 : 0);
        QTextCursor at(again->RichEdit1->document());
        // Position 2 lies inside the first word, whose format shows whether bold survived the
        // round trip.
        at.setPosition(2);
        EXPECT_EQ(at.charFormat().fontWeight() == QFont::Bold, QByteArray(c.name) == "bold");
        // Centring is a paragraph format, so it is read from the first block.
        EXPECT_EQ(again->RichEdit1->document()->begin().blockFormat().alignment() == Qt::AlignHCenter,
                  QByteArray(c.name) == "centred");
    }
}

// A save the disk cannot take names the file and the system's reason, and
// keeps the old file and the text's changed state.
TEST_F(EditorTest, FailedSaveTellsTheSystemsReason)
{
    const QString path = Path(QStringLiteral("full.txt"));
    TEditForm* form = EditorOnText(path, "old text\r\n");
    // 5000 characters, far more than the 100 bytes allowed below.
    form->RichEdit1->insertPlainText(QString(5000, QLatin1Char('x')));
    {
        // While full lives, the save is expected to fail with the system's text for EFBIG.
        NoFileGrowth full(100);
        // False from Schrijventekstbestand1Click means nothing was saved.
        EXPECT_FALSE(form->Schrijventekstbestand1Click());
    }
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text,
              LoadUIText(1532) + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(ReadBytes(path), QByteArray("old text\r\n"));
    EXPECT_TRUE(form->RichEdit1->document()->isModified());
    // The folder holds only the original file, so the failed save left no other file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("full.txt")});
}

// Save As into a folder that takes no new file: the message names the folder
// and says that another folder is needed, as the job's save does; nothing is
// written and the text stays changed.
TEST_F(EditorTest, SaveAsIntoAFolderThatCannotBeWrittenAsksForAnotherFolder)
{
    const QString folder = Path(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TEditForm* form = EditorOnText(Path(QStringLiteral("report.TMU")), "Results\r\n");
    form->RichEdit1->insertPlainText(QStringLiteral("new "));
    const QString target = QDir(folder).filePath(QStringLiteral("rep.TMU"));
    // ClosedFolder keeps the folder from taking new files for as long as it lives.
    const ClosedFolder closed(folder);
    // When the process can still write there, the test would prove nothing, so it is skipped.
    if (!closed.Closed())
        GTEST_SKIP() << "this process writes into any folder (root on a file system without immutable folders)";
    // Asks the system why writing is refused, to build the same reason text the editor has to
    // show; 0 means writing is allowed.
    const int why = ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? 0 : errno;
    ASSERT_NE(why, 0);
    ScriptedChooser chooser;
    chooser.answers = {target};
    messages.Clear();
    EXPECT_FALSE(form->SchrijventekstbestandAls1Click());
    ASSERT_EQ(messages.Count(), 1);
    // The message text is filled with the folder, the reason and the target, all with native
    // separators.
    EXPECT_EQ(messages.messages[0].text, LoadUIText(JobText::FolderRefusesFile)
                                             .arg(QDir::toNativeSeparators(folder),
                                                  QString::fromLocal8Bit(std::strerror(why)),
                                                  QDir::toNativeSeparators(target)));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(form->RichEdit1->document()->isModified());
}

TEST_F(EditorTest, FindAndReplace)
{
    struct Case {
        const char* name;
        const char* find;
        bool matchCase;
        int selectStart; // -1: not found
    };
    // Positions: Alpha 0, beta 6, ALPHA 11, gamma 17, alpha 23.
    const char* text = "Alpha beta ALPHA gamma alpha";
    // Ignoring case finds Alpha at 0 even with the caret at the end; matching case skips Alpha and
    // ALPHA and stops at 23.
    const Case cases[] = {
        {"ignoring case, from the start", "alpha", false, 0},
        {"case-sensitive", "alpha", true, 23},
        {"not found", "delta", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        TEditForm* form = EditorOnText(Path(QStringLiteral("find.txt")), text);
        form->RichEdit1->moveCursor(QTextCursor::End); // the caret does not matter
        QTextDocument::FindFlags flags;
        if (c.matchCase)
            flags |= QTextDocument::FindCaseSensitively;
        // Returns true only when a match was found and selected.
        EXPECT_EQ(form->FindDialog1Find(QString::fromLatin1(c.find), flags), c.selectStart >= 0);
        if (c.selectStart >= 0) {
            EXPECT_EQ(form->RichEdit1->textCursor().selectionStart(), c.selectStart);
            // The selection is the five characters as written in the text, for example "Alpha" at
            // 0.
            EXPECT_EQ(form->RichEdit1->textCursor().selectedText(), QString::fromLatin1(text).mid(c.selectStart, 5));
        } else {
            ASSERT_EQ(messages.Count(), 1);
            // Not found: UI text 433, followed by the search text in quotes.
            EXPECT_EQ(messages.messages[0].text, LoadUIText(433) + QStringLiteral("\"delta\""));
        }
        delete form;
    }

    // The next search goes on behind the match.
    TEditForm* form = EditorOnText(Path(QStringLiteral("next.txt")), text);
    // The first search selects Alpha at 0; the second starts behind it and finds ALPHA at 11.
    form->FindDialog1Find(QStringLiteral("alpha"), {});
    form->FindDialog1Find(QStringLiteral("alpha"), {});
    EXPECT_EQ(form->RichEdit1->textCursor().selectionStart(), 11);

    // Replace all with a replacement that holds the search text ends, once per match.
    EXPECT_EQ(form->ReplaceAll(QStringLiteral("alpha"), QStringLiteral("alpha-alpha"), {}), 3);
    // Every match becomes the lowercase replacement, whatever its case: Alpha, ALPHA and alpha.
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("alpha-alpha beta alpha-alpha gamma alpha-alpha"));

    // Text added after opening is searched too.
    form->RichEdit1->moveCursor(QTextCursor::End);
    form->RichEdit1->insertPlainText(QStringLiteral(" omega"));
    // The replace searches forward from the start and reaches the appended omega.
    form->RichEdit1->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(form->ReplaceDialog1Replace(QStringLiteral("omega"), QStringLiteral("OMEGA"), {}));
    EXPECT_TRUE(form->RichEdit1->toPlainText().endsWith(QStringLiteral(" OMEGA")));
}

// Find next is offered once Find has been used; it then searches for the find
// dialog's text behind the match.
TEST_F(EditorTest, FindNextFollowsFind)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("findnext.txt")), "one two one");
    // Before Find has been used there is no text to search for again.
    EXPECT_FALSE(form->ZoekVolgende1->isEnabled());
    form->Zoeken1->trigger();
    ASSERT_TRUE(form->FindDialog1);
    EXPECT_TRUE(form->ZoekVolgende1->isEnabled());
    form->FindDialog1->FindText->setText(QStringLiteral("one"));
    // The first trigger selects "one" at 0; the second continues behind it to "one" at 8.
    form->ZoekVolgende1->trigger();
    form->ZoekVolgende1->trigger();
    EXPECT_EQ(form->RichEdit1->textCursor().selectionStart(), 8);
    delete form;
}

// After a match the keyboard is in the text, not in the find field.
TEST_F(EditorTest, FindMatchGivesTheKeyboardToTheText)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("findfocus.txt")), "one two one");
    form->show();
    form->activateWindow();
    form->Zoeken1->trigger();
    QApplication::processEvents();
    // Triggering Zoeken1 leaves the find dialog as the active window.
    ASSERT_EQ(QApplication::activeWindow(), form->FindDialog1);
    form->FindDialog1->FindText->setText(QStringLiteral("two"));
    form->FindDialog1->FindButton->click();
    QApplication::processEvents();
    // The match hands activation back to the editor window and the keyboard focus to RichEdit1.
    EXPECT_EQ(QApplication::activeWindow(), form->window());
    EXPECT_EQ(QApplication::focusWidget(), form->RichEdit1);
    delete form;
}

// While the editor is busy (figures going in) the search dialogs edit nothing.
TEST_F(EditorTest, BusyEditorTakesNoReplace)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("busyreplace.txt")), "one two one");
    // Both dialogs are opened, so the test can check that the find dialog is disabled too.
    form->Vervangen1->trigger();
    form->Zoeken1->trigger();
    form->ReplaceDialog1->FindText->setText(QStringLiteral("one"));
    form->ReplaceDialog1->ReplaceText->setText(QStringLiteral("six"));
    {
        // TEditorBusy marks the form busy for its lifetime, so the button clicks in this block
        // must not change the text.
        TEditorBusy busy(form);
        form->ReplaceDialog1->ReplaceButton->click();
        form->ReplaceDialog1->ReplaceAllButton->click();
        EXPECT_FALSE(form->FindDialog1->isEnabled());
        EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("one two one"));
    }
    // Once busy has ended, the same button replaces both matches.
    form->ReplaceDialog1->ReplaceAllButton->click();
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("six two six"));
    delete form;
}

// The dialogs drive the same commands.
TEST_F(EditorTest, ReplaceDialogButtons)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("dialog.txt")), "one two one");
    form->Vervangen1Click();
    ASSERT_TRUE(form->ReplaceDialog1);
    form->ReplaceDialog1->FindText->setText(QStringLiteral("one"));
    form->ReplaceDialog1->ReplaceText->setText(QStringLiteral("1"));
    // Replace changes the first "one" and then selects the next match.
    form->ReplaceDialog1->ReplaceButton->click();
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("1 two one"));
    EXPECT_EQ(form->RichEdit1->textCursor().selectedText(), QStringLiteral("one")); // the next match
    form->ReplaceDialog1->ReplaceAllButton->click();
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("1 two 1"));
    // Nothing is left to replace, so this click shows one not-found message, the first of the
    // whole test.
    form->ReplaceDialog1->ReplaceAllButton->click();
    EXPECT_EQ(messages.Count(), 1); // nothing left: not found
}

// The size field: integers within 1..1638 points; other text changes nothing.
TEST_F(EditorTest, FontSizeField)
{
    struct Case {
        const char* typed;
        // Point size expected at position 3 after the change.
        double size;
    };
    // 0 is raised to 1 and 5000 lowered to 1638, while "abc" and "-3" change nothing, so the
    // default of 10 remains.
    const Case cases[] = {{"12", 12}, {"0", 1}, {"5000", 1638}, {"abc", 10}, {"-3", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TEditForm* form = EditorOnText(Path(QStringLiteral("size.txt")), "some text");
        form->FontSize->setText(QString::fromLatin1(c.typed));
        form->FontSizeChange();
        QTextCursor at(form->RichEdit1->document());
        at.setPosition(3);
        // A size of 0 means the character format sets no size; the test counts that as 10 pt.
        EXPECT_DOUBLE_EQ(at.charFormat().fontPointSize() > 0 ? at.charFormat().fontPointSize() : 10.0, c.size);
        delete form;
    }
}

// Whole-text mode: bold reaches the whole text and the caret goes to the start;
// without it only the selection.
TEST_F(EditorTest, BoldWholeTextAndSelection)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("bold.txt")), "first\r\nsecond");
    form->RichEdit1->moveCursor(QTextCursor::End);
    // Whole-text mode is on after opening, so the button makes every character bold and moves the
    // caret to 0.
    form->BoldButton->click();
    EXPECT_EQ(form->RichEdit1->textCursor().position(), 0);
    // 1 is inside "first"; "second" starts at 6, behind the block separator at 5, so 8 and 12 lie
    // in it.
    for (int pos : {1, 8, 12}) {
        QTextCursor c(form->RichEdit1->document());
        c.setPosition(pos);
        EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold) << pos;
    }
    form->CheckBox1->click(); // whole-text mode off
    QTextCursor sel(form->RichEdit1->document());
    sel.setPosition(0);
    sel.setPosition(3, QTextCursor::KeepAnchor);
    form->RichEdit1->setTextCursor(sel);
    // The button toggles: the selected "fir", bold until now, becomes normal.
    form->BoldButton->click();
    QTextCursor c(form->RichEdit1->document());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Normal);
    c.setPosition(5);
    // Position 5 is behind "first", outside the selection, so it is still bold.
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

// A pasted picture is one more character at the caret; the clipboard's text
// wins over its picture.
TEST_F(EditorTest, PasteTextBeforePicture)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("paste.rtf")), "{\\rtf1 abc}");
    QImage image(475, 420, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 90));
    auto* both = new QMimeData;
    // Clipboard data carrying both text and a picture; only the text should go in.
    both->setText(QStringLiteral("T"));
    both->setImageData(image);
    QApplication::clipboard()->setMimeData(both);
    QTextCursor c = form->RichEdit1->textCursor();
    // Caret after "a", so the pasted T lands between a and b.
    c.setPosition(1);
    form->RichEdit1->setTextCursor(c);
    form->Paste1Click();
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("aTbc"));

    QApplication::clipboard()->setImage(image);
    form->Paste1Click();
    // Four characters, the picture, and the final paragraph separator that characterCount
    // includes.
    EXPECT_EQ(form->RichEdit1->document()->characterCount(), 6);
    ASSERT_TRUE(form->Schrijventekstbestand1Click());
    TEditForm* again = OpenEditor(Path(QStringLiteral("paste.rtf")));
    QTextCursor at(again->RichEdit1->document());
    // The picture was pasted at position 2, so the format behind position 3 is the picture's.
    at.setPosition(3);
    const QTextImageFormat f = at.charFormat().toImageFormat();
    ASSERT_TRUE(f.isValid());
    // The picture keeps its 475 by 420 size through save and reload.
    EXPECT_EQ(f.width(), 475);
    EXPECT_EQ(f.height(), 420);
}

// While a long command runs the commands are disabled and the window stays open.
TEST_F(EditorTest, BusyEditorRefusesToClose)
{
    QPointer<TEditForm> form = EditorOnText(Path(QStringLiteral("busy.txt")), "text");
    {
        // While busy lives, Paste1, Zoeken1 and the speed bar are disabled.
        TEditorBusy busy(form);
        EXPECT_FALSE(form->Paste1->isEnabled());
        EXPECT_FALSE(form->Zoeken1->isEnabled());
        EXPECT_FALSE(form->SpeedBar->isEnabled());
        // The close request is refused while the form is busy.
        form->close();
        QApplication::processEvents();
        ASSERT_FALSE(form.isNull());
    }
    // Ending the busy scope enables the commands again, and close now deletes the window.
    EXPECT_TRUE(form->Zoeken1->isEnabled());
    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(form.isNull());
}

// Frame lines and page numbers: each toggle is written to the settings and read
// back at the next activation; page numbers announce themselves.
TEST_F(EditorTest, PrintSettingsToggles)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("settings.txt")), "x");
    // The global's state before the toggle, whatever an earlier test left in it.
    const bool frames = PrintFrameLines;
    form->Kaderlijnenrondom1->trigger();
    EXPECT_EQ(PrintFrameLines, !frames);
    // The default equals the old value, so only a written setting can make the read return the new
    // one.
    EXPECT_EQ(ReadSettingBool(QStringLiteral("Marges"), QStringLiteral("Kaderlijnen"), frames, frames), !frames);
    EXPECT_EQ(form->Kaderlijnenrondom1->isChecked(), !frames);

    struct Step {
        bool numbered;
        int text;
    };
    // Page numbers are on at the start: the first trigger turns them off and shows text 651, the
    // second turns them on and shows 650.
    for (const Step& s : {Step{false, 651}, Step{true, 650}}) {
        messages.Clear();
        form->Paginasnummeren1->trigger();
        EXPECT_EQ(PrintPageNumbers, s.numbered);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.messages[0].text, LoadUIText(s.text));
        // Numbering puts text 649 into the print footer; turning it off leaves the footer empty.
        EXPECT_EQ(form->PrintLayout.Footer, s.numbered ? LoadUIText(649) : QString());
        // The default is the opposite of the expected value, so a missing key fails the check.
        EXPECT_EQ(ReadSettingBool(QStringLiteral("PaginasNummerenPrint"), QStringLiteral("PaginasNummeren"), !s.numbered,
                                  !s.numbered),
                  s.numbered);
    }
    // Changing the stored setting alone does nothing until the window is activated again.
    WriteSettingBool(QStringLiteral("PaginasNummerenPrint"), QStringLiteral("PaginasNummeren"), false);
    QEvent activate(QEvent::WindowActivate);
    // A WindowActivate event makes the form reread the setting into the global and into the
    // action's check mark.
    QApplication::sendEvent(form, &activate);
    EXPECT_FALSE(PrintPageNumbers);
    EXPECT_FALSE(form->Paginasnummeren1->isChecked());
    EXPECT_EQ(form->PrintLayout.Title, LoadUIText(59)); // no header settings yet
}

// Dragging the left-indent handle 40 pixels: LeftIndent = rnd((42 + 5 - 6) * 3/4) = 31 pt
// (handle 11 px wide, so the drag offset is 5; it starts at 2), first line unchanged.
TEST_F(EditorTest, RulerHandleSetsTheIndent)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("ruler.rtf")), "{\\rtf1 one\\par two}");
    form->RichEdit1->moveCursor(QTextCursor::Start);
    QTextCursor c(form->RichEdit1->document());
    // Clears the first paragraph's indent, so the left handle starts at its zero position, x 2.
    c.setBlockFormat(QTextBlockFormat());
    // SelectionChange moves the ruler handles to the current paragraph.
    form->SelectionChange();
    QWidget* handle = form->Ruler->LeftInd;
    ASSERT_EQ(handle->x(), 2);
    form->Ruler->HandleDown(handle, 45);
    form->Ruler->HandleUp(handle);
    const QTextBlockFormat f = form->RichEdit1->document()->firstBlock().blockFormat();
    EXPECT_DOUBLE_EQ(f.leftMargin(), 31 * 4.0 / 3);
    // The first-line indent is the negative of the margin, so the first line stays where it was.
    EXPECT_DOUBLE_EQ(f.textIndent(), -31 * 4.0 / 3);
    EXPECT_EQ(handle->x(), 43); // shown again: rnd(31 * 4/3) + 2
    EXPECT_NEAR(form->RichEdit1->document()->lastBlock().blockFormat().leftMargin(), 40.0 / 3, 1e-9); // other paragraph kept
}

// A click on a handle that does not move it leaves the report as it was:
// its indents (10 pt on every paragraph) and its modified flag. A handle put
// back where it stood after a drag changes nothing either.
TEST_F(EditorTest, RulerClickLeavesTheReportUnchanged)
{
    TEditForm* form = OpenEditor(EditorFixture(QStringLiteral("report-sample.TMU")));
    QTextDocument* doc = form->RichEdit1->document();
    const QTextBlockFormat before = doc->firstBlock().blockFormat();
    ASSERT_NEAR(before.leftMargin(), 40.0 / 3, 1e-9);
    TEditorRuler* ruler = form->Ruler;
    // The handles show the first paragraph of the opened report: 10 pt is 15 px.
    EXPECT_EQ(ruler->FirstInd->x(), 15);
    EXPECT_EQ(ruler->LeftInd->x(), 15);
    for (QWidget* handle : {ruler->FirstInd, ruler->LeftInd, ruler->RightInd}) {
        SCOPED_TRACE(handle->objectName().toStdString());
        const int x = handle->x();
        // A press and release at the handle's centre, with no move in between.
        ruler->HandleDown(handle, handle->width() / 2);
        ruler->HandleUp(handle);
        EXPECT_EQ(handle->x(), x);
        EXPECT_EQ(doc->firstBlock().blockFormat(), before);
        EXPECT_FALSE(doc->isModified()) << "a click on the ruler counts as a change";

        ruler->HandleDown(handle, handle->width() / 2 + 30);
        ruler->HandleMove(handle, handle->width() / 2 - 30);
        ruler->HandleUp(handle);
        EXPECT_EQ(doc->firstBlock().blockFormat(), before);
        EXPECT_FALSE(doc->isModified());
    }
}

TEST_F(EditorTest, UndoAndClear)
{
    TEditForm* form = EditorOnText(Path(QStringLiteral("undo.txt")), "base");
    form->RichEdit1->moveCursor(QTextCursor::End);
    form->RichEdit1->insertPlainText(QStringLiteral(" added"));
    // Undo takes back the whole inserted " added" in one step.
    form->UndoButton->click();
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("base"));
    form->RichEdit1->insertPlainText(QStringLiteral("x"));
    // Tekstschermschoon1 empties the text and leaves it unmodified.
    form->Tekstschermschoon1->trigger();
    EXPECT_TRUE(form->RichEdit1->toPlainText().isEmpty());
    EXPECT_FALSE(form->RichEdit1->document()->isModified());
}

// Damaged rich text opens as far as it reads, with a warning; the editor keeps
// the rich-text format for it.
TEST_F(EditorTest, DamagedFileOpensWithAWarning)
{
    // The closing brace is missing, so the outer group never closes.
    TEditForm* form = EditorOnText(Path(QStringLiteral("cut.TMU")), "{\\rtf1 first\\par second");
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("first\nsecond"));
    ASSERT_EQ(messages.Count(), 1);
    // The warning begins with UI text 1531 and may go on with details.
    EXPECT_TRUE(messages.messages[0].text.startsWith(LoadUIText(1531)));
    // FileFormat stays Rtf, so a later Save writes rich text again.
    EXPECT_EQ(form->FileFormat, TTextFileFormat::Rtf);
    EXPECT_FALSE(form->RichEdit1->document()->isModified());
}

// Pictures the reader leaves out are counted in one warning after the text is
// loaded; a damaged file first gets its own warning.
TEST_F(EditorTest, PicturesLeftOutAreCountedInAWarning)
{
    QByteArray png;
    {
        // Encodes a 2 by 2 picture as PNG in memory, to be embedded as hex in the RTF.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        picture.save(&buffer, "PNG");
    }
    // good is a readable PNG picture, huge is the same PNG declared as 100000 by 100000, and
    // damaged holds bytes that are no PNG.
    const QByteArray good = "{\\pict\\pngblip " + png.toHex() + "}";
    const QByteArray huge = "{\\pict\\pngblip\\picw100000\\pich100000 " + png.toHex() + "}";
    const QByteArray damaged = "{\\pict\\pngblip 0102030405}";
    struct Case {
        QByteArray rtf;
        QStringList expected; // messages, in order
    };
    // Warning text 1538 with the number of pictures left out filled in.
    const QString left1 = LoadUIText(1538).arg(1), left2 = LoadUIText(1538).arg(2);
    // In the second case huge and damaged are both left out, giving one warning that counts 2. In
    // the third the missing brace first brings the damage warning, then one picture is counted as
    // left out.
    const Case cases[] = {
        {"{\\rtf1 a" + good + "b}", {}},
        {"{\\rtf1 a" + huge + "b" + damaged + "c}", {left2}},
        {"{\\rtf1 a" + good + "b" + damaged + "c", {LoadUIText(1531), left1}},
    };
    for (const Case& c : cases) {
        messages.Clear();
        TEditForm* form = EditorOnText(Path(QStringLiteral("pictures.TMU")), c.rtf);
        // Kept pictures are object replacement characters; removing them leaves "ab" at the start
        // in every case.
        EXPECT_TRUE(form->RichEdit1->toPlainText().remove(QChar::ObjectReplacementCharacter).startsWith(
            QStringLiteral("ab")))
            << c.rtf.left(40).toStdString();
        ASSERT_EQ(messages.Count(), c.expected.size()) << c.rtf.left(40).toStdString();
        // startsWith, because the warnings may carry more text after the expected start.
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(messages.messages[size_t(i)].text.startsWith(c.expected[i]))
                << messages.messages[size_t(i)].text.toStdString();
        delete form;
    }
}
