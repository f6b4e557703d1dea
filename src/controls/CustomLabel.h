#pragma once
// Common base of the program's own labels: caption, alignment, layout, auto-size,
// opaque or transparent background and the usual mouse events.

#include "controls/ControlSupport.h"

#include <QLabel>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TCustomLabel : public QLabel {
    Q_OBJECT

public:
    explicit TCustomLabel(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& v);

    TAlignment Alignment() const;
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const;
    void SetLayout(TTextLayout v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    QWidget* FocusControl() const { return buddy(); }
    void SetFocusControl(QWidget* w) { setBuddy(w); }

    // Background colour; the parent's colour until one is set.
    QColor Color() const;
    void SetColor(const QColor& c);
    bool ParentColor() const { return !FColor.isValid(); }
    void SetParentColor(bool v);

    // Font colour (the palette's window-text colour).
    QColor FontColor() const { return FontColorOf(this); }
    void SetFontColor(const QColor& c) { SetFontColorOf(this, c); }

    // The size an auto-sized label takes; layouts get it as the size hint.
    QSize sizeHint() const override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    // Raises OnClick; a left press and release over the label end here.
    virtual void Click();
    // With AutoSize, fits the bounds to the caption.
    virtual void AdjustBounds();
    // Extent of the caption as drawn.
    virtual QSize TextExtent() const;
    // Drawing flags of the caption: alignment, tabs, word wrap, accelerator.
    int TextFlags() const;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

    TClickTracker FClick;

private:
    bool FAutoSize = true;
    bool FTransparent = false;
    bool FShowAccelChar = true;
    QColor FColor;
};
