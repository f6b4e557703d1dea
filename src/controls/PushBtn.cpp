/*
 * Draws 30 lamp pictures on demand and shows one of them as the button's face, resizing the widget
 * to fit it. The colour and size setters pick a released picture number from two offsets, and the
 * state setter moves that number to its pressed neighbour or back. Enabled changes switch to the
 * grey pictures. A completed click toggles the state and calls OnPushBtnChanged or, in bounce-up
 * mode, presses the button and lets a timer release it.
 */
#include "controls/PushBtn.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

namespace {

// Picture N is named PictureNames[N - 1]; within each group of six the order matches the numbering
// in MakePicture.
const char* const PictureNames[] = {
    "RSOFF", "RSON", "RNOFF", "RNON", "RBOFF", "RBON",  // red
    "LSOFF", "LSON", "LNOFF", "LNON", "LBOFF", "LBON",  // lime
    "YSOFF", "YSON", "YNOFF", "YNON", "YBOFF", "YBON",  // yellow
    "BSOFF", "BSON", "BNOFF", "BNON", "BBOFF", "BBON",  // blue
    "SOFFD", "SOND", "NOFFD", "NOND", "BOFFD", "BOND"}; // disabled

// The offset is the picture number just before the colour's group; it follows the list order, not
// the enum order.
int ColorOffset(TPBtnColor c)
{
    switch (c) {
    case pbRed:
        return 0;
    case pbLime:
        return 6;
    case pbYellow:
        return 12;
    case pbBlue:
        return 18;
    }
    return 0;
}

// Added to a colour offset, this gives the released picture of that size: lime (6) plus big (5)
// gives 11, and pressed is 12.
int SizeOffset(TPBtnSize s)
{
    switch (s) {
    case pbSmall:
        return 1;
    case pbNormal:
        return 3;
    case pbBig:
        return 5;
    }
    return 3;
}

// A round lamp in a metal ring: raised and dim when released, sunken and lit when
// pressed.
QImage DrawLamp(int size, const QColor& lamp, bool on, bool disabled)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);

    // Ring: light above-left and dark below-right when raised, the other way round
    // when pressed.
    QLinearGradient ring(outer.topLeft(), outer.bottomRight());
    const QColor lightRing(0xF4, 0xF4, 0xF4);
    const QColor darkRing(0x5A, 0x5A, 0x5A);
    ring.setColorAt(0, on ? darkRing : lightRing);
    ring.setColorAt(1, on ? lightRing : darkRing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.setBrush(ring);
    p.drawEllipse(outer);

    // The lens is inset more when pressed, so it looks sunk into the ring: for size 22 the inset
    // is 3.74 pixels released and 4.4 pressed.
    const qreal inset = size * (on ? 0.20 : 0.17);
    const QRectF lens = outer.adjusted(inset, inset, -inset, -inset);
    QColor base = disabled ? QColor(0xA8, 0xA8, 0xA8) : lamp;
    QRadialGradient g(lens.center() - QPointF(lens.width() * 0.18, lens.height() * 0.18),
                      lens.width() * 0.75);
    if (on) {
        g.setColorAt(0, disabled ? QColor(0xF0, 0xF0, 0xF0) : base.lighter(170));
        g.setColorAt(0.45, base);
        g.setColorAt(1, base.darker(130));
    } else {
        const QColor dim = disabled ? QColor(0xC8, 0xC8, 0xC8) : base.darker(260);
        g.setColorAt(0, dim.lighter(150));
        g.setColorAt(1, dim.darker(140));
    }
    p.setPen(QPen(QColor(0x20, 0x20, 0x20, 180), 1));
    p.setBrush(g);
    p.drawEllipse(lens);

    // Small reflection.
    const QRectF spot(lens.left() + lens.width() * 0.22, lens.top() + lens.height() * 0.18,
                      lens.width() * 0.28, lens.height() * 0.22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, on ? 200 : 110));
    p.drawEllipse(spot);
    return img;
}

} // namespace

QString TPushBtn::PictureName(int N)
{
    if (N < 1 || N > 30)
        return {};
    return QString::fromLatin1(PictureNames[N - 1]);
}

QImage TPushBtn::MakePicture(int N)
{
    if (N < 1 || N > 30)
        return {};
    // Example: N 14 gives k 1, size 16, pressed, group 2 (yellow); group 4 draws the grey
    // pictures.
    const int k = (N - 1) % 6; // size and state within a group of six
    static const int sizes[] = {16, 22, 30};
    const int size = sizes[k / 2];
    const bool on = (k % 2) == 1;
    const int group = (N - 1) / 6;
    static const QColor colours[] = {QColor(0xFF, 0x00, 0x00), QColor(0x00, 0xFF, 0x00),
                                     QColor(0xFF, 0xFF, 0x00), QColor(0x00, 0x60, 0xFF),
                                     QColor(0x80, 0x80, 0x80)};
    return DrawLamp(size, colours[group], on, group == 4);
}

TPushBtn::TPushBtn(QWidget* parent)
    : QWidget(parent)
{
    FBounceTimer = new QTimer(this);
    FBounceTimer->setObjectName(QStringLiteral("BounceTimer"));
    FBounceTimer->setSingleShot(true);
    FBounceTimer->setInterval(500);
    // The timer only changes the state and the picture; OnPushBtnChanged is not called.
    connect(FBounceTimer, &QTimer::timeout, this, [this] { SetState(false); });
    FCIndex = ColorOffset(FColor);
    FSIndex = SizeOffset(FSize);
    FIndex = FCIndex + FSIndex;
    ShowPicture(FIndex);
}

TPushBtn::~TPushBtn() = default;

void TPushBtn::ShowCurrent()
{
    if (isEnabled())
        ShowPicture(FIndex);
    else
        ShowDisabledPicture();
}

void TPushBtn::SetState(bool Value)
{
    FState = Value;
    // Parity keeps this idempotent because odd numbers are released pictures: pressing moves 3 to
    // 4, and pressing again leaves 4.
    if (Value && (FIndex % 2) == 1)
        ++FIndex;
    else if (!Value && (FIndex % 2) == 0)
        --FIndex;
    ShowCurrent();
}

void TPushBtn::SetColor(TPBtnColor v)
{
    FColor = v;
    FCIndex = ColorOffset(v);
    FIndex = FCIndex + FSIndex;
    // A new colour or size always starts released, which matches the odd number just put in
    // FIndex.
    FState = false;
    ShowCurrent();
}

void TPushBtn::SetSize(TPBtnSize v)
{
    FSize = v;
    FSIndex = SizeOffset(v);
    FIndex = FCIndex + FSIndex;
    FState = false;
    ShowCurrent();
}

void TPushBtn::SetTransparent(bool v)
{
    if (v != FTransparent) {
        FTransparent = v;
        PictureChanged();
    }
}

void TPushBtn::SetPicture(const QImage& v)
{
    FPicture = v;
    PictureChanged();
}

void TPushBtn::ShowPicture(int N)
{
    // Numbers outside 1..30 record 0 and show a null picture, which PictureChanged does not resize
    // to.
    FShownPicture = (N >= 1 && N <= 30) ? N : 0;
    SetPicture(MakePicture(N));
}

void TPushBtn::ShowDisabledPicture()
{
    static const int released[] = {25, 27, 29};
    // Indexed by the size enum: big (2) released gives 29, and pressed gives 30.
    ShowPicture(released[FSize] + (FState ? 1 : 0));
}

void TPushBtn::PictureChanged()
{
    if (!FPicture.isNull() && FPicture.width() > 0 && FPicture.height() > 0)
        resize(FPicture.size());
    // No repaint is requested while paintEvent itself is running.
    if (!FDrawing)
        update();
}

void TPushBtn::Click()
{
    // In bounce-up mode every click presses the button and the handler receives false. Otherwise
    // the click toggles the state and the handler receives the new state.
    if (fBounceUp) {
        SetState(true);
        if (OnPushBtnChanged)
            OnPushBtnChanged(this, false);
        // Released again after half a second, without an event.
        FBounceTimer->start();
    } else if (FState) {
        SetState(false);
        if (OnPushBtnChanged)
            OnPushBtnChanged(this, false);
    } else {
        SetState(true);
        if (OnPushBtnChanged)
            OnPushBtnChanged(this, true);
    }
}

void TPushBtn::paintEvent(QPaintEvent*)
{
    FDrawing = true;
    QPainter p(this);
    if (!FPicture.isNull()) {
        if (!FTransparent)
            p.fillRect(QRect(QPoint(0, 0), FPicture.size()), ButtonFaceColor(this));
        p.drawImage(0, 0, FPicture);
    }
    FDrawing = false;
}

void TPushBtn::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // fEnabled holds the last seen enabled state, so only a real change switches between the
    // coloured and grey pictures.
    if (e->type() == QEvent::EnabledChange && fEnabled != isEnabled()) {
        fEnabled = isEnabled();
        ShowCurrent();
    }
}

void TPushBtn::mousePressEvent(QMouseEvent* e)
{
    FClick.Press(e);
    FireMouseEvent(OnMouseDown, this, e);
}

void TPushBtn::mouseMoveEvent(QMouseEvent* e)
{
    FireMouseMoveEvent(OnMouseMove, this, e);
}

void TPushBtn::mouseReleaseEvent(QMouseEvent* e)
{
    if (FClick.Release(e, this))
        Click();
    FireMouseEvent(OnMouseUp, this, e);
}

void TPushBtn::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
    // The second press of a double click also goes through the press path, so the click tracker
    // has a press for the release that follows.
    mousePressEvent(e);
}
