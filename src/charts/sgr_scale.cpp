/*
 * Maps values along one axis to pixels and back, and computes the ticks. ChangeMinMax runs
 * SetLimits, CalcScaleFactor, CalcTicks and CalcTicksPos in that order, because each step reads
 * what the one before stored; SetLine redoes only the factor and the positions. Ticks lie either
 * on a decimal grid, kept as integers scaled by IntFactor, or as fractions 0..1 of the line when
 * labels are off or adjustment is disabled. ShiftBy moves the limits by pixels or by value and
 * carries the old tick phase over unless the shift exceeds one interval.
 */
#include "charts/sgr_scale.h"

#include "charts/PlotGeometry.h"

#include "app/NumberFormat.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

QString FormatTickLabel(const QString& Format, double Value)
{
    return FormatFloatPattern(Format, Value);
}

// ---- line attributes -------------------------------------------------------

void Tsp_CustomLineAttr::SetColor(const QColor& v)
{
    // Notifies even when the colour is unchanged, so OnChange listeners see repeated calls.
    if (fColor != v)
        fColor = v;
    NotifyChange();
}

void Tsp_CustomLineAttr::SetStyle(Qt::PenStyle v)
{
    if (fStyle != v)
        fStyle = v;
    NotifyChange();
}

void Tsp_CustomLineAttr::SetWidth(int v)
{
    // A negative width becomes 0 and so reaches the pen as a cosmetic one-pixel line.
    v = std::clamp(v, 0, 65535);
    if (fWidth != v)
        fWidth = v;
    NotifyChange();
}

void Tsp_CustomLineAttr::SetVisible(bool v)
{
    if (fVisible != v)
        fVisible = v;
    NotifyChange();
}

void Tsp_CustomLineAttr::Assign(const Tsp_CustomLineAttr& Source)
{
    if (&Source == this)
        return;
    // Equal attributes return without notifying, unlike the single setters.
    if (fColor == Source.fColor && fStyle == Source.fStyle && fWidth == Source.fWidth && fVisible == Source.fVisible)
        return;
    fColor = Source.fColor;
    fStyle = Source.fStyle;
    fWidth = Source.fWidth;
    fVisible = Source.fVisible;
    NotifyChange();
}

void Tsp_CustomLineAttr::SetPenAttr(QPainter& p) const
{
    // Flat caps end a line exactly at its end points instead of extending it by half the width.
    QPen pen(fColor, fWidth, fStyle, Qt::FlatCap, Qt::MiterJoin);
    if (fWidth <= 1)
        pen.setWidth(0); // cosmetic, one pixel on every device
    p.setPen(pen);
    // The pen draws over the existing pixels, whatever mode the painter had before.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Tsp_CustomLineAttr::NotifyChange()
{
    if (OnChange)
        OnChange(this);
}

// ---- scale -----------------------------------------------------------------

Tsp_Scale::Tsp_Scale(int Flags) : fFlags(Flags)
{
    // Gives valid limits and ticks before SetLine; the line length is still the default 25.
    ChangeMinMax(0, 10);
}

Tsp_Scale::~Tsp_Scale() = default;

void Tsp_Scale::ChangeMinMax(double aMin, double aMax)
{
    SetLimits(aMin, aMax);
    CalcScaleFactor();
    CalcTicks();
    CalcTicksPos();
}

void Tsp_Scale::SetLine(int oX, int oY, int lLen)
{
    // A zero length would make the pixels-per-value factor zero and P2V divide by it.
    if (lLen == 0)
        lLen = 1;
    lLen = std::abs(lLen);
    if (fO == QPoint(oX, oY) && fLen == lLen)
        return;
    fO = QPoint(oX, oY);
    fLen = lLen;
    CalcScaleFactor();
    CalcTicksPos();
}

void Tsp_Scale::SetFlag(int Index, bool Value)
{
    if (GetFlag(Index) == Value)
        return;
    if (Value)
        fFlags |= 1 << Index;
    else
        fFlags &= ~(1 << Index);
    // Subclasses react through FlagChanged; the base hook does nothing, so no scale data is
    // recomputed here.
    FlagChanged(Index, Value);
}

bool ScaleLimits(double& aMin, double& aMax)
{
    if (!std::isfinite(aMin) || !std::isfinite(aMax))
        return false;
    const double lo = std::min(aMin, aMax), hi = std::max(aMin, aMax);
    aMin = lo;
    aMax = hi;
    // Example: 3 and 3 become 3..4; 50 and 50 become 49.5..55 (max 50+5, min 55-5.5).
    if (aMin == aMax) {
        const double v = aMin;
        if (std::fabs(v) < 10) {
            aMax = v + 1;
            aMin = aMax - 1;
        } else {
            aMax = v + std::fabs(v) / 10;
            aMin = aMax - std::fabs(aMax) / 10;
        }
    }
    const double interval = aMax - aMin;
    // Finite limits far apart, such as -1e308 and 1e308, give an infinite interval and so false.
    return std::isfinite(interval) && interval > 0;
}

void Tsp_Scale::SetLimits(double aMin, double aMax)
{
    // Limits that are no numbers leave the scale as it was.
    if (!std::isfinite(aMin) || !std::isfinite(aMax))
        return;
    fMin = aMin;
    fMax = aMax;
    if (ScaleLimits(fMin, fMax)) {
        fInterval = fMax - fMin;
    } else {
        // Beyond the range of doubles: fall back to the construction limits.
        fMin = 0;
        fMax = 10;
        fInterval = 10;
    }
    // log10 of the interval (2.302585… is ln 10). Interval 10 gives e=1 and IntFactor 1; interval
    // 0.5 gives e=-1 and IntFactor 100; interval 250 gives e=2 and IntFactor 0.1. So the integer
    // grid step is 10^(e-1) in values.
    const double q = std::log(fInterval) / 2.30258509299405;
    const int e = static_cast<int>(std::floor(q));
    IntFactor = e <= 0 ? std::pow(10.0, 1 - e) : 1.0 / std::pow(10.0, e - 1);
    IMin = std::ceil(fMin * IntFactor);
    IMax = std::floor(fMax * IntFactor);
}

void Tsp_Scale::CalcScaleFactor()
{
    if (!Inversed()) {
        // Example: length 25 over interval 10 gives 2.5 pixels per value, or -2.5 when vertical,
        // because screen y grows downward from the origin.
        fM = fLen / fInterval;
        fOVal = fMin;
    } else {
        fM = -fLen / fInterval;
        fOVal = fMax;
    }
    if (IsVertical()) {
        fOPos = fO.y();
        fM = -fM;
    } else {
        fOPos = fO.x();
    }
}

void Tsp_Scale::CalcTicks()
{
    rTksCount = fTicksCount;
    if (fTicksCount == 0)
        return;
    // Fraction mode: 5 ticks give 0, 0.25, 0.5, 0.75 and 1 of the line.
    if (TicksAsFractions()) {
        for (int i = 0; i < fTicksCount; ++i)
            fTksDbl[std::size_t(i)] = fTicksCount > 1 ? double(i) / (fTicksCount - 1) : 0.0;
        return;
    }
    const double span = IMax - IMin;
    // Spans over a million grid units give no ticks rather than a step search.
    if (!std::isfinite(span) || span < 0 || span > 1e6) {
        rTksCount = 0;
        return;
    }
    const int a = static_cast<int>(RoundHalfEven(span));
    if (fTicksCount < 2) {
        IStep = std::max(a, 1);
        rTksCount = 1;
    } else {
        // Example: limits 0..10 give IMin 0, IMax 10 and a=10; 5 ticks give IStep 10/4=2 and 6
        // ticks 0, 2, …, 10. With 100 ticks over a=40, IStep starts at 1 (41 ticks) and grows to 2
        // (21 ticks).
        IStep = std::max(a / (fTicksCount - 1), 1);
        // A step too fine for 21 ticks grows until the whole range fits.
        while (a / IStep + 1 > MaxTicks)
            ++IStep;
        rTksCount = a / IStep + 1;
    }
    const double start = Inversed() ? IMax : IMin;
    const double step = Inversed() ? -IStep : IStep;
    for (int i = 0; i < rTksCount; ++i)
        fTksDbl[std::size_t(i)] = std::trunc(start + step * i) / IntFactor;
}

void Tsp_Scale::CalcTicksPos()
{
    if (fTicksCount == 0)
        rTksCount = 0;
    for (int i = 0; i < rTksCount; ++i) {
        int pos;
        if (TicksAsFractions()) {
            const int d = static_cast<int>(RoundHalfEven(fLen * fTksDbl[std::size_t(i)]));
            pos = IsVertical() ? fOPos - d : fOPos + d;
            // Clamped to ±PixelLimit, so the value fits the 16-bit position array.
            pos = std::clamp(pos, -PixelLimit, PixelLimit);
        } else {
            pos = V2P(fTksDbl[std::size_t(i)]);
        }
        fTksPos[std::size_t(i)] = static_cast<std::int16_t>(pos);
    }
}

int Tsp_Scale::V2P(double V) const
{
    double x = fOPos + (V - fOVal) * fM;
    // NaN goes to +PixelLimit; the result rounds half to even, so 2.5 gives 2.
    if (std::isnan(x) || x > PixelLimit)
        x = PixelLimit;
    else if (x < -PixelLimit)
        x = -PixelLimit;
    return static_cast<int>(RoundHalfEven(x));
}

void Tsp_Scale::V2PArray(const double* V, int n, int* P) const
{
    // Folds the origin terms into one offset. The negated test also catches NaN, and under the
    // default rounding mode nearbyint rounds half to even like V2P.
    const double o = fOPos - fOVal * fM;
    for (int i = 0; i < n; ++i) {
        double x = o + V[i] * fM;
        if (!(x <= PixelLimit))
            x = PixelLimit; // above the limit, or no number
        else if (x < -PixelLimit)
            x = -PixelLimit;
        P[i] = static_cast<int>(std::nearbyint(x));
    }
}

double Tsp_Scale::P2V(int P) const
{
    // The inverse of V2P, without clamping.
    return (P - fOPos) / fM + fOVal;
}

void Tsp_Scale::ScrollBy(int delta)
{
    ShiftBy(true, delta, 0);
}

void Tsp_Scale::ShiftBy(bool ByPixels, int dPix, double dVal)
{
    double dp = dPix;
    // Example: 2.5 pixels per value and dPix 5 give dVal 2, so limits 0..10 become 2..12; on a
    // vertical scale fM is negative and the values move the other way.
    if (ByPixels)
        dVal = dPix / fM;
    else
        dp = dVal * fM;
    if (dVal == 0 || !std::isfinite(dVal))
        return;
    fMin += dVal;
    fMax = fMin + fInterval;
    fOVal = Inversed() ? fMax : fMin;
    IMin = std::ceil(fMin * IntFactor);
    IMax = std::floor(fMax * IntFactor);
    // A shift beyond one interval, or a scale without ticks, recomputes the ticks from scratch.
    if (std::fabs(dVal) > fInterval || rTksCount == 0) {
        CalcTicks();
    } else if (TicksAsFractions()) {
        const double d = fTicksCount < 2 ? 1.0 : 1.0 / (fTicksCount - 1);
        const double x = IsVertical() ? -dp : dp;
        // f is the phase of the first tick within one tick spacing after the move. Example: length
        // 100, 5 ticks (d=0.25), first tick 0, x=10 give f=0.6; the ticks become 0.15, 0.4, 0.65
        // and 0.9, a count of trunc(4-0.6)+1=4.
        double f = std::fmod((fLen * fTksDbl[0] - x) / (fLen * d), 1.0);
        if (f < 0)
            f += 1;
        rTksCount = std::min(static_cast<int>(std::trunc(1 / d - f)) + 1, MaxTicks);
        for (int i = 0; i < rTksCount; ++i)
            fTksDbl[std::size_t(i)] = d * i + f * d;
    } else {
        // r is the old first tick's phase against the new origin in steps. Example: ticks 0, 2, …,
        // 10 with step 2 shifted to 1..11 give r=0.5 and s=2, so 5 ticks 2, 4, 6, 8 and 10.
        double r = std::fmod((fTksDbl[0] * IntFactor - fOVal * IntFactor) / IStep, 1.0);
        if (!Inversed()) {
            if (r < 0)
                r += 1;
            const double s = IStep * r + fOVal * IntFactor;
            rTksCount = std::clamp(static_cast<int>(std::trunc((fMax * IntFactor - s) / IStep)) + 1, 0, MaxTicks);
            for (int i = 0; i < rTksCount; ++i)
                fTksDbl[std::size_t(i)] = (s + IStep * i) / IntFactor;
        } else {
            if (r > 0)
                r -= 1;
            const double s = IStep * r + fOVal * IntFactor;
            rTksCount = std::clamp(static_cast<int>(std::trunc((s - fMin * IntFactor) / IStep)) + 1, 0, MaxTicks);
            for (int i = 0; i < rTksCount; ++i)
                fTksDbl[std::size_t(i)] = (s - IStep * i) / IntFactor;
        }
    }
    CalcTicksPos();
}

double Tsp_Scale::TickValue(int Index) const
{
    // Indexes outside 0..20 are clamped to the array.
    const double t = fTksDbl[std::size_t(std::clamp(Index, 0, MaxTicks - 1))];
    if (GetFlag(sfNotAdjusted))
        return Inversed() ? fOVal - fInterval * t : fOVal + fInterval * t;
    return t;
}

void Tsp_Scale::GetTickLabel(int Index, QString& S) const
{
    const double v = TickValue(Index);
    if (GetFlag(sfLabelAsDateTime)) {
        // Day numbers counted from 30 December 1899, as date-time values are.
        const qint64 ms = static_cast<qint64>(std::llround(std::clamp(v, -1e7, 1e7) * 86400000.0));
        const QDateTime t = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addMSecs(ms);
        S = t.toString(fLabelFormat);
    } else {
        S = FormatTickLabel(fLabelFormat, v);
    }
}

QString Tsp_Scale::TickLabel(int Index) const
{
    QString s;
    GetTickLabel(Index, s);
    return s;
}

bool Tsp_Scale::DrawsAnything() const
{
    // False only when marks and labels are both off and the line is hidden.
    return !(GetFlag(sfNoTicksLines) && GetFlag(sfNoTicksLabel) && !fLineAttr.Visible());
}

int Tsp_Scale::BandWidth(int FntWidth, int FntHeight) const
{
    const int lw = LineWidth();
    if (rTksCount == 0)
        return lw;
    if (!GetFlag(sfNoTicksLabel)) {
        if (IsVertical()) {
            int longest = 0;
            for (int i = 0; i < rTksCount; ++i)
                longest = std::max<int>(longest, TickLabel(i).size());
            // Vertical: the longest label in characters times the character width. Example: line
            // width 1, longest "2.5" and width 7 give 1+21+5=27.
            return lw + FntWidth * longest + 5;
        }
        return lw + FntHeight + 5;
    }
    // Without labels, tick marks add 4 pixels.
    return TicksLines() ? lw + 4 : lw;
}

int Tsp_Scale::OrgIndent(int FntWidth, int FntHeight) const
{
    if (rTksCount == 0 || GetFlag(sfNoTicksLabel))
        return 0;
    // Half the first label's extent: half the font height on a vertical scale, half the label
    // width otherwise.
    const int h = IsVertical() ? FntHeight / 2 : FntWidth * int(TickLabel(0).size()) / 2;
    const int r = h - static_cast<int>(std::abs(RoundHalfEven((fOVal - TickValue(0)) * fM)));
    // Example: label "0" at width 7 needs 3 pixels; a first tick at the origin gives 3, one 10
    // pixels inside gives 0.
    return std::max(r, 0);
}

int Tsp_Scale::EndIndent(int FntWidth, int FntHeight) const
{
    if (rTksCount == 0 || GetFlag(sfNoTicksLabel))
        return 0;
    const int last = rTksCount - 1;
    const int h = IsVertical() ? FntHeight / 2 : FntWidth * int(TickLabel(last).size()) / 2;
    const double v = TickValue(last);
    // The distance from the last tick to the far end of the line, at fMin when inversed, else at
    // fMax.
    const long long dist = Inversed() ? RoundHalfEven((fMin - v) * fM) : RoundHalfEven(fM * (fMax - v));
    const int r = h - static_cast<int>(std::abs(dist));
    return std::max(r, 0);
}
