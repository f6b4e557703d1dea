#pragma once
// A small progress window for the library's long steps: a caption, a picture,
// one line naming the current step and a bar over all weighted areas. The user
// cannot close it.

#include "crash/KrlWindows.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QSize>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

namespace krl {

class TProgressAlert : public QDialog {
    Q_OBJECT
public:
    explicit TProgressAlert(const QString& title, bool withPicture = true);
    ~TProgressAlert() override;
    QString GetTitle() const { return windowTitle(); }
    void SetTitle(const QString& title);
    void AddArea(const QString& text, std::int64_t weight);
    void ClearAreas() { fAreas.ClearAreas(); }
    void AreaDone();
    void SetCurrentArea(int index);
    int GetCurrentArea() const { return fAreas.CurrentArea(); }
    void SetPosition(int value);
    int GetPosition() const { return fAreas.Position(); }
    // Shows the window; false when it is shown already. With activate it is
    // centred on the primary screen and takes the focus; otherwise it goes to
    // the bottom right of the work area, one window height above each other
    // inactive alert of this user (eight places, then the lowest again), and
    // leaves the focus alone.
    bool Show(QWidget* parentWindow, bool activate);
    void Close();
    // Handles the pending events when the window belongs to the calling thread.
    void ProcessMessages();
    int BarValue() const;
    // The place taken by an inactive alert, -1 for none.
    int Slot() const { return fSlot; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    void ShowText();
    // Sizes the text line for the texts from the current area to the last,
    // word-wrapped in up to 420 pixels; while shown it only grows.
    void FitText();
    void ClaimSlot();
    void ReleaseSlot();
    // The frame's bottom right at (right - 2, bottom - 2 - slot * outer height)
    // of the work area, with the frame the window manager gave it (or, before
    // that is known, the frame of the last alert it framed).
    void PlaceInSlot();
    QMargins FrameMargins() const;
    // Places the window again when its frame or its size changed.
    void KeepPlace();
    TProgressAreas fAreas;
    int fSlot = -1;
    int FPosEvent = -1; // holds the place while the alert lives
    QLabel* fLabel = nullptr;
    QLabel* fBmpWnd = nullptr;
    QProgressBar* fBar = nullptr;
    QPointer<QWidget> fParentWindow; // disabled while the alert shows
    bool fClosing = false;
    QSize fPlacedOuter;  // the outer size the window was last placed with
    QTimer* fFrameWatch = nullptr; // looks for the frame after the window is shown
    int fFrameChecks = 0;
};

// A new alert, not shown, without areas.
std::unique_ptr<TProgressAlert> CreateProgressAlert(const QString& title, bool withPicture = true);

} // namespace krl
