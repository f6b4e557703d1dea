// The view controls of the 3D picture window: the ten view fields, the track
// bars, the plane buttons, the direction buttons, zoom, the mouse wheel and
// Rescale. They write the view state and redraw once the window is open.

#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "controls/ERombBtn.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

QString FixedDecimals(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

double* ViewComponent(int field)
{
    VectorType* v = field <= 3 ? &LookAtPoint3D : field <= 6 ? &EyePoint3D : &RotationVector3D;
    const int c = (field - 1) % 3;
    return c == 0 ? &v->x : c == 1 ? &v->y : &v->z;
}

// The hourglass while a control works, also when it ends by an exception.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

void TPlotGeometrie3D::SetField(int field, const QString& text)
{
    Writing = true;
    Edit[field]->setText(text);
    Edit[field]->setCursorPosition(0); // a text longer than the field shows its first digits
    Writing = false;
}

void TPlotGeometrie3D::EditChange(int field)
{
    if (Writing || field < 1 || field > 10 || (field >= 7 && field <= 9))
        return;
    const double value = StrToReal(Edit[field]->text());
    if (field == 10)
        ViewAngle3D = value * M_PI / 180;
    else
        *ViewComponent(field) = value;
    ViewFlags3D[12] = true;
    if (!SchermGeopend)
        return;
    // The Z look-at field shows the hourglass while the picture is redrawn.
    std::optional<TWaitCursor> wait;
    if (field == 3)
        wait.emplace();
    Redraw();
}

void TPlotGeometrie3D::RotationEditExit(int field)
{
    const double value = std::clamp(StrToReal(Edit[field]->text()), -1.0, 1.0);
    SetField(field, FixedDecimals(value, 3));
    *ViewComponent(field) = value;
    if (StrToReal(Edit[7]->text()) == 0 && StrToReal(Edit[8]->text()) == 0 && StrToReal(Edit[9]->text()) == 0)
        SetField(9, FixedDecimals(0.001, 3));
    // The component stays in force, as the field shows it, until Rescale or
    // the plot options set the axis directions.
    ViewFlags3D[size_t(field - 1)] = true;
    ViewFlags3D[12] = true;
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::TrackBarChange(int bar)
{
    if (bar < 3 || bar > 11)
        return;
    TWaitCursor wait;
    const int position = TrackBar[bar]->value();
    if (bar >= 6) {
        // Look-at (6..8) and eye (9..11): the base times -4 to 6.
        const int field = bar - 5;
        const VectorType& saved = field <= 3 ? SavedLookAtPoint3D : SavedEyePoint3D;
        const int c = (field - 1) % 3;
        const double base = c == 0 ? saved.x : c == 1 ? saved.y : saved.z;
        SetField(field, FixedDecimals(base + position * base, 3));
        EditChange(field);
        return;
    }
    // Rotation vector (3..5): -1 to 1 in steps of 0.2.
    const int field = bar + 4;
    const double value = (position - 5) / 5.0;
    SetField(field, FixedDecimals(value, 3));
    *ViewComponent(field) = StrToReal(Edit[field]->text());
    ViewFlags3D[size_t(field - 1)] = true;
    ViewFlags3D[12] = true;
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::TrackBar12Change(int position)
{
    const double step = PreviousViewAngle3D / 16;
    const int a = std::abs(position - 15);
    double angle = position > 15 ? PreviousViewAngle3D + a * step : PreviousViewAngle3D - a * step;
    if (angle <= step)
        angle = step;
    ViewAngle3D = angle;
    SetField(10, FixedDecimals(angle * 180 / M_PI, 3));
    EditChange(10);
}

void TPlotGeometrie3D::PlaneClick(int button)
{
    // Front views along an axis, from the eye point and angle of a second ago.
    const QString angle = FixedDecimals(StrToReal(AlfaOorspr) * 1.8, 3);
    // 0.00001 without the trailing zero of six decimals, so that it fits its field.
    const QString nearZero = FixedDecimals(0.00001, 5);
    switch (button) {
    case 4: // X-Y
        SetField(4, FixedDecimals(0, 4));
        SetField(5, FixedDecimals(0, 4));
        SetField(6, Edit6Oorspr);
        SetField(10, angle);
        SetField(3, nearZero);
        SetField(7, QStringLiteral("0"));
        SetField(8, QStringLiteral("-1"));
        SetField(9, QStringLiteral("1"));
        for (int f = 1; f <= 9; ++f)
            *ViewComponent(f) = StrToReal(Edit[f]->text());
        // The rotation vector shown is the one in force: the x axis level.
        ViewFlags3D[6] = ViewFlags3D[7] = ViewFlags3D[8] = true;
        break;
    case 5: // X-Z
        SetField(4, nearZero);
        SetField(5, Edit5Oorspr);
        SetField(6, nearZero);
        SetField(10, angle);
        for (int f = 4; f <= 6; ++f)
            *ViewComponent(f) = StrToReal(Edit[f]->text());
        break;
    case 6: // Y-Z
        SetField(4, Edit4Oorspr);
        SetField(5, nearZero);
        SetField(6, nearZero);
        SetField(10, angle);
        for (int f = 4; f <= 6; ++f)
            *ViewComponent(f) = StrToReal(Edit[f]->text());
        break;
    default:
        return;
    }
    ViewAngle3D = StrToReal(Edit[10]->text()) * M_PI / 180;
    ViewFlags3D[12] = true;
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::DirectionClick(int direction)
{
    TWaitCursor wait;
    for (int d = 0; d < 4; ++d)
        if (d != direction)
            TellerKlik[d] = 1;
    const int n = TellerKlik[direction]++;
    switch (direction) {
    case rbLeft: PanX3D -= n * PanStepX3D; break;
    case rbRight: PanX3D += n * PanStepX3D; break;
    case rbUp: PanY3D -= n * PanStepY3D; break;
    default:
        PanY3D += n * PanStepY3D;
        ViewFlags3D[12] = true;
        break;
    }
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::ShowZoom()
{
    ZoomLabel->setText(ZoomFactor3D > 1 ? LoadUIText(741) + FixedDecimals(ZoomFactor3D, 3) : QString());
    SpeedButton9->setEnabled(ZoomFactor3D > 1);
    ZoomOut1->setEnabled(ZoomFactor3D > 1);
    LayoutPicture();
}

void TPlotGeometrie3D::ZoomIn()
{
    // Bounded: the image is the scroll box times the factor.
    if (ZoomFactor3D >= MaxZoomFactor3D)
        return;
    ZoomFactor3D = std::min(ZoomFactor3D * 1.25, MaxZoomFactor3D);
    ShowZoom();
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::ZoomOut()
{
    ZoomFactor3D = std::max(1.0, ZoomFactor3D / 1.25);
    if (std::abs(ZoomFactor3D - 1) < 1e-9)
        ZoomFactor3D = 1;
    ShowZoom();
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::MouseWheel(bool down)
{
    QSlider* bar = TrackBar12;
    if (down ? bar->value() > bar->minimum() : bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + (down ? -1 : 1));
        return;
    }
    Rescale();
}

void TPlotGeometrie3D::Rescale()
{
    // The bars go back without their handlers: the automatic view follows.
    for (int b = 3; b <= 12; ++b) {
        TrackBar[b]->blockSignals(true);
        TrackBar[b]->setValue(b == 12 ? 15 : b <= 5 ? 5 : 0);
        TrackBar[b]->blockSignals(false);
    }
    if (!AlfaOorspr.isEmpty())
        SetField(10, AlfaOorspr);
    for (int i = 0; i <= 9; ++i)
        ViewFlags3D[size_t(i)] = false;
    // The picture is back where it started: so are the counts of the direction
    // clicks, and clicks one way and as many back bring it back again.
    std::fill(std::begin(TellerKlik), std::end(TellerKlik), 1);
    PanX3D = InitialPanX3D;
    PanY3D = InitialPanY3D;
    ZoomFactor3D = 1;
    ShowZoom();
    // The automatic view comes back, and with it into the fields: every
    // command after this starts from the view shown.
    ViewFlags3D[12] = false;
    ViewFlags3D[11] = true;
    if (SchermGeopend)
        Redraw();
}
