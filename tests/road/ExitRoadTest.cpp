// The end of the program and the questions that give work up, in the real
// program with its real message boxes: Exit asks every open report, Cancel in
// one keeps everything, and Enter on a question that discards work keeps it.
#include "RoadSupport.h"

#include "ProgramStart.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/ShellCommands.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/EditorRuler.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <deque>

namespace {

// A web server on this computer that answers every request with one body.
class VersionFileServer {
public:
    explicit VersionFileServer(QByteArray body)
        : body_(std::move(body))
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/VersieCalidrex.txt").arg(server_.serverPort()); }

private:
    QTcpServer server_;
    QByteArray body_;
};

// What the user does in a box: presses a button by its name ("Yes", "No",
// "Cancel") or "Enter" on the keyboard.
struct TBoxAnswer {
    QString action;
    QString shot; // a screenshot of the box under this name, when not empty
};

struct TShownBox {
    QString text;
    QString focused; // the button that has the keyboard
    QString pressed; // the button that closed the box
};

class ExitRoad : public WallJobRoadTest {
protected:
    void SetUp() override
    {
        WallJobRoadTest::SetUp();
        if (IsSkipped())
            return;
        recorder_ = SetMessagePresenter(&boxes_);
        boxes_.OnShown = [this](QMessageBox& box) { Answer(box); };
    }

    void TearDown() override
    {
        if (recorder_)
            SetMessagePresenter(recorder_);
        RoadTest::TearDown();
    }

    void Answer(QMessageBox& box)
    {
        Settle();
        TShownBox shown{box.text(), {}, {}};
        if (QWidget* f = box.focusWidget())
            shown.focused = f->objectName();
        if (answers.empty()) {
            ADD_FAILURE() << "an unexpected box: " << box.text().toStdString();
            answers.push_back({QStringLiteral("Cancel"), {}});
        }
        const TBoxAnswer answer = answers.front();
        answers.pop_front();
        if (!answer.shot.isEmpty())
            SaveShot(Screen(), answer.shot);
        QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                         [this](QAbstractButton* b) { seen.back().pressed = b->objectName(); });
        seen.push_back(shown);
        if (answer.action == QLatin1String("Enter")) {
            QTest::keyClick(box.windowHandle(), Qt::Key_Return);
            return;
        }
        auto* button = box.findChild<QPushButton*>(answer.action);
        if (!button) {
            ADD_FAILURE() << "no button " << answer.action.toStdString() << " in: " << box.text().toStdString();
            box.reject();
            return;
        }
        button->click();
    }

    // Types text into the report where its caret is, key by key.
    static void TypeInto(QTextEdit* edit, const QString& text)
    {
        edit->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
        Settle();
    }

    // The program with the job on its command line; OK on the message that it was loaded.
    void StartWithTheJob()
    {
        answers = {{QStringLiteral("OK"), {}}};
        StartProgram({job});
        ASSERT_TRUE(WaitFor([this] { return answers.empty(); }));
        Settle();
        seen.clear();
        ASSERT_EQ(JobFileName, job);
    }

    // A job with an unsaved change: a new problem description, confirmed with OK.
    void ChangeTheJob(const QString& description)
    {
        Trigger(QStringLiteral("Beschrijvingprobleem1"));
        ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
        Form3->Memo1->setFocus();
        Form3->Memo1->selectAll();
        for (QChar c : description) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Form3->Memo1, &press);
        }
        Form3->OKButton->click();
        Settle();
        ASSERT_TRUE(JobModified);
        ASSERT_EQ(ProblemText.join(QLatin1Char('\n')), description);
    }

    TGuiMessagePresenter& boxes() { return boxes_; }

    bool closed = false;
    std::deque<TBoxAnswer> answers;
    std::vector<TShownBox> seen;

private:
    TGuiMessagePresenter boxes_;
    IMessagePresenter* recorder_ = nullptr;
};

} // namespace

// A calculated job with words typed into its report. Exit → Yes asks the
// report's own question; Cancel there keeps the program, the report and the
// job. Closing the main window by its title bar asks the report too. Exit → Yes
// → Yes saves the report and ends the program.
TEST_F(ExitRoad, ExitAsksTheReportAndCancelKeepsEverything)
{
    StartWithTheJob();
    QObject::connect(form.get(), &TMDIAppForm::Closed, [this] { closed = true; });
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    Settle();
    QPointer<TEditForm> editor = EditForm;
    const QString report = editor->Filename;
    const QByteArray reportBefore = FileBytes(report);
    ASSERT_FALSE(reportBefore.isEmpty());
    TypeInto(editor->RichEdit1, QStringLiteral("Checked by J. Smit. "));
    ASSERT_TRUE(editor->RichEdit1->document()->isModified());
    const QString typed = editor->RichEdit1->toPlainText();
    const int layers = LayerCount;
    const qsizetype sides = BoundaryConditions.size();
    const QString jobName = JobFileName;

    const QString question = QStringLiteral(" \"%1\"").arg(editor->windowTitle()) + LoadUIText(432);
    answers = {{QStringLiteral("Yes"), QStringLiteral("exit-question")},
               {QStringLiteral("Cancel"), QStringLiteral("exit-report-question")}};
    Trigger(QStringLiteral("ExitItem"));
    Settle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, LoadUIText(61));
    EXPECT_EQ(seen[1].text, question);
    EXPECT_FALSE(closed) << "Cancel in the report's question ended the program";
    EXPECT_TRUE(form->isVisible());
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(editor->RichEdit1->toPlainText(), typed);
    EXPECT_TRUE(editor->RichEdit1->document()->isModified());
    EXPECT_EQ(FileBytes(report), reportBefore);
    EXPECT_EQ(LayerCount, layers);
    EXPECT_EQ(BoundaryConditions.size(), sides) << "the job's arrays were freed";
    EXPECT_EQ(JobFileName, jobName);
    EXPECT_TRUE(ResultsUpToDate);

    // The title bar's close asks no exit question, only the report's.
    seen.clear();
    answers = {{QStringLiteral("Cancel"), {}}};
    form->close();
    Settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, question);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(editor.isNull());

    seen.clear();
    answers = {{QStringLiteral("Yes"), {}}, {QStringLiteral("Yes"), {}}};
    Trigger(QStringLiteral("ExitItem"));
    Settle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, question);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(FileBytes(report).contains("Checked by J. Smit. ")) << "the report was not saved";
}

// Every question that gives work up has No as its default: Enter keeps the
// changed job (New, Open, a recent file, Exit), a window closed by its close
// box, and the right side of the boundary conditions.
TEST_F(ExitRoad, EnterOnAQuestionThatDiscardsWorkKeepsTheWork)
{
    StartWithTheJob();
    QObject::connect(form.get(), &TMDIAppForm::Closed, [this] { closed = true; });
    const QString description = QStringLiteral("Tunnel lining, segment 7");
    ChangeTheJob(description);
    const TJobData changed = Job;
    form->RecentFiles[0] = job;
    form->MRUGDisplay();

    struct Case {
        const char* name;
        const char* action;
        int text;
    };
    const Case cases[] = {
        {"new job", "Nieuwprobleem1", 1402},
        {"open", "OpenItem", 1410},
        {"recent file", "MRUG1", 1410},
        {"exit", "ExitItem", 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        files.choices = {job};
        answers = {{QStringLiteral("Enter"), QStringLiteral("enter-") + QString::fromLatin1(c.action)}};
        Trigger(QString::fromLatin1(c.action));
        Settle();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, LoadUIText(c.text));
        EXPECT_EQ(seen[0].focused, QStringLiteral("No"));
        EXPECT_EQ(seen[0].pressed, QStringLiteral("No"));
        EXPECT_TRUE(Job == changed) << "the changed job was given up";
        EXPECT_TRUE(JobModified);
        EXPECT_EQ(ProblemText.join(QLatin1Char('\n')), description);
        EXPECT_FALSE(closed);
    }
    files.choices.clear();

    // A window closed by its close box rather than OK: Enter keeps it open.
    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
    Settle();
    QPointer<TRandvoorwaarden> editor = Randvoorwaarden;
    seen.clear();
    answers = {{QStringLiteral("Enter"), QStringLiteral("enter-emergency-close")}};
    auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    ASSERT_TRUE(frame);
    frame->close();
    Settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, LoadUIText(689));
    EXPECT_EQ(seen[0].pressed, QStringLiteral("No"));
    ASSERT_FALSE(editor.isNull()) << "Enter closed the window";

    // Copying the left side over the right one: Enter keeps the right side.
    BringToFront(editor);
    Settle();
    const TTempRandvoorwaarden right = BoundaryConditions[1];
    seen.clear();
    answers = {{QStringLiteral("Enter"), QStringLiteral("enter-copy-side")}};
    editor->RadioButton13->click();
    Settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, LoadUIText(1015));
    EXPECT_EQ(seen[0].pressed, QStringLiteral("No"));
    EXPECT_TRUE(BoundaryConditions[1] == right) << "the right side was overwritten";
    editor->CloseChecked();
    Settle();
}

// A second editor on the calculated report (Output → Numerical), looked at and
// its ruler handles clicked, closes without a question; both keep the report's
// 10-pt indent.
TEST_F(ExitRoad, AnUntouchedSecondEditorClosesWithoutAQuestion)
{
    StartWithTheJob();
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    Settle();
    QPointer<TEditForm> first = EditForm;
    Trigger(QStringLiteral("Numeriek1"));
    ASSERT_TRUE(WaitFor([first] { return EditForm != nullptr && EditForm != first; }));
    Settle();
    QPointer<TEditForm> second = EditForm;
    for (QWidget* handle : {second->Ruler->FirstInd, second->Ruler->LeftInd, second->Ruler->RightInd})
        QTest::mouseClick(handle, Qt::LeftButton, {}, handle->rect().center());
    Settle();
    for (TEditForm* editor : {first.data(), second.data()}) {
        EXPECT_FALSE(editor->RichEdit1->document()->isModified());
        EXPECT_NEAR(editor->RichEdit1->document()->firstBlock().blockFormat().leftMargin(), 40.0 / 3, 1e-9);
    }
    seen.clear();
    auto* frame = qobject_cast<QMdiSubWindow*>(second->parentWidget());
    ASSERT_TRUE(frame);
    frame->close();
    Settle();
    EXPECT_TRUE(seen.empty()) << "the untouched editor asked: " << seen.front().text.toStdString();
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(first.isNull());
}

namespace {

// Ends an event loop that does not end by itself, with the code 99.
class LoopGuard {
public:
    explicit LoopGuard(int ms)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isModal() && w->isVisible())
                    w->close();
            QCoreApplication::exit(99);
        });
        timer_.start(ms);
    }

private:
    QTimer timer_;
};

} // namespace

// A newer version found at start-up, and the user agrees to close for it: the
// questions come over the main window, the program ends with exit code 0 and
// its settings written, and no main window stays or comes back, also when the
// home page cannot be opened after it.
TEST_F(ExitRoad, ClosingForAnUpdateAtStartUpEndsTheProgram)
{
    const VersionFileServer server("5.40\r\n");
    ASSERT_TRUE(WriteVersionFileAddress(server.Url()));
    ASSERT_FALSE(SettingExists(QStringLiteral("Dimensie")));
    SetUrlOpener([](const QUrl&) { return false; });
    bool windowUnderQuestions = true;
    boxes().OnShown = [this, &windowUnderQuestions](QMessageBox& box) {
        // The questions up to the exit question stand over the main window.
        if (seen.size() < 3)
            windowUnderQuestions = windowUnderQuestions && form && form->isVisible() && MDIAppForm == form.get();
        Answer(box);
    };
    answers = {{QStringLiteral("Yes"), QStringLiteral("startup-update-question")},
               {QStringLiteral("OK"), {}},
               {QStringLiteral("Yes"), QStringLiteral("startup-update-exit-question")},
               {QStringLiteral("OK"), QStringLiteral("startup-update-home-page")}};
    const LoopGuard guard(90000);
    const int rc = RunCalidrexMainWindow({QStringLiteral("calidrex")}, form);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].text.startsWith(LoadUIText(64))) << seen[0].text.toStdString();
    EXPECT_EQ(seen[1].text, LoadUIText(67));
    EXPECT_EQ(seen[2].text, LoadUIText(61));
    EXPECT_EQ(seen[3].text, LoadUIText(725));
    EXPECT_EQ(rc, 0) << "the program did not end";
    EXPECT_TRUE(windowUnderQuestions) << "the questions came before the main window";
    EXPECT_TRUE(ClosingForUpdate);
    EXPECT_EQ(MDIAppForm, nullptr);
    EXPECT_FALSE(form->isVisible()) << "a main window stays after the close";
    EXPECT_TRUE(SettingExists(QStringLiteral("Dimensie"))) << "the settings were not written";
    Settle();
    EXPECT_FALSE(form->isVisible());
    SaveShot(Screen(), QStringLiteral("startup-update-closed"));
}

// The same question answered No at the exit question: the program goes on as
// usual, a window opens in its workspace, and the title bar's close ends it.
TEST_F(ExitRoad, KeptOpenAtTheUpdateQuestionTheProgramGoesOn)
{
    const VersionFileServer server("5.40");
    ASSERT_TRUE(WriteVersionFileAddress(server.Url()));
    answers = {{QStringLiteral("Yes"), {}}, {QStringLiteral("OK"), {}}, {QStringLiteral("No"), {}}};
    bool checked = false;
    const auto goesOn = [this, &checked] {
        ASSERT_TRUE(WaitFor([this] { return form && answers.empty(); }, 30000));
        Settle();
        // Without a window manager nobody activates the window.
        ASSERT_TRUE(Activate(form.get()));
        EXPECT_FALSE(ClosingForUpdate);
        EXPECT_EQ(MDIAppForm, form.get());
        Trigger(QStringLiteral("Stuurgrootheden1"));
        ASSERT_TRUE(WaitFor([] { return Stuurgrootheden != nullptr && Stuurgrootheden->isVisible(); }));
        EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(Stuurgrootheden->parentWidget()))
            << "the window opened outside the workspace";
        SaveShot(Screen(), QStringLiteral("startup-update-kept"));
        Stuurgrootheden->CloseChecked();
        Settle();
        checked = true;
    };
    QTimer::singleShot(0, [this, goesOn] {
        goesOn();
        if (form)
            form->close();
    });
    const LoopGuard guard(90000);
    const int rc = RunCalidrexMainWindow({QStringLiteral("calidrex")}, form);
    EXPECT_TRUE(checked);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].text, LoadUIText(61));
    EXPECT_FALSE(form->isVisible());
}

// Control properties: 4444 typed into the total number of points in time, not
// confirmed with OK, the field not even left. The close box and Exit ask before
// the typed value goes (Enter keeps the program, in the program's language);
// Yes closes it.
TEST_F(ExitRoad, ClosingWithUnconfirmedValuesAsksFirst)
{
    StartWithTheJob();
    QObject::connect(form.get(), &TMDIAppForm::Closed, [this] { closed = true; });
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden != nullptr && Stuurgrootheden->isVisible(); }));
    QPointer<TStuurgrootheden> dialog = Stuurgrootheden;
    const int steps = TimeStepCount;
    TypeKeys(dialog->SpinEdit2->Edit(), QStringLiteral("4444"));
    Settle();
    ASSERT_EQ(TimeStepCount, steps) << "the typed value was taken before the field was left";
    ASSERT_FALSE(JobModified);
    const QString question = LoadUIText(4417).arg(dialog->windowTitle());

    // The close box: Enter keeps the program and the typed value, in its field.
    answers = {{QStringLiteral("Enter"), QStringLiteral("close-unconfirmed-question")}};
    form->close();
    Settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, question);
    EXPECT_EQ(seen[0].pressed, QStringLiteral("No"));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->SpinEdit2->Text().trimmed(), QStringLiteral("4444"));
    EXPECT_EQ(TimeStepCount, 4444);

    // Exit: its own question, then the same one; No keeps the program.
    seen.clear();
    answers = {{QStringLiteral("Yes"), {}}, {QStringLiteral("No"), {}}};
    Trigger(QStringLiteral("ExitItem"));
    Settle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, LoadUIText(61));
    EXPECT_EQ(seen[1].text, question);
    EXPECT_FALSE(closed);
    EXPECT_EQ(TimeStepCount, 4444);

    // In Dutch the question is the program's own.
    answers = {{QStringLiteral("OK"), {}}};
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    seen.clear();
    answers = {{QStringLiteral("No"), QStringLiteral("close-unconfirmed-question-nl")}};
    form->close();
    Settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, LoadUIText(4417).arg(dialog->windowTitle()));
    EXPECT_NE(seen[0].text, question);
    answers = {{QStringLiteral("OK"), {}}};
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));

    // Yes: the program closes.
    seen.clear();
    answers = {{QStringLiteral("Yes"), {}}};
    form->close();
    Settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(closed);
}
