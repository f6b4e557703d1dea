/*
 * Reads the palette colours the custom controls paint with, sets a widget's text colour, tracks a
 * left press until its release to detect clicks, and passes Qt mouse events to callbacks as
 * button, modifiers and integer X and Y. Colours come from the Active group, except gray text,
 * which is the Disabled window-text colour.
 */
#include "controls/ControlSupport.h"

#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

QColor ButtonFaceColor(const QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::Button);
}

QColor ButtonHighlightColor(const QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::Light);
}

QColor ButtonShadowColor(const QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::Dark);
}

QColor GrayTextColor(const QWidget* w)
{
    return w->palette().color(QPalette::Disabled, QPalette::WindowText);
}

QColor FontColorOf(const QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::WindowText);
}

void SetFontColorOf(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    // The same colour in every group: the controls draw their disabled look themselves.
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    // The Disabled group is left as it was.
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    w->setPalette(p);
}

void TClickTracker::Press(const QMouseEvent* e)
{
    // Any other button's press clears a pending left press, so the click is lost.
    FPressed = e->button() == Qt::LeftButton;
}

bool TClickTracker::Release(const QMouseEvent* e, const QWidget* w)
{
    if (e->button() != Qt::LeftButton || !FPressed)
        return false;
    FPressed = false;
    // The position is in the receiving widget's coordinates, so w must be that widget; a release
    // outside it ends the press without a click.
    return w->rect().contains(e->position().toPoint());
}

void FireMouseEvent(const TMouseEvent& ev, QObject* sender, const QMouseEvent* e)
{
    if (ev) {
        const QPoint p = e->position().toPoint();
        ev(sender, e->button(), e->modifiers(), p.x(), p.y());
    }
}

void FireMouseMoveEvent(const TMouseMoveEvent& ev, QObject* sender, const QMouseEvent* e)
{
    if (ev) {
        const QPoint p = e->position().toPoint();
        ev(sender, e->buttons(), e->modifiers(), p.x(), p.y());
    }
}
