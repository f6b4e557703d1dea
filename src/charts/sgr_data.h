#pragma once
// Data series of the XY plot: growable arrays of X and Y values with cached
// extremes (Tsp_XYDataSeries), the look of point symbols (Tsp_PointAttr) and a
// series drawn as line segments and symbols with a fast append (Tsp_XYLine).

#include "charts/sgr_def.h"

#include <QBrush>

#include <functional>
#include <vector>

class Tsp_XYDataSeries : public Tsp_DataSeries {
    Q_OBJECT
public:
    explicit Tsp_XYDataSeries(QObject* AOwner = nullptr);
    ~Tsp_XYDataSeries() override;

    int Count() const { return fPN; }
    // Highest index of the value arrays.
    int Capacity() const { return fCapacity; }
    Tsp_LineAttr& LineAttr() { return fLineAttr; }
    void SetLineAttr(const Tsp_LineAttr& v) { fLineAttr.Assign(v); }
    bool LockInvalidate() const { return fLockInvalidate; }
    void SetLockInvalidate(bool v);

    void AddXY(double aX, double aY);
    void AddXYArrays(const double* pX, const double* pY, int n);
    void InsertXY(int i, double aX, double aY);
    void ReplaceXY(int i, double aX, double aY);
    void Delete(int i);
    void DeleteRange(int fromi, int toi);
    void Clear();
    void SetCapacity(int C);
    void AdjustCapacity();

    bool GetXMin(double& V) override;
    bool GetXMax(double& V) override;
    bool GetYMin(double& V) override;
    bool GetYMax(double& V) override;

    double GetX(int i) const { return XV.at(std::size_t(i)); }
    double GetY(int i) const { return YV.at(std::size_t(i)); }

    virtual void AttrChanged(void* Sender);

protected:
    bool CanInvalidate() const { return !fLockInvalidate && fPlot; }
    // Notification after a change of the data: re-range and repaint at once.
    void DataChanged();
    void Grow(int by);
    void StorePoint(double aX, double aY);
    void UpdateExtremes(double aX, double aY, bool first);
    void CalcMinMax();

    QPainter* fCanvas = nullptr;
    int fPN = 0;
    int fCapacity = 32;
    int fInc = 32;
    std::vector<double> XV, YV;
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    bool ValidMinMax = false;
    Tsp_LineAttr fLineAttr;
    bool fLockInvalidate = false;
};

enum TPointKind { ptRectangle, ptEllipse, ptDiamond, ptCross, ptCustom, ptTriangle, ptDownTriangle };

class Tsp_PointAttr {
public:
    Tsp_PointAttr() = default;
    Tsp_PointAttr(const Tsp_PointAttr&) = delete;
    Tsp_PointAttr& operator=(const Tsp_PointAttr&) = delete;

    TPointKind Kind() const { return fPointType; }
    void SetKind(TPointKind v);
    // Full sizes, always odd: 2 * half + 1.
    int HSize() const { return 2 * fHSize + 1; }
    void SetHSize(int v);
    int VSize() const { return 2 * fVSize + 1; }
    void SetVSize(int v);
    int HalfH() const { return fHSize; }
    int HalfV() const { return fVSize; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool v);
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int v);
    QColor BorderColor() const { return fBorderColor; }
    void SetBorderColor(const QColor& v);
    // The fill of the symbols.
    QColor Color() const { return fBrush.color(); }
    void SetColor(const QColor& v);
    Qt::BrushStyle Style() const { return fBrush.style(); }
    void SetStyle(Qt::BrushStyle v);
    const QBrush& Brush() const { return fBrush; }

    // Pen of the symbol borders.
    void SetPenAttr(QPainter& p) const;
    // Kind, visibility, sizes and the fill; not the border.
    void Assign(const Tsp_PointAttr& Source);

    std::function<void(Tsp_PointAttr* Sender)> OnChange;

private:
    void Changed();

    TPointKind fPointType = ptRectangle;
    int fHSize = 2, fVSize = 2;
    bool fVisible = false;
    int fBorderWidth = 1;
    QColor fBorderColor = Qt::black;
    QBrush fBrush{Qt::white, Qt::SolidPattern};
};

class Tsp_XYLine;
using TDrawCustomPointEvent =
    std::function<void(const Tsp_XYLine* XYLine, double xv, double yv, int x, int y)>;

class Tsp_XYLine : public Tsp_XYDataSeries {
    Q_OBJECT
public:
    explicit Tsp_XYLine(QObject* AOwner = nullptr);
    ~Tsp_XYLine() override;

    Tsp_PointAttr& PointAttr() { return fPA; }
    void SetPointAttr(const Tsp_PointAttr& v) { fPA.Assign(v); }
    // True while DrawLegendMarker runs (for OnDrawCustomPoint handlers).
    bool DrawingLegendMarker() const { return fDLM; }
    TDrawCustomPointEvent OnDrawCustomPoint;

    void Draw() override;
    void DrawLegendMarker(QPainter& LCanvas, QRect MR) override;
    void AttrChanged(void* Sender) override;
    // Appends a point and draws only its new segment and symbol.
    void QuickAddXY(double aX, double aY);

    // The canvas of the drawing in progress (for OnDrawCustomPoint handlers).
    QPainter* Canvas() const { return fCanvas; }

private:
    void DrawPoint(int x, int y);
    void SetSymbolAttr(QPainter& p) const;
    // Where the symbols may draw: the field and the reach of a symbol above it.
    QRect SymbolRoom() const;
    void DrawLines(QPainter& c, Tsp_Axis* xa, Tsp_Axis* ya);
    void DrawSymbols(QPainter& c, Tsp_Axis* xa, Tsp_Axis* ya);

    Tsp_PointAttr fPA;
    bool fDLM = false;
};
