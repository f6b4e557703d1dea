// Assistant forms shown offscreen: the keys and clicks on the main buttons, the
// width a headline needs, and the item and form operations handlers use.
#include "crash/KrlReport.h"
#include "crash/KrlThreads.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlExceptionBox.h"
#include "crash/gui/KrlFormPainting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace krl;

namespace assistant_form_test {

// Returns the directory named by the build-time CALIDREX_GALLERY_DIR macro, creating it and any
// missing parents first, so that the grab().save calls in the tests have somewhere to write.
QString Gallery()
{
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Calls f with the shown window of the form once the event loop runs.
void OnShown(const QString& formName, std::function<void(QDialog*)> f)
{
    // The timer is created before the caller enters RunModal and fires inside that modal event
    // loop every 20 ms. Each OnShown has its own timer, so several can wait at once for forms that
    // appear one after another.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // Capturing by value keeps formName and f alive after OnShown returns. The dialog is matched
    // by the object name "TNVForm_" plus the form's name, and only while it is visible.
    QObject::connect(timer, &QTimer::timeout, [timer, formName, f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QStringLiteral("TNVForm_") + formName) {
                timer->stop();
                timer->deleteLater();
                // Pending events are handled first so the form's layout and first paint are done
                // before f inspects sizes or grabs pixels.
                QApplication::processEvents();
                f(d);
                return;
            }
    });
    timer->start();
}

// sendEvent delivers both events synchronously and straight to w, bypassing focus routing. Callers
// that want the current focus owner pass QApplication::focusWidget().
void PressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &release);
}

// Buttons whose caption is wider than the button.
QStringList ClippedLabels(QWidget* window)
{
    // Compares the caption's advance with the full button width, ignoring any margins. The result
    // holds object names, so an empty list means every caption fits.
    QStringList clipped;
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->fontMetrics().horizontalAdvance(b->text()) > b->width())
            clipped << b->objectName();
    return clipped;
}

// Builds a report with a fixed class name and message, recording the calling thread as the crashed
// one.
IKXException Report()
{
    TExceptionFacts facts;
    facts.className = u"std::runtime_error";
    facts.message = u"The layer count is zero.";
    facts.crashedThreadId = CurrentThreadId();
    IKXException report = TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    return report;
}

// A form with an edit and a fourth button that logs every action it raises.
struct TLoggedForm {
    // The logged form owns the form; the handler below appends to log in the order the actions
    // arrive.
    std::unique_ptr<TNVForm> form;
    std::vector<QString> log; // "event ContinueBtn", "close", ...

    // The handler captures this, so a TLoggedForm must stay where it was built. A moved-to object
    // would leave the handler writing into the old log.
    TLoggedForm()
    {
        form = std::make_unique<TNVForm>(QStringLiteral("KeysForm"), QStringLiteral("Keys"), nullptr);
        TNVItem& note = form->AddItem(TNVItemKind::Edit, QStringLiteral("NoteEdit"));
        note.optional = true;
        form->AddItem(TNVItemKind::Button, QStringLiteral("ExtraBtn"), QStringLiteral("Extra"));
        // Only item events with an item and form closes are logged, so form-show and other actions
        // never appear in the expected lists.
        form->SetOnAction([this](TNVForm&, TNVAction action, TNVItem* item, const IKXException&) {
            if (action == nvaItemEvent && item)
                log.push_back(QStringLiteral("event ") + item->name);
            else if (action == nvaFormClose)
                log.push_back(QStringLiteral("close"));
        });
    }
};

} // namespace assistant_form_test

using namespace assistant_form_test;

// Return, or Enter of the keypad, presses the button that has the focus: a
// main button ends the form, any other button raises its item event.
TEST(KrlAssistantForm, ReturnOrKeypadEnterPressesTheFocusedButton)
{
    // The registry is attached for the whole loop and detached at the end. No ASSERT sits in the
    // outer body, so the detach is always reached.
    AttachThreadRegistry();
    struct Key {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // Keypad Enter carries KeypadModifier, as a real keypad key would. Return carries no modifier.
    const Key keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    // Each main button is paired with the modal result that RunModal must return when that button
    // is pressed by key.
    struct Case {
        const char* button;
        TNVModalResult result;
    } cases[] = {{"ContinueBtn", nvmOk}, {"SkipBtn", nvmSkip}, {"CancelBtn", nvmCancel}};
    // Two keys times three buttons gives six runs, each with a fresh TLoggedForm so the log starts
    // empty and a form is run only once.
    for (const Key& k : keys)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + " on " + c.button);
            TLoggedForm f;
            bool stillOpen = false;
            // Registered before RunModal at the end of the loop body; the lambda then runs inside
            // RunModal's event loop once KeysForm is up.
            OnShown(QStringLiteral("KeysForm"), [&](QDialog* w) {
                // In the one-line edit the key only moves on.
                auto* note = w->findChild<QLineEdit*>(QStringLiteral("NoteEdit"));
                note->setFocus();
                // After the key in the one-line edit, the focus must sit on ExtraBtn, the item
                // that follows the edit.
                PressKey(note, k.key, k.modifiers);
                auto* extra = w->findChild<QPushButton*>(QStringLiteral("ExtraBtn"));
                EXPECT_EQ(QApplication::focusWidget(), extra);
                // The key on ExtraBtn raises its item event but must leave the form open.
                // stillOpen records that and is checked after RunModal returns.
                PressKey(extra, k.key, k.modifiers);
                stillOpen = w->isVisible();
                auto* button = w->findChild<QPushButton*>(QLatin1String(c.button));
                button->setFocus();
                // Of the six runs, only Return on Continue saves a screenshot.
                if (c.result == nvmOk && k.key == Qt::Key_Return)
                    w->grab().save(Gallery() + QStringLiteral("/assistant-return-on-continue.png"));
                PressKey(button, k.key, k.modifiers);
                if (w->isVisible()) // the key did nothing: the window's close button ends it
                    w->close();
            });
            // RunModal blocks until a main button or a close ends the form, and the lambda above
            // runs meanwhile.
            EXPECT_EQ(f.form->RunModal(nullptr), c.result);
            EXPECT_TRUE(stillOpen);
            // Each button's item event, then the form closes.
            const std::vector<QString> expected = {QStringLiteral("event ExtraBtn"),
                                                   QStringLiteral("event ") + QLatin1String(c.button),
                                                   QStringLiteral("close")};
            // The order matters: ExtraBtn's event first, then the main button's own item event,
            // then a single close.
            EXPECT_EQ(f.log, expected);
        }
    DetachThreadRegistry();
}

// Mouse clicks behave like the keys above: ExtraBtn raises its event and stays, while ContinueBtn
// raises its event, closes the form and yields nvmOk.
TEST(KrlAssistantForm, ClicksOnMainButtonsAndOtherButtonsRaiseTheItemEvent)
{
    TLoggedForm f;
    OnShown(QStringLiteral("KeysForm"), [&](QDialog* w) {
        w->findChild<QPushButton*>(QStringLiteral("ExtraBtn"))->click();
        w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click();
    });
    EXPECT_EQ(f.form->RunModal(nullptr), nvmOk);
    const std::vector<QString> expected = {QStringLiteral("event ExtraBtn"), QStringLiteral("event ContinueBtn"),
                                           QStringLiteral("close")};
    EXPECT_EQ(f.log, expected);
}

TEST(KrlAssistantForm, FormIsWideEnoughForItsHeadlineBesideTheSteps)
{
    // The cases mix a long, a short and a medium headline with one to three steps. Every step form
    // gets the same message, so the last one shown carries it.
    struct Case {
        const char* message;
        int steps;
    } cases[] = {{"Please tell us in a few words what you were doing when the wall file failed", 3},
                 {"Short", 1},
                 {"Contact Information and a rather long explanation of it", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::unique_ptr<TNVForm>> forms;
        for (int i = 0; i < c.steps; ++i) {
            forms.push_back(std::make_unique<TNVForm>(QStringLiteral("Step%1").arg(i + 1), QString(), nullptr));
            forms.back()->SetMessage(QLatin1String(c.message));
        }
        auto assistant = NewAssistant(QStringLiteral("Send Assistant"), std::move(forms), nullptr);
        // Only the last form, at index steps minus one, is run, and it is run directly rather than
        // through the assistant.
        TNVForm& last = *assistant->Form(c.steps - 1);
        int width = 0, messageRight = 0, stepsLeft = 0;
        OnShown(last.Name(), [&](QDialog* w) {
            width = w->width();
            auto* message = w->findChild<QLabel*>(QStringLiteral("FMessage"));
            messageRight = message->x() + message->width();
            auto* steps = w->findChild<QWidget*>(QStringLiteral("FSteps"));
            // When no widget named FSteps exists, stepsLeft falls back to the window width, so the
            // check below then only requires the label to end inside the window.
            stepsLeft = steps ? steps->x() : width;
            if (c.steps == 3)
                w->grab().save(Gallery() + QStringLiteral("/assistant-long-headline.png"));
            w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
        });
        EXPECT_EQ(last.RunModal(nullptr), nvmCancel);
        // The expected headline width is measured in 15-pixel bold Arial, the font the checks
        // assume the form uses for the message.
        QFont bold(QStringLiteral("Arial"));
        bold.setPixelSize(15);
        bold.setBold(true);
        const int headline = QFontMetrics(bold).horizontalAdvance(QLatin1String(c.message));
        // 315 is the floor the short case meets. The other bound adds 19 per step plus 36; for
        // three steps a headline of 500 pixels needs a width of at least 593.
        EXPECT_GE(width, 315);
        EXPECT_GE(width, headline + c.steps * 19 + 36);
        // The headline's whole text fits left of the step indicator.
        EXPECT_GE(messageRight - 11, headline);
        EXPECT_LE(messageRight, stepsLeft);
    }
}

TEST(KrlAssistantForm, AssistantTitleExceptionAndData)
{
    // Two separate reports let the checks tell the form's exception from the assistant's.
    IKXException first = Report(), second = Report();
    std::vector<std::unique_ptr<TNVForm>> forms;
    forms.push_back(std::make_unique<TNVForm>(QStringLiteral("A"), QString(), first));
    forms.push_back(std::make_unique<TNVForm>(QStringLiteral("B"), QString(), first));
    auto assistant = NewAssistant(QStringLiteral("Old"), std::move(forms), first);
    // The new title replaces "Old" on the assistant and on every form it holds, and each form
    // points back to this assistant.
    assistant->SetTitle(QStringLiteral("Send Assistant"));
    EXPECT_EQ(assistant->Title(), QStringLiteral("Send Assistant"));
    for (int i = 0; i < assistant->FormCount(); ++i) {
        EXPECT_EQ(assistant->Form(i)->Title(), QStringLiteral("Send Assistant"));
        EXPECT_EQ(assistant->Form(i)->Assistant(), assistant.get());
    }
    // The form's handler gets the form's exception, the assistant's handler the assistant's.
    TNVForm& a = *assistant->Form(0);
    // After these two calls the form and its assistant hold different reports.
    a.SetException(second);
    assistant->SetException(first);
    // Data() yields an assignable std::any. The any_cast<int> below throws bad_any_cast if
    // anything other than an int is stored there.
    assistant->Data() = 42;
    IKXException seenByForm, seenByAssistant;
    a.SetOnAction([&](TNVForm&, TNVAction, TNVItem*, const IKXException& e) { seenByForm = e; });
    // OnAction() returns the assistant's handler by reference, so assigning to it installs the
    // handler.
    assistant->OnAction() = [&](TNVForm& f, TNVAction, TNVItem*, const IKXException& e) {
        seenByAssistant = e;
        EXPECT_EQ(std::any_cast<int>(f.Assistant()->Data()), 42);
    };
    // The action is raised without showing the form. Both handlers must run, each seeing its own
    // owner's exception, and raising must not change either stored exception.
    a.RaiseAction(nvaFormShow);
    EXPECT_EQ(seenByForm, second);
    EXPECT_EQ(seenByAssistant, first);
    EXPECT_EQ(a.Exception(), second);
    EXPECT_EQ(assistant->Exception(), first);
}

// The own-section output is taken only by an edit with more than one line. A one-line edit and a
// check box keep the header, and a switch back to the header is always taken.
TEST(KrlAssistantForm, OutputTypeAcceptsOwnSectionOnlyForMultiLineEdits)
{
    struct Case {
        TNVItemKind kind;
        int lines;
        TOutputType from, to, expected;
    } cases[] = {
        {TNVItemKind::Edit, 1, otHeader, otOwnSection, otHeader},
        {TNVItemKind::Edit, 9, otHeader, otOwnSection, otOwnSection},
        {TNVItemKind::Edit, 9, otOwnSection, otHeader, otHeader},
        {TNVItemKind::Edit, 1, otOwnSection, otHeader, otHeader},
        {TNVItemKind::CheckBox, 1, otHeader, otOwnSection, otHeader},
    };
    for (const Case& c : cases) {
        // A default-built item with only kind, lines and output type set, so no form or window is
        // involved.
        TNVItem item;
        item.kind = c.kind;
        item.lines = c.lines;
        item.outputType = c.from;
        item.SetOutputType(c.to);
        // The enums are printed as ints in the failure message.
        EXPECT_EQ(item.outputType, c.expected) << c.lines << ' ' << int(c.from) << "->" << int(c.to);
    }
}

namespace assistant_form_test {
// The most reddish and most greenish pixel of a grabbed edit (how far one
// channel rises above the other two).
std::pair<int, int> TextTint(QWidget* edit)
{
    // Each pixel scores how far red, or green, rises above the larger of the other two channels.
    // Both scores start at 0, so grey and white pixels never count. For example, a pixel of (120,
    // 30, 30) scores red 90 and green 0.
    const QImage image = edit->grab().toImage();
    int red = 0, green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red = std::max(red, c.red() - std::max(c.green(), c.blue()));
            green = std::max(green, c.green() - std::max(c.red(), c.blue()));
        }
    return {red, green};
}
} // namespace assistant_form_test

TEST(KrlAssistantForm, FocusSelectsAnEditsTextAndColouredShowsValidity)
{
    TNVForm form(QStringLiteral("ItemsForm"), QStringLiteral("Items"), nullptr);
    TNVItem& line = form.AddItem(TNVItemKind::Edit, QStringLiteral("LineEdit"));
    // Both texts are set before the form is shown, so the widgets open with them.
    line.text = QStringLiteral("WWWW MMMM");
    line.optional = true;
    TNVItem& memo = form.AddItem(TNVItemKind::Edit, QStringLiteral("Memo"));
    memo.lines = 4;
    memo.text = QStringLiteral("first line\nsecond line");
    // A 100×60 RGB32 bitmap, framed and clickable, with presetWidth set to 0.
    QImage picture(100, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    TNVItem& image = form.AddItem(TNVItemKind::Image, QStringLiteral("Picture"));
    image.bitmap = picture;
    image.clickable = image.border = true;
    image.presetWidth = 0;
    OnShown(QStringLiteral("ItemsForm"), [&](QDialog* w) {
        auto* lineEdit = w->findChild<QLineEdit*>(QStringLiteral("LineEdit"));
        auto* memoEdit = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
        // Focus takes the item and must give its widget the focus with all of its text selected.
        form.Focus(line);
        EXPECT_TRUE(lineEdit->hasFocus());
        EXPECT_EQ(lineEdit->selectedText(), QStringLiteral("WWWW MMMM"));
        form.Focus(memo);
        EXPECT_TRUE(memoEdit->hasFocus());
        // QTextCursor::selectedText returns U+2029 where the text has a line break, hence the
        // QChar(0x2029) between the two lines.
        EXPECT_EQ(memoEdit->textCursor().selectedText(), QStringLiteral("first line") + QChar(0x2029) +
                                                             QStringLiteral("second line"));
        // Clearing the selection keeps the grabs below from showing a selection highlight over the
        // text.
        lineEdit->deselect();
        // Coloured: dark green while valid, dark red while not; plain text otherwise.
        struct Step {
            // Three steps: coloured and valid must tint green only, coloured and invalid red only,
            // and uncoloured neither, using 40 as the threshold for both channels.
            bool colored, valid;
            bool reddish, greenish;
        } steps[] = {{true, true, false, true}, {true, false, true, false}, {false, false, false, false}};
        for (const Step& s : steps) {
            form.SetValid(line, s.valid);
            form.SetColored(line, s.colored);
            // The events are handled so the widget repaints with the new state before it is
            // grabbed.
            QApplication::processEvents();
            const auto [red, green] = TextTint(lineEdit);
            EXPECT_EQ(red > 40, s.reddish) << s.colored << s.valid << ' ' << red;
            EXPECT_EQ(green > 40, s.greenish) << s.colored << s.valid << ' ' << green;
        }
        // The picture's area: the bitmap with a 3-pixel click margin and a 1-pixel border around it.
        EXPECT_EQ(image.Width(), 100 + 8);
        EXPECT_EQ(image.Height(), 60 + 8);
        w->grab().save(Gallery() + QStringLiteral("/assistant-items.png"));
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(form.RunModal(nullptr), nvmCancel);
    // Still known once the window is gone.
    EXPECT_EQ(image.Width(), 108);
    EXPECT_EQ(image.Height(), 68);
}

// Tab and Shift+Tab walk the items; the edit they come to, one line or many,
// has all its text selected.
TEST(KrlAssistantForm, TabAndShiftTabSelectTheTextOfTheEditTheyComeTo)
{
    TNVForm form(QStringLiteral("WalkForm"), QStringLiteral("Walk"), nullptr);
    TNVItem& line = form.AddItem(TNVItemKind::Edit, QStringLiteral("LineEdit"));
    line.text = QStringLiteral("one line");
    line.optional = true;
    TNVItem& memo = form.AddItem(TNVItemKind::Edit, QStringLiteral("Memo"));
    // A nine-line memo becomes a QPlainTextEdit, while the one-line item is a QLineEdit.
    memo.lines = 9;
    memo.text = QStringLiteral("first\nsecond");
    memo.optional = true;
    OnShown(QStringLiteral("WalkForm"), [&](QDialog* w) {
        auto* lineEdit = w->findChild<QLineEdit*>(QStringLiteral("LineEdit"));
        auto* memoEdit = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
        // The expected memo selection, with U+2029 standing for the line break.
        const QString memoText = QStringLiteral("first") + QChar(0x2029) + QStringLiteral("second");
        // The third step starts on whatever widget follows the memo in tab order, reached by a Tab
        // from the memo.
        struct Step {
            const char* what;
            TNVItem* from;
            int key;
            Qt::KeyboardModifiers modifiers;
            QWidget* to;
        } steps[] = {{"Tab from the line", &line, Qt::Key_Tab, Qt::NoModifier, memoEdit},
                     {"Shift+Tab from the memo", &memo, Qt::Key_Backtab, Qt::ShiftModifier, lineEdit},
                     {"Shift+Tab from the button after the memo", nullptr, Qt::Key_Backtab, Qt::ShiftModifier, memoEdit}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            if (s.from) {
                form.Focus(*s.from);
            } else {
                form.Focus(memo);
                // A Tab in the memo must move the focus on rather than insert a tab into the text.
                PressKey(memoEdit, Qt::Key_Tab);
                ASSERT_FALSE(memoEdit->hasFocus());
            }
            // Both selections are cleared and the memo's cursor is moved to the end, so any
            // selection seen afterwards comes from the focus change caused by the key.
            lineEdit->deselect();
            memoEdit->moveCursor(QTextCursor::End);
            // The key goes to whichever widget has the focus at this point.
            PressKey(QApplication::focusWidget(), s.key, s.modifiers);
            EXPECT_TRUE(s.to->hasFocus());
            if (s.to == memoEdit)
                EXPECT_EQ(memoEdit->textCursor().selectedText(), memoText);
            else
                EXPECT_EQ(lineEdit->selectedText(), QStringLiteral("one line"));
        }
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(form.RunModal(nullptr), nvmCancel);
}

TEST(KrlBoxPainting, DisabledButtonTakesHalfTheShadeInTheFullShadesDirection)
{
    struct Case {
        int face;
        bool enabled;
        int expected;
    } cases[] = {{248, true, 232}, {248, false, 240}, {242, false, 234}, {240, true, 255}, {240, false, 248}};
    for (const Case& c : cases) {
        TBoxButton button(4, QStringLiteral("Continue"), true, true, nullptr);
        QPalette pal = button.palette();
        pal.setColor(QPalette::Button, QColor(c.face, c.face, c.face));
        button.setPalette(pal);
        // Only the second colour of the steady pair, with the argument false, is checked.
        button.setEnabled(c.enabled);
        EXPECT_EQ(button.SteadyColours(false).second, QColor(c.expected, c.expected, c.expected))
            << c.face << ' ' << c.enabled;
    }
}

TEST(KrlBoxPainting, LinkRowLineFadesIntoTheShadowAndTheTextTurnsPurpleUnderTheCursor)
{
    AttachThreadRegistry();
    IKXException report = Report();
    TExceptionBox box(report, false, true, false);
    QPalette pal = box.palette();
    // The face and shadow differ in every channel, so each channel of the gradient can be
    // measured.
    const QColor face(0xE0, 0xD0, 0xC0), dark(0x20, 0x30, 0x40);
    pal.setColor(QPalette::Button, face);
    pal.setColor(QPalette::Shadow, dark);
    box.setPalette(pal);
    box.show();
    QApplication::processEvents();
    auto* row = box.findChild<TLinkRow*>(QStringLiteral("FLinkRow"));
    ASSERT_NE(row, nullptr);
    // TextRect is in the row's coordinates. It is shifted by the row's position to compare with
    // the box's grab.
    const QRect text = row->TextRect().translated(row->pos());
    // The text ends 15 pixels from the box's right edge.
    EXPECT_EQ(text.right() + 1, box.width() - 15);
    const auto shot = [&] { return box.grab().toImage(); };
    QImage image = shot();
    // The line is sampled 5 pixels below the row's top, and n, the width less 5, is the length
    // passed to LineColour.
    const int y = row->y() + 5, n = box.width() - 5;
    // Face at the left; a quarter of the way, a quarter of the difference per channel.
    EXPECT_EQ(image.pixelColor(0, y), face);
    const int q = n / 4;
    // The channel differences are 0xC0, 0xA0 and 0x80, each scaled by integer division. For a box
    // 405 wide, n is 400 and q is 100, so red is 224 - 192*100/400 = 176.
    EXPECT_EQ(image.pixelColor(q, y), QColor(0xE0 - 0xC0 * q / n, 0xD0 - 0xA0 * q / n, 0xC0 - 0x80 * q / n));
    // Left of the text the line goes on; past x = width - 6 there is none.
    EXPECT_EQ(image.pixelColor(text.left() - 3, y), TLinkRow::LineColour(face, dark, text.left() - 3, n));
    // Three pixels from the right edge the colour must not match the computed line colour.
    EXPECT_NE(image.pixelColor(box.width() - 3, y), TLinkRow::LineColour(face, dark, box.width() - 3, n));
    // The text interrupts the line: its background is the face.
    int faceUnderText = 0;
    // Counts the face-coloured pixels on the sample row across the text's width; at least one is
    // required.
    for (int x = text.left(); x <= text.right(); ++x)
        faceUnderText += image.pixelColor(x, y) == face;
    EXPECT_GT(faceUnderText, 0);
    // A pixel counts as purple when red and blue each exceed green by more than 40.
    const auto purple = [&](const QImage& img) {
        int count = 0;
        for (int yy = text.top(); yy <= text.bottom(); ++yy)
            for (int x = text.left(); x <= text.right(); ++x) {
                const QColor c = img.pixelColor(x, yy);
                count += c.red() > c.green() + 40 && c.blue() > c.green() + 40;
            }
        return count;
    };
    EXPECT_EQ(purple(image), 0);
    // A move to the text's centre, with local and global positions, is sent straight to the row
    // with no button held; the next grab must then show purple.
    QMouseEvent move(QEvent::MouseMove, QPointF(row->TextRect().center()), row->mapToGlobal(QPointF(row->TextRect().center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &move);
    QApplication::processEvents();
    image = shot();
    EXPECT_GT(purple(image), 0);
    image.save(Gallery() + QStringLiteral("/exception-box-link-row.png"));
    box.hide();
    DetachThreadRegistry();
}

TEST(KrlAssistantForm, MainButtonsAreDrawnInTheirTints)
{
    // Per button: the colour two rows from the top in the focus look (the
    // gradient rises by 3 per row from black at three rows above the bottom,
    // 27 steps for a 32-pixel button), and five rows from the top in the plain
    // look (white, less the fade once).
    struct Case {
        const char* button;
        QColor focusTop, plainRow5;
    } cases[] = {{"ContinueBtn", QColor(0, 81, 0), QColor(253, 254, 253)},
                 {"SkipBtn", QColor(0, 0, 81), QColor(253, 253, 254)},
                 {"CancelBtn", QColor(81, 0, 0), QColor(254, 253, 253)}};
    TNVForm form(QStringLiteral("LookForm"), QStringLiteral("Look"), nullptr);
    form.SetMessage(QStringLiteral("Looks"));
    // The cases look up SkipBtn, to which this form gives a caption.
    form.SkipButton().caption = QStringLiteral("Skip");
    OnShown(QStringLiteral("LookForm"), [&](QDialog* w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            auto* b = w->findChild<QPushButton*>(QLatin1String(c.button));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->height(), 32);
            EXPECT_GE(b->width(), 85);
            b->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(b->hasFocus());
            const QImage focused = b->grab().toImage();
            // In the focus look, the pixel two rows from the top carries the button's tint and the
            // one two rows from the bottom is black.
            EXPECT_EQ(focused.pixelColor(2, 2), c.focusTop);
            EXPECT_EQ(focused.pixelColor(2, b->height() - 2), QColor(0, 0, 0));
            if (QLatin1String(c.button) == QLatin1String("ContinueBtn"))
                w->grab().save(Gallery() + QStringLiteral("/assistant-drawn-buttons.png"));
            // Moving the focus to the edit shows the button in its plain look.
            w->findChild<QWidget*>(QStringLiteral("NoteEdit"))->setFocus();
            QApplication::processEvents();
            const QImage plain = b->grab().toImage();
            EXPECT_EQ(plain.pixelColor(3, 3), QColor(Qt::white));
            EXPECT_EQ(plain.pixelColor(3, 5), c.plainRow5);
            // rgb() drops alpha, so only the colour is compared with the palette's Dark.
            EXPECT_EQ(plain.pixelColor(0, 0).rgb(), b->palette().color(QPalette::Dark).rgb());
        }
        // Disabled: the face with a lighter inside and the caption in white.
        auto* skip = w->findChild<QPushButton*>(QStringLiteral("SkipBtn"));
        skip->setEnabled(false);
        QApplication::processEvents();
        const QImage disabled = skip->grab().toImage();
        // A disabled button's corner is the plain Button face.
        EXPECT_EQ(disabled.pixelColor(0, 0).rgb(), skip->palette().color(QPalette::Button).rgb());
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    // The edit is added after OnShown is registered but before RunModal, so it exists when the
    // window is built and the lambda looks it up.
    TNVItem& note = form.AddItem(TNVItemKind::Edit, QStringLiteral("NoteEdit"));
    note.optional = true;
    EXPECT_EQ(form.RunModal(nullptr), nvmCancel);
}

TEST(KrlAssistantForm, PicturesFitTheFormAndAThirdOfTheScreen)
{
    // A third of the primary screen's height caps a picture's height.
    const int third = QGuiApplication::primaryScreen()->geometry().height() / 3;
    // A 315-pixel form leaves 315 - 8 - 42 = 265 pixels for a framed, clickable picture.
    struct Case {
        // No bitmap gives 32 by 32. 1000×500 is cut to the 265-pixel width with the aspect kept:
        // 500*265/1000 = 132. A preset size wins. A tall picture is held to the third, so on a
        // 1080-pixel screen 200×1380 becomes 52×360.
        QSize picture, preset, inner;
    } cases[] = {{QSize(), QSize(), QSize(32, 32)},
                 {QSize(100, 60), QSize(), QSize(100, 60)},
                 {QSize(1000, 500), QSize(), QSize(265, 132)},
                 {QSize(100, 60), QSize(50, 30), QSize(50, 30)},
                 {QSize(200, 3 * third + 300), QSize(), QSize(200 * third / (3 * third + 300), third)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << 'x' << c.picture.height());
        TNVForm form(QStringLiteral("PictureForm"), QStringLiteral("Picture"), nullptr);
        TNVItem& image = form.AddItem(TNVItemKind::Image, QStringLiteral("Picture"));
        image.clickable = image.border = true;
        // The comma operator sets both presets. A default QSize has width and height of -1, so
        // cases without a preset store -1.
        image.presetWidth = c.preset.width(), image.presetHeight = c.preset.height();
        if (c.picture.isValid()) {
            QImage picture(c.picture, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            form.SetBitmap(image, picture); // not laid out yet: kept as it is
            EXPECT_EQ(image.bitmap.size(), c.picture);
        }
        QSize shown;
        OnShown(QStringLiteral("PictureForm"), [&](QDialog* w) {
            EXPECT_EQ(w->width(), 315);
            // The bitmap size is read while the window is up, after layout has scaled it.
            shown = image.bitmap.size();
            w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
        });
        // The modal result is not checked here.
        form.RunModal(nullptr);
        if (c.picture.isValid()) {
            EXPECT_EQ(shown, c.inner);
        }
        // The item's area is the inner size plus 8 in each direction, also for the case without a
        // bitmap: 40 by 40.
        EXPECT_EQ(QSize(image.Width(), image.Height()), c.inner + QSize(8, 8));
    }
}

TEST(KrlAssistantForm, EscapeNeedsAnEnabledCancelTheCloseButtonDoesNot)
{
    // With Cancel enabled, Escape ends the form. With Cancel disabled, the form stays open and the
    // window close is needed.
    struct Case {
        bool cancelEnabled;
        bool escapeEnds;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelEnabled);
        TLoggedForm f;
        f.form->CancelButton().enabled = c.cancelEnabled;
        bool openAfterEscape = false;
        QString firstFocus;
        OnShown(QStringLiteral("KeysForm"), [&](QDialog* w) {
            // Without an active control the focus starts on the first field.
            firstFocus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            PressKey(QApplication::focusWidget(), Qt::Key_Escape);
            QApplication::processEvents();
            openAfterEscape = w->isVisible();
            if (openAfterEscape)
                w->close(); // the window's close button
        });
        // Both paths, Escape or the window close, end with nvmCancel.
        EXPECT_EQ(f.form->RunModal(nullptr), nvmCancel);
        EXPECT_EQ(firstFocus, QStringLiteral("NoteEdit"));
        EXPECT_EQ(openAfterEscape, !c.escapeEnds);
        // Unlike Return on CancelBtn, Escape raises no item event, and the close action comes
        // exactly once.
        EXPECT_EQ(f.log, std::vector<QString>{QStringLiteral("close")}); // raised once
    }
}

TEST(KrlAssistantForm, EditsAreFramedSunkenWhileTheyHaveTheFocus)
{
    TLoggedForm f;
    OnShown(QStringLiteral("KeysForm"), [&](QDialog* w) {
        auto* note = w->findChild<QLineEdit*>(QStringLiteral("NoteEdit"));
        const QRect g = note->geometry();
        const QColor face = w->palette().color(QPalette::Button);
        // Halfway between the face and white in each channel, so a face of 240 gives 248.
        const QColor light(128 + face.red() / 2, 128 + face.green() / 2, 128 + face.blue() / 2);
        struct Step {
            // With the focus, the outer line is Dark at the top left and Base at the bottom right
            // with the face as the ring. Without it, the outer line is the face and the ring takes
            // the lighter colour.
            bool focused;
            QColor outerTopLeft, outerBottomRight, ring;
        } steps[] = {{true, w->palette().color(QPalette::Dark), w->palette().color(QPalette::Base), face},
                     {false, face, face, light}};
        for (const Step& s : steps) {
            if (s.focused)
                note->setFocus();
            else
                w->findChild<QPushButton*>(QStringLiteral("ExtraBtn"))->setFocus();
            QApplication::processEvents();
            const QImage image = w->grab().toImage();
            // Three pixels out is the frame's outer line, two the ring of the item's rectangle.
            EXPECT_EQ(image.pixelColor(g.left() - 3, g.top() - 3).rgb(), s.outerTopLeft.rgb()) << s.focused;
            EXPECT_EQ(image.pixelColor(g.right() + 3, g.bottom() + 3).rgb(), s.outerBottomRight.rgb()) << s.focused;
            EXPECT_EQ(image.pixelColor(g.left() - 2, g.top() - 2).rgb(), s.ring.rgb()) << s.focused;
            if (s.focused)
                image.save(Gallery() + QStringLiteral("/assistant-edit-focus-frame.png"));
        }
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(f.form->RunModal(nullptr), nvmCancel);
}

TEST(KrlAssistantForm, CheckBoxesAreDrawnByTheForm)
{
    TNVForm form(QStringLiteral("BoxForm"), QStringLiteral("Box"), nullptr);
    TNVItem& box = form.AddItem(TNVItemKind::CheckBox, QStringLiteral("Box"), QStringLiteral("remember me"));
    OnShown(QStringLiteral("BoxForm"), [&](QDialog* w) {
        auto* control = w->findChild<QCheckBox*>(QStringLiteral("Box"));
        ASSERT_NE(control, nullptr);
        const QPalette pal = control->palette();
        const QColor face = pal.color(QPalette::Button);
        const QColor light(128 + face.red() / 2, 128 + face.green() / 2, 128 + face.blue() / 2);
        // The box is taken to be a square as tall as the control, starting at its left edge.
        const int side = control->height();
        // Ink inside the box: the darkest pixel of its middle third.
        const auto ink = [&](const QImage& image) {
            // The search starts at 255, the lightest grey, and keeps the darkest qGray within the
            // middle third of the square.
            int darkest = 255;
            for (int y = side / 3; y < side * 2 / 3; ++y)
                for (int x = side / 3; x < side * 2 / 3; ++x)
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
            return darkest;
        };
        // Untouched, the box is unticked with Base inside. A click ticks it. Disabled, it keeps
        // the tick with the face inside. The corner is the light colour throughout.
        struct Step {
            bool click, enabled;
            QColor inside;
            bool ticked;
        } steps[] = {{false, true, pal.color(QPalette::Base), false},
                     {true, true, pal.color(QPalette::Base), true},
                     {false, false, face, true}};
        for (const Step& s : steps) {
            if (s.click)
                control->click();
            control->setEnabled(s.enabled);
            QApplication::processEvents();
            const QImage image = control->grab().toImage();
            EXPECT_EQ(image.pixelColor(0, 0).rgb(), light.rgb());
            EXPECT_EQ(image.pixelColor(2, 2).rgb(), s.inside.rgb());
            // A tick is seen when the ink is more than 40 grey levels darker than the inside
            // colour.
            EXPECT_EQ(ink(image) < qGray(s.inside.rgb()) - 40, s.ticked) << ink(image);
            // The item's checked field must follow the control after each step.
            EXPECT_EQ(box.checked, s.ticked);
        }
        w->grab().save(Gallery() + QStringLiteral("/assistant-check-box.png"));
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(form.RunModal(nullptr), nvmCancel);
}

TEST(KrlAssistantForm, NineLineEditShowsNineLinesAndButtonsFitTheirCaptions)
{
    TNVForm form(QStringLiteral("SizeForm"), QStringLiteral("Sizes"), nullptr);
    TNVItem& memo = form.AddItem(TNVItemKind::Edit, QStringLiteral("Memo"));
    memo.lines = 9;
    memo.optional = true;
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("line %1 gjy").arg(i);
    memo.text = nine.join(QLatin1Char('\n'));
    form.AddItem(TNVItemKind::Button, QStringLiteral("Short"), QStringLiteral("Go"));
    TNVItem& wide = form.AddItem(TNVItemKind::Button, QStringLiteral("Wide"), QStringLiteral("Wide"));
    wide.minWidth = 150;
    form.AddItem(TNVItemKind::Button, QStringLiteral("Long"), QStringLiteral("Show the whole bug report"));
    OnShown(QStringLiteral("SizeForm"), [&](QDialog* w) {
        auto* edit = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
        // All nine lines in view: the last line's bottom inside the viewport, nothing to scroll.
        QTextCursor end = edit->textCursor();
        end.movePosition(QTextCursor::End);
        // cursorRect is in viewport coordinates, so the last line's bottom must fit within the
        // viewport's height, with no scroll range left.
        EXPECT_LE(edit->cursorRect(end).bottom(), edit->viewport()->height());
        EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0);
        // Buttons after the main ones: caption + 32, at least 70 and their MinWidth.
        const QFontMetrics fm(w->font());
        // Each expected width is the larger of the case's floor and the caption plus 32. "Go"
        // falls back to 70, and Wide gets its minWidth of 150.
        struct Case {
            const char* name;
            int width;
        } cases[] = {{"Short", 70},
                     {"Wide", 150},
                     {"Long", fm.horizontalAdvance(QStringLiteral("Show the whole bug report")) + 32}};
        for (const Case& c : cases) {
            auto* b = w->findChild<QPushButton*>(QLatin1String(c.name));
            EXPECT_EQ(b->width(), std::max(c.width, fm.horizontalAdvance(b->text()) + 32)) << c.name;
            // Every such button is the font's height plus 10 tall.
            EXPECT_EQ(b->height(), fm.height() + 10) << c.name;
        }
        // The check covers every push button in the window, the main ones included.
        EXPECT_TRUE(ClippedLabels(w).isEmpty());
        w->grab().save(Gallery() + QStringLiteral("/assistant-sizes.png"));
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(form.RunModal(nullptr), nvmCancel);
}

// A handler that adds a form to the running assistant: the assistant goes on
// through its forms, the added one too.
TEST(KrlAssistantForm, AFormAddedWhileTheAssistantRuns)
{
    std::vector<std::unique_ptr<TNVForm>> forms;
    forms.push_back(std::make_unique<TNVForm>(QStringLiteral("First"), QString(), nullptr));
    auto assistant = NewAssistant(QStringLiteral("Send Assistant"), std::move(forms), nullptr);
    std::vector<QString> shown;
    // The handler acts only on nvaFormShow. Showing First appends Added through the form's
    // assistant, so the assistant goes on to it after First.
    assistant->OnAction() = [&](TNVForm& f, TNVAction action, TNVItem*, const IKXException&) {
        if (action != nvaFormShow)
            return;
        shown.push_back(f.Name());
        if (f.Name() == QStringLiteral("First"))
            f.Assistant()->AddForm(std::make_unique<TNVForm>(QStringLiteral("Added"), QString(), nullptr));
    };
    // Both waiters are registered before the run, and each timer keeps polling until its own form
    // appears.
    for (const QString& name : {QStringLiteral("First"), QStringLiteral("Added")})
        OnShown(name, [](QDialog* w) { w->findChild<QPushButton*>(QStringLiteral("ContinueBtn"))->click(); });
    // RunModal returns nvmOk after Continue on the last form, which is the added one.
    EXPECT_EQ(assistant->RunModal(nullptr), nvmOk);
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("First"), QStringLiteral("Added")}));
}

// The items' places by the layout rules: from y 40 down, a label 2 pixels up
// into the gap above it, 4 pixels under a prompt label, an item's own spacing
// when it has one, else 12; the main buttons 24 below the last item and 9
// above the bottom. An edit's area is its control and the 2-pixel frame round it.
TEST(KrlAssistantForm, ItemsSitWhereTheLayoutRulesPutThem)
{
    TNVForm form(QStringLiteral("PlaceForm"), QStringLiteral("Places"), nullptr);
    form.AddItem(TNVItemKind::Label, QStringLiteral("NameLabel"), QStringLiteral("your name:"));
    // AddItem returns the new item by reference, so its fields can be set in the same statement.
    form.AddItem(TNVItemKind::Edit, QStringLiteral("NameEdit")).optional = true;
    form.AddItem(TNVItemKind::Label, QStringLiteral("EmailLabel"), QStringLiteral("your email:"));
    form.AddItem(TNVItemKind::Edit, QStringLiteral("EmailEdit")).optional = true;
    // The check box's spacing of 20 shows up below it: the note label sits 18 under it, 20 less
    // the label's 2.
    form.AddItem(TNVItemKind::CheckBox, QStringLiteral("MemCheck"), QStringLiteral("remember me")).spacing = 20;
    form.AddItem(TNVItemKind::Label, QStringLiteral("NoteLabel"), QStringLiteral("a plain note"));
    form.AddItem(TNVItemKind::Button, QStringLiteral("ExtraBtn"), QStringLiteral("Extra"));
    struct Place {
        const char* name;
        int gapAbove; // from the bottom of the item above (or the 40 where items start)
    };
    // Labels start 2 above the slot, so the first label sits at 38 and the email label 10 below
    // the name edit. Each edit sits 4 under its prompt.
    const Place places[] = {{"NameLabel", -2}, {"NameEdit", 4},  {"EmailLabel", 10},
                            {"EmailEdit", 4},  {"MemCheck", 12}, {"NoteLabel", 18}, {"ExtraBtn", 12}};
    bool checked = false;
    OnShown(QStringLiteral("PlaceForm"), [&](QDialog* w) {
        // An item's area: an edit's takes in its frame.
        const auto area = [w](const char* name) {
            QWidget* c = w->findChild<QWidget*>(QLatin1String(name));
            const bool edit = qobject_cast<QLineEdit*>(c) != nullptr;
            // Only a QLineEdit's area is grown by the 2-pixel frame on every side.
            return edit ? c->geometry().adjusted(-2, -2, 2, 2) : c->geometry();
        };
        int bottom = 40;
        for (const Place& p : places) {
            const QRect r = area(p.name);
            EXPECT_EQ(r.top(), bottom + p.gapAbove) << p.name;
            EXPECT_EQ(r.left(), 21) << p.name;
            // bottom becomes one past the item's last row, where the next gap is measured from.
            bottom = r.top() + r.height();
        }
        QWidget* cont = w->findChild<QWidget*>(QStringLiteral("ContinueBtn"));
        EXPECT_EQ(cont->y(), bottom + 24);
        // The window ends 9 pixels below the Continue button.
        EXPECT_EQ(w->height(), cont->y() + cont->height() + 9);
        checked = true;
        w->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EXPECT_EQ(form.RunModal(nullptr), nvmCancel);
    // This fails if the lambda never ran, for instance if the form was never shown.
    EXPECT_TRUE(checked);
}
