/*
 * Draws the caption three times, first in the shadow colour at the shadow offset, then in the
 * highlight colour at the highlight offset, then in the font colour with no offset. All three
 * copies are moved by one common amount so that none lands at negative coordinates. Depth and
 * direction setters switch the style to esCustom, and highlight and shadow colour setters switch
 * the scheme to csCustom. BChangingStyle and BChangingScheme stop that switch while a style preset
 * or a scheme is being applied. In button mode, mouse press, move and release swap between
 * esSunken and esRaised, and a release can fire Click.
 */
#include "controls/LBLEFFCT.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Converts the whole-degree angle for std::cos and std::sin in SetAngle.
constexpr double DDegToRad = M_PI / 180.0;

// Truncation toward zero.
int Tr(double v)
{
    // Tr(2.7) gives 2 and Tr(-2.7) gives -2, so the mirrored corner terms in paintEvent drop the
    // same fraction on both sides.
    return static_cast<int>(v);
}

bool InsideClient(const QWidget* w, QPoint p)
{
    // The right and bottom edges are inclusive, so a point at exactly width() or height() still
    // counts as inside.
    return p.x() >= 0 && p.y() >= 0 && p.x() <= w->width() && p.y() <= w->height();
}

} // namespace

QPoint EffectOffset(TEffectDirection d)
{
    // Indexed by TEffectDirection: edNone is (0,0), then edUp (0,-1) and on clockwise, with y
    // growing downward. The nine entries match the nine enumerators, so d must be one of them.
    static const QPoint offsets[] = {{0, 0},  {0, -1}, {1, -1},  {1, 0},  {1, 1},
                                     {0, 1},  {-1, 1}, {-1, 0},  {-1, -1}};
    return offsets[d];
}

TLabelEffect::TLabelEffect(QWidget* parent)
    : TCustomLabel(parent)
{
    const QColor grey(0x80, 0x80, 0x80);
    // Rows are indexed by TColourScheme and hold Highlight, Shadow, Text in that order, so
    // csWindows gives a white highlight, a black shadow and grey text.
    ClrSchemes = {{
        {Qt::white, Qt::black, grey},                                    // csCustom
        {Qt::white, grey, Qt::black},                                    // csText
        {Qt::white, Qt::black, grey},                                    // csWindows
        {Qt::white, Qt::black, QColor(0xC0, 0xC0, 0xC0)},                // csEmbossed
        {QColor(0xFF, 0xFF, 0x00), Qt::black, QColor(0x80, 0x80, 0x00)}, // csGold
        {QColor(0x00, 0xFF, 0xFF), QColor(0x00, 0x00, 0x80), QColor(0x00, 0x80, 0x80)}, // csSteel
    }};
    // The size stays fixed; paintEvent places every offset copy inside the widget rectangle.
    SetAutoSize(false);
    SetTransparent(true);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(20);
    setFont(f);
    SetFontColor(grey);
}

void TLabelEffect::SetDepthHighlight(int v)
{
    // Out-of-range depths are clamped, for example 15 becomes 10, and the early return compares
    // the clamped value.
    v = std::clamp(v, 0, 10);
    if (v == FDepthHighlight)
        return;
    FDepthHighlight = v;
    // A manual change leaves the preset by switching to esCustom, except while SetEffectStyle is
    // applying a preset through this setter.
    if (!BChangingStyle)
        SetEffectStyle(esCustom);
    update();
}

void TLabelEffect::SetDepthShadow(int v)
{
    v = std::clamp(v, 0, 10);
    if (v == FDepthShadow)
        return;
    FDepthShadow = v;
    if (!BChangingStyle)
        SetEffectStyle(esCustom);
    update();
}

void TLabelEffect::SetDirectionHighlight(TEffectDirection v)
{
    if (v == FDirectionHighlight)
        return;
    FDirectionHighlight = v;
    if (!BChangingStyle)
        SetEffectStyle(esCustom);
    update();
}

void TLabelEffect::SetDirectionShadow(TEffectDirection v)
{
    if (v == FDirectionShadow)
        return;
    FDirectionShadow = v;
    if (!BChangingStyle)
        SetEffectStyle(esCustom);
    update();
}

void TLabelEffect::SetColourHighlight(const QColor& v)
{
    if (v == FColourHighlight)
        return;
    FColourHighlight = v;
    // Keeps the custom row in step, so SchemeColours(csCustom) reports the latest manual colour.
    ClrSchemes[csCustom].Highlight = v;
    if (!BChangingScheme)
        SetColourScheme(csCustom);
    update();
}

void TLabelEffect::SetColourShadow(const QColor& v)
{
    if (v == FColourShadow)
        return;
    FColourShadow = v;
    ClrSchemes[csCustom].Shadow = v;
    if (!BChangingScheme)
        SetColourScheme(csCustom);
    update();
}

void TLabelEffect::SetColourScheme(TColourScheme v)
{
    if (v == FColourScheme)
        return;
    // Stops the colour setters below from switching the scheme back to csCustom partway through.
    BChangingScheme = true;
    FColourScheme = v;
    // Taken by value so that writes into the custom row during the setters below cannot alter the
    // colours being applied.
    const TSchemeColours scheme = ClrSchemes[v];
    SetColourHighlight(scheme.Highlight);
    SetFontColor(scheme.Text);
    SetColourShadow(scheme.Shadow);
    // A fixed scheme also becomes the custom row, so later single-colour edits start from its
    // colours.
    if (v != csCustom)
        ClrSchemes[csCustom] = scheme;
    BChangingScheme = false;
    update();
}

void TLabelEffect::SetEffectStyle(TEffectStyle v)
{
    if (v == FEffectStyle)
        return;
    // Sets both guards, so the preset setters keep this style and the highlight setter keeps the
    // scheme.
    BChangingStyle = true;
    BChangingScheme = true;
    FEffectStyle = v;
    // Resets the highlight to the scheme's colour, which undoes the colour swap made by esFlying.
    SetColourHighlight(ClrSchemes[FColourScheme].Highlight);
    const auto preset = [this](TEffectDirection dh, TEffectDirection ds, int h, int s) {
        SetDirectionHighlight(dh);
        SetDirectionShadow(ds);
        SetDepthHighlight(h);
        SetDepthShadow(s);
    };
    // esRaised and esSunken leave button mode as it is, so a button label can sink and rise; the
    // other styles turn button mode off.
    switch (v) {
    case esNone:
        preset(edNone, edNone, 0, 0);
        SetAsButton(false);
        break;
    case esCustom:
        SetAsButton(false);
        break;
    case esRaised:
        preset(edUpLeft, edDownRight, 1, 1);
        break;
    case esSunken:
        preset(edDownRight, edUpLeft, 1, 1);
        break;
    case esShadow:
        preset(edNone, edDownRight, 0, 2);
        SetAsButton(false);
        break;
    case esFlying:
        preset(edDownRight, edDownRight, 1, 5);
        // Flying draws the highlight copy in the shadow colour, which gives one colour at depths 1
        // and 5.
        SetColourHighlight(ClrSchemes[FColourScheme].Shadow);
        SetAsButton(false);
        break;
    }
    BChangingStyle = false;
    BChangingScheme = false;
    update();
}

void TLabelEffect::SetAsButton(bool v)
{
    if (v == FAsButton)
        return;
    FAsButton = v;
    // Button mode starts raised; the esRaised case does not call SetAsButton, so no loop arises.
    if (v)
        SetEffectStyle(esRaised);
}

void TLabelEffect::SetAngle(int v)
{
    // Wraps into 0..359: -90 becomes 270 and 725 becomes 5.
    v = ((v % 360) + 360) % 360;
    if (v == FAngle)
        return;
    FAngle = v;
    DCosAngle = std::cos(v * DDegToRad);
    DSinAngle = std::sin(v * DDegToRad);
    // Rotated text is always left-justified.
    if (v != 0)
        SetAlignment(taLeftJustify);
    update();
}

void TLabelEffect::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPoint offH = EffectOffset(FDirectionHighlight);
    const QPoint offS = EffectOffset(FDirectionShadow);
    // c is the most negative offset, or 0, and is used for both x and y. For a raised style with
    // depth 1, c is -1, so the highlight is drawn at (0,0), the text at (1,1) and the shadow at
    // (2,2).
    const int c = std::min({0, offH.x() * FDepthHighlight, offS.x() * FDepthShadow,
                            offH.y() * FDepthHighlight, offS.y() * FDepthShadow});

    // At most 256 characters are drawn.
    const QString caption = text().left(256);
    p.setFont(font());
    const QFontMetrics fm(font());
    const bool rotated = FAngle != 0;
    const double cs = DCosAngle;
    const double sn = DSinAngle;
    int h = 0, tw = 0, th = 0, X0 = 0, Y0 = 0;
    if (rotated) {
        // h is half the width of the caption plus three spaces; the text turns about the point
        // (h,h).
        h = fm.horizontalAdvance(caption + QStringLiteral("   ")) / 2;
        tw = fm.horizontalAdvance(caption);
        th = fm.height();
        // Top-left corner of the unrotated text box, chosen so that its centre lands on (h,h). At
        // 90 degrees this gives X0 = h - th/2 and Y0 = h + tw/2.
        X0 = h - Tr(tw / 2.0 * cs) - Tr(th / 2.0 * sn);
        Y0 = h + Tr(tw / 2.0 * sn) - Tr(th / 2.0 * cs);
    }

    if (!Transparent()) {
        if (!rotated) {
            p.fillRect(rect(), Color());
        } else {
            // The background is 7 pixels wider and 5 taller than the text, and its corners turn
            // about (h,h) with the same formulas.
            const double q = tw + 7;
            const double r = th + 5;
            const QPolygon poly({
                {h - Tr(q / 2 * cs) - Tr(r / 2 * sn), h + Tr(q / 2 * sn) - Tr(r / 2 * cs)},
                {h + Tr(q / 2 * cs) - Tr(r / 2 * sn), h - Tr(q / 2 * sn) - Tr(r / 2 * cs)},
                {h + Tr(q / 2 * cs) + Tr(r / 2 * sn), h - Tr(q / 2 * sn) + Tr(r / 2 * cs)},
                {h - Tr(q / 2 * cs) + Tr(r / 2 * sn), h + Tr(q / 2 * sn) + Tr(r / 2 * cs)},
            });
            p.setPen(Qt::black);
            p.setBrush(Color());
            p.drawPolygon(poly);
            p.setBrush(Qt::NoBrush);
        }
    }

    struct Pass {
        QColor color;
        QPoint offset;
    };
    // Later passes paint over earlier ones, so the text ends on top and the highlight covers the
    // shadow.
    const Pass passes[] = {
        {FColourShadow, offS * FDepthShadow},
        {FColourHighlight, offH * FDepthHighlight},
        {FontColor(), QPoint(0, 0)},
    };
    const int flags = TextFlags() | Qt::TextWordWrap;
    for (const Pass& pass : passes) {
        p.setPen(pass.color);
        const QPoint shift = pass.offset - QPoint(c, c);
        if (!rotated) {
            p.drawText(rect().translated(shift), flags, caption);
        } else {
            p.save();
            p.translate(X0 + shift.x(), Y0 + shift.y());
            // Negated because QPainter::rotate turns clockwise on screen, while a positive FAngle
            // turns the text counter-clockwise.
            p.rotate(-FAngle);
            // The baseline sits at the ascent, so the translated origin is the top-left of the
            // text.
            p.drawText(0, fm.ascent(), caption);
            p.restore();
        }
    }
}

void TLabelEffect::mousePressEvent(QMouseEvent* e)
{
    // Outside button mode the base label handles the mouse.
    if (!FAsButton) {
        TCustomLabel::mousePressEvent(e);
        return;
    }
    FClick.Press(e);
    // Only an enabled label sinks, and only for the left button; FClick.Press still receives every
    // press.
    if (e->button() == Qt::LeftButton && isEnabled() && FEffectStyle != esSunken)
        SetEffectStyle(esSunken);
    e->accept();
}

void TLabelEffect::mouseMoveEvent(QMouseEvent* e)
{
    if (!FAsButton) {
        TCustomLabel::mouseMoveEvent(e);
        return;
    }
    // Only while the left button alone is held with no modifiers: the label looks sunken inside
    // and raised once the pointer leaves.
    if (e->buttons() == Qt::LeftButton && e->modifiers() == Qt::NoModifier)
        SetEffectStyle(InsideClient(this, e->position().toPoint()) ? esSunken : esRaised);
    e->accept();
}

void TLabelEffect::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FAsButton) {
        TCustomLabel::mouseReleaseEvent(e);
        return;
    }
    // The click result is taken before the style changes.
    const bool click = FClick.Release(e, this);
    // After a release outside, the style stays as the last mouse move left it.
    if (InsideClient(this, e->position().toPoint()))
        SetEffectStyle(esRaised);
    // Click runs after the label is raised again.
    if (click)
        Click();
    e->accept();
}
