/*
 * Tests the localized and plain message boxes: the caption and button texts picked for each
 * message type and button set under both language offsets, the modal result of a clicked, closed
 * or Enter-pressed box, and the colours, font, opacity and plain-text format set per type. Tests
 * that run a box install the GUI presenter and put a callback in its OnShown hook; the callback
 * clicks, closes or presses Enter while the box is up, and the test clears the hook afterwards.
 * Tests that depend on language or screen scale set LanguageOffset or ScreenInfo themselves before
 * creating boxes.
 */
#include "app/CalidrexDecla.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A button's expected text: a text number, or 0 for Qt's own text of that button.
struct ButtonText {
    // Serves as the button's object name for findChild, and also picks the standard button in
    // QtOwnText.
    const char* name;
    // A text number passed to LoadUIText, or 0 to expect Qt's untranslated text.
    int text;
};

// One expected look: the type and button set go into the box, and the caption and button texts are
// what it must show.
struct LookCase {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    int caption; // text number, 0 for an empty caption
    std::vector<ButtonText> texts;
};

// Builds a throwaway QMessageBox and adds the standard button to it, so the expected text comes
// from Qt under the current locale rather than from a fixed string. Any name other than Yes, No or
// OK maps to Cancel.
QString QtOwnText(const char* name)
{
    const QMessageBox::StandardButton standard = QByteArray(name) == "Yes"  ? QMessageBox::Yes
                                                 : QByteArray(name) == "No" ? QMessageBox::No
                                                 : QByteArray(name) == "OK" ? QMessageBox::Ok
                                                                            : QMessageBox::Cancel;
    QMessageBox reference;
    return reference.addButton(standard)->text();
}

const std::vector<LookCase>& LookCases()
{
    // Built once on first call and returned by reference, so every loop pass reads the same table.
    static const std::vector<LookCase> cases = {
        {mtWarning, mbYes | mbNo, 1133, {{"Yes", 1134}, {"No", 1135}}},
        {mtWarning, mbOK | mbCancel, 1133, {{"OK", 1132}, {"Cancel", 290}}},
        {mtWarning, mbOK, 1133, {{"OK", 1132}}},
        // any other set: only the first button gets a text
        {mtWarning, mbYes | mbCancel, 1133, {{"Yes", 1132}, {"Cancel", 0}}},
        {mtError, mbOK, 724, {{"OK", 1132}}},
        {mtError, mbYes | mbNo, 724, {{"Yes", 1134}, {"No", 1135}}},
        {mtError, mbCancel, 724, {{"Cancel", 1132}}},
        {mtInformation, mbYes | mbNo, 1131, {{"Yes", 1134}, {"No", 1135}}},
        {mtInformation, mbOK, 1136, {{"OK", 1132}}},
        {mtInformation, mbCancel, 0, {{"Cancel", 1132}}},
        {mtConfirmation, mbYes | mbNo, 1131, {{"Yes", 1134}, {"No", 1135}}},
        {mtConfirmation, mbOK | mbCancel, 1131, {{"OK", 1132}, {"Cancel", 0}}},
        {mtCustom, mbOK | mbCancel, 0, {{"OK", 0}, {"Cancel", 0}}},
    };
    return cases;
}

} // namespace

TEST(MessageDialog, CaptionAndButtonTextsByTypeAndButtonsInBothLanguages)
{
    // Runs the whole table once per language offset, so each text number is checked through
    // LoadUIText under both.
    for (const int offset : {20000, 10000}) {
        LanguageOffset = offset;
        for (const LookCase& c : LookCases()) {
            // Labels each failure with the offset and case, because one EXPECT line serves the
            // whole table.
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", type " << c.type << ", buttons "
                                            << c.buttons);
            auto box = CreateLocalizedMessageDlg(QStringLiteral("Message"), c.type, c.buttons);
            ASSERT_TRUE(box);
            // A caption of 0 expects an empty title. In this table that applies to mtInformation
            // with mbCancel and to mtCustom.
            EXPECT_EQ(box->windowTitle(), c.caption ? LoadUIText(c.caption) : QString());
            // The button count must equal the expected entries, so a box with an extra, unlisted
            // button fails.
            EXPECT_EQ(box->buttons().size(), qsizetype(c.texts.size()));
            for (const ButtonText& b : c.texts) {
                auto* button = box->findChild<QPushButton*>(QString::fromLatin1(b.name));
                ASSERT_TRUE(button) << b.name;
                EXPECT_EQ(button->text(), b.text ? LoadUIText(b.text) : QtOwnText(b.name)) << b.name;
            }
        }
    }
    // Compares against literal words, so the check does not rest only on LoadUIText agreeing with
    // itself.
    LanguageOffset = 10000;
    auto box = CreateLocalizedMessageDlg(QStringLiteral("Message"), mtWarning, mbYes | mbNo);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Waarschuwing"));
    EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("Yes"))->text(), QStringLiteral("Ja"));
}

TEST(MessageDialog, PressedButtonGivesItsModalResult)
{
    TGuiMessagePresenter& presenter = InstallGuiMessagePresenter();
    struct Case {
        TMsgDlgButtons buttons;
        const char* press;
        int result;
    };
    const Case cases[] = {{mbYes | mbNo, "Yes", mrYes},
                          {mbYes | mbNo, "No", mrNo},
                          {mbOK, "OK", mrOk},
                          {mbOK | mbCancel, "Cancel", mrCancel}};
    for (const Case& c : cases) {
        QString caption;
        // OnShown runs while the box is shown. This one records the title and clicks the button
        // whose object name matches the case.
        presenter.OnShown = [&](QMessageBox& box) {
            caption = box.windowTitle();
            box.findChild<QPushButton*>(QString::fromLatin1(c.press))->click();
        };
        EXPECT_EQ(LocalizedMessageDlg(QStringLiteral("Question?"), mtWarning, c.buttons), c.result) << c.press;
        // The caption of an mtWarning box is the same text number as in the look table.
        EXPECT_EQ(caption, LoadUIText(1133));
    }
    // Closed by the window's close box: the No button's result, never Yes.
    presenter.OnShown = [](QMessageBox& box) { box.close(); };
    EXPECT_EQ(LocalizedMessageDlg(QStringLiteral("Question?"), mtWarning, mbYes | mbNo), mrNo);
    // Cleared so that later tests show boxes without the stub acting on them.
    presenter.OnShown = nullptr;
}

// Enter presses the box's default button: the one asked for, in the localized
// and the plain box; without one the box keeps Qt's choice (Yes before No).
TEST(MessageDialog, EnterPressesTheDefaultButton)
{
    TGuiMessagePresenter& presenter = InstallGuiMessagePresenter();
    struct Case {
        bool localized;
        TMsgDlgButtons buttons;
        // Raw mask value of the requested default button; 0 requests none.
        unsigned defaultButton;
        int result;
    };
    const Case cases[] = {{true, mbYes | mbNo, mbNo, mrNo},
                          {false, mbYes | mbNo, mbNo, mrNo},
                          {false, mbYes | mbNo | mbCancel, mbCancel, mrCancel},
                          {true, mbYes | mbNo, mbYes, mrYes},
                          {true, mbYes | mbNo, 0, mrYes},
                          {true, mbOK, mbNo, mrOk}}; // a button the box lacks changes nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << ", default " << c.defaultButton);
        presenter.OnShown = [](QMessageBox& box) {
            // Sends Return to the focused widget, or to the box itself when nothing has focus,
            // which is where a real key press would arrive.
            QWidget* focused = box.focusWidget() ? box.focusWidget() : &box;
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(focused, &enter);
        };
        const QString text = QStringLiteral("Discard the changes?");
        // The mask is cast as is, including 0 and buttons the box does not have.
        const auto button = TMsgDlgBtn(c.defaultButton);
        const int result = c.localized ? LocalizedMessageDlg(text, mtWarning, c.buttons, button)
                                       : PlainMessageDlg(text, mtWarning, c.buttons, button);
        EXPECT_EQ(result, c.result);
    }
    presenter.OnShown = nullptr;
}

TEST(MessageDialog, ColoursFontAndTranslucencyByType)
{
    const QPalette app = QApplication::palette();
    struct Case {
        TMsgDlgType type;
        QColor text;
        bool bold;
        QColor background;
    };
    // mtInformation, mtConfirmation and mtCustom take their background from the application
    // palette, so those rows read it rather than fixing a colour.
    const Case cases[] = {
        {mtWarning, QColor(0x54, 0x7F, 0x85), true, QColor(0xE1, 0xF7, 0xF6)},
        {mtError, QColor(0xFF, 0x00, 0x00), true, QColor(0xFA, 0xEA, 0xDE)},
        {mtInformation, QColor(0x80, 0x00, 0x00), false, app.color(QPalette::ToolTipBase)},
        {mtConfirmation, QColor(Qt::black), false, app.color(QPalette::Button)},
        {mtCustom, QColor(Qt::black), false, app.color(QPalette::Button)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto box = CreateLocalizedMessageDlg(QStringLiteral("<b>not markup</b>"), c.type, mbOK);
        EXPECT_EQ(box->palette().color(QPalette::WindowText), c.text);
        EXPECT_EQ(box->palette().color(QPalette::Window), c.background);
        EXPECT_EQ(box->font().bold(), c.bold);
        EXPECT_EQ(box->font().family(), QStringLiteral("Times New Roman"));
        EXPECT_EQ(box->font().pointSize(), 11);
        // Opacity 225 out of 255, about 0.882, allowing 0.01 for rounding.
        EXPECT_NEAR(box->windowOpacity(), 225.0 / 255.0, 0.01);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
    }
}

TEST(MessageDialog, FontSizeFollowsTheScreenScaleFactor)
{
    // Scaling is applied only with HDPI_Aware set.
    ScreenInfo.HDPI_Aware = true;
    ScreenInfo.CurrentScaleFactor = 144; // 11 * 1.5 = 16.5, halves go to even
    EXPECT_EQ(CreateLocalizedMessageDlg(QStringLiteral("m"), mtError, mbOK)->font().pointSize(), 16);
    // 192 is twice 96, so the base size of 11 becomes 22.
    ScreenInfo.CurrentScaleFactor = 192;
    EXPECT_EQ(CreateLocalizedMessageDlg(QStringLiteral("m"), mtError, mbOK)->font().pointSize(), 22);
}

TEST(MessageDialog, PlainBoxKeepsQtTextsInEveryLanguage)
{
    // Dutch offset, yet the plain box must still show Qt's own button texts.
    LanguageOffset = 10000;
    auto box = CreatePlainMessageDlg(QStringLiteral("m"), mtWarning, mbOK | mbCancel);
    EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("OK"))->text(), QtOwnText("OK"));
    EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("Cancel"))->text(), QtOwnText("Cancel"));
    // The plain box does not take the localized warning caption either.
    EXPECT_NE(box->windowTitle(), LoadUIText(1133));

    // The plain box is shown through the same presenter hook, so its click result can be checked
    // too.
    TGuiMessagePresenter& presenter = InstallGuiMessagePresenter();
    presenter.OnShown = [](QMessageBox& b) { b.findChild<QPushButton*>(QStringLiteral("OK"))->click(); };
    EXPECT_EQ(PlainMessageDlg(QStringLiteral("m"), mtWarning, mbOK | mbCancel), mrOk);
    presenter.OnShown = nullptr;
}
