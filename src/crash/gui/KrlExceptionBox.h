#pragma once
// The exception box: tells the user that the program hit an exception (or
// froze) and lets them send, save or print the bug report, look at it,
// continue, restart or close. Full box, detail box (a message box with
// "Details") and simple box (with "OK" only).

#include "crash/KrlReport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <utility>

class QLabel;

namespace krl {

class TDetailsView;

// Shape of the box, adjustable by the program at any time.
inline WideString UnbrokenMessageClass;      // messages of this class and its descendants are shown unbroken
inline bool MsgBoxUsesSettingsTexts = false; // message-box looks show ExceptMsg and TitleBar
inline int DetailsHotKey = 0;                // with Shift+Ctrl+Alt opens the details (Qt key code)
inline int BoxMinWidth = 0;
inline int DetailsHeight = 0;
inline bool ShowCallStackFirst = false;
inline int BoxFontSizeIncrease = 0;          // pixels added to every font height of the box
inline void (*ExceptionBoxShownHook)(QWidget* box, bool messageBoxLook) = nullptr;
inline void (*ExceptionBoxClosedHook)() = nullptr;

// A font of the box: its height in pixels grown by BoxFontSizeIncrease.
QFont BoxFont(const QFont& font);

// Makes a dialog window one that cannot be minimised: title, menu and close
// button only. A window manager that minimises it all the same (some keep
// that for every dialog) gets it back at once, so it is never lost.
void MakeUnminimisable(QWidget& window);

class TBoxButton;
// Sees every frame of a button's fade (text and background colour).
inline void (*BoxButtonFadeHook)(TBoxButton* button, QColor text, QColor back) = nullptr;

// One button of the box; its kind (TKXButton, 7 = continue that cannot
// continue) picks its picture. The full box draws it in its own flat look.
class TBoxButton : public QPushButton {
    Q_OBJECT
public:
    TBoxButton(int kind, const QString& caption, bool ownerDraw, bool picture, QWidget* parent);
    int Kind() const { return fKind; }
    void SetKind(int kind) { fKind = kind; }
    // The countdown line's x, -1 for none.
    void SetCountdownX(int x);
    // Text and background of the drawn look, focused or not.
    std::pair<QColor, QColor> SteadyColours(bool focused) const;
    // Fades from one look to another in eight frames 10 ms apart.
    void Flash(std::pair<QColor, QColor> from, std::pair<QColor, QColor> to);
    // The press animation: out of focus and back, or into the face (details).
    void PressAnimation(bool intoFace);
    // When the last fade ended; shared by the buttons of one box.
    QElapsedTimer* lastFade = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int fKind;
    bool fOwnerDraw;
    int fCountdownX = -1;
    std::optional<std::pair<QColor, QColor>> fFrame; // the fade's frame being shown
};

class TExceptionBox : public QDialog {
    Q_OBJECT
public:
    TExceptionBox(const IKXException& report, bool beep, bool withDetailsButton, bool messageBoxLook);
    ~TExceptionBox() override;

    // Shows a box in mode 0 (full), 2 (detail) or 3 (simple) and returns when
    // it is closed; reopens it as a full box with details when asked.
    static void RunExceptionBox(const IKXException& report, int mode, bool beep);
    // The open box of a report, null when none.
    static TExceptionBox* FindExceptionBox(const IKXException& report);
    // The owner of a window opened while a box is open, so that it shows above
    // the box (which stays on top of other windows): the active modal window,
    // else the box; null while no box is open.
    static QWidget* OwnerOfNewWindows();
    // Takes the box out of the band of windows that stay on top: windows of
    // other programs (the mail program's) may come over it.
    void LeaveTopmostBand();


    // The details step and the close step.
    void DoDetails();
    void CloseMainWnd();
    bool Reshow() const { return fReshow; }
    TDetailsView* Details() const { return fTabs; }
    TBoxButton* CountdownButton() const { return fTimerBtn; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void BuildButtons(bool withDetailsButton);
    void LayOut(const QString& headline);
    void StartCountdown();
    void StopCountdown();
    void CountdownStep();
    void Clicked(TBoxButton* button);
    void CloseRule();
    TBoxButton* AddButton(int kind, const WideString& caption, bool show);
    static void BugReportChanged(void* object, bool complete, const WideString& bugReport,
                                 const IKXException& exceptIntf);

    IKXException fExc;
    bool fDefaultMsgBox;
    bool fReshow = false;
    bool fShuttingDown = false;
    bool fAutoShow = false;
    int fBtnHeight = 22;
    TBoxButton *fSend = nullptr, *fSave = nullptr, *fPrint = nullptr, *fDetails = nullptr;
    TBoxButton *fContinue = nullptr, *fRestart = nullptr, *fClose = nullptr;
    TBoxButton* fTimerBtn = nullptr;
    QLabel* fIcoWnd = nullptr;
    QLabel* fHeadline = nullptr;
    QLabel* fLinkRow = nullptr;
    TDetailsView* fTabs = nullptr;
    QTimer fTimer;
    QTimer fAnswerWatch; // a freeze's box: closes once the program answers again
    QElapsedTimer fTime;
    QElapsedTimer fLastFocusTime;
    int fOldX = -1;
};

} // namespace krl
