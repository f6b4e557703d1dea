/*
 * Builds and runs the assistant's forms with Qt widgets. A TNVForm keeps its items in a list whose
 * first three are the Continue, Skip and Cancel buttons. RunModal opens a TFormWindow, lays out
 * the items after those three from top to bottom, and has MakeControl create one widget per item;
 * the window and control pointers last only as long as that run. Widget signals reach the form's
 * handler and then the assistant's through RaiseAction, wrapped in Guarded. TNVAssistant runs its
 * forms in order until one is cancelled. RunAssistantOf builds one from the report's definition,
 * runs it, and writes the accepted input into the report's header and sections.
 */
#include "crash/gui/KrlAssistant.h"

#include "crash/gui/KrlQtText.h"
#include "app/ResourceLocalizer.h"
#include "crash/KrlBugReportFile.h"
#include "crash/gui/KrlDetailsView.h"
#include "crash/gui/KrlExceptionBox.h"
#include "crash/gui/KrlFormControls.h"
#include "crash/gui/KrlFormPainting.h"
#include "crash/gui/KrlGuiWindows.h"
#include "platform/ScopeGuards.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>

namespace krl {

namespace {

// The form window: Escape cancels only while Cancel is enabled.
class TFormWindow : public QDialog {
public:
    // Must be set before the window is shown: painting, Escape, Tab and closing all go through the
    // form's items.
    TNVForm* form = nullptr;
    QLabel* message = nullptr;
    QWidget* steps = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The background is split at the top of the Continue button, or drawn whole when that
        // button has no control.
        QWidget* cont = form->ContinueButton().control;
        QPainter p(this);
        PaintFormBackground(p, width(), height(), cont ? cont->y() : height(), palette());
        // Only the items after the three main buttons are framed. Each edit gets the frame its
        // layout leaves room for, drawn as focused while it has the focus.
        for (int i = 3; i < form->ItemCount(); ++i)
            if (TNVItem* it = form->Item(i); it->kind == TNVItemKind::Edit && it->control)
                PaintEditFrame(p, it->control->geometry(), it->control->hasFocus(), palette());
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QDialog::resizeEvent(e);
        // The step indicator stays at the top right, and the headline fills the rest of the
        // 20-pixel strip from x 11.
        const int stepsWidth = steps ? steps->width() : 0;
        if (steps)
            steps->move(width() - stepsWidth, 0);
        if (message)
            message->setGeometry(11, 4, std::max(0, width() - 11 - stepsWidth), 20);
    }
    void reject() override
    {
        // Checks the item's enabled flag, so Escape and any other rejection do nothing while
        // Cancel is disabled.
        if (form->CancelButton().enabled)
            form->EndModal(nvmCancel);
    }
    // Tab and Shift+Tab walk the form's items from the one with the focus; an
    // edit they come to has its text selected, whichever way they came.
    bool focusNextPrevChild(bool next) override
    {
        QWidget* focused = focusWidget();
        for (int i = 0; i < form->ItemCount(); ++i) {
            TNVItem* it = form->Item(i);
            // The focused widget may be a child of an item's control, so ancestry counts too.
            if (focused && it->control && (it->control == focused || it->control->isAncestorOf(focused))) {
                form->WalkFocus(*it, next);
                return true;
            }
        }
        // Focus outside every item falls back to Qt's own order.
        return QDialog::focusNextPrevChild(next);
    }
    // The window's close button cancels, also while Cancel is disabled.
    void closeEvent(QCloseEvent*) override
    {
        // Acts only when no result is set yet, so a close after EndModal keeps that result.
        if (form->ModalResult() == nvmInvalid)
            form->EndModal(nvmCancel);
    }
};

// The picture fitted into w x h, aspect kept (Mitchell filter).
QImage Zoomed(const QImage& picture, int w, int h)
{
    const INVBitmap bitmap = BitmapFromImage(picture);
    const INVBitmap zoomed = bitmap ? bitmap->Zoom(w, h) : nullptr;
    // Falls back to the unchanged picture when the conversion or the zoom yields nothing.
    return zoomed ? ImageFromBitmap(*zoomed) : picture;
}

// The frame around a picture: a click margin and a border line.
int ImageFrame(const TNVItem& image) { return (image.clickable ? 6 : 0) + (image.border ? 2 : 0); }

// The headline of a form in "Arial" 15 bold, in the dark shadow colour.
QLabel* Headline(const QString& text, QWidget* window)
{
    auto* message = new QLabel(text, window);
    message->setObjectName(QStringLiteral("FMessage"));
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(15);
    bold.setBold(true);
    message->setFont(bold);
    // The shadow colour of the label's own palette becomes its text colour.
    QPalette dark = message->palette();
    dark.setColor(QPalette::WindowText, dark.color(QPalette::Shadow));
    message->setPalette(dark);
    return message;
}

// A main button's width: drawn ones their caption in the drawn font plus 20, at
// least 85; plain ones at least 75; an invisible one -8, which cancels its gap.
int MainButtonWidth(const TNVItem& button, const QFont& plainFont)
{
    if (!button.visible)
        return -8;
    // Without a caption the item's name is measured, since MakeControl shows the name in that
    // case.
    const QString caption = button.caption.isEmpty() ? button.name : button.caption;
    const QFontMetrics fm(button.noOwnerDraw ? plainFont : MainButtonFont());
    // For example, a drawn button whose caption is 50 pixels wide gets max(85, 50 + 20) = 85.
    return std::max(button.noOwnerDraw ? 75 : 85, fm.horizontalAdvance(caption) + 20);
}

} // namespace

TNVForm::TNVForm(const QString& name, const QString& title, const IKXException& exception)
    : fName(name), fTitle(title), fException(exception)
{
    // Always the first three items, in this order: Click and MakeMainButtons pick them by index 0,
    // 1 and 2, and the laid-out items start at 3.
    AddItem(TNVItemKind::Button, QStringLiteral("ContinueBtn"), QStringLiteral("Next >"));
    AddItem(TNVItemKind::Button, QStringLiteral("SkipBtn"), QStringLiteral("Skip"));
    AddItem(TNVItemKind::Button, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));
}

TNVItem& TNVForm::AddItem(TNVItemKind kind, const QString& name, const QString& caption)
{
    // Each item lives on the heap, so the references AddItem returns, and those the lambdas of
    // MakeControl hold, stay valid when the list grows.
    auto item = std::make_unique<TNVItem>();
    item->kind = kind;
    item->name = name;
    item->caption = caption;
    fItems.push_back(std::move(item));
    return *fItems.back();
}

TNVItem* TNVForm::Item(int index)
{
    // Returns null for an index outside the list.
    return index >= 0 && index < ItemCount() ? fItems[std::size_t(index)].get() : nullptr;
}

TNVItem* TNVForm::Find(const QString& name, TNVItemKind kind)
{
    // Returns the first item with both that name and that kind.
    for (auto& item : fItems)
        if (item->name == name && item->kind == kind)
            return item.get();
    return nullptr;
}

void TNVForm::RaiseAction(TNVAction action, TNVItem* item)
{
    // Through copies: a handler may reset or replace either.
    if (const TNVActionHandler onAction = fOnAction)
        onAction(*this, action, item, fException);
    // The form's own handler runs first. Then the assistant's runs, and it is given the
    // assistant's exception, not the form's.
    if (fAssistant)
        if (const TNVActionHandler onAction = fAssistant->OnAction())
            onAction(*this, action, item, fAssistant->Exception());
}

void TNVForm::Guarded(const std::function<void()>& work)
{
    // Handlers started from Qt signals run through here, so an exception stops at this point
    // instead of leaving the slot.
    try {
        work();
    } catch (...) {
        // When the hook is installed it takes over, and nothing is logged.
        if (AssistantExceptionHook) {
            AssistantExceptionHook();
            return;
        }
        try {
            // Rethrown only to tell a std::exception, whose message is logged, from anything else.
            throw;
        } catch (const std::exception& e) {
            qWarning("Assistant form %s: a handler failed: %s", qUtf8Printable(fName), e.what());
        } catch (...) {
            qWarning("Assistant form %s: a handler failed", qUtf8Printable(fName));
        }
    }
}

void TNVForm::ContinueRule()
{
    // Continue is blocked while any required edit after the main buttons is marked invalid or is
    // empty. Reading Text also refreshes each edit's stored text.
    bool allow = true;
    for (std::size_t i = 3; i < fItems.size(); ++i) {
        TNVItem& it = *fItems[i];
        if (it.kind == TNVItemKind::Edit && !it.optional && (!it.valid || Text(it).isEmpty()))
            allow = false;
    }
    TNVItem& c = ContinueButton();
    // forceDisabled is kept apart from enabled, so a handler's own SetEnabled choice comes back
    // once the edits are filled.
    c.forceDisabled = !allow;
    if (c.control)
        c.control->setEnabled(c.enabled && !c.forceDisabled);
}

QString TNVForm::Text(TNVItem& edit)
{
    // The control's current text is copied into the item, so it can still be read after the window
    // is gone.
    if (auto* line = qobject_cast<QLineEdit*>(edit.control))
        edit.text = line->text();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit.control))
        edit.text = memo->toPlainText();
    return edit.text;
}

void TNVForm::SetText(TNVItem& edit, const QString& text)
{
    edit.text = text;
    // The control is written only when its text differs.
    if (auto* line = qobject_cast<QLineEdit*>(edit.control); line && line->text() != text)
        line->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit.control); memo && memo->toPlainText() != text)
        memo->setPlainText(text);
    // The handlers hear of the change every time, also while the edit has no control.
    RaiseAction(nvaItemEvent, &edit);
}

namespace {
// The text colour of an edit: black when not coloured, else dark red while
// invalid and dark green while valid.
void PaintValidity(TNVItem& edit)
{
    if (!edit.control)
        return;
    QPalette pal = edit.control->palette();
    pal.setColor(QPalette::Text, !edit.colored ? QColor(Qt::black)
                                 : edit.valid  ? QColor(0, 128, 0)
                                               : QColor(128, 0, 0));
    edit.control->setPalette(pal);
    edit.control->update();
}
} // namespace

void TNVForm::SetValid(TNVItem& edit, bool valid)
{
    edit.valid = valid;
    PaintValidity(edit);
    // Validity can change whether Continue is allowed.
    ContinueRule();
}

void TNVForm::SetColored(TNVItem& edit, bool colored)
{
    edit.colored = colored;
    // Changes only the colour; colouring plays no part in whether Continue is allowed.
    PaintValidity(edit);
}

void TNVItem::SetOutputType(TOutputType type)
{
    // Any item takes a header output type; any other type is taken only by an edit of more than
    // one line, and otherwise the old type stays.
    if (type == otHeader || (kind == TNVItemKind::Edit && lines > 1))
        outputType = type;
}

void TNVForm::Focus(TNVItem& item)
{
    if (!item.control)
        return;
    item.control->setFocus(Qt::OtherFocusReason);
    // Edits also get their whole text selected, as the Tab walk promises.
    if (auto* line = qobject_cast<QLineEdit*>(item.control))
        line->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(item.control))
        memo->selectAll();
}

void TNVForm::WalkFocus(TNVItem& from, bool forward)
{
    // Finds `from`; an item that is not in this form changes nothing.
    const int n = ItemCount();
    int start = 0;
    while (start < n && fItems[std::size_t(start)].get() != &from)
        ++start;
    if (start == n)
        return;
    // Cycles through the other items with wrap-around. With 6 items and `from` at index 4, forward
    // tries 5, 0, 1, … and backward (n - step) tries 3, 2, 1, …; when none qualifies, the focus
    // stays where it is.
    for (int step = 1; step < n; ++step) {
        TNVItem& it = *fItems[std::size_t((start + (forward ? step : n - step)) % n)];
        const bool tabStop = it.kind == TNVItemKind::Button || it.kind == TNVItemKind::Edit ||
                             it.kind == TNVItemKind::CheckBox;
        // Only buttons, edits and check boxes whose item and control are both enabled, and whose
        // control is not hidden.
        if (it.enabled && tabStop && it.control && it.control->isEnabled() && !it.control->isHidden()) {
            Focus(it);
            return;
        }
    }
}

void TNVForm::SetOptional(TNVItem& edit, bool optional)
{
    edit.optional = optional;
    // Making an edit optional or required can change whether Continue is allowed.
    ContinueRule();
}

void TNVForm::SetChecked(TNVItem& box, bool checked)
{
    box.checked = checked;
    // setChecked does not emit clicked, so no item event follows.
    if (auto* c = qobject_cast<QCheckBox*>(box.control))
        c->setChecked(checked);
}

void TNVForm::SetEnabled(TNVItem& item, bool enabled)
{
    item.enabled = enabled;
    // A forced disable from ContinueRule wins over enabled.
    if (item.control)
        item.control->setEnabled(enabled && !item.forceDisabled);
}

void TNVForm::SetBitmap(TNVItem& image, const QImage& bitmap)
{
    // Before it is laid out the picture is kept as it is; afterwards one larger
    // than the area inside the frame is zoomed to fit.
    QImage b = bitmap;
    const int f = ImageFrame(image);
    // For example, with an area 200 wide and a frame of 8, a picture 300 wide is zoomed to fit
    // into 192.
    if (!image.area.isEmpty() && image.area.left() >= 1 && !b.isNull() &&
        (b.width() > image.area.width() - f || b.height() > image.area.height() - f))
        b = Zoomed(b, image.area.width() - f, image.area.height() - f);
    image.bitmap = b;
    if (auto* label = qobject_cast<QLabel*>(image.control))
        label->setPixmap(QPixmap::fromImage(b));
}

QWidget* TNVForm::MakeControl(TNVItem& item, QWidget* parent)
{
    QWidget* w = nullptr;
    switch (item.kind) {
    case TNVItemKind::Button: {
        auto* b = new TFormButton(item.caption.isEmpty() ? item.name : item.caption, parent);
        // Auto-default is off, so a button that gets the focus does not become the one Enter
        // presses.
        b->setAutoDefault(false);
        // A main button is one of the first three items.
        b->main = &item == fItems[0].get() || &item == fItems[1].get() || &item == fItems[2].get();
        if (!b->main) {
            // Its caption and 32, at least 70 and its MinWidth; the caption's height and 10.
            const QFontMetrics fm(b->font());
            // For example, a caption 60 pixels wide gives a width of max(70, MinWidth, 92).
            b->setFixedSize(std::max({70, item.minWidth, fm.horizontalAdvance(b->text()) + 32}), fm.height() + 10);
        } else {
            // Drawn ones 32 high, plain ones 23.
            b->drawn = !item.noOwnerDraw;
            // Tint 0, 1 and 2 for Continue, Skip and Cancel.
            b->tint = &item == fItems[0].get() ? 0 : &item == fItems[1].get() ? 1 : 2;
            b->setFixedSize(std::max(0, MainButtonWidth(item, b->font())), b->drawn ? 32 : 23);
        }
        // The lambda holds a reference to the item. Items outlive the window, and RunModal drops
        // every control pointer when the run ends.
        QObject::connect(b, &QPushButton::clicked, parent, [this, &item] { Guarded([&] { Click(item); }); });
        w = b;
        break;
    }
    case TNVItemKind::Label: {
        auto* l = new QLabel(item.caption.isEmpty() ? item.name : item.caption, parent);
        l->setWordWrap(true);
        w = l;
        break;
    }
    case TNVItemKind::Edit:
        if (item.lines > 1) {
            auto* m = new QPlainTextEdit(item.text, parent);
            m->setFrameStyle(QFrame::NoFrame); // the form draws the frame
            m->setTabChangesFocus(true);
            // Its lines of "Gg" high, and 2.
            m->document()->setDocumentMargin(0);
            m->setFixedHeight(m->fontMetrics().height() * item.lines + 2);
            QObject::connect(m, &QPlainTextEdit::textChanged, parent, [this, &item] {
                Guarded([&] {
                    // The handlers run first and Continue is judged after them, so a handler's
                    // SetValid on this edit already counts.
                    RaiseAction(nvaItemEvent, &item);
                    ContinueRule();
                });
            });
            w = m;
        } else {
            auto* e = new QLineEdit(item.text, parent);
            e->setFrame(false); // the form draws the frame
            e->setFixedHeight(e->fontMetrics().height() + 2);
            QObject::connect(e, &QLineEdit::textChanged, parent, [this, &item] {
                Guarded([&] {
                    RaiseAction(nvaItemEvent, &item);
                    ContinueRule();
                });
            });
            // Enter moves to the next item, as Tab would.
            QObject::connect(e, &QLineEdit::returnPressed, parent, [this, &item] { WalkFocus(item, true); });
            w = e;
        }
        break;
    case TNVItemKind::CheckBox: {
        auto* c = new TFormCheckBox(item.caption, parent);
        c->returnPressed = [this, &item] { WalkFocus(item, true); };
        c->setChecked(item.checked);
        QObject::connect(c, &QCheckBox::clicked, parent, [this, &item](bool on) {
            // The stored state follows the click before the handlers see it.
            item.checked = on;
            Guarded([&] { RaiseAction(nvaItemEvent, &item); });
        });
        w = c;
        break;
    }
    case TNVItemKind::Image: {
        auto* l = new TImageLabel;
        l->setParent(parent);
        l->item = &item;
        l->setAlignment(Qt::AlignCenter);
        if (item.border)
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
        if (item.clickable) {
            // A 3-pixel margin on each side, together with the 1-pixel box, makes up the 6 and 2
            // that ImageFrame counts.
            l->setMargin(3);
            l->setCursor(Qt::PointingHandCursor);
            // A click on the picture raises an item event for the image.
            l->clicked = [this, &item] { Guarded([&] { RaiseAction(nvaItemEvent, &item); }); };
        }
        w = l;
        break;
    }
    }
    // The object name is the item's name, so the widget can be found by it.
    w->setObjectName(item.name);
    w->setEnabled(item.enabled && !item.forceDisabled);
    item.control = w;
    if (item.kind == TNVItemKind::Edit)
        PaintValidity(item);
    if (item.kind == TNVItemKind::Image)
        SizeImage(item);
    return w;
}

void TNVForm::SizeImage(TNVItem& item)
{
    // Its preset size, else the picture's, else 32; at most the form's width
    // less the frame and 42, and a third of the screen high.
    if (item.bitmap.isNull() && !item.file.isEmpty())
        item.bitmap = QImage(item.file);
    const int f = ImageFrame(item);
    int iw = item.presetWidth > 0 ? item.presetWidth : !item.bitmap.isNull() ? item.bitmap.width() : 32;
    int ih = item.presetHeight > 0 ? item.presetHeight : !item.bitmap.isNull() ? item.bitmap.height() : 32;
    // For example, a form 400 wide and a clickable, bordered picture (frame 8) allow at most 350
    // pixels of width.
    iw = std::min(iw, fWidth - f - 42);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ih = std::min(ih, screen->geometry().height() / 3);
    // A picture of any other size is zoomed to fit with its aspect kept, and the control takes the
    // zoomed size: 800 x 600 fitted into 350 x 360 comes out at about 350 x 262.
    if (!item.bitmap.isNull() && item.bitmap.size() != QSize(iw, ih)) {
        item.bitmap = Zoomed(item.bitmap, iw, ih);
        iw = item.bitmap.width(), ih = item.bitmap.height();
    }
    item.control->setFixedSize(iw + f, ih + f);
    if (auto* label = qobject_cast<QLabel*>(item.control))
        label->setPixmap(QPixmap::fromImage(item.bitmap));
}

int TNVForm::FormWidth(const QFont& headline, const QFont& controls) const
{
    int buttons = 32;
    for (int i = 0; i < 3; ++i)
        buttons += MainButtonWidth(*fItems[std::size_t(i)], controls);
    // At least 315. It must be wide enough for the three main buttons plus 32, and for the
    // headline plus 19 per step plus 36; three buttons 85 wide need 287, so 315 holds.
    return std::max({315, fMinWidth, buttons, QFontMetrics(headline).horizontalAdvance(fMessage) + fSteps * 19 + 36});
}

void TNVForm::StoreTexts()
{
    // Runs before the controls go away, so the texts outlive them.
    for (auto& item : fItems)
        if (item->kind == TNVItemKind::Edit)
            Text(*item);
}

void TNVForm::Click(TNVItem& item)
{
    // Every button's click is an item event first; only the three main buttons then end the form,
    // with Ok, Skip or Cancel.
    RaiseAction(nvaItemEvent, &item);
    if (&item == fItems[0].get())
        EndModal(nvmOk);
    else if (&item == fItems[1].get())
        EndModal(nvmSkip);
    else if (&item == fItems[2].get())
        EndModal(nvmCancel);
}

void TNVForm::EndModal(TNVModalResult result)
{
    // Does nothing while the form is not running.
    if (!fWindow)
        return;
    fModalResult = result;
    StoreTexts();
    // done ends the window's exec and returns the result as its code.
    fWindow->done(int(result));
}

QLayout* TNVForm::MakeMainButtons(QWidget* window)
{
    auto* buttons = new QHBoxLayout;
    QWidget* mainButtons[3];
    for (int i = 0; i < 3; ++i) {
        mainButtons[i] = MakeControl(*fItems[std::size_t(i)], window);
        // A hidden main button keeps its place in the row but takes no room.
        mainButtons[i]->setVisible(fItems[std::size_t(i)]->visible);
    }
    // Continue and Skip at the left, Cancel at the right; the system look
    // (plain Continue and Cancel, no Skip) puts Continue beside Cancel.
    const bool systemLook = fItems[0]->noOwnerDraw && fItems[2]->noOwnerDraw && !fItems[1]->visible;
    if (systemLook)
        buttons->addStretch();
    buttons->addWidget(mainButtons[0]);
    buttons->addWidget(mainButtons[1]);
    if (!systemLook)
        buttons->addStretch();
    buttons->addWidget(mainButtons[2]);
    return buttons;
}

TNVModalResult TNVForm::RunModal(QWidget* parentWindow)
{
    // A form that is set to skip is never shown.
    if (fSkip)
        return nvmSkip;
    // The parent is given back, and no pointer to the window or its controls
    // outlives them, however the run ends (a handler may throw).
    const TDisabledWhile parentDisabled(parentWindow, TDisabledWhile<QWidget>::enWhenItWas, true);
    const TOnScopeExit forgetWindow([this] {
        for (auto& item : fItems)
            item->control = nullptr;
        fWindow = nullptr;
    });
    TFormWindow window;
    window.form = this;
    window.setObjectName(QStringLiteral("TNVForm_") + fName);
    window.setWindowTitle(fTitle);
    window.setParent(parentWindow, window.windowFlags() | Qt::Dialog);
    MakeUnminimisable(window);
    // fWindow marks the run; EndModal acts only while it is set.
    fWindow = &window;
    fModalResult = nvmInvalid;

    // The headline and the step indicator sit above the framed area of the items.
    window.message = Headline(fMessage, &window);
    // The step indicator appears only for assistants with two or more forms.
    if (fSteps > 1)
        window.steps = new TStepIndicator(fSteps, fStep, &window);
    // The width is fixed before any control is made, because SizeImage and the prompt test below
    // use fWidth.
    fWidth = FormWidth(window.message->font(), window.font());
    auto* main = new QVBoxLayout(&window);
    // Items run from y 40 down; a label goes 2 pixels up into the gap above it.
    const bool firstIsLabel = fItems.size() > 3 && fItems[3]->kind == TNVItemKind::Label;
    main->setContentsMargins(8, firstIsLabel ? 38 : 40, 8, 9);
    main->setSpacing(0);
    auto* items = new QVBoxLayout;
    items->setContentsMargins(13, 0, 13, 0);
    items->setSpacing(0);
    int gap = 0; // below the item before
    for (std::size_t i = 3; i < fItems.size(); ++i) {
        TNVItem& item = *fItems[i];
        // A label is pulled 2 pixels up. An edit after a one-line prompt (gap 4) sits 4 below it,
        // and a label after a paragraph (gap 12) sits 10 below it.
        if (i > 3)
            items->addSpacing(std::max(0, gap - (item.kind == TNVItemKind::Label ? 2 : 0)));
        QWidget* control = MakeControl(item, &window);
        if (item.kind == TNVItemKind::Edit) {
            // An edit's rectangle holds the frame the form draws: 2 pixels round the control.
            auto* framed = new QHBoxLayout;
            framed->setContentsMargins(2, 2, 2, 2);
            framed->addWidget(control);
            items->addLayout(framed);
        } else
            items->addWidget(control, 0, item.kind == TNVItemKind::Button || item.kind == TNVItemKind::Image
                                             ? Qt::AlignLeft
                                             : Qt::Alignment());
        // The gap below: the item's own spacing, 4 under a prompt on one line, else 12.
        const bool prompt = item.kind == TNVItemKind::Label && !item.caption.contains(QLatin1Char('\n')) &&
                            (item.caption.endsWith(QLatin1Char(':')) || item.caption.endsWith(QLatin1Char('?'))) &&
                            item.control->fontMetrics().horizontalAdvance(item.caption) <= fWidth - 46;
        gap = item.spacing != 0 ? item.spacing : prompt ? 4 : 12;
    }
    main->addLayout(items);
    main->addSpacing(24);
    main->addLayout(MakeMainButtons(&window));
    // The form's width; labels wrap in it, and the height follows.
    const int width = std::max(fWidth, main->totalMinimumSize().width());
    main->activate();
    // With wrapping labels, the height is what the layout needs at that width; otherwise it is the
    // size hint's height.
    window.setFixedSize(width, main->hasHeightForWidth() ? std::max(main->totalHeightForWidth(width),
                                                                    main->totalMinimumSize().height())
                                                         : main->totalSizeHint().height());
    // Continue is in the right state before the user sees the form.
    ContinueRule();
    // Focuses the item that the active control names. Otherwise the focus goes to the first tab
    // stop after Cancel, which is the first item below the main buttons that can take it, wrapping
    // round to Continue.
    if (TNVItem* active = [&]() -> TNVItem* {
            for (auto& it : fItems)
                if (it->name == fActiveControl)
                    return it.get();
            return nullptr;
        }())
        Focus(*active);
    else
        WalkFocus(CancelButton(), true); // normally the page's first field
    // Handlers may set up the form here or ask for it to be skipped; a skipped form's window is
    // never run.
    RaiseAction(nvaFormShow);
    if (fSkip)
        return nvmSkip;
    QTimer ticks;
    // Each tick raises an item event with no item, every fTimer milliseconds (250 on the
    // screenshot form).
    if (fTimer > 0) {
        QObject::connect(&ticks, &QTimer::timeout, &window, [this] { Guarded([&] { RaiseAction(nvaItemEvent); }); });
        ticks.start(fTimer);
    }
    // The edits' frames follow the focus.
    const QMetaObject::Connection frames =
        QObject::connect(qApp, &QApplication::focusChanged, &window, [&window] { window.update(); });
    // Blocks until EndModal or a rejection calls done.
    window.exec();
    QObject::disconnect(frames);
    ticks.stop();
    // A window that ended without EndModal still keeps its texts.
    if (fModalResult == nvmInvalid)
        StoreTexts();
    // Close handlers still see the window; after the return, the scope guard drops every control
    // pointer.
    Guarded([&] { RaiseAction(nvaFormClose); });
    return fModalResult;
}

void TNVAssistant::SetTitle(const QString& title)
{
    fTitle = title;
    // Each form's window title follows.
    for (auto& form : fForms)
        form->SetTitle(title);
}

void TNVAssistant::AddForm(std::unique_ptr<TNVForm> form)
{
    form->SetAssistant(this);
    form->SetTitle(fTitle);
    fForms.push_back(std::move(form));
    // Steps are renumbered for every form: adding a third form makes them 1/3, 2/3 and 3/3.
    for (std::size_t i = 0; i < fForms.size(); ++i)
        fForms[i]->SetStep(int(i) + 1, int(fForms.size()));
}

TNVForm* TNVAssistant::FindForm(const QString& name)
{
    TNVForm* found = nullptr;
    // Case-insensitive; when names repeat, the last match wins.
    for (auto& f : fForms)
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            found = f.get();
    return found;
}

TNVModalResult TNVAssistant::RunModal(QWidget* parentWindow)
{
    // Enabled again afterwards, always, also when a form's handler throws.
    const TDisabledWhile parentDisabled(parentWindow, TDisabledWhile<QWidget>::enAlways);
    // The result is Ok unless a form is cancelled; Skip moves on just as Continue does.
    fModalResult = nvmOk;
    // By index, re-checked: a form's handler may add forms while it runs.
    for (std::size_t i = 0; i < fForms.size(); ++i)
        if (fForms[i]->RunModal(parentWindow) == nvmCancel) {
            fModalResult = nvmCancel;
            break;
        }
    return fModalResult;
}

std::unique_ptr<TNVForm> MakeDefaultForm(const QString& name, const IKXException& exception)
{
    // The built-in forms; any other name yields an empty form with no name.
    auto form = std::make_unique<TNVForm>(name, QString(), exception);
    form->ContinueButton().caption = QStringLiteral("Continue");
    form->CancelButton().caption = QStringLiteral("Abort");
    auto edit = [&](const QString& n, int lines, bool optional, const QString& output, TOutputType type) {
        TNVItem& e = form->AddItem(TNVItemKind::Edit, n);
        e.lines = lines, e.optional = optional, e.outputName = output, e.outputType = type;
    };
    if (name == QLatin1String("ContactForm")) {
        form->SetMessage(QStringLiteral("Contact Information"));
        // Skip is off. The name is optional and the e-mail required, and both go to the report
        // header.
        form->SkipButton().enabled = false;
        form->AddItem(TNVItemKind::Label, QStringLiteral("NameLabel"), QStringLiteral("your name:"));
        edit(QStringLiteral("NameEdit"), 1, true, QString::fromUtf16(ContactNameField), otHeader);
        form->AddItem(TNVItemKind::Label, QStringLiteral("EmailLabel"), QStringLiteral("your email:"));
        edit(QStringLiteral("EmailEdit"), 1, false, QString::fromUtf16(ContactEmailField), otHeader);
        form->AddItem(TNVItemKind::CheckBox, QStringLiteral("MemCheck"), LoadUIText(TextNo(4301)));
        form->SetOnAction(ContactFormAction);
    } else if (name == QLatin1String("DetailsForm")) {
        form->SetMessage(QStringLiteral("Error Details"));
        form->AddItem(TNVItemKind::Label, QStringLiteral("DetailsLabel"),
                      QStringLiteral("in which situation did the error occur?"));
        edit(QStringLiteral("DetailsMemo"), 9, false, QString::fromUtf16(ErrorDetailsSection), otOwnSection);
        // The whole report can be read before it leaves.
        form->AddItem(TNVItemKind::Button, QStringLiteral("ShowReportBtn"), LoadUIText(TextNo(4303)));
        form->SetOnAction([](TNVForm& f, TNVAction action, TNVItem* item, const IKXException& report) {
            // Acts only on the ShowReportBtn click, and only when there is a report.
            if (action != nvaItemEvent || !item || item->name != QLatin1String("ShowReportBtn") || !report)
                return;
            QDialog view(f.Window());
            view.setObjectName(QStringLiteral("ReportView"));
            view.setWindowTitle(item->caption);
            auto* l = new QVBoxLayout(&view);
            auto* details = new TDetailsView(&view);
            details->setMinimumSize(640, 420);
            l->addWidget(details);
            details->UpdateException(report);
            view.exec();
            // The keyboard goes back to the form.
            f.Window()->raise();
            f.Window()->activateWindow();
        });
    } else if (name == QLatin1String("ScrShotForm")) {
        form->SetMessage(QStringLiteral("Screenshot Configuration"));
        // The 250 ms ticks reach ScreenshotFormAction as item events; Continue starts with the
        // focus and Skip is off.
        form->SetTimer(250);
        form->SetActiveControl(QStringLiteral("ContinueBtn"));
        form->SkipButton().enabled = false;
        TNVItem& attach = form->AddItem(TNVItemKind::CheckBox, QStringLiteral("AttachCheck"), LoadUIText(TextNo(4302)));
        // The screenshot is attached by default.
        attach.checked = true;
        TNVItem& img = form->AddItem(TNVItemKind::Image, QStringLiteral("ScrShotImg"));
        img.border = img.clickable = true;
        form->AddItem(TNVItemKind::Label, QStringLiteral("ClickLabel"), QStringLiteral("(click to edit image)"));
        form->SetOnAction(ScreenshotFormAction);
    } else
        form = std::make_unique<TNVForm>(QString(), QString(), exception);
    // Handlers see the finished form once; for an unknown name, no handler is set to hear it.
    form->RaiseAction(nvaFormCreate);
    return form;
}

std::unique_ptr<TNVAssistant> NewAssistant(const QString& title, std::vector<std::unique_ptr<TNVForm>> forms,
                                           const IKXException& exception)
{
    auto assistant = std::make_unique<TNVAssistant>(title, exception);
    for (auto& form : forms)
        assistant->AddForm(std::move(form));
    // The hook sees the assistant with all its forms and step numbers in place.
    if (AssistantCreatedHook)
        AssistantCreatedHook(*assistant, exception);
    return assistant;
}

std::unique_ptr<TNVAssistant> LoadAssistantForms(const QString& title, const std::vector<WideString>& formNames,
                                                 const IKXException& exception)
{
    std::vector<std::unique_ptr<TNVForm>> forms;
    for (const WideString& name : formNames)
        forms.push_back(LoadAssistantForm(Q(name), exception));
    return NewAssistant(title, std::move(forms), exception);
}

std::unique_ptr<TNVAssistant> MakeAssistant(const TKXAssistantDef& def, const IKXException& exception)
{
    std::vector<WideString> names;
    // The screenshot form is left out when the report's screenshot depth is 0; with no report, it
    // stays.
    for (const WideString& name : def.forms)
        if (name != u"ScrShotForm" || !exception || exception->GetScreenShotDepth() != 0)
            names.push_back(name);
    std::unique_ptr<TNVAssistant> assistant = LoadAssistantForms(Q(def.title), names, exception);
    ReadFormCache(*assistant, exception);
    return assistant;
}

void StoreAssistantInput(TNVAssistant& assistant, const IKXException& report)
{
    if (!report)
        return;
    for (int f = 0; f < assistant.FormCount(); ++f) {
        TNVForm& form = *assistant.Form(f);
        // Only forms left through Continue give their input; skipped and cancelled forms are
        // passed over.
        if (form.ModalResult() != nvmOk)
            continue;
        for (int i = 3; i < form.ItemCount(); ++i) {
            TNVItem& item = *form.Item(i);
            if (item.outputName.isEmpty())
                continue;
            const WideString name = item.outputName.toStdU16String();
            if (item.kind == TNVItemKind::CheckBox) {
                // A check box writes "yes" or "no" into the header.
                if (IKXFields header = report->GetBugReportHeader())
                    header->SetContent(name, item.checked ? u"yes" : u"no");
            } else if (item.kind == TNVItemKind::Edit && !item.text.isEmpty()) {
                const WideString text = item.text.toStdU16String();
                // Only a multi-line edit with the own-section type gets a section; everything else
                // goes to the header.
                if (item.outputType == otOwnSection && item.lines > 1) {
                    if (IKXFields sections = report->GetBugReportSections())
                        sections->SetContent(name, text);
                } else if (IKXFields header = report->GetBugReportHeader())
                    header->SetContent(name, text);
            }
        }
    }
}

TNVModalResult RunAssistantOf(const WideString& name, const IKXException& report)
{
    // With no report, or no assistant of that name, the result is nvmInvalid and nothing is shown.
    if (!report)
        return nvmInvalid;
    const std::optional<TKXAssistantDef> def = report->GetAssistant(name);
    if (!def)
        return nvmInvalid;
    std::unique_ptr<TNVAssistant> assistant = MakeAssistant(*def, report);
    // The window the user came from (the exception box) has the keyboard again afterwards.
    const QPointer<QWidget> before = QApplication::activeWindow();
    const TNVModalResult result = assistant->RunModal(TExceptionBox::OwnerOfNewWindows());
    if (before) {
        before->raise();
        before->activateWindow();
    }
    // Input is stored only when no form was cancelled; the form cache is filled however the run
    // ended.
    if (result == nvmOk)
        StoreAssistantInput(*assistant, report);
    FillFormCache(*assistant, report);
    return result;
}

} // namespace krl
