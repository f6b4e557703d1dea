#pragma once
// Hints of menu items: while the mouse rests on a menu item that has a hint, the
// hint is shown in a small window next to the cursor, split into lines at "|"
// and at line breaks.

#include <QLabel>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;
class QTimer;

// The lines of a hint: CR LF, CR and LF become "|", runs of "|" count as one,
// and the text is split there.
QStringList SplitDelimited(const QString& hint);

// Milliseconds before a hint shows and before it hides again (from the moment
// the item was selected).
inline constexpr int MenuHintPause = 500;
inline constexpr int MenuHintHidePause = 2500;

class TMenuItemHint : public QLabel {
    Q_OBJECT
public:
    explicit TMenuItemHint(QWidget* parent = nullptr);
    ~TMenuItemHint() override;

    // Watches the menu bar and every menu below it.
    void Watch(QMenuBar* bar);
    void Watch(QMenu* menu);

    // Hides the hint; a selected item with a hint becomes the active item and
    // the show and hide timers start.
    void DoActivateHint(QAction* item);
    void ShowMenuHint();
    void HideMenuHint();

    QAction* activeMenuItem() const { return fActive; }
    QTimer* showTimer;
    QTimer* hideTimer;

private:
    QPointer<QAction> fActive;
};
