#pragma once
// Separate windows are placed by their frame, title bar included, so that a
// window placed at the top of the screen keeps its title bar and close box on
// it. A window manager frames a window only once it shows it: until then Qt
// can place a window that already exists by its client area only.
//
//   MoveWindowFrame(preview, QPoint(left, 5)); // the title bar at y = 5

#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

// Puts the top-left corner of the window's frame at `at` (screen coordinates;
// a workspace frame or a child widget is simply moved within its parent). A
// window whose frame is not known yet stands there by its client area meanwhile
// and is put right as soon as the window manager has framed it, and again
// should the window manager move the frame within a moment after (a later call
// for the same window takes over). `placed`, when given, runs at once and, for
// a window whose frame comes later, again each time the frame is put at its
// place (a window beside it follows it so).
void MoveWindowFrame(QWidget* window, QPoint at, const std::function<void()>& placed = {});

// True when the window's frame is known: a separate window the window manager
// has framed. Without a window manager (or for a frameless window) it stays false.
bool WindowFramed(const QWidget* window);

// The place a window's frame is to take once the window manager has framed it,
// or keeps until the frame has stood there for a moment (MoveWindowFrame);
// nullopt when no such place waits.
std::optional<QPoint> PendingFramePlace(const QWidget* window);

// The window's frame as the window manager tells it (Qt's own idea of it may
// lag behind); the window's own rectangle while its frame is not known, and
// for a workspace frame or a child widget.
QRect WindowFrameRect(const QWidget* window);
