#pragma once
// A small progress window for the library's long steps: a caption, a picture,
// one line naming the current step and a bar over all weighted areas. The user
// cannot close it.

#include "crash/KrlWindows.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace krl {

class TProgressAlert : public QDialog {
    Q_OBJECT
public:
    explicit TProgressAlert(const QString& title, bool withPicture = true);
    void SetTitle(const QString& title);
    void AddArea(const QString& text, std::int64_t weight);
    void ClearAreas() { fAreas.ClearAreas(); }
    void AreaDone();
    void SetCurrentArea(int index);
    int GetCurrentArea() const { return fAreas.CurrentArea(); }
    void SetPosition(int value);
    int GetPosition() const { return fAreas.Position(); }
    // Shows the window; false when it is shown already.
    bool Show(QWidget* parentWindow, bool activate);
    void Close();
    int BarValue() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    void ShowText();
    TProgressAreas fAreas;
    QLabel* fLabel = nullptr;
    QLabel* fBmpWnd = nullptr;
    QProgressBar* fBar = nullptr;
    QWidget* fParentWindow = nullptr;
    bool fClosing = false;
};

} // namespace krl
