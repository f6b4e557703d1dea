/*
 * Shows a menu item's status tip as a small tooltip-style label beside the menu that holds the
 * item. Watch connects every menu bar and menu in the tree, so a hover goes through Select to
 * DoActivateHint, which hides any shown hint, records the item and starts two single-shot timers.
 * Triggering an item or closing its menu clears the active item. When the show timer fires,
 * ShowMenuHint splits the tip into lines and sizes the label to them. Placed then collects the
 * open menus and the menu bar as rectangles to avoid and lets PlaceMenuHint pick the first
 * candidate that fits on the screen.
 */
#include "app/gui/MenuItemHint.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

QStringList SplitDelimited(const QString& hint)
{
    QString s = hint;
    // CR LF is replaced first, so it becomes a single "|". For example, "a\r\nb||c" becomes
    // "a|b||c", then "a|b|c", and splits into three lines.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    s.replace(QLatin1Char('\r'), QLatin1Char('|'));
    s.replace(QLatin1Char('\n'), QLatin1Char('|'));
    // A leading or trailing bar still gives an empty first or last line, because split keeps empty
    // parts; an empty hint gives one empty line.
    s.replace(QRegularExpression(QStringLiteral("\\|{2,}")), QStringLiteral("|"));
    return s.split(QLatin1Char('|'));
}

QRect PlaceMenuHint(const QSize& size, const QRect& menu, const QPoint& anchor, const QList<QRect>& avoid,
                    const QRect& screen)
{
    const int gap = 2;
    // QRect::right() and bottom() are the last pixel, hence the +1. The clamps keep the coordinate
    // along the menu's edge on the screen.
    const auto clampX = [&](int x) { return qBound(screen.left(), x, screen.right() + 1 - size.width()); };
    const auto clampY = [&](int y) { return qBound(screen.top(), y, screen.bottom() + 1 - size.height()); };
    // For a menu spanning x 100..299 and a hint 150 wide, the right candidate starts at x 302 and
    // the left one at 100 - 2 - 150 = -52.
    const QPoint candidates[] = {
        {menu.right() + 1 + gap, clampY(anchor.y())},           // right of the menu
        {menu.left() - gap - size.width(), clampY(anchor.y())}, // left of it
        {clampX(anchor.x()), menu.bottom() + 1 + gap},          // below it
        {clampX(anchor.x()), menu.top() - gap - size.height()}, // above it
    };
    for (const QPoint& at : candidates) {
        const QRect place(at, size);
        // A candidate that reaches off the screen is skipped, not shifted, so the next side is
        // tried.
        if (!screen.contains(place))
            continue;
        const bool clear =
            std::none_of(avoid.begin(), avoid.end(), [&](const QRect& r) { return r.intersects(place); });
        if (clear)
            return place;
    }
    // The caller takes an empty rectangle to mean the hint is not shown.
    return {};
}

// The label is a frameless tooltip window. The timers are its children and are deleted with it.
TMenuItemHint::TMenuItemHint(QWidget* parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint), showTimer(new QTimer(this)),
      hideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("miHint"));
    // This shows the hint without taking activation from the open menu.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(0);
    setIndent(3);
    // Both timers are restarted together by DoActivateHint, so the hide delay counts from the
    // selection, not from the showing.
    showTimer->setSingleShot(true);
    hideTimer->setSingleShot(true);
    showTimer->setInterval(MenuHintPause);
    hideTimer->setInterval(MenuHintHidePause);
    connect(showTimer, &QTimer::timeout, this, &TMenuItemHint::ShowMenuHint);
    connect(hideTimer, &QTimer::timeout, this, &TMenuItemHint::HideMenuHint);
}

TMenuItemHint::~TMenuItemHint() = default;

void TMenuItemHint::Watch(QMenuBar* bar)
{
    fBar = bar;
    connect(bar, &QMenuBar::hovered, this, [this, bar](QAction* item) { Select(bar, item); });
    // Choosing any item clears the active item and hides the hint.
    connect(bar, &QMenuBar::triggered, this, [this] { DoActivateHint(nullptr); });
    // The recursion covers the submenus present now. A menu added to the bar later is not watched.
    for (QAction* a : bar->actions())
        if (a->menu())
            Watch(a->menu());
}

void TMenuItemHint::Watch(QMenu* menu)
{
    connect(menu, &QMenu::hovered, this, [this, menu](QAction* item) { Select(menu, item); });
    connect(menu, &QMenu::triggered, this, [this] { DoActivateHint(nullptr); });
    // aboutToHide lets a hint disappear with its menu even when no item was chosen.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { MenuClosing(menu); });
    for (QAction* a : menu->actions())
        if (a->menu())
            Watch(a->menu());
}

void TMenuItemHint::Select(QWidget* source, QAction* item)
{
    // A menu bar and a menu pass on the selections of the menus below them too;
    // the hint takes each from the menu that shows the item.
    if (item && !source->actions().contains(item))
        return;
    // The source decides in Placed whether the hint goes beside a popup or below a bar title.
    fSource = source;
    DoActivateHint(item);
}

void TMenuItemHint::MenuClosing(QMenu* menu)
{
    // The hint of an item of this menu, or of the menu's own title, goes with it.
    if (fActive && (fActive == menu->menuAction() || menu->actions().contains(fActive.data())))
        DoActivateHint(nullptr);
}

void TMenuItemHint::DoActivateHint(QAction* item)
{
    // Every selection starts over: a hint already shown hides at once and both timers restart.
    hide();
    showTimer->stop();
    hideTimer->stop();
    // Only an item with a non-empty status tip becomes active. Any other selection, including
    // null, clears the active item, so a pending timeout shows nothing.
    if (item && !item->statusTip().isEmpty()) {
        fActive = item;
        showTimer->start();
        hideTimer->start();
    } else {
        fActive = nullptr;
    }
}

void TMenuItemHint::ShowMenuHint()
{
    showTimer->stop();
    // The active item can be cleared, or deleted through the QPointer, between the selection and
    // the timeout.
    if (!fActive)
        return;
    // For example, the tip "Open|a job" in a font 14 px high gives a height of 2 * 14 + 2 = 30.
    const QStringList lines = SplitDelimited(fActive->statusTip());
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    // The tooltip palette is read at every showing.
    setPalette(QToolTip::palette());
    setText(lines.join(QLatin1Char('\n')));
    // Frame 1 and indent 3 on both sides: the text fits exactly.
    if (Placed(QSize(widest + 8, fm.height() * int(lines.size()) + 2))) {
        // The hint is shown only when Placed found room. raise puts it on top of the window stack.
        show();
        raise();
    }
}

// Puts the hint beside the menu that shows the active item; false when that menu
// is no longer open or there is no room.
bool TMenuItemHint::Placed(const QSize& size)
{
    QRect menu;
    QPoint anchor;
    QList<QRect> avoid;
    // For an item in a popup menu, the anchor is the item's row in global coordinates, or the
    // menu's corner when the item has no row.
    if (auto* popup = qobject_cast<QMenu*>(fSource.data())) {
        if (!popup->isVisible())
            return false;
        menu = popup->geometry();
        const QRect row = popup->actionGeometry(fActive);
        anchor = row.isValid() ? popup->mapToGlobal(row.topLeft()) : menu.topLeft();
    } else if (auto* bar = qobject_cast<QMenuBar*>(fSource.data())) {
        // A title of the menu bar: while its menu is open.
        QMenu* dropDown = fActive->menu();
        // A bar title's hint needs that title still active and its drop-down open. The hint then
        // sits beside the drop-down, starting at the title's x.
        if (!bar->isVisible() || bar->activeAction() != fActive || !dropDown || !dropDown->isVisible())
            return false;
        menu = dropDown->geometry();
        anchor = QPoint(bar->mapToGlobal(bar->actionGeometry(fActive).topLeft()).x(), menu.top());
    } else {
        return false;
    }
    // Every visible menu window is avoided, including the one that holds the item.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w) && w->isVisible())
            avoid.append(w->geometry());
    // The bar's rectangle is taken in global coordinates, so a hint above a drop-down cannot cover
    // the titles.
    if (fBar && fBar->isVisible())
        avoid.append(QRect(fBar->mapToGlobal(QPoint(0, 0)), fBar->size()));
    // Without a screen the screen rectangle is null. No candidate is then contained in it, and the
    // hint stays hidden.
    QScreen* screen = fSource->screen();
    const QRect place =
        PlaceMenuHint(size, menu, anchor, avoid, screen ? screen->availableGeometry() : QRect());
    if (place.isEmpty())
        return false;
    setGeometry(place);
    return true;
}

// The active item stays set after hiding. Only a new selection, a chosen item or a closing menu
// clears it.
void TMenuItemHint::HideMenuHint()
{
    hideTimer->stop();
    hide();
}
