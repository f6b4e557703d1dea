// The send assistant over the program's main window, driven with the keyboard
// only: the user types into the fields, tabs to "Continue" and presses Return
// on each of its three forms; the entries land in the bug report.
#include "RoadSupport.h"

#include "crash/KrlReport.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlGuiWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace {

class AssistantKeysRoad : public RoadTest {
protected:
    void TearDown() override
    {
        krl::SetWindows(nullptr);
        krl::ContactMemoryFile.clear();
        RoadTest::TearDown();
    }

    // Tabs from the focused control until the named button has the focus; false when it never does.
    static bool TabTo(QWidget* form, const QString& button)
    {
        for (int i = 0; i < 12; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->objectName() == button)
                return true;
            Key(focus ? focus : form, Qt::Key_Tab);
        }
        return false;
    }

    // Types the text key by key into the widget.
    static void TypeText(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &release);
        }
        Pump();
    }

    // Checks the shown form, saves its picture, tabs to Continue and presses Return there.
    void ContinueWithReturn(QWidget* form, const QString& shot)
    {
        shown << form->objectName();
        EXPECT_EQ(ClippedTexts(form), QStringList()) << shot.toStdString();
        ASSERT_TRUE(TabTo(form, QStringLiteral("ContinueBtn"))) << shot.toStdString();
        SaveShot(OnScreen(form), shot);
        Key(QApplication::focusWidget(), Qt::Key_Return);
    }

    QStringList shown;
    QTemporaryDir memory;
};

} // namespace

TEST_F(AssistantKeysRoad, ReturnOnTheFocusedContinueButtonGoesThroughEveryForm)
{
    StartProgram();
    krl::SetWindows(krl::MakeGuiWindows());
    krl::InstallWindowServices(); // the screenshot comes from these windows
    krl::ContactMemoryFile = memory.filePath(QStringLiteral("contact.ini"));
    krl::TExceptionFacts facts;
    facts.className = u"std::runtime_error";
    facts.message = u"The wall file could not be read.";
    krl::IKXException report = krl::TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    report->SetScreenShotDepth(8);
    report->SetCreateScreenShot(true); // the program's window, as the crash left it
    report->SetAppendScreenShot(true);

    OnNextModal([&](QWidget* contact) {
        auto* name = contact->findChild<QLineEdit*>(QStringLiteral("NameEdit"));
        auto* mail = contact->findChild<QLineEdit*>(QStringLiteral("EmailEdit"));
        ASSERT_TRUE(name && mail);
        TypeKeys(name, QStringLiteral("Jan Smit"));
        Key(name, Qt::Key_Return); // Return in a one-line field moves on to the next
        EXPECT_EQ(QApplication::focusWidget(), mail);
        TypeKeys(mail, QStringLiteral("jan@example.org"));
        ContinueWithReturn(contact, QStringLiteral("assistant-keys-contact"));
        OnNextModal([&](QWidget* details) {
            auto* memo = details->findChild<QPlainTextEdit*>(QStringLiteral("DetailsMemo"));
            ASSERT_TRUE(memo);
            memo->setFocus();
            Pump();
            TypeText(memo, QStringLiteral("Saving"));
            Key(memo, Qt::Key_Return); // a new line in the nine-line field
            TypeText(memo, QStringLiteral("twice"));
            EXPECT_EQ(memo->toPlainText(), QStringLiteral("Saving\ntwice"));
            ContinueWithReturn(details, QStringLiteral("assistant-keys-details"));
            OnNextModal([&](QWidget* screenshot) {
                // This form starts on Continue.
                EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ContinueBtn"));
                auto* picture = screenshot->findChild<QLabel*>(QStringLiteral("ScrShotImg"));
                ASSERT_TRUE(picture);
                EXPECT_GT(picture->width(), 100);
                ContinueWithReturn(screenshot, QStringLiteral("assistant-keys-screenshot"));
            });
        });
    });
    EXPECT_EQ(krl::RunAssistantOf(u"SendAssistant", report), krl::nvmOk);
    EXPECT_EQ(shown, (QStringList{"TNVForm_ContactForm", "TNVForm_DetailsForm", "TNVForm_ScrShotForm"}));
    EXPECT_EQ(report->GetBugReportHeader()->GetContent(u"contact name"), u"Jan Smit");
    EXPECT_EQ(report->GetBugReportHeader()->GetContent(u"contact email"), u"jan@example.org");
    EXPECT_EQ(report->GetBugReportSections()->GetContent(u"error details"), u"Saving\ntwice");
    EXPECT_EQ(report->GetMailFrom(), u"Jan Smit <jan@example.org>");
}
