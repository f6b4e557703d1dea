#pragma once
// Hints of menu items: while the mouse rests on a menu item that has a hint, the
// hint is shown in a small window beside the menu, split into lines at "|" and at
// line breaks. The hint never covers an open menu and goes when its menu closes
// or an item is chosen.

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRect>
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

// Where a hint of `size` goes (global coordinates): beside `menu` (the menu that
// holds the item) at the height `anchor.y()`, right of it or else left of it, or
// else below or above it from `anchor.x()`; always inside `screen` and clear of
// every rectangle in `avoid`. An empty rectangle when there is no such place.
QRect PlaceMenuHint(const QSize& size, const QRect& menu, const QPoint& anchor, const QList<QRect>& avoid,
                    const QRect& screen);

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
    void Select(QWidget* source, QAction* item);
    void MenuClosing(QMenu* menu);
    bool Placed(const QSize& size);

    QPointer<QAction> fActive;
    // The menu or menu bar that showed the active item.
    QPointer<QWidget> fSource;
    QPointer<QMenuBar> fBar;
};
