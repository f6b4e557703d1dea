#pragma once
// Helpers of the control tests: a plain host window, grabbing, synthetic mouse and
// key events, and driving timers without waiting.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <ostream>

class QTimer;

// Background of the host windows.
inline const QColor HostColor(0x40, 0x80, 0xC0);

// A top-level window with a plain background; shown by Grab or ShowActive.
class THost : public QWidget {
public:
    explicit THost(int w = 300, int h = 200, const QColor& bg = HostColor);
    // Shows the window with its children and makes it the active window.
    void ShowActive();
};

// Picture of a window (shown first when it is not yet).
QImage Grab(QWidget* w);

void MousePress(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton);
void MouseMove(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::LeftButton);
void MouseRelease(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton);
void MouseClick(QWidget* w, QPoint p);
void KeyPress(QWidget* w, int key, bool autoRepeat = false);
void KeyRelease(QWidget* w, int key, bool autoRepeat = false);

// One expiry of an active timer, delivered at once.
void FireTimer(QTimer* t);

// Bounding box of the pixels that satisfy `pred` (null when none).
QRect InkBox(const QImage& img, const std::function<bool(QColor)>& pred, QRect area = {});
// Colour equality within a tolerance per channel.
bool Near(const QColor& a, const QColor& b, int tol = 0);
// Number of pixels of (nearly) this colour in an area.
int CountColor(const QImage& img, const QColor& c, QRect area = {}, int tol = 0);

// Colour of a pixel of a grabbed image.
QColor PixelAt(const QImage& img, int x, int y);

// Readable values in test failure messages.
void PrintTo(const QColor& c, std::ostream* os);
void PrintTo(const QPoint& p, std::ostream* os);
void PrintTo(const QRect& r, std::ostream* os);
void PrintTo(const QSize& s, std::ostream* os);
void PrintTo(const QString& s, std::ostream* os);
