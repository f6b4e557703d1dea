#include "app/gui/DialogSupport.h"

#include "app/CalculationProgress.h"
#include "app/CaughtException.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/ChildWindows.h"
#include "app/FormInstances.h"
#include "app/gui/HelpContext.h"
#include "controls/LBLEFFCT.h"
#include "app/MessageDlg.h"
#include "app/gui/PJWdwState.h"
#include "app/gui/Picture3DHooks.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

// The widget under the mouse press the window system is delivering. A press
// gives the keyboard to the pressed field (which activates its window) before
// the field sees it; the filter sees it first, at the press's window.
class TPressWatch final : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> Pressed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType())
            Pressed = QApplication::widgetAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return false;
    }
};

TPressWatch* g_pressWatch = nullptr;

void WatchPresses()
{
    if (g_pressWatch || !qApp)
        return;
    g_pressWatch = new TPressWatch(qApp);
    qApp->installEventFilter(g_pressWatch);
}

// True while a mouse button is held that was pressed on `form` or a widget in it.
bool PressedInside(const QWidget* form)
{
    if (!g_pressWatch || QGuiApplication::mouseButtons() == Qt::NoButton)
        return false;
    const QWidget* pressed = g_pressWatch->Pressed;
    return pressed && (pressed == form || form->isAncestorOf(pressed));
}

} // namespace

TCalidrexForm::TCalidrexForm(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    WatchPresses();
    PJRegWdwState1 = TPJRegWdwState::Create(this);
    if (PJRegWdwState1) {
        PJRegWdwState1->AutoSaveRestore = true;
        PJRegWdwState1->Options = woIgnoreState | woIgnoreSize;
        PJRegWdwState1->OnAfterWindowRestored = [this](QObject*) { KeepFormOnScreen(this); };
    }
}

void TCalidrexForm::CloseChecked()
{
    EmergencyClose = false;
    CloseWindow(this);
}

void TCalidrexForm::Activated()
{
    fActivatedOnce = true;
    fClickActivation = PressedInside(this);
    try {
        if (ScaleAtActivation)
            ScaleControlsForDpi(this);
        FormActivate();
    } catch (...) {
        LogCaughtException("TCalidrexForm::Activated");
    }
    fClickActivation = false;
}

bool TCalidrexForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // A workspace child is activated through its frame.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && !fWatchingFrame) {
            fWatchingFrame = true;
            fDesignSize = size();
            connect(frame, &QMdiSubWindow::aboutToActivate, this, &TCalidrexForm::Activated);
        }
        break;
    case QEvent::WindowActivate:
        if (isWindow())
            Activated();
        break;
    case QEvent::Show:
        if (!fActivatedOnce)
            Activated();
        // The frame fits around the window's own size (its texts set), within the workspace.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && fDesignSize.isValid()) {
            FitFrameIntoWorkspace(frame, frame->size() - size() + fDesignSize);
            fDesignSize = QSize();
        }
        break;
    case QEvent::LanguageChange:
        try {
            RetranslateTexts();
        } catch (...) {
            LogCaughtException("TCalidrexForm::RetranslateTexts");
        }
        // Longer texts widen the frame as far as the workspace holds it, once
        // every control has its new text.
        if (qobject_cast<QMdiSubWindow*>(parentWidget()))
            QTimer::singleShot(0, this, [this] {
                auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
                if (!frame)
                    return;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                for (QWidget* w : findChildren<QWidget*>())
                    if (w->layout())
                        w->layout()->activate();
                if (layout())
                    layout()->activate();
                const QRect before = frame->geometry();
                FitFrameIntoWorkspace(frame, frame->size().expandedTo(frame->sizeHint()));
                // The grid picture it opened beside it stays beside it.
                KeepPicture3DBeside(frame, before);
            });
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TCalidrexForm::SetDialogButtons(QAbstractButton* ok, QAbstractButton* cancel)
{
    fDialog = true;
    fOk = ok;
    fCancel = cancel;
}

void TCalidrexForm::KeepReturn(QWidget* field)
{
    fReturnKeepers.append(field);
}

void TCalidrexForm::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (plain && enter && PressOk()) {
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape && fDialog) {
        // A window without Cancel closes as its close box closes it.
        event->accept();
        if (!fCancel)
            CloseWindow(this);
        else if (fCancel->isVisibleTo(this) && fCancel->isEnabled())
            fCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TCalidrexForm::PressOk()
{
    if (!fOk || !fOk->isVisibleTo(this) || !fOk->isEnabled())
        return false;
    QWidget* focus = focusWidget();
    for (QWidget* w = focus; w && w != this; w = w->parentWidget()) {
        // A cell of a table takes its Return itself; so does a field that keeps it.
        if (qobject_cast<QAbstractItemView*>(w))
            return false;
        for (const QPointer<QWidget>& keeper : fReturnKeepers)
            if (keeper == w)
                return false;
    }
    // Return on another push button is not for OK (a choice's button is).
    if ((qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus)) && focus != fOk)
        return false;
    // The field being typed in is left first, as a click on the button leaves
    // it; a value it refuses keeps the keyboard there, and the button is not clicked.
    const QPointer<QAbstractButton> ok = fOk;
    if (focus != ok)
        ok->setFocus(Qt::OtherFocusReason);
    if (ok && focusWidget() == ok)
        ok->click();
    return true;
}

void TCalidrexForm::closeEvent(QCloseEvent* event)
{
    AskBeforeClosing(event);
}

void TCalidrexForm::AskBeforeClosing(QCloseEvent* event)
{
    if (!Guarded || !EmergencyClose) {
        event->accept();
        return;
    }
    const int answer = LocalizedMessageDlg(LoadUIText(689), mtWarning, mbYes | mbNo, mbNo);
    EmergencyClose = true;
    if (answer == mrNo) {
        event->ignore();
        QWidget* window = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        window->showMinimized();
        return;
    }
    event->accept();
}

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, int itemCount)
    : QGroupBox(parent)
{
    setObjectName(QString::fromLatin1(name));
    FButtons = new QButtonGroup(this);
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < itemCount; ++i) {
        auto* item = new QRadioButton(this);
        item->setObjectName(objectName() + QStringLiteral("Item%1").arg(i));
        FButtons->addButton(item, i);
        column->addWidget(item);
    }
    column->addStretch(1);
    connect(FButtons, &QButtonGroup::idClicked, this, [this] {
        if (OnClick)
            OnClick();
    });
}

int TRadioGroup::ItemIndex() const
{
    return FButtons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = FButtons->button(index)) {
        b->setChecked(true);
        return;
    }
    FButtons->setExclusive(false);
    for (QAbstractButton* b : FButtons->buttons())
        b->setChecked(false);
    FButtons->setExclusive(true);
}

void TRadioGroup::SetItems(const QStringList& captions)
{
    for (int i = 0; i < Count(); ++i)
        Item(i)->setText(captions.value(i));
}

QRadioButton* TRadioGroup::Item(int index) const
{
    return qobject_cast<QRadioButton*>(FButtons->button(index));
}

int TRadioGroup::Count() const
{
    return int(FButtons->buttons().size());
}

TFormScrollArea::TFormScrollArea(QWidget* parent, QWidget* content)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(content);
    content->installEventFilter(this);
}

QSize TFormScrollArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(2, 2) * frameWidth();
}

bool TFormScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's needs changed (a panel shown, a longer caption): so do ours.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

TLabelEffect* NewHeadline(QWidget* parent, const char* name)
{
    auto* l = new TLabelEffect(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(13);
    f.setBold(true);
    l->setFont(f);
    l->SetFontColor(QColor(0, 0, 128));
    l->setMinimumHeight(QFontMetrics(f).height() + 6);
    return l;
}

QPushButton* NewButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QPushButton* NewHelpButton(QWidget* parent, const char* name)
{
    QPushButton* b = NewButton(parent, name);
    QObject::connect(b, &QPushButton::clicked, b, [b] { RequestContextHelp(b); });
    return b;
}

QHBoxLayout* RightAlignedButtons(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

void SetButtonTexts(QAbstractButton* button, const QString& caption, const QString& hint)
{
    button->setText(caption);
    button->setToolTip(hint);
    button->setStatusTip(hint);
}

void CloseAboutBox()
{
    CloseInstance(AboutBox);
}

// ---------------------------------------------------------------------------
// The job's windows during a calculation

namespace {

// The window that edits the job and holds `object`, within one window (a
// message or a file dialog over it is not part of it); null for any other.
const TCalidrexForm* JobWindowOf(const QObject* object)
{
    for (auto* w = qobject_cast<const QWidget*>(object); w; w = w->parentWidget()) {
        if (const auto* form = qobject_cast<const TCalidrexForm*>(w))
            return form->EditsJob() ? form : nullptr;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

class TJobInputLock final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            if (!JobWindowOf(watched))
                return false;
            // Told once per press, after the event has gone (the message's own loop runs).
            if (!std::exchange(fTelling, true)) {
                QTimer::singleShot(0, this, [this] {
                    RefusedWhileCalculating();
                    fTelling = false;
                });
            }
            return true;
        case QEvent::ShortcutOverride:
            // A key that a shortcut would take comes as a key press, refused above.
            if (!JobWindowOf(watched))
                return false;
            event->accept();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::InputMethod: // composed characters
        case QEvent::Drop:        // a dragged text
            return JobWindowOf(watched) != nullptr;
        default:
            return false;
        }
    }

private:
    bool fTelling = false;
};

TJobInputLock* g_jobInputLock = nullptr;

void LockJobInput(bool running)
{
    if (!g_jobInputLock || !qApp)
        return;
    if (running)
        qApp->installEventFilter(g_jobInputLock);
    else
        qApp->removeEventFilter(g_jobInputLock);
}

} // namespace

void InstallJobInputLock()
{
    if (!g_jobInputLock)
        g_jobInputLock = new TJobInputLock;
    SetCalculationRunningHook(LockJobInput);
}
