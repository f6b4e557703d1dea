/*
 * Paints the drawn look of the assistant forms: the main buttons, edit frames, check boxes, the
 * step indicator and the form background, each in one of a few states, with colours taken from the
 * given palette. TLinkRow is a label that draws its text flush against its window's right edge; a
 * filter it installs on that window draws a fading line across the window at each paint.
 * TStepIndicator is a fixed-size widget that paints the step indicator with its own width as the
 * right edge.
 */
#include "crash/gui/KrlFormPainting.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace krl {

namespace {

// An inclusive pixel rectangle.
void Box(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c)
{
    // QRect built from two points is inclusive, so Box(p, 0, 0, 1, 1, c) fills a 2×2 square.
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), c);
}

// Keeps only 0xRRGGBB and drops alpha, so the packed value can take plain integer arithmetic.
std::uint32_t Packed(const QColor& c) { return std::uint32_t(c.rgb() & 0xFFFFFF); }

QFont StepFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(15);
    f.setBold(true);
    return f;
}

// Text with its top-left corner at (x, y), optionally in a one-pixel white halo.
void DrawText(QPainter& p, int x, int y, const QString& text, const QColor& colour, bool halo)
{
    // The text is laid out top-left in a 200×40 box that starts at (x, y).
    const QRect at(x, y, 200, 40);
    if (halo) {
        // The halo is the text drawn in white at all eight one-pixel offsets before the coloured
        // copy goes on top.
        p.setPen(Qt::white);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy)
                    p.drawText(at.translated(dx, dy), Qt::AlignLeft | Qt::AlignTop, text);
    }
    p.setPen(colour);
    p.drawText(at, Qt::AlignLeft | Qt::AlignTop, text);
}

// A colour lighter by amount per channel, darker when two or more channels would clip.
QColor Shaded(const QColor& c, int amount)
{
    const int v[3] = {c.red(), c.green(), c.blue()};
    int clipped = 0;
    for (int x : v)
        clipped += x + amount > 255;
    // For example face (240, 240, 200) with amount 16: red and green would pass 255, so the colour
    // darkens to (224, 224, 184).
    const int d = clipped >= 2 ? -amount : amount;
    return {std::clamp(v[0] + d, 0, 255), std::clamp(v[1] + d, 0, 255), std::clamp(v[2] + d, 0, 255)};
}

} // namespace

QFont MainButtonFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(15);
    return f;
}

void PaintMainButton(QPainter& p, int width, int height, int tint, bool enabled, bool focused, const QString& caption,
                     const QPalette& palette)
{
    // The client rectangle with its right and bottom edges outside.
    const int l = 0, t = 0, r = width, b = height;
    const QColor face = palette.color(QPalette::Button);
    // Per button: the pen of the focus frame, the fade per two rows of the plain
    // look, and the channel that rises row by row in the focus look.
    struct Tint {
        QColor pen;
        int fade[3];
        int channel;
    };
    // Indexed by tint: 0 Continue raises green, 1 Skip raises blue, 2 Cancel raises red.
    static const Tint Tints[3] = {{QColor(128, 160, 128), {2, 1, 2}, 1},
                                  {QColor(128, 128, 160), {2, 2, 1}, 2},
                                  {QColor(160, 128, 128), {1, 2, 2}, 0}};
    // A tint outside 0..2 is clamped, so 5 draws the Cancel look.
    const Tint& tn = Tints[std::clamp(tint, 0, 2)];
    QColor text;
    bool halo = false, embossed = false;
    if (!enabled) {
        Box(p, l, t, r - 1, b - 1, face);
        Box(p, l + 2, t + 2, r - 3, b - 3, Shaded(face, 16));
        // White alone vanishes on a light face: white one pixel down and
        // right, the caption itself in the shadow grey.
        text = palette.color(QPalette::Dark);
        embossed = true;
    } else if (focused) {
        // Focused look: rows are filled from the bottom up, starting black, with the tint's
        // channel rising by 3 per row. In a 24-pixel-high button the top row reaches 57 in that
        // channel.
        Box(p, l, t, r - 1, b - 1, palette.color(QPalette::WindowText));
        int rgb[3] = {0, 0, 0};
        QColor last(0, 0, 0);
        for (int row = b - 3; row >= t + 2; --row) {
            last = QColor(rgb[0], rgb[1], rgb[2]);
            Box(p, l + 2, row, r - 2, row + 1, last);
            rgb[tn.channel] = std::min(rgb[tn.channel] + 3, 255);
        }
        p.setPen(QPen(tn.pen, 1, Qt::DotLine));
        // The dotted focus frame's gaps take the top row's colour instead of showing through.
        p.setBackground(last);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(l + 3, t + 3), QPoint(r - 4, b - 4)));
        p.setBackgroundMode(Qt::TransparentMode);
        text = palette.color(QPalette::Base);
    } else {
        Box(p, l, t, r - 1, b - 1, palette.color(QPalette::Dark));
        Box(p, l + 2, t + 2, r - 3, b - 3, face);
        int rgb[3] = {255, 255, 255};
        // Rows start white and each channel drops by its fade value after every second row. With
        // Continue's {2, 1, 2}, rows 2 and 3 are (253, 254, 253).
        for (int row = t + 3, i = 0; row <= b - 4; ++row, ++i) {
            Box(p, l + 3, row, r - 3, row + 1, QColor(rgb[0], rgb[1], rgb[2]));
            if (i % 2 == 1)
                for (int c = 0; c < 3; ++c)
                    rgb[c] = std::max(rgb[c] - tn.fade[c], 0);
        }
        text = palette.color(QPalette::WindowText);
        halo = true;
    }
    p.setFont(MainButtonFont());
    const QRect area(l, t, r - l, b - t);
    if (halo) {
        p.setPen(Qt::white);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy)
                    p.drawText(area.translated(dx, dy), Qt::AlignCenter, caption);
    }
    // The white copy one pixel down and right gives the disabled caption its embossed edge.
    if (embossed) {
        p.setPen(Qt::white);
        p.drawText(area.translated(1, 1), Qt::AlignCenter, caption);
    }
    p.setPen(text);
    p.drawText(area, Qt::AlignCenter, caption);
}

void PaintEditFrame(QPainter& p, const QRect& control, bool focused, const QPalette& palette)
{
    // The item's rectangle: the control widened by 2, right and bottom edges outside.
    const int l = control.left() - 2, t = control.top() - 2, r = control.right() + 3, b = control.bottom() + 3;
    const QColor face = palette.color(QPalette::Button);
    if (!focused) {
        // Halfway between the face and white: a face of 200 gives 228.
        const QColor light((128 + face.red() / 2), (128 + face.green() / 2), (128 + face.blue() / 2));
        Box(p, l, t, r - 1, b - 1, light);
        return;
    }
    const QColor window = palette.color(QPalette::Base);
    // Dark covers the whole rim, then the bottom row and right column are redrawn in Base, so the
    // shadow stays only on the top and left.
    Box(p, l - 1, t - 1, r, b, palette.color(QPalette::Dark));
    p.setPen(window);
    p.drawLine(l - 1, b, r, b);
    p.drawLine(r, t - 1, r, b);
    Box(p, l, t, r - 1, b - 1, face);
    Box(p, l + 1, t + 1, r - 2, b - 2, window);
}

void PaintFormCheckBox(QPainter& p, const QRect& r, bool checked, bool down, bool enabled, bool focused,
                       const QString& caption, const QPalette& palette)
{
    const QColor face = palette.color(QPalette::Button), window = palette.color(QPalette::Base);
    Box(p, r.left(), r.top(), r.right(), r.bottom(), face);
    const int side = r.height();
    const QColor light(128 + face.red() / 2, 128 + face.green() / 2, 128 + face.blue() / 2);
    Box(p, r.left(), r.top(), r.left() + side - 1, r.top() + side - 1, light);
    // While pressed or disabled, the box's inside shows the face instead of Base.
    Box(p, r.left() + 2, r.top() + 2, r.left() + side - 3, r.top() + side - 3, down || !enabled ? face : window);
    const QColor symbol = enabled ? palette.color(QPalette::WindowText) : palette.color(QPalette::Dark);
    if (checked) {
        // The tick, centred in the box.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is side/8 wide and at least 2: 2 for a 16-pixel box, 3 for a 24-pixel one.
        p.setPen(QPen(symbol, std::max(2.0, side / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF o(r.left(), r.top());
        // The tick's points are fractions of the box side, so it scales with the control's height.
        const QPointF tick[3] = {o + QPointF(side * 0.27, side * 0.52), o + QPointF(side * 0.43, side * 0.68),
                                 o + QPointF(side * 0.73, side * 0.32)};
        p.drawPolyline(tick, 3);
        p.restore();
    }
    const QRect area(QPoint(r.left() + side + 4, r.top()), QPoint(r.right() - 2, r.bottom()));
    const QRect text = area.adjusted(1, 0, 0, 0);
    if (!enabled) {
        p.setPen(window);
        p.drawText(text.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, caption);
    }
    p.setPen(symbol);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, caption);
    // The rectangle is pulled in by one pixel because a 1-pixel pen draws one past the right and
    // bottom edges.
    if (focused) {
        p.setPen(QPen(symbol, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

// 19 pixels per step plus 10: three steps give 67.
int StepIndicatorWidth(int steps) { return steps * 19 + 10; }

void PaintStepIndicator(QPainter& p, int right, int steps, int step, const QPalette& palette)
{
    // With one step or none, nothing is drawn.
    if (steps <= 1)
        return;
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor window = palette.color(QPalette::Base);
    // The highlight box starts 7 pixels left of its number. With 3 steps, width 67 and step 2, the
    // box spans 19..39 and the number "2" sits at x 26.
    const int b = right - (steps - step) * 19 - 29;
    Box(p, b, 2, b + 20, 22, shadow);
    Box(p, b + 2, 4, b + 18, 7, window);
    for (int r = 7; r <= 19; ++r)
        Box(p, b + 2, r, b + 18, r + 1, QColor::fromRgb((Packed(window) - std::uint32_t(r - 7) * 0x020202u) & 0xFFFFFF));
    p.setFont(StepFont());
    for (int i = 1; i <= steps; ++i) {
        const int x = right - steps * 19 - 3 + (i - 1) * 19;
        // Only the current step's number gets the text colour and the white halo; the others are
        // shadow grey.
        DrawText(p, x, 4, QString::number(i), i == step ? palette.color(QPalette::WindowText) : shadow, i == step);
    }
}

void PaintFormBackground(QPainter& p, int width, int height, int buttonsTop, const QPalette& palette)
{
    const QColor face = palette.color(QPalette::Button);
    // Lighter or darker by amount per channel; the other way when two channels would clip.
    const auto shade = [&](int amount, bool darker) {
        const int c[3] = {face.red(), face.green(), face.blue()};
        int clipped = 0;
        for (int v : c)
            clipped += darker ? v - amount < 0 : v + amount > 255;
        if (clipped >= 2)
            darker = !darker;
        int out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = std::clamp(darker ? c[i] - amount : c[i] + amount, 0, 255);
        return QColor(out[0], out[1], out[2]);
    };
    Box(p, 0, 0, width, height, shade(8, false));
    const QRect inner(QPoint(8, 25), QPoint(width - 9, buttonsTop - 10));
    Box(p, inner.left(), inner.top(), inner.right(), inner.bottom(), face);
    QPen dots(shade(16, true), 1, Qt::DotLine);
    p.setPen(dots);
    // An opaque background makes the dotted line's gaps show the face.
    p.setBackground(face);
    p.setBackgroundMode(Qt::OpaqueMode);
    // Two nested rectangles give a two-pixel dotted frame; -i-1 keeps the pen's extra right and
    // bottom pixel inside the panel.
    for (int i = 0; i < 2; ++i)
        p.drawRect(inner.adjusted(i, i, -i - 1, -i - 1));
    p.setBackgroundMode(Qt::TransparentMode);
}

TLinkRow::TLinkRow(const QString& text, const QString& url, QWidget* window) : QLabel(text, window), fUrl(url)
{
    setObjectName(QStringLiteral("FLinkRow"));
    // Plain text format, and mouse tracking so hovering updates without a button held.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    // The filter on the window lets this row draw its line across the whole window.
    window->installEventFilter(this);
}

QRect TLinkRow::TextRect() const
{
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(text());
    // 15 pixels from the window's right edge.
    const int x = parentWidget()->width() - w - 15 - this->x();
    return {x, 0, w, fm.height()};
}

QColor TLinkRow::LineColour(const QColor& face, const QColor& dark, int j, int n)
{
    // A linear blend from face at j = 0 towards dark at j = n. Face 240, dark 100, j 200 of 400
    // gives 170.
    const auto mix = [&](int f, int d) { return f + (d - f) * j / n; };
    return {mix(face.red(), dark.red()), mix(face.green(), dark.green()), mix(face.blue(), dark.blue())};
}

bool TLinkRow::eventFilter(QObject* watched, QEvent* event)
{
    // The line runs across the whole window, under this row's text.
    if (watched == parentWidget() && event->type() == QEvent::Paint && isVisible()) {
        auto* window = parentWidget();
        QPainter p(window);
        const QColor face = palette().color(QPalette::Button), dark = palette().color(QPalette::Shadow);
        // The line sits 5 pixels below the row's top and stops 5 pixels short of the window's
        // right edge.
        const int y = this->y() + 5, n = window->width() - 5;
        for (int j = 0; j < n; ++j) {
            p.setPen(LineColour(face, dark, j, n));
            p.drawPoint(j, y);
        }
    }
    return QLabel::eventFilter(watched, event);
}

void TLinkRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = TextRect();
    // Only the text's rectangle is filled with the face. As a child painted after its window, this
    // breaks the window's line behind the text.
    p.fillRect(r, palette().color(QPalette::Button));
    p.setFont(font());
    p.setPen(fIn ? QColor(0x80, 0x00, 0x90) : palette().color(QPalette::Shadow));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text());
}

void TLinkRow::SetIn(bool in)
{
    // Returning early avoids resetting the cursor and repainting on every mouse move.
    if (in == fIn)
        return;
    fIn = in;
    setCursor(in ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TLinkRow::mouseMoveEvent(QMouseEvent* event)
{
    // Hover counts only over the text's rectangle, not the whole label.
    SetIn(TextRect().contains(event->position().toPoint()));
    QLabel::mouseMoveEvent(event);
}

void TLinkRow::leaveEvent(QEvent* event)
{
    SetIn(false);
    QLabel::leaveEvent(event);
}

void TLinkRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the release point is tested; the link fires with the stored URL.
    if (event->button() == Qt::LeftButton && TextRect().contains(event->position().toPoint()))
        emit linkActivated(fUrl);
    QLabel::mouseReleaseEvent(event);
}

TStepIndicator::TStepIndicator(int steps, int step, QWidget* parent) : QWidget(parent), fSteps(steps), fStep(step)
{
    setObjectName(QStringLiteral("FSteps"));
    // The height is 24, enough for the highlight box that reaches y 22.
    setFixedSize(StepIndicatorWidth(steps), 24);
}

void TStepIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintStepIndicator(p, width(), fSteps, fStep, palette());
}

} // namespace krl
