#pragma once
// The controls of a shown assistant form: a clickable picture, the buttons
// (the main ones drawn in the form's look) and the drawn check box.

#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlFormPainting.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <functional>

namespace krl {

// A clickable picture: raises the item event on a completed click. Its
// item keeps the area it was laid out in.
class TImageLabel : public QLabel {
public:
    std::function<void()> clicked;
    bool pressed = false;
    TNVItem* item = nullptr;

protected:
    void moveEvent(QMoveEvent* e) override
    {
        QLabel::moveEvent(e);
        if (item)
            item->area = geometry();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        if (item)
            item->area = geometry();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        pressed = e->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (pressed && rect().contains(e->position().toPoint()) && clicked)
            clicked();
        pressed = false;
    }
};

// A button of a form; Return, or Enter of the keypad, clicks the button that
// has the focus (a main button ends the form, any other raises its event).
class TFormButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    bool main = false;
    bool drawn = false; // a main button in the form's own look
    int tint = 0;       // its colour: 0 Continue, 1 Skip, 2 Cancel

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!drawn)
            return QPushButton::paintEvent(e);
        QPainter p(this);
        PaintMainButton(p, width(), height(), tint, isEnabled(), hasFocus(), text(), palette());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            e->accept();
            if (!e->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

// A check box of a form; Return moves on to the next field.
class TFormCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    std::function<void()> returnPressed;

    // The caption, the box and 8; at least the box high.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        const int check = fm.height();
        return {fm.horizontalAdvance(text()) + check + 8, check};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        PaintFormCheckBox(p, QRect(0, 0, sizeHint().width(), height()), isChecked(), isDown(), isEnabled(), hasFocus(),
                          text(), palette());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && returnPressed) {
            e->accept();
            returnPressed();
            return;
        }
        QCheckBox::keyPressEvent(e);
    }
};

} // namespace krl
