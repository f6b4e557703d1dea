#pragma once
// Shared pieces of the custom controls: event types, system colours, font colour
// and the press-and-release click rule.

#include <QColor>
#include <QPoint>

#include <functional>

class QMouseEvent;
class QObject;
class QWidget;

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::MouseButtons Buttons,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;

// System colours as the widget's palette gives them.
QColor ButtonFaceColor(const QWidget* w);
QColor ButtonHighlightColor(const QWidget* w);
QColor ButtonShadowColor(const QWidget* w);
QColor GrayTextColor(const QWidget* w);

// The colour a label writes its text in (the palette's window-text role).
QColor FontColorOf(const QWidget* w);
void SetFontColorOf(QWidget* w, const QColor& c);

// A left press followed by a left release over the control is a click.
class TClickTracker {
public:
    void Press(const QMouseEvent* e);
    // True when this release completes a click over `w`.
    bool Release(const QMouseEvent* e, const QWidget* w);
    void Cancel() { FPressed = false; }
    bool Pressed() const { return FPressed; }

private:
    bool FPressed = false;
};

// Calls a mouse event callback with the values of a Qt mouse event.
void FireMouseEvent(const TMouseEvent& ev, QObject* sender, const QMouseEvent* e);
void FireMouseMoveEvent(const TMouseMoveEvent& ev, QObject* sender, const QMouseEvent* e);
