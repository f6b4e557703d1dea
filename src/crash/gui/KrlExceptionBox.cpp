/*
 * Builds and runs the modal exception box: a headline with an icon, the report's buttons, a link
 * row and, when the report auto-shows, a details view. The constructor reads the report's
 * settings, picks the focused button, builds buttons and layout and starts the automatic
 * countdown. It also records the box in gBoxes, so report callbacks from other threads reach only
 * live boxes. Button clicks and close requests lead to Clicked and CloseRule, which call the
 * report's continue, restart, close or report actions. Only CloseMainWnd really ends the dialog.
 * RunExceptionBox runs the box and, after the details button, runs it again with auto-show on and
 * the automatic actions off.
 */
#include "crash/gui/KrlExceptionBox.h"

#include "crash/gui/KrlQtText.h"
#include "crash/KrlExceptInfo.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlDetailsView.h"
#include "crash/gui/KrlFormPainting.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace krl {

namespace {

// Guards gBoxes, which callbacks running on other threads read.
std::mutex gBoxesLock;
std::set<TExceptionBox*> gBoxes;

QColor Colour(std::uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }
// The inverse of Colour: red in the low byte, green in the next, blue in the third.
std::uint32_t Bgr(const QColor& c) { return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16; }

QIcon ButtonPicture(int kind, const QStyle* style)
{
    static constexpr QStyle::StandardPixmap Pictures[] = {
        QStyle::SP_CommandLink,          QStyle::SP_DialogSaveButton, QStyle::SP_FileDialogDetailedView,
        QStyle::SP_FileDialogContentsView, QStyle::SP_MediaPlay,        QStyle::SP_BrowserReload,
        QStyle::SP_DialogCloseButton,    QStyle::SP_MediaStop,        QStyle::SP_MessageBoxCritical};
    // kind is clamped to 0..8, so kinds out of range get the first or last picture.
    return style->standardIcon(Pictures[std::clamp(kind, 0, 8)]);
}

// Link row: a short text naming the crash reports, and the page it opens.
constexpr char16_t LinkText[] = u"Calidrex crash reports";
constexpr char16_t LinkUrl[] = u"https://calidrex.example/crash-reports";

} // namespace

// ---- buttons ----

TBoxButton::TBoxButton(int kind, const QString& caption, bool ownerDraw, bool picture, QWidget* parent)
    : QPushButton(caption, parent), fKind(kind), fOwnerDraw(ownerDraw)
{
    // Owner-drawn buttons paint their picture themselves in paintEvent, so only standard buttons
    // get an icon.
    if (!ownerDraw && picture)
        setIcon(ButtonPicture(kind, style()));
}

// x is the countdown line's position in button pixels; -1 hides the line.
void TBoxButton::SetCountdownX(int x)
{
    fCountdownX = x;
    update();
}

std::pair<QColor, QColor> TBoxButton::SteadyColours(bool focused) const
{
    // Focused buttons get white text on the shadow colour; unfocused ones get black text on a
    // shade of the face, halved when disabled.
    if (focused)
        return {Qt::white, palette().color(QPalette::Shadow)};
    const QColor face = palette().color(QPalette::Button);
    // A disabled button takes half the shade, in the direction of the full one.
    return {Qt::black, Colour(ShadeColour(Bgr(face), isEnabled() ? 0x101010 : 0x080808, 0x101010))};
}

// Paints eight frames at once, with n running from 7 down to 0 and 10 ms sleeps between them,
// about 70 ms in all. This blocks the event loop, so repaint is used to show each frame before the
// next sleep.
void TBoxButton::Flash(std::pair<QColor, QColor> from, std::pair<QColor, QColor> to)
{
    for (int n = 7; n >= 0; --n) {
        if (n < 7)
            QThread::msleep(10);
        fFrame = std::make_pair(Colour(FadeColour(Bgr(from.first), Bgr(to.first), n)),
                                Colour(FadeColour(Bgr(from.second), Bgr(to.second), n)));
        if (BoxButtonFadeHook)
            BoxButtonFadeHook(this, fFrame->first, fFrame->second);
        repaint();
    }
    // Clearing fFrame makes paintEvent fall back to SteadyColours.
    fFrame.reset();
    // The steady look again: focused only when the button has the focus.
    update();
    // lastFade is the box's fLastFocusTime. Restarting it lets Clicked skip the press animation
    // within 200 ms of a focus fade.
    if (lastFade)
        lastFade->start();
}

void TBoxButton::PressAnimation(bool intoFace)
{
    // The details button fades into the plain face. Other buttons dip to the unfocused look and
    // back, since they keep the focus.
    if (intoFace) {
        const QColor face = palette().color(QPalette::Button);
        Flash(SteadyColours(true), {face, face});
        return;
    }
    Flash(SteadyColours(true), SteadyColours(false));
    QThread::msleep(10);
    Flash(SteadyColours(false), SteadyColours(true));
}

void TBoxButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    // Fades follow the focus within the box, not the box's activation.
    if (fOwnerDraw && isVisible() && event->reason() != Qt::ActiveWindowFocusReason)
        Flash(SteadyColours(false), SteadyColours(true));
}

void TBoxButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    if (fOwnerDraw && isVisible() && event->reason() != Qt::ActiveWindowFocusReason)
        Flash(SteadyColours(true), SteadyColours(false));
}

void TBoxButton::paintEvent(QPaintEvent* event)
{
    // Standard buttons keep Qt's painting and only get a one-pixel countdown line; owner-drawn
    // buttons paint their whole face.
    if (!fOwnerDraw) {
        QPushButton::paintEvent(event);
        if (fCountdownX >= 0) {
            QPainter p(this);
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(fCountdownX, 4, fCountdownX, height() - 5);
        }
        return;
    }
    QPainter p(this);
    const QColor dark = palette().color(QPalette::Shadow);
    const auto [text, back] = fFrame ? *fFrame : SteadyColours(hasFocus());
    p.fillRect(rect(), back);
    if (fCountdownX >= 0) {
        const QColor line = palette().color(QPalette::Button);
        // The countdown line is a 7-pixel band. At offset i its colour is (4-i)/4 face and i/4
        // background, so the centre is the full face colour and offset 3 is one quarter face.
        for (int i = 3; i >= 0; --i) {
            const QColor c((line.red() * (4 - i) + back.red() * i) / 4, (line.green() * (4 - i) + back.green() * i) / 4,
                           (line.blue() * (4 - i) + back.blue() * i) / 4);
            p.setPen(c);
            p.drawLine(fCountdownX + i, 0, fCountdownX + i, height());
            p.drawLine(fCountdownX - i, 0, fCountdownX - i, height());
        }
    }
    ButtonPicture(fKind, style()).paint(&p, QRect(3, (height() - 16) / 2, 16, 16), Qt::AlignCenter,
                                         isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const int w = fontMetrics().horizontalAdvance(this->text());
    // Text is centred in the width left after a 27-pixel picture margin. For example, width 120
    // with a 50-pixel text gives (120-50-35)/2+27 = 44.
    const int tx = (width() - w - 35) / 2 + 27;
    const QRect textRect(tx, 0, w + 2, height());
    // Disabled text is drawn twice, first white one pixel lower and to the right, then in the
    // shadow colour.
    if (!isEnabled()) {
        p.setPen(Qt::white);
        p.drawText(textRect.translated(1, 1), Qt::AlignVCenter | Qt::TextShowMnemonic, this->text());
        p.setPen(dark);
    } else
        p.setPen(text);
    p.drawText(textRect, Qt::AlignVCenter | Qt::TextShowMnemonic, this->text());
}

// ---- the box ----

QFont BoxFont(const QFont& font)
{
    if (BoxFontSizeIncrease == 0)
        return font;
    QFont f = font;
    // A font without a pixel size is converted from points at 96 dpi. For example, 9 pt gives
    // int(12+0.5) = 12; the increase is then added, with a floor of 1.
    const int pixels = f.pixelSize() > 0 ? f.pixelSize() : int(f.pointSizeF() * 96.0 / 72.0 + 0.5);
    f.setPixelSize(std::max(1, pixels + BoxFontSizeIncrease));
    return f;
}

namespace {

// Takes a minimised window back to its normal state, once its minimising is done.
class TUnminimiser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        // The restore is queued so that it runs after the minimising has finished, and it is
        // skipped if the window is no longer minimised by then. Returning false lets every event
        // through.
        if (window && event->type() == QEvent::WindowStateChange && window->isMinimized())
            QTimer::singleShot(0, window, [window] {
                if (window->isMinimized())
                    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            });
        return false;
    }
};

} // namespace

void MakeUnminimisable(QWidget& window)
{
    // Keeps only the title, system menu and close button, so no minimise, maximise or help button
    // shows.
    window.setWindowFlags((window.windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                                    Qt::WindowContextHelpButtonHint)) |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    window.installEventFilter(new TUnminimiser(&window));
}

TExceptionBox::TExceptionBox(const IKXException& report, bool beep, bool withDetailsButton, bool messageBoxLook)
    : fExc(report), fDefaultMsgBox(messageBoxLook)
{
    setObjectName(QStringLiteral("TExceptionBox"));
    // The box must not delete itself on close, because RunExceptionBox holds it on its stack.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (BoxFontSizeIncrease != 0)
        setFont(BoxFont(font()));
    fAutoShow = !messageBoxLook && fExc->GetAutoShowBugReport();
    // Settings of this exception only.
    if (fAutoShow)
        fExc->SetShowBtnVisible(false);
    // The focused button follows the same priority as StartCountdown: close, then restart, then
    // continue. Each applies only when its button is visible, and continue only when continuing is
    // possible.
    if (ExceptionBurst(fExc->GetAutoClose()) && fExc->GetCloseBtnVisible())
        fExc->SetFocusedButton(TKXButton::bCloseApplication);
    else if (ExceptionBurst(fExc->GetAutoRestart()) && fExc->GetRestartBtnVisible())
        fExc->SetFocusedButton(TKXButton::bRestartApplication);
    else if (fExc->GetAutoContinue() && fExc->GetContinueBtnVisible() && fExc->GetCanContinue())
        fExc->SetFocusedButton(TKXButton::bContinueApplication);

    const WideString raw = fExc->GetExceptMessage();
    // Messages of classes matching UnbrokenMessageClass keep their line layout; all others go
    // through BreakLongMessage.
    const bool unbroken =
        ClassNamesInclude(fExc->GetExceptClass(), fExc->Facts().classBases, UnbrokenMessageClass);
    const WideString msg = unbroken ? raw : BreakLongMessage(raw);
    WideString headline, title;
    const bool frozen = fExc->GetExceptType() == etFrozen;
    bool expand = true;
    if (!messageBoxLook) {
        headline = frozen ? fExc->GetFrozenMsg() : fExc->GetExceptMsg();
        title = fExc->GetTitleBar();
    } else {
        // In the message box look the headline is the message itself unless settings texts are
        // used. Variables are expanded only in settings texts and frozen messages.
        headline = frozen ? fExc->GetFrozenMsg() : MsgBoxUsesSettingsTexts ? fExc->GetExceptMsg() : msg;
        expand = frozen || MsgBoxUsesSettingsTexts;
        title = MsgBoxUsesSettingsTexts ? fExc->GetTitleBar() : ProgramName();
    }
    if (expand)
        ExpandReportVariables(fExc->Module(), headline, fExc->GetExceptClass(), msg, WideString(), WideString());
    ExpandReportVariables(fExc->Module(), title, fExc->GetExceptClass(), msg, WideString(), WideString());
    setWindowTitle(Q(title));
    if (!fAutoShow) {
        // Only the box with the details view can be sized.
        setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
        MakeUnminimisable(*this);
    } else {
        // Minimised, it could not be found again where no task bar shows it.
        setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        installEventFilter(new TUnminimiser(this));
    }
    setWindowFlag(Qt::WindowStaysOnTopHint);

    BuildButtons(withDetailsButton);
    LayOut(Q(headline));

    connect(&fTimer, &QTimer::timeout, this, &TExceptionBox::CountdownStep);
    // Focus leaving any button of this box stops the countdown, so tabbing or clicking cancels the
    // automatic action. fTime is valid only while counting.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (fTime.isValid() && qobject_cast<TBoxButton*>(old) && old->window() == this)
            StopCountdown();
    });
    if (!messageBoxLook)
        StartCountdown();
    // For a frozen program the box polls every 100 ms and closes itself once the program answers
    // again.
    if (frozen) {
        connect(&fAnswerWatch, &QTimer::timeout, this, [this] {
            if (FrozenProgramAnswersAgain.load())
                CloseMainWnd();
        });
        fAnswerWatch.start(100);
    }
    if (beep)
        QApplication::beep();
    {
        std::lock_guard lock(gBoxesLock);
        gBoxes.insert(this);
    }
    // Registered after the box is in gBoxes, so BugReportChanged can already find it.
    fExc->RegisterBugReportCallback(TBugReportCallbackOO{&TExceptionBox::BugReportChanged, this}, false);
}

TExceptionBox::~TExceptionBox()
{
    // The widget's own destructor still moves the focus: the box must not hear it.
    disconnect(qApp, nullptr, this, nullptr);
    {
        std::lock_guard lock(gBoxesLock);
        // Erased before the callback is unregistered, so a callback already running finds the box
        // gone.
        gBoxes.erase(this);
    }
    fExc->UnregisterBugReportCallback(TBugReportCallbackOO{&TExceptionBox::BugReportChanged, this});
}

// Runs on the report's thread. Under the lock, the destructor cannot erase the box between the
// check and the queueing. The refresh itself runs on the box's thread through the queued call.
void TExceptionBox::BugReportChanged(void* object, bool, const WideString&, const IKXException&)
{
    std::lock_guard lock(gBoxesLock);
    auto* box = static_cast<TExceptionBox*>(object);
    if (!gBoxes.count(box))
        return;
    QMetaObject::invokeMethod(box, [box] {
        if (box->fTabs && !box->fShuttingDown) {
            box->fTabs->CheckTabs();
            box->fTabs->CheckCurrentTab();
        }
    }, Qt::QueuedConnection);
}

// Boxes that are closing are skipped.
TExceptionBox* TExceptionBox::FindExceptionBox(const IKXException& report)
{
    std::lock_guard lock(gBoxesLock);
    for (TExceptionBox* box : gBoxes)
        if (box->fExc == report && !box->fShuttingDown)
            return box;
    return nullptr;
}

QWidget* TExceptionBox::OwnerOfNewWindows()
{
    // The set is ordered by address, so with several open boxes the one with the highest address
    // wins. An active modal widget takes precedence so that new windows stack above it.
    TExceptionBox* open = nullptr;
    {
        std::lock_guard lock(gBoxesLock);
        for (TExceptionBox* box : gBoxes)
            if (!box->fShuttingDown && box->isVisible())
                open = box;
    }
    if (!open)
        return nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : open;
}

void TExceptionBox::LeaveTopmostBand()
{
    // Told to the window system without hiding the box (it is in its modal loop).
    const Qt::WindowFlags flags = windowFlags() & ~Qt::WindowStaysOnTopHint;
    // overrideWindowFlags changes the flags without the hide that setWindowFlags causes; setting
    // them on the native window makes the change take effect.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
}

TBoxButton* TExceptionBox::AddButton(int kind, const WideString& caption, bool show)
{
    if (!show)
        return nullptr;
    // Owner drawing applies only outside the message box look and when the report allows it;
    // pictures also appear only outside that look.
    auto* b = new TBoxButton(kind, Q(caption), !fDefaultMsgBox && !fExc->GetNoOwnerDrawButtons(), !fDefaultMsgBox, this);
    static const char* Names[] = {"FSend", "FSave", "FPrint", "FDetails", "FContinue", "FRestart", "FClose"};
    // kind indexes Names, so it must be 0..6 here; SetKind(7) comes only later.
    b->setObjectName(QLatin1String(Names[kind]));
    // Return presses the button that has the focus; the default button only
    // while none has it.
    b->setAutoDefault(true);
    b->lastFade = &fLastFocusTime;
    // Width is the caption, without mnemonic ampersands, plus 39, fixed at 4 less. In the message
    // box look, Details and OK get at least 75. For example, a 14-pixel "OK" gives 53, raised to
    // 79, fixed at 75.
    int w = 39 + b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&')));
    if (fDefaultMsgBox && (kind == 3 || kind == 4) && w < 75)
        w = 79;
    b->setFixedSize(w - 4, fBtnHeight);
    connect(b, &QPushButton::clicked, this, [this, b] { Clicked(b); });
    return b;
}

void TExceptionBox::BuildButtons(bool withDetailsButton)
{
    const bool full = !fDefaultMsgBox;
    // Larger fonts get buttons as much higher, so that no caption is cut.
    fBtnHeight = (fDefaultMsgBox ? 23 : fExc->GetNoOwnerDrawButtons() ? 26 : 22) + std::max(0, BoxFontSizeIncrease);
    fSend = AddButton(0, fExc->GetSendBtnCaption(), full && fExc->GetSendBtnVisible());
    fSave = AddButton(1, fExc->GetSaveBtnCaption(), full && fExc->GetSaveBtnVisible());
    fPrint = AddButton(2, fExc->GetPrintBtnCaption(), full && fExc->GetPrintBtnVisible());
    fDetails = AddButton(3, full ? fExc->GetShowBtnCaption() : fExc->GetDetailsBtnCaption(),
                         full ? fExc->GetShowBtnVisible() : withDetailsButton);
    fContinue = AddButton(4, full ? fExc->GetContinueBtnCaption() : fExc->GetOkBtnCaption(),
                          !full || fExc->GetContinueBtnVisible());
    fRestart = AddButton(5, fExc->GetRestartBtnCaption(), full && fExc->GetRestartBtnVisible());
    fClose = AddButton(6, fExc->GetCloseBtnCaption(), full && fExc->GetCloseBtnVisible());
    // When continuing is impossible but restart or close exists, continue is disabled and shows
    // picture 7 instead.
    if (fContinue && !fExc->GetCanContinue() && (fRestart || fClose)) {
        fContinue->setEnabled(false);
        fContinue->SetKind(7);
    }
    // The focused button: the first of the FocusedBtn kind, or "OK".
    const int focusKind = int(std::uint32_t(fExc->GetFocusedButton()) & 0x7FFFFFFF);
    TBoxButton* all[] = {fSend, fSave, fPrint, fDetails, fContinue, fRestart, fClose};
    TBoxButton* focus = fDefaultMsgBox ? fContinue : nullptr;
    for (TBoxButton* b : all)
        if (!focus && b && b->Kind() == focusKind && b->isEnabled())
            focus = b;
    if (focus) {
        focus->setDefault(true);
        focus->setFocus();
    }
}

void TExceptionBox::LayOut(const QString& headline)
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 8, 6, 2);
    main->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    fHeadline = new QLabel(headline, this);
    fHeadline->setObjectName(QStringLiteral("FHeadline"));
    fHeadline->setWordWrap(true);
    fHeadline->setTextInteractionFlags(Qt::NoTextInteraction);
    // Without a primary screen a width of 1024 is used. For example, a 1280-wide screen with
    // BoxMinWidth at most 664 limits the headline to between 360 and 664.
    const int screenW = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() : 1024;
    const int boxW = std::max(BoxMinWidth, 664);
    fHeadline->setMaximumWidth(std::min(boxW, screenW * 2 / 3));
    fHeadline->setMinimumWidth(std::min(360, screenW / 2));
    if (!fDefaultMsgBox || fExc->GetExceptType() == etFrozen) {
        fIcoWnd = new QLabel(this);
        fIcoWnd->setObjectName(QStringLiteral("FIcoWnd"));
        fIcoWnd->setPixmap(ButtonPicture(8, style()).pixmap(32, 32));
        fIcoWnd->setFixedSize(32, 32);
        top->addWidget(fIcoWnd, 0, Qt::AlignTop);
    }
    top->addWidget(fHeadline, 1, Qt::AlignTop | Qt::AlignLeft);
    main->addLayout(top);
    if (fDefaultMsgBox) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        if (fContinue)
            row->addWidget(fContinue);
        if (fDetails)
            row->addWidget(fDetails);
        row->addStretch();
        main->addLayout(row);
    } else {
        // Continue, restart and close in a column at the right edge (beside the
        // headline when there are left-hand buttons too), the others bottom left.
        auto* right = new QVBoxLayout;
        right->setSpacing(4);
        int rightW = 0;
        // All buttons in the right column take the widest one's width.
        for (TBoxButton* b : {fContinue, fRestart, fClose})
            if (b)
                rightW = std::max(rightW, b->width());
        for (TBoxButton* b : {fContinue, fRestart, fClose})
            if (b) {
                b->setFixedWidth(rightW);
                right->addWidget(b);
            }
        top->addLayout(right);
        auto* left = new QHBoxLayout;
        left->setSpacing(4);
        for (TBoxButton* b : {fSend, fSave, fPrint, fDetails})
            if (b)
                left->addWidget(b);
        left->addStretch();
        main->addLayout(left);
    }
    // The link row shows in the full box, and in the message box look only with a details button.
    if (!fDefaultMsgBox || fDetails) {
        fLinkRow = new TLinkRow(Q(LinkText), Q(LinkUrl), this);
        QFont small = fLinkRow->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        fLinkRow->setFont(small);
        connect(fLinkRow, &QLabel::linkActivated, this, [this](const QString& url) {
            // Dropping out of the topmost band lets a browser window cover the box.
            LeaveTopmostBand(); // the browser's window is to come over the box
            if (auto w = Windows())
                w->OpenUrl(url.toStdU16String());
        });
        main->addWidget(fLinkRow);
    }
    if (fAutoShow) {
        fTabs = new TDetailsView(this);
        // The height is DetailsHeight×100/135 above 664, else 491; for example, 810 gives 600. The
        // width is at most the screen width minus 40.
        fTabs->setMinimumSize(std::min(boxW, screenW - 40), DetailsHeight > 664 ? DetailsHeight * 100 / 135 : 491);
        main->addWidget(fTabs, 1);
        fTabs->UpdateException(fExc);
        if (ShowCallStackFirst && fTabs->count() > 1)
            fTabs->setCurrentIndex(1);
    } else
        main->setSizeConstraint(QLayout::SetFixedSize);
}

void TExceptionBox::StartCountdown()
{
    // Uses the same priority as the constructor's focus choice; without a matching button there is
    // no countdown.
    fTimerBtn = nullptr;
    if (ExceptionBurst(fExc->GetAutoClose()) && fClose)
        fTimerBtn = fClose;
    else if (ExceptionBurst(fExc->GetAutoRestart()) && fRestart)
        fTimerBtn = fRestart;
    else if (fExc->GetAutoContinue() && fContinue && fExc->GetCanContinue())
        fTimerBtn = fContinue;
    if (!fTimerBtn)
        return;
    fTime.start();
    // Ticks every 10 ms. CountdownStep derives the position from elapsed time, so late ticks do
    // not slow the countdown.
    fTimer.start(10);
}

void TExceptionBox::StopCountdown()
{
    fTimer.stop();
    fTime.invalidate();
    if (fTimerBtn)
        fTimerBtn->SetCountdownX(-1);
}

void TExceptionBox::CountdownStep()
{
    const std::uint64_t d = fExc->GetAutoDelay();
    if (!fTimerBtn || d == 0 || !fTime.isValid())
        return;
    const std::uint64_t t = std::uint64_t(fTime.elapsed());
    const bool ugly = fExc->GetNoOwnerDrawButtons();
    const int right = fTimerBtn->width();
    // x runs from 0 to the width over d seconds, rounded by adding half. For example, d=5, width
    // 100 and t=2500 ms give (250000+2500)/5000 = 50. With standard buttons the line runs from 5
    // to width-6.
    const int x = ugly ? int((t * std::uint64_t(right - 11) + d * 500) / (d * 1000) + 5)
                       : int((t * std::uint64_t(right) + d * 500) / (d * 1000));
    if (x == fOldX)
        return;
    fOldX = x;
    // Past the end the countdown stops and the click is queued, so it runs after this timer slot
    // returns.
    if (x > (ugly ? right - 6 : right)) {
        TBoxButton* button = fTimerBtn;
        StopCountdown();
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
        return;
    }
    fTimerBtn->SetCountdownX(x);
}

void TExceptionBox::Clicked(TBoxButton* b)
{
    StopCountdown();
    // The press animation runs only for owner-drawn buttons. It always runs for Details, and for
    // other buttons only when no focus fade ended in the last 200 ms.
    if (!fDefaultMsgBox && !fExc->GetNoOwnerDrawButtons() &&
        (b == fDetails || !fLastFocusTime.isValid() || fLastFocusTime.elapsed() > 200))
        b->PressAnimation(b == fDetails);
    const IKXException exc = fExc;
    if (b == fDetails)
        DoDetails();
    else if (b == fClose || (b == fContinue && !exc->GetCanContinue()))
        exc->CloseApplication();
    else if (b == fRestart)
        exc->RestartApplication();
    else if (b == fContinue)
        exc->ContinueApplication();
    else if (b == fSend)
        exc->SendBugReport();
    else if (b == fSave)
        exc->SaveBugReport();
    else if (b == fPrint)
        exc->PrintBugReport();
}

// A close request acts on the focused-button setting. Without one, it continues if possible, else
// closes, else restarts; the message box look closes.
void TExceptionBox::CloseRule()
{
    const IKXException exc = fExc;
    switch (exc->GetFocusedButton()) {
    case TKXButton::bContinueApplication:
        exc->ContinueApplication();
        break;
    case TKXButton::bRestartApplication:
        exc->RestartApplication();
        break;
    case TKXButton::bCloseApplication:
        exc->CloseApplication();
        break;
    default:
        if (fContinue && exc->GetCanContinue())
            exc->ContinueApplication();
        else if (fClose)
            exc->CloseApplication();
        else if (fRestart)
            exc->RestartApplication();
        else if (fDefaultMsgBox)
            exc->CloseApplication();
    }
    if (ExceptionBoxClosedHook)
        ExceptionBoxClosedHook();
}

void TExceptionBox::closeEvent(QCloseEvent* event)
{
    if (fShuttingDown) {
        event->accept();
        return;
    }
    // The close is refused; the box closes only once CloseMainWnd has set fShuttingDown.
    event->ignore();
    CloseRule();
}

void TExceptionBox::reject()
{
    if (fShuttingDown)
        QDialog::reject();
    else
        CloseRule();
}

void TExceptionBox::keyPressEvent(QKeyEvent* event)
{
    // Return acts on the button that has the focus (the button takes it
    // itself); in the details view it presses no button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && fTabs &&
        fTabs->isAncestorOf(QApplication::focusWidget())) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        // F1 runs the help handlers when present and still passes the key on to QDialog.
        if (ReportServices().runHandlers)
            ReportServices().runHandlers(eaHelp, fExc);
    } else if (event->matches(QKeySequence::Copy)) {
        const WideString text = fAutoShow ? fExc->GetBugReport(false, InfiniteWait) : fExc->GetExceptMessage();
        QApplication::clipboard()->setText(Q(text));
        return;
    } else if (DetailsHotKey && event->key() == DetailsHotKey &&
               event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) &&
               (!fDefaultMsgBox || fDetails) && !fAutoShow) {
        DoDetails();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TExceptionBox::DoDetails()
{
    if (ReportServices().runHandlers)
        ReportServices().runHandlers(eaShowBugReport, fExc);
    // fReshow tells RunExceptionBox to show the box again with details.
    fReshow = true;
    CloseMainWnd();
}

void TExceptionBox::CloseMainWnd()
{
    // Later calls do nothing, so the box ends once.
    if (fShuttingDown)
        return;
    fShuttingDown = true;
    fAnswerWatch.stop();
    StopCountdown();
    if (fTabs)
        fTabs->SetShuttingDown();
    // done(0) ends exec; its result code is not read.
    done(0);
    if (ExceptionBoxClosedHook)
        ExceptionBoxClosedHook();
}

void TExceptionBox::RunExceptionBox(const IKXException& report, int mode, bool beep)
{
    bool reshow;
    {
        // Mode 0 is the full box, any other mode the message box look, and mode 2 adds a details
        // button.
        TExceptionBox box(report, beep, mode == 2, mode != 0);
        if (ExceptionBoxShownHook)
            ExceptionBoxShownHook(&box, mode != 0);
        // Shown on top of everything with the keyboard, wherever the user was.
        box.show();
        if (box.isMinimized())
            box.showNormal();
        box.raise();
        box.activateWindow();
        box.exec();
        reshow = (mode == 0 || mode == 2) && box.fReshow;
    }
    if (!reshow)
        return;
    // The report switches to auto-show with every automatic action off, then runs again in mode 0.
    // In that box the details button is hidden and the hotkey is off, so the recursion stops after
    // one level.
    report->SetAutoShowBugReport(true);
    report->SetAutoContinue(false);
    report->SetAutoRestart(0);
    report->SetAutoClose(0);
    RunExceptionBox(report, 0, false);
}

} // namespace krl
