/*
 * Gives control tests a host window, captures its rendered pixels, injects mouse, key and timer
 * events, and measures the captured picture. Events go straight to the target through
 * QApplication::sendEvent, so handlers have run by the time a helper returns and no event loop is
 * needed. Grab and ShowActive flush pending events first, so the picture includes queued repaints.
 * The measuring functions work on the RGB32 image that Grab returns, and the PrintTo overloads
 * make failure messages readable.
 */
#include "ControlTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTimerEvent>

#include <cstdlib>

THost::THost(int w, int h, const QColor& bg)
{
    // Filling with the palette's Window colour gives every grab a known background that tests can
    // compare against, HostColor by default.
    QPalette p = palette();
    p.setColor(QPalette::Window, bg);
    setPalette(p);
    setAutoFillBackground(true);
    resize(w, h);
}

void THost::ShowActive()
{
    show();
    QApplication::setActiveWindow(this);
    // Flushing pending show and paint events means a grab made right after sees the children laid
    // out and painted.
    QApplication::processEvents();
}

QImage Grab(QWidget* w)
{
    if (!w->isVisible()) {
        w->show();
        QApplication::setActiveWindow(w);
    }
    QApplication::processEvents();
    // Converting to RGB32 makes pixel() return opaque values whatever the backing store's format,
    // so QColor comparisons with == behave predictably.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

static void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b,
                      Qt::MouseButtons held)
{
    // The local point is also mapped to global coordinates, so handlers that read either position
    // get matching values.
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void MousePress(QWidget* w, QPoint p, Qt::MouseButton b)
{
    // A real press lists the pressed button as held. A release passes NoButton because nothing is
    // held afterwards.
    SendMouse(w, QEvent::MouseButtonPress, p, b, b);
}

void MouseMove(QWidget* w, QPoint p, Qt::MouseButtons held)
{
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}

void MouseRelease(QWidget* w, QPoint p, Qt::MouseButton b)
{
    SendMouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

void MouseClick(QWidget* w, QPoint p)
{
    MousePress(w, p);
    MouseRelease(w, p);
}

void KeyPress(QWidget* w, int key, bool autoRepeat)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

void KeyRelease(QWidget* w, int key, bool autoRepeat)
{
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

void FireTimer(QTimer* t)
{
    // Sending a QTimerEvent with the timer's own id makes QTimer emit timeout at once. A timer
    // that is not running reports id -1, so the header asks for an active timer.
    QTimerEvent e(t->timerId());
    QApplication::sendEvent(t, &e);
}

QRect InkBox(const QImage& img, const std::function<bool(QColor)>& pred, QRect area)
{
    // A null area means the whole image. Both loops include the right and bottom edges.
    if (area.isNull())
        area = img.rect();
    // The box starts null, and `|=` with a null rect returns the other rect, so the first hit
    // seeds the box and later hits grow it. For example, hits at (3,4) and (7,2) give a box at 3,2
    // sized 5x3.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pred(QColor(img.pixel(x, y))))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Near(const QColor& a, const QColor& b, int tol)
{
    // Alpha is ignored. With tol 60, (200,0,0) still matches pure red, since 255-200 is 55.
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol
        && std::abs(a.blue() - b.blue()) <= tol;
}

int CountColor(const QImage& img, const QColor& c, QRect area, int tol)
{
    if (area.isNull())
        area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Near(QColor(img.pixel(x, y)), c, tol))
                ++n;
    return n;
}

QColor PixelAt(const QImage& img, int x, int y)
{
    return QColor(img.pixel(x, y));
}

void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "rgb(" << c.red() << "," << c.green() << "," << c.blue() << ")";
}

void PrintTo(const QPoint& p, std::ostream* os)
{
    *os << "(" << p.x() << "," << p.y() << ")";
}

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "[" << r.left() << "," << r.top() << " " << r.width() << "x" << r.height() << "]";
}

void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << "x" << s.height();
}

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
