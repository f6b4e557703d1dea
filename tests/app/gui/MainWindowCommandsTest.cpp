// The main window's own commands: keyboard, help, home page, mail, calculator.
#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexHelp.h"
#include "app/gui/HelpContext.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ShellCommands.h"
#include "TestEnvironment.h"
#include "app/gui/TouchKeyboard.h"

#include "controls/RealSpin.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QToolButton>

namespace {

// An executable shell script in the test folder.
QString MakeProgram(const QString& folder, const QString& name)
{
    // Only the file's existence and its owner execute bit matter to the calculator lookups below;
    // the script itself just exits with status 0.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    // Owner read, write and execute only, so the file counts as a runnable program for its owner.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// ---------------------------------------------------------------------------
// On-screen keyboard

TEST_F(MainWindowTest, KeyboardShowsAtTheBottomRightAndZoomsWithinTheWindow)
{
    Start();
    ShowAndActivate();
    // Nothing stored asks for the keyboard, so it starts hidden.
    TTouchKeyboard* keyboard = form->TouchKeyboard1;
    EXPECT_FALSE(keyboard->isVisibleTo(form.get()));

    // SpeedButton11 toggles the keyboard, and the zoom spin button is shown and hidden with it, as
    // the end of the test checks.
    form->SpeedButton11->click();
    EXPECT_TRUE(form->TouchKeyBoardVisible);
    EXPECT_TRUE(keyboard->isVisibleTo(form.get()));
    EXPECT_TRUE(form->SpinButton1->isVisibleTo(form.get()));
    // 550 by 180 is the size at zoom 1.0; every later size is this base times the zoom.
    EXPECT_EQ(keyboard->size(), QSize(550, 180));
    // The keyboard sits bottom-right with a 10-pixel margin, above the status bar; in the
    // 1200-wide window from ShowAndActivate, x = 1200 − 550 − 10 = 640.
    const auto placedBottomRight = [&] {
        EXPECT_EQ(keyboard->x(), form->width() - keyboard->width() - 10);
        EXPECT_EQ(keyboard->y(), form->height() - keyboard->height() - form->Statusbar->height() - 10);
    };
    placedBottomRight();

    TTimerSpeedButton* up = form->SpinButton1->UpButton();
    TTimerSpeedButton* down = form->SpinButton1->DownButton();
    // One step up adds 0.1: 550 × 1.1 = 605 and 180 × 1.1 = 198.
    up->Click();
    EXPECT_EQ(keyboard->size(), QSize(605, 198));
    placedBottomRight();

    // Too wide for the window: the zoom grows, the keyboard does not.
    for (int i = 0; i < 11; ++i)
        up->Click();
    // Twelve steps give zoom 2.2, but 550 × 2.2 = 1210 would not fit the window, so the size stays
    // at that of zoom 2.1: 550 × 2.1 = 1155 by 180 × 2.1 = 378.
    EXPECT_NEAR(form->ZoomFactorKeyBoard, 2.2, 1e-9);
    EXPECT_LT(keyboard->width(), form->ClientWidth());
    const QSize largest = keyboard->size();
    EXPECT_EQ(largest, QSize(1155, 378));

    // Down never goes below the base size.
    for (int i = 0; i < 20; ++i)
        down->Click();
    // Twenty steps down from 2.2 would pass 1.0; the factor stops there and the size returns to
    // the base.
    EXPECT_EQ(form->ZoomFactorKeyBoard, 1.0);
    EXPECT_EQ(keyboard->size(), QSize(550, 180));
    placedBottomRight();

    // After a resize the keyboard must follow the new corner, for example x = 1000 − 550 − 10 =
    // 440.
    form->resize(1000, 700);
    ProcessEvents();
    placedBottomRight();

    // A second click hides the keyboard and its spin button again.
    form->SpeedButton11->click();
    EXPECT_FALSE(keyboard->isVisibleTo(form.get()));
    EXPECT_FALSE(form->SpinButton1->isVisibleTo(form.get()));
}

TEST_F(MainWindowTest, KeyboardVisibleAtTheLastCloseComesBackZoomed)
{
    // Stored zoom 1.5 with the keyboard visible: it is shown at start at 550 × 1.5 = 825 by 180 ×
    // 1.5 = 270.
    StoreKeyboardSettings({1.5, true});
    Start();
    EXPECT_TRUE(form->TouchKeyBoardVisible);
    EXPECT_TRUE(form->TouchKeyboard1->isVisibleTo(form.get()));
    EXPECT_EQ(form->TouchKeyboard1->size(), QSize(825, 270));
}

TEST_F(MainWindowTest, KeyboardTypesIntoTheFocusedField)
{
    Start();
    ShowAndActivate();
    // A child window in the workspace takes the focus, so the keyboard's key presses have a
    // target.
    auto* edit = new QLineEdit;
    form->AddChildWindow(edit)->show();
    edit->setFocus();
    ProcessEvents();
    ASSERT_TRUE(edit->hasFocus());

    TTouchKeyboard* keyboard = form->TouchKeyboard1;
    // Keys are found by object name; a missing key fails the test, but the remaining keys still
    // run.
    const auto key = [keyboard](const char* name) {
        auto* b = keyboard->findChild<QToolButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        if (b)
            b->click();
    };
    // Shift applies to the next key only: a, then B shifted, then c in lower case. Space followed
    // by Backspace leaves the text unchanged, so it ends as aBc1.5.
    key("Key_A");
    key("Key_Shift");
    key("Key_B");
    key("Key_C");
    key("Key_1");
    key("Key_Period");
    key("Key_5");
    key("Key_Space");
    key("Key_Backspace");
    EXPECT_EQ(edit->text(), QStringLiteral("aBc1.5"));
    // Clicking the keyboard's buttons leaves the focus in the field.
    EXPECT_TRUE(edit->hasFocus());
    // From the end of aBc1.5, two steps left put the cursor between 1 and the period; Delete
    // removes the period, giving aBc15.
    key("Key_Left");
    key("Key_Left");
    key("Key_Delete");
    EXPECT_EQ(edit->text(), QStringLiteral("aBc15"));
}

// ---------------------------------------------------------------------------
// Help

TEST_F(MainWindowTest, HelpIndexOpensTheContentsOfTheLanguage)
{
    Start();
    // There are three routes to the help contents: the tool button and the menu item in English,
    // then the picture Image2 after switching to Dutch.
    form->SpeedButton2->click();
    form->Hulpindex1->trigger();
    DutchTexts = true;
    form->ApplyLanguage();
    Click(form->Image2);
    // Both English routes open the same index page; only the Dutch one uses the nl folder.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/en/index.html")));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_TRUE(opened[2].toLocalFile().endsWith(QStringLiteral("/nl/index.html")));
}

TEST_F(MainWindowTest, F1OpensTheHelpOfTheNearestContext)
{
    Start();
    ShowAndActivate();
    auto* page = new QWidget;
    // The context is set on the page, not on the focused field, so F1 must look from the field up
    // to a parent that has one.
    SetHelpContext(page, 220);
    auto* field = new QLineEdit(page);
    form->AddChildWindow(page)->show();
    field->setFocus();
    ProcessEvents();

    // Sent straight to the focused field, where a real key press would arrive.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &f1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/en/context-220.html")));

    // Without a context nothing opens.
    SetHelpContext(page, 0);
    QCoreApplication::sendEvent(field, &f1);
    EXPECT_EQ(opened.size(), 1u);

    // After the window is gone F1 is no longer taken.
    SetHelpContext(page, 220);
    // The context is set again first, so only the destruction of the window can explain why the
    // handler is gone.
    form.reset();
    EXPECT_FALSE(HelpHandlerInstalled());
}

TEST_F(MainWindowTest, MissingHelpPagesAreReported)
{
    Start();
    // Points help at a folder without the pages that SetUp wrote.
    SetHelpFolderOverride(TestUserFolder() + QStringLiteral("/no-help-here"));
    messages->Clear();
    form->SpeedButton2->click();
    // Nothing reaches the help opener; one error message is shown instead.
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].type, mtError);
}

// ---------------------------------------------------------------------------
// Home page and mail

TEST_F(MainWindowTest, HomePageOpensTheMainOrTheDutchPage)
{
    struct Case {
        QString setting; // empty: the default
        bool dutch;
        QString expected;
    };
    // Order matters: a setting is written only for non-empty cases and is never cleared, so the
    // default cases must come before any address is stored. For Dutch, the last path segment
    // becomes IndexDutch.html.
    const Case cases[] = {
        {QString(), false, QStringLiteral("https://www.kovarent.nl/")},
        {QString(), true, QStringLiteral("https://www.kovarent.nl/IndexDutch.html")},
        {QStringLiteral("https://example.org/calidrex/index.html"), true,
         QStringLiteral("https://example.org/calidrex/IndexDutch.html")},
        {QStringLiteral("http://127.0.0.1:8080/"), false, QStringLiteral("http://127.0.0.1:8080/")},
    };
    for (const Case& c : cases) {
        if (!c.setting.isEmpty())
            WriteHomePageAddress(c.setting);
        WriteLanguageSetting(c.dutch);
        // Each case starts a new window, so the settings written just above are read afresh.
        Start();
        opened.clear();
        form->Homepage1->trigger();
        ASSERT_EQ(opened.size(), 1u) << qPrintable(c.setting);
        EXPECT_EQ(opened[0].toString(), c.expected);
        form.reset();
    }
    // No case, not even plain http to the local address, reports anything.
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(MainWindowTest, HomePageThatCannotBeOpenedIsReported)
{
    Start();
    messages->Clear();
    // With the opener failing, clicking Label2 reaches the home page and reports text 725 as an
    // error.
    openSucceeds = false;
    Click(form->Label2);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(725));
    EXPECT_EQ(messages->messages[0].type, mtError);

    // Plain http to another computer is never handed out.
    openSucceeds = true;
    opened.clear();
    // The stored address replaces the default. Plain http to a host other than the local one is
    // refused before the opener is called, and one more message is added.
    WriteHomePageAddress(QStringLiteral("http://example.org/"));
    form->Homepage1->trigger();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(messages->Count(), 2);
}

TEST_F(MainWindowTest, MailLinkCarriesTheEncodedSubject)
{
    Start();
    // The subject carries the version and is percent-encoded: spaces as %20, parentheses as %28
    // and %29, and the equals sign as %3D.
    form->Email1->trigger();
    ASSERT_EQ(opened.size(), 1u);
    const QUrl& url = opened[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("info@kovarent.nl"));
    EXPECT_EQ(QString::fromLatin1(url.toEncoded()),
              QStringLiteral("mailto:info@kovarent.nl?Subject=Experiences%20with%20Calidrex%20%28Version%20no.%3D%205.30%29"));
    // Decoded, the query is the plain subject again.
    EXPECT_EQ(url.query(QUrl::FullyDecoded), QStringLiteral("Subject=Experiences with Calidrex (Version no.= 5.30)"));
    EXPECT_EQ(form->Email1->statusTip(), T(726));

    // Characters of the Dutch subject and a failure.
    DutchTexts = true;
    form->ApplyLanguage();
    // The recording opener keeps the URL even when it reports failure, so opened[1] holds the
    // Dutch link.
    openSucceeds = false;
    messages->Clear();
    form->Email1->trigger();
    EXPECT_TRUE(opened[1].toEncoded().contains("Subject=Ervaringen%20met%20Calidrex%20%28Versie%20nr.%3D%205.30%29"));
    ASSERT_EQ(messages->Count(), 1);
    // A mail link that cannot be opened reports text 1352 as an error.
    EXPECT_EQ(messages->messages[0].text, T(1352));
    EXPECT_EQ(messages->messages[0].type, mtError);
}

// ---------------------------------------------------------------------------
// Calculator

TEST_F(MainWindowTest, CalculatorIsStartedByItsPathOrReported)
{
    const QString folder = TestUserFolder() + QStringLiteral("/bin");
    const QString program = MakeProgram(folder, QStringLiteral("mycalc"));
    const QString here = TestUserFolder() + QStringLiteral("/here");
    MakeProgram(here, QStringLiteral("herecalc"));
    const QByteArray oldPath = qgetenv("PATH");
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(here);
    // Before the real folder, PATH holds '.', an empty entry and 'relative', all of them relative.
    // The herecalc case shows that these are not searched.
    qputenv("PATH", (QStringLiteral(".::relative:") + folder).toLocal8Bit());

    struct Case {
        QString setting;
        bool starts;
        QString program;
    };
    // An absolute path starts as given, and a bare name is resolved through PATH to the absolute
    // path. A name reachable only through relative PATH entries, a relative path and a missing
    // file all get the same warning.
    const Case cases[] = {
        {program, true, program},
        {QStringLiteral("mycalc"), true, program},                   // found on PATH
        {QStringLiteral("herecalc"), false, QString()},              // only in the current folder
        {QStringLiteral("./herecalc"), false, QString()},            // a relative path
        {folder + QStringLiteral("/missing"), false, QString()},
    };
    for (const Case& c : cases) {
        WriteCalculatorProgram(c.setting);
        Start();
        started.clear();
        messages->Clear();
        form->Calculator1->trigger();
        if (c.starts) {
            ASSERT_EQ(started.size(), 1u) << qPrintable(c.setting);
            // The starter hook receives the resolved absolute path and no arguments.
            EXPECT_EQ(started[0], QStringList{c.program});
            EXPECT_EQ(messages->Count(), 0);
        } else {
            EXPECT_TRUE(started.empty()) << qPrintable(c.setting);
            ASSERT_EQ(messages->Count(), 1) << qPrintable(c.setting);
            EXPECT_EQ(messages->messages[0].text, T(70));
            EXPECT_EQ(messages->messages[0].type, mtWarning);
            // Each refused case records warning 70 with its localized flag false.
            EXPECT_FALSE(messages->messages[0].localized);
        }
        form.reset();
    }

    // A program that does not start is reported too.
    WriteCalculatorProgram(program);
    Start();
    // The path resolves, but the starter hook now reports failure, and that also yields text 70.
    startSucceeds = false;
    messages->Clear();
    form->Calculator1->trigger();
    EXPECT_TRUE(messages->Has(70));

    // Restores the working folder and PATH for the tests that follow.
    QDir::setCurrent(oldCurrent);
    qputenv("PATH", oldPath);
}
