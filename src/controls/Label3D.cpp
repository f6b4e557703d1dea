/*
 * Draws a caption with 3D effects: one or two offset copies in the recess and raise colours under
 * the main text, an optional frame, rotation by the escapement angle and optional ellipsis
 * shortening. The link styles turn the address into a URL through LinkUrl, which accepts only http
 * or https with a host, or mailto with a single address. Click opens that URL through the
 * replaceable UrlOpener, and hovering underlines the link and recolours it. TurnedSize gives the
 * bounding box of the rotated caption and is shared by TextExtent, AdjustBounds and the rotated
 * drawing.
 */
#include "controls/Label3D.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Truncates toward zero, so -2.7 gives -2.
int Truncated(double v)
{
    return static_cast<int>(v);
}

bool IsLinkStyle(TLabelStyle s)
{
    return s == lsWWWAddress || s == lsEMailAddress;
}

bool IsMailUrl(const QUrl& u)
{
    // Exactly one '@', with a non-empty part on each side containing no whitespace, slash or
    // colon.
    static const QRegularExpression address(QStringLiteral("^[^@\\s/:]+@[^@\\s/:]+$"));
    return u.isValid() && u.scheme() == QLatin1String("mailto")
        && address.match(u.path()).hasMatch();
}

// Shortens a path in the middle and keeps its last part, as far as it fits.
QString PathEllipsis(const QString& t, const QFontMetrics& fm, int width)
{
    // Text that already fits is returned unchanged.
    if (fm.horizontalAdvance(t) <= width)
        return t;
    // Uses the last backslash or slash; the tail keeps that separator.
    const int cut = std::max(t.lastIndexOf(QLatin1Char('\\')), t.lastIndexOf(QLatin1Char('/')));
    // With no separator, or one only at position 0 as in "/name", Qt's middle elision is used.
    if (cut <= 0)
        return fm.elidedText(t, Qt::ElideMiddle, width);
    const QString tail = t.mid(cut);
    const QString dots = QStringLiteral("...");
    QString head = t.left(cut);
    // Drops characters from the end of the head until head, dots and tail fit, so
    // "C:\dir\sub\file.txt" may become "C:\di...\file.txt".
    while (!head.isEmpty() && fm.horizontalAdvance(head + dots + tail) > width)
        head.chop(1);
    // If the tail alone does not fit, "...tail" is cut from the right.
    if (head.isEmpty())
        return fm.elidedText(dots + tail, Qt::ElideRight, width);
    return head + dots + tail;
}

} // namespace

TLabel3D::TLabel3D(QWidget* parent)
    : TCustomLabel(parent)
{
    FColorRecess = ButtonShadowColor(this);
    FColorRaise = ButtonHighlightColor(this);
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    setFont(f);
    // Click calls this opener only when it is set; assigning another function changes how links
    // are opened.
    UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void TLabel3D::SetEscapement(int v)
{
    if (v == fEscapement)
        return;
    // Brings the angle into 0..360, keeping 360 itself. The equality check runs before this, so
    // passing -90 while 270 is stored still recomputes the bounds.
    while (v < 0)
        v += 360;
    while (v > 360)
        v -= 360;
    fEscapement = v;
    // Rotation changes the text extent, so the bounds are recomputed.
    AdjustBounds();
    update();
}

void TLabel3D::SetTextStyle(TTextStyle v)
{
    if (v != fTextStyle) {
        fTextStyle = v;
        update();
    }
}

void TLabel3D::SetEllipsesStyle(TEllipsesStyle v)
{
    if (v == FEllipsesStyle)
        return;
    // Any ellipsis style turns auto size off.
    if (v != TEllipsesStyle::esNone)
        SetAutoSize(false);
    FEllipsesStyle = v;
    update();
}

void TLabel3D::SetShift(int v)
{
    // Beyond any widget's size the shadow is out of sight; bounded, positions stay in range.
    v = std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (v != FShift) {
        FShift = v;
        update();
    }
}

void TLabel3D::SetBorderColor(const QColor& v)
{
    FBorderColor = v;
    update();
}

void TLabel3D::SetBorderWidth(int v)
{
    // Negative widths become 0, which paintEvent treats as no border.
    FBorderWidth = std::max(v, 0);
    update();
}

void TLabel3D::SetBorderPenStyle(Qt::PenStyle v)
{
    FBorderStyle = v;
    update();
}

void TLabel3D::SetBorder(bool v)
{
    FBorder = v;
    update();
}

void TLabel3D::SetBorderType(TBorderType v)
{
    if (v != FBorderType) {
        FBorderType = v;
        update();
    }
}

void TLabel3D::SetColorRR(const QColor& RecessColor, const QColor& RaiseColor)
{
    // Changing either colour or both causes a single repaint.
    bool changed = false;
    if (RecessColor != FColorRecess) {
        FColorRecess = RecessColor;
        changed = true;
    }
    if (RaiseColor != FColorRaise) {
        FColorRaise = RaiseColor;
        changed = true;
    }
    if (changed)
        update();
}

QUrl TLabel3D::LinkUrl(TLabelStyle style, const QString& address)
{
    // An empty address gives an invalid QUrl, which Click skips.
    if (address.isEmpty())
        return {};
    if (style == lsEMailAddress) {
        // StrictMode rejects malformed input instead of correcting it.
        const QUrl u(QStringLiteral("mailto:") + address, QUrl::StrictMode);
        return IsMailUrl(u) ? u : QUrl();
    }
    if (style == lsWWWAddress) {
        // A web address without a scheme ("www.example.com") is opened over http.
        const bool bare = address.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
        const QUrl u(bare ? QStringLiteral("http://") + address : address, QUrl::StrictMode);
        if (!u.isValid())
            return {};
        if ((u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
            && !u.host().isEmpty())
            return u;
        // A web-style address may also be a full mailto URL that passes the same check.
        if (IsMailUrl(u))
            return u;
    }
    return {};
}

void TLabel3D::Click()
{
    if (IsLinkStyle(FLabelStyle) && !FAddress.isEmpty()) {
        // The busy cursor shows during the open call; afterwards it returns to the hand cursor
        // that enterEvent sets over links.
        setCursor(Qt::BusyCursor);
        const QUrl url = LinkUrl(FLabelStyle, FAddress);
        // An exception from the opener is only logged, so the cursor is still restored and the
        // base Click still runs.
        try {
            if (url.isValid() && UrlOpener)
                UrlOpener(url);
        } catch (...) {
            qWarning("TLabel3D::Click: opening %s failed", qPrintable(url.toString()));
        }
        setCursor(Qt::PointingHandCursor);
    }
    // The base click runs for every label, link or not.
    TCustomLabel::Click();
}

QSize TLabel3D::TurnedSize() const
{
    const QFontMetrics fm(font());
    const QString t = text().left(256);
    const int cx = fm.horizontalAdvance(t);
    const int cy = fm.height();
    const double a = fEscapement * M_PI / 180.0;
    // Width is |cos|·cx + |sin|·cy and height is |sin|·cx + |cos|·cy, each term truncated; at 90
    // degrees w = cy and h = cx.
    const int w = std::abs(Truncated(std::cos(a) * cx)) + std::abs(Truncated(std::sin(a) * cy));
    const int h = std::abs(Truncated(std::sin(a) * cx)) + std::abs(Truncated(std::cos(a) * cy));
    return {w, h};
}

QSize TLabel3D::TextExtent() const
{
    return fEscapement == 0 ? TCustomLabel::TextExtent() : TurnedSize();
}

void TLabel3D::AdjustBounds()
{
    if (fEscapement == 0) {
        TCustomLabel::AdjustBounds();
        return;
    }
    // A rotated label is resized only when auto size is on.
    if (AutoSize()) {
        resize(TurnedSize());
        updateGeometry();
    }
}

QString TLabel3D::ShownText(const QRect& r, int flags) const
{
    const QString t = text();
    // No shortening happens with style none or with word wrap.
    if (FEllipsesStyle == TEllipsesStyle::esNone || (flags & Qt::TextWordWrap))
        return t;
    const QFontMetrics fm(font());
    if (FEllipsesStyle == TEllipsesStyle::esEnd)
        return fm.elidedText(t, Qt::ElideRight, r.width(), flags & Qt::TextShowMnemonic);
    return PathEllipsis(t, fm, r.width());
}

void TLabel3D::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect R = rect();
    if (!Transparent())
        p.fillRect(R, Color());

    if (FBorder && FBorderWidth > 0) {
        // r and b are one past the right and bottom edges. Each loop pass moves all four edges in
        // by one, so width n draws n nested frames; for btDefault every frame uses a pen of the
        // full width.
        int l = R.left(), t = R.top(), r = R.left() + R.width(), b = R.top() + R.height();
        const QColor grey(0x80, 0x80, 0x80);
        for (int i = 0; i < FBorderWidth; ++i) {
            ++l;
            ++t;
            --r;
            --b;
            if (FBorderType == btDefault) {
                p.setPen(QPen(FBorderColor, FBorderWidth, FBorderStyle));
                p.setBrush(Qt::NoBrush);
                p.drawRect(l, t, r - l - 1, b - t - 1);
            } else {
                // Recessed frames are grey at the top-left and white at the bottom-right; raised
                // frames are the reverse.
                const QColor topLeft = FBorderType == btRecessed ? grey : QColor(Qt::white);
                const QColor bottomRight = FBorderType == btRecessed ? QColor(Qt::white) : grey;
                p.setPen(QPen(topLeft, 1));
                p.drawLine(l, t, r - 1, t);
                p.drawLine(l, t, l, b - 1);
                p.setPen(QPen(bottomRight, 1));
                p.drawLine(r - 1, t, r - 1, b - 1);
                p.drawLine(l, b - 1, r - 1, b - 1);
            }
        }
    }

    int flags = TextFlags();
    if (fEscapement == 0) {
        const TTextLayout layout = Layout();
        // For unrotated text, layouts other than top drop wrapping and draw a single line, centred
        // or bottom-aligned.
        if (layout != tlTop) {
            flags &= ~Qt::TextWordWrap;
            flags |= Qt::TextSingleLine | (layout == tlCenter ? Qt::AlignVCenter : Qt::AlignBottom);
        }
    }
    p.setFont(font());
    const QFontMetrics fm(font());
    // Only unrotated drawing uses the shortened text; rotated drawing uses the first 256
    // characters unshortened.
    const QString shown = ShownText(R, flags);

    const auto write = [&](QPoint offset, const QColor& c) {
        p.setPen(c);
        const QRect r = R.translated(offset);
        if (fEscapement == 0) {
            p.drawText(r, flags, shown);
            return;
        }
        const QString t = text().left(256);
        const int cx = fm.horizontalAdvance(t);
        const int cy = fm.height();
        const int a = fEscapement;
        const double rad = a * M_PI / 180.0;
        const double sn = std::sin(rad);
        const double cs = std::cos(rad);
        int dx = 0, dy = 0;
        // Shifts the turning corner so the rotated text stays within its bounding box. From 0 to
        // 90 degrees it moves down by sin·cx, so at 90 degrees dy = cx and the text runs up to y =
        // 0.
        if (a <= 90) {
            dy = Truncated(sn * cx);
        } else if (a <= 180) {
            dx = Truncated(-cs * cx);
            dy = Truncated(std::cos((180 - a) * M_PI / 180.0) * cy + sn * cx);
        } else if (a <= 270) {
            dx = Truncated(-cs * cx + std::sin((a - 180) * M_PI / 180.0) * cy);
            dy = Truncated(std::sin((270 - a) * M_PI / 180.0) * cy);
        } else {
            dx = Truncated(std::sin((360 - a) * M_PI / 180.0) * cy);
        }
        QPoint corner = r.topLeft() + QPoint(dx, dy);
        // Without auto size, centred and right alignment move the text sideways by the gap between
        // the widget width and the rotated width.
        if (!AutoSize()) {
            const int w = TurnedSize().width();
            if (Alignment() == taCenter)
                corner.rx() += (width() - w) / 2;
            else if (Alignment() == taRightJustify)
                corner.rx() += width() - w;
        }
        p.save();
        p.translate(corner);
        p.rotate(-a);
        p.drawText(0, fm.ascent(), t);
        p.restore();
    };

    if (fTextStyle != tsNone) {
        // Raised, light raised and shadow styles put the recess-colour copy at +s; the sunken
        // styles put the raise colour there.
        const bool recessFirst =
            fTextStyle == tsRaised || fTextStyle == tsLightRaised || fTextStyle == tsShadow;
        // Only tsShadow uses FShift; the other styles use 1 pixel.
        const int s = fTextStyle == tsShadow ? FShift : 1;
        write(QPoint(s, s), recessFirst ? FColorRecess : FColorRaise);
        // Light raised adds a raise-colour copy at (-1,-1), and heavy recessed adds a
        // recess-colour copy there.
        if (fTextStyle == tsLightRaised)
            write(QPoint(-1, -1), FColorRaise);
        else if (fTextStyle == tsHeavyRecessed)
            write(QPoint(-1, -1), FColorRecess);
    }
    // The main text is drawn last, in the grey text colour when the label is disabled.
    write(QPoint(0, 0), isEnabled() ? FontColor() : GrayTextColor(this));
}

void TLabel3D::enterEvent(QEnterEvent* e)
{
    TCustomLabel::enterEvent(e);
    if (IsLinkStyle(FLabelStyle)) {
        // Saves the colour for leaveEvent, then shows the link underlined in the active colour
        // with a hand cursor.
        FOldColor = FontColor();
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
        SetFontColor(FActiveColor);
    }
    // The callback runs after the base handling and the link styling.
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TLabel3D::leaveEvent(QEvent* e)
{
    TCustomLabel::leaveEvent(e);
    if (IsLinkStyle(FLabelStyle)) {
        unsetCursor();
        QFont f = font();
        f.setUnderline(false);
        setFont(f);
        // The colour is restored only when a valid saved colour exists.
        if (FOldColor.isValid())
            SetFontColor(FOldColor);
    }
    if (OnMouseExit)
        OnMouseExit(this);
}
