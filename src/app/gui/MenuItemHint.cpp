#include "app/gui/MenuItemHint.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>

QStringList SplitDelimited(const QString& hint)
{
    QString s = hint;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    s.replace(QLatin1Char('\r'), QLatin1Char('|'));
    s.replace(QLatin1Char('\n'), QLatin1Char('|'));
    s.replace(QRegularExpression(QStringLiteral("\\|{2,}")), QStringLiteral("|"));
    return s.split(QLatin1Char('|'));
}

TMenuItemHint::TMenuItemHint(QWidget* parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , showTimer(new QTimer(this))
    , hideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("miHint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(0);
    setIndent(3);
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
    connect(bar, &QMenuBar::hovered, this, &TMenuItemHint::DoActivateHint);
    for (QAction* a : bar->actions())
        if (a->menu())
            Watch(a->menu());
}

void TMenuItemHint::Watch(QMenu* menu)
{
    connect(menu, &QMenu::hovered, this, &TMenuItemHint::DoActivateHint);
    for (QAction* a : menu->actions())
        if (a->menu())
            Watch(a->menu());
}

void TMenuItemHint::DoActivateHint(QAction* item)
{
    hide();
    showTimer->stop();
    hideTimer->stop();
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
    if (!fActive)
        return;
    const QStringList lines = SplitDelimited(fActive->statusTip());
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    setPalette(QToolTip::palette());
    setText(lines.join(QLatin1Char('\n')));
    const QPoint at = QCursor::pos() + QPoint(0, 20);
    // Frame 1 and indent 3 on both sides: the text fits exactly.
    setGeometry(at.x(), at.y(), widest + 8, fm.height() * int(lines.size()) + 2);
    show();
    raise();
}

void TMenuItemHint::HideMenuHint()
{
    hideTimer->stop();
    hide();
}
