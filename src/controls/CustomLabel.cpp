#include "controls/CustomLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

// A plain-text QLabel whose horizontal alignment and vertical layout share Qt's one alignment
// value, and each setter keeps the other half. Setters that change the text's extent call
// AdjustBounds. With AutoSize on, the default, it fits the label to TextExtent and keeps the right
// edge of right-justified text, and layouts get the same extent as the size hint. Presses and
// releases go through a TClickTracker, so only a left press and release over the label raise
// OnClick, before OnMouseUp.
TCustomLabel::TCustomLabel(QWidget* parent)
    : QLabel(parent)
{
    // Plain text, so markup characters in a caption are shown as typed.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resize(65, 17);
}

void TCustomLabel::SetCaption(const QString& v)
{
    if (v == text())
        return;
    setText(v);
    AdjustBounds();
    update();
}

TAlignment TCustomLabel::Alignment() const
{
    const Qt::Alignment a = alignment();
    if (a & Qt::AlignRight)
        return taRightJustify;
    if (a & Qt::AlignHCenter)
        return taCenter;
    return taLeftJustify;
}

void TCustomLabel::SetAlignment(TAlignment v)
{
    Qt::Alignment h = Qt::AlignLeft;
    if (v == taRightJustify)
        h = Qt::AlignRight;
    else if (v == taCenter)
        h = Qt::AlignHCenter;
    // Keeps the vertical bits and replaces only the horizontal one.
    const Qt::Alignment a = (alignment() & Qt::AlignVertical_Mask) | h;
    if (a != alignment()) {
        setAlignment(a);
        AdjustBounds();
        update();
    }
}

TTextLayout TCustomLabel::Layout() const
{
    const Qt::Alignment a = alignment();
    if (a & Qt::AlignVCenter)
        return tlCenter;
    if (a & Qt::AlignBottom)
        return tlBottom;
    return tlTop;
}

void TCustomLabel::SetLayout(TTextLayout v)
{
    Qt::Alignment vert = Qt::AlignTop;
    if (v == tlCenter)
        vert = Qt::AlignVCenter;
    else if (v == tlBottom)
        vert = Qt::AlignBottom;
    // The vertical placement does not change the extent, so bounds are left alone.
    const Qt::Alignment a = (alignment() & Qt::AlignHorizontal_Mask) | vert;
    if (a != alignment()) {
        setAlignment(a);
        update();
    }
}

void TCustomLabel::SetAutoSize(bool v)
{
    if (v != FAutoSize) {
        FAutoSize = v;
        AdjustBounds();
    }
}

void TCustomLabel::SetWordWrap(bool v)
{
    if (v != wordWrap()) {
        setWordWrap(v);
        AdjustBounds();
        update();
    }
}

void TCustomLabel::SetTransparent(bool v)
{
    if (v != FTransparent) {
        FTransparent = v;
        update();
    }
}

void TCustomLabel::SetShowAccelChar(bool v)
{
    if (v != FShowAccelChar) {
        FShowAccelChar = v;
        AdjustBounds();
        update();
    }
}

QColor TCustomLabel::Color() const
{
    // An invalid FColor stands for the parent's colour.
    return FColor.isValid() ? FColor : palette().color(QPalette::Window);
}

void TCustomLabel::SetColor(const QColor& c)
{
    FColor = c;
    update();
}

void TCustomLabel::SetParentColor(bool v)
{
    if (v) {
        FColor = QColor();
        update();
    } else if (!FColor.isValid()) {
        // Turning the parent colour off keeps the colour shown at that moment.
        FColor = palette().color(QPalette::Window);
    }
}

int TCustomLabel::TextFlags() const
{
    int f = Qt::TextExpandTabs;
    const Qt::Alignment a = alignment();
    if (a & Qt::AlignRight)
        f |= Qt::AlignRight;
    else if (a & Qt::AlignHCenter)
        f |= Qt::AlignHCenter;
    else
        f |= Qt::AlignLeft;
    if (wordWrap())
        f |= Qt::TextWordWrap;
    if (FShowAccelChar)
        f |= Qt::TextShowMnemonic;
    return f;
}

void TCustomLabel::Click()
{
    if (OnClick)
        OnClick(this);
}

QSize TCustomLabel::TextExtent() const
{
    // Horizontal alignment is dropped so the measured box starts at 0.
    const int flags = TextFlags() & ~(Qt::AlignRight | Qt::AlignHCenter);
    // Without wrapping, a width of 2^20 lets each line run its full length; with wrapping, the
    // current width (at least 1) sets the breaks.
    const int maxW = wordWrap() ? std::max(width(), 1) : 1 << 20;
    QString t = text();
    if (t.isEmpty())
        t = QStringLiteral(" ");
    return QFontMetrics(font()).boundingRect(QRect(0, 0, maxW, 1 << 20), flags, t).size();
}

QSize TCustomLabel::sizeHint() const
{
    return FAutoSize ? TextExtent() : QLabel::sizeHint();
}

void TCustomLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    const QSize s = TextExtent();
    int x = this->x();
    // Example: width 65 and text width 40 move x right by 25, so the right edge stays put.
    if (Alignment() == taRightJustify)
        x += width() - s.width();
    setGeometry(x, y(), s.width(), s.height());
    updateGeometry();
}

void TCustomLabel::mousePressEvent(QMouseEvent* e)
{
    FClick.Press(e);
    FireMouseEvent(OnMouseDown, this, e);
    e->accept();
}

void TCustomLabel::mouseMoveEvent(QMouseEvent* e)
{
    FireMouseMoveEvent(OnMouseMove, this, e);
    e->accept();
}

void TCustomLabel::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = FClick.Release(e, this);
    if (click)
        Click();
    FireMouseEvent(OnMouseUp, this, e);
    e->accept();
}

void TCustomLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
    // A double click counts as a press, so the release after it can still complete a click.
    mousePressEvent(e);
}

void TCustomLabel::changeEvent(QEvent* e)
{
    // A new font changes the extent, so an auto-sized label is fitted again.
    if (e->type() == QEvent::FontChange)
        AdjustBounds();
    QLabel::changeEvent(e);
}
