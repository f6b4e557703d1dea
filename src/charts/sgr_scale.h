#pragma once
// Line attributes and the scale of an axis: the mapping between values and
// pixels along one straight line, the limit rule, at most 21 ticks on a decimal
// grid (or evenly spread), the tick labels, and the drawing of the line, tick
// marks and labels.

#include <QColor>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;

// A tick value in a float format such as "###0.##" ("#" an optional digit, "0" a
// digit always shown, "." the decimal separator in use).
QString FormatTickLabel(const QString& Format, double Value);

// The limits as a scale takes them: ordered, and widened when equal. False
// when they are no numbers or lie too far apart for the range of doubles.
bool ScaleLimits(double& aMin, double& aMax);

class Tsp_CustomLineAttr {
public:
    Tsp_CustomLineAttr() = default;
    virtual ~Tsp_CustomLineAttr() = default;
    Tsp_CustomLineAttr(const Tsp_CustomLineAttr&) = delete;
    Tsp_CustomLineAttr& operator=(const Tsp_CustomLineAttr&) = delete;

    QColor Color() const { return fColor; }
    void SetColor(const QColor& v);
    Qt::PenStyle Style() const { return fStyle; }
    void SetStyle(Qt::PenStyle v);
    int Width() const { return fWidth; }
    void SetWidth(int v); // 0..65535
    bool Visible() const { return fVisible; }
    void SetVisible(bool v);

    // Copies colour, style, width and visibility; notifies when any differed.
    void Assign(const Tsp_CustomLineAttr& Source);
    // The painter's pen: colour, style and width of these attributes, copy mode.
    void SetPenAttr(QPainter& p) const;

    // Called after every setter (also when nothing changed).
    std::function<void(Tsp_CustomLineAttr* Sender)> OnChange;

protected:
    virtual void NotifyChange();

private:
    QColor fColor = Qt::black;
    Qt::PenStyle fStyle = Qt::SolidLine;
    int fWidth = 1;
    bool fVisible = true;
};

class Tsp_LineAttr : public Tsp_CustomLineAttr {};

// Bits of the flag word.
enum TScaleFlag : int {
    sfVertical = 0,
    sfInversed = 1,
    sfNoTicksLines = 3,
    sfNoTicksLabel = 4,
    sfOpposite = 5,
    sfAutoMin = 6,
    sfAutoMax = 7,
    sfLabelAsDateTime = 8,
    sfNotAdjusted = 9,
};

inline constexpr int MaxTicks = 21;
// Pixel coordinates are kept within +-16383 so that lines to far points stay drawable.
inline constexpr int PixelLimit = 16383;

class QFontMetrics;

class Tsp_Scale {
public:
    explicit Tsp_Scale(int Flags);
    virtual ~Tsp_Scale();
    Tsp_Scale(const Tsp_Scale&) = delete;
    Tsp_Scale& operator=(const Tsp_Scale&) = delete;

    // Limit rule, scale factor and ticks; no flag touched, nothing redrawn.
    void ChangeMinMax(double aMin, double aMax);
    // Origin and length of the line (length 0 becomes 1, negative its absolute value).
    void SetLine(int oX, int oY, int lLen);

    int V2P(double V) const;
    // V2P of n values at once.
    void V2PArray(const double* V, int n, int* P) const;
    double P2V(int P) const;
    void ScrollBy(int delta);

    double TickValue(int Index) const;
    virtual void GetTickLabel(int Index, QString& S) const;

    int BandWidth(int FntWidth, int FntHeight) const;
    int OrgIndent(int FntWidth, int FntHeight) const;
    int EndIndent(int FntWidth, int FntHeight) const;

    void DrawLine(QPainter& fCanvas, int odec, int einc) const;
    void DrawTicks(QPainter& fCanvas) const;
    // The box of tick label `Index` as drawn with the font of `fm`; empty without labels.
    QRect TickLabelRect(int Index, const QFontMetrics& fm) const;
    QRect CalcDrawBounds(QPainter& fCanvas) const;

    // Read-only queries.
    int OX() const { return fO.x(); }
    int OY() const { return fO.y(); }
    int Length() const { return fLen; }
    double Min() const { return fMin; }
    double Max() const { return fMax; }
    double Interval() const { return fInterval; }
    int Flags() const { return fFlags; }
    bool IsVertical() const { return GetFlag(sfVertical); }
    // False only when neither tick marks nor labels nor the line are drawn.
    bool DrawsAnything() const;
    // The actual tick count and the tick pixel positions along the line.
    int TickCount() const { return rTksCount; }
    int TickPos(int Index) const { return fTksPos[static_cast<std::size_t>(Index)]; }
    double PixelsPerValue() const { return fM; }

    bool Inversed() const { return GetFlag(sfInversed); }
    void SetInversed(bool v) { SetFlag(sfInversed, v); }
    bool NoTicksLabel() const { return GetFlag(sfNoTicksLabel); }
    void SetNoTicksLabel(bool v) { SetFlag(sfNoTicksLabel, v); }
    bool TicksAdjusted() const { return !GetFlag(sfNotAdjusted); }
    void SetTicksAdjusted(bool v) { SetFlag(sfNotAdjusted, !v); }
    bool TicksLines() const { return !GetFlag(sfNoTicksLines); }
    void SetTicksLines(bool v) { SetFlag(sfNoTicksLines, !v); }

    Tsp_LineAttr& LineAttr() { return fLineAttr; }
    const Tsp_LineAttr& LineAttr() const { return fLineAttr; }
    QString LabelFormat() const { return fLabelFormat; }

protected:
    void SetFlag(int Index, bool Value);
    bool GetFlag(int Index) const { return (fFlags >> Index) & 1; }
    virtual void FlagChanged(int Index, bool Value) {}

    void SetLimits(double aMin, double aMax);
    void CalcScaleFactor();
    void CalcTicks();
    void CalcTicksPos();
    void ShiftBy(bool ByPixels, int dPix, double dVal);
    bool TicksAsFractions() const { return GetFlag(sfNoTicksLabel) || GetFlag(sfNotAdjusted); }
    int LineWidth() const { return fLineAttr.Width(); }
    QString TickLabel(int Index) const;

    int fFlags = 0;
    QPoint fO{10, 30};
    int fLen = 25;
    double fMin = 0, fMax = 10, fInterval = 10;
    double IntFactor = 1, IMin = 0, IMax = 0;
    int IStep = 1;
    int fTicksCount = 5;
    int rTksCount = 0;
    std::array<double, MaxTicks> fTksDbl{};
    std::array<std::int16_t, MaxTicks> fTksPos{};
    double fM = 1, fOVal = 0;
    int fOPos = 0;
    QString fLabelFormat = QStringLiteral("###0.##");
    Tsp_LineAttr fLineAttr;
};
