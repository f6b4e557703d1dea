#pragma once
// The XY plot control: a field surrounded by four axes, with data series and
// picture markers drawn inside it, grid lines at the ticks, axis captions, a
// frame, an optional off-screen buffer, zoom and pan with the mouse, a vertical
// cursor line and copies of the whole plot to the clipboard.
//
// The plot draws onto any QPainter with DrawPlot (widget, image, printer, SVG).
// Series (Tsp_DataSeries) and markers (Tsp_PlotMarker) attach themselves through
// SetPlot; the plot does not own them.

#include "charts/PageLayout.h"
#include "charts/sgr_misc.h"
#include "charts/sgr_scale.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Tsp_XYPlot;

// ---- axis --------------------------------------------------------------------

class Tsp_Axis : public Tsp_Scale {
public:
    explicit Tsp_Axis(int Flags);
    ~Tsp_Axis() override;

    int Margin() const { return fMargin; }
    void SetMargin(int v);
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& v);
    // The caption holds a character above the blank.
    bool DrawCaption() const { return fDrawCaption; }
    // Explicit limits: clear AutoMin (AutoMax) and the stored limits.
    void SetMin(double v);
    void SetMax(double v);
    // Reads the actual tick count; writes the requested count (at most 21).
    int TicksCount() const { return rTksCount; }
    void SetTicksCount(int v);
    int RequestedTicksCount() const { return fTicksCount; }
    void SetLineAttr(const Tsp_LineAttr& v) { fLineAttr.Assign(v); }
    Tsp_LineAttr& GridAttr() { return fGrid; }
    const Tsp_LineAttr& GridAttr() const { return fGrid; }
    void SetGridAttr(const Tsp_LineAttr& v) { fGrid.Assign(v); }
    bool AutoMin() const { return GetFlag(sfAutoMin); }
    void SetAutoMin(bool v) { SetFlag(sfAutoMin, v); }
    bool AutoMax() const { return GetFlag(sfAutoMax); }
    void SetAutoMax(bool v) { SetFlag(sfAutoMax, v); }
    bool LabelAsDataTime() const { return GetFlag(sfLabelAsDateTime); }
    void SetLabelAsDataTime(bool v) { SetFlag(sfLabelAsDateTime, v); }
    void SetLabelFormat(const QString& v);

    // Both limits at once; clears AutoMin, AutoMax and the stored limits.
    void SetMinMax(double aMin, double aMax);
    // Shifts both limits by aDelta (value units).
    void MoveMinMax(double aDelta);
    // Copies every setting of another axis (not its plot); redraws nothing.
    void Assign(const Tsp_Axis& Source);
    // Limits kept for the undo of zoom and pan.
    void StoreMinMax();
    void RestoreMinMax();
    bool MinMaxStored() const { return fMinMaxStored; }

    void GetTickLabel(int Index, QString& S) const override;
    Tsp_XYPlot* Plot() const { return fPlot; }

protected:
    void FlagChanged(int Index, bool Value) override;

private:
    friend class Tsp_XYPlot;
    void HookAttributes();

    double sMin = 0, sMax = 0;
    bool fMinMaxStored = false;
    int fMargin = 4;
    QString fCaption;
    bool fDrawCaption = false;
    Tsp_XYPlot* fPlot = nullptr;
    Tsp_LineAttr fGrid;
};

// ---- series and markers -----------------------------------------------------

enum Tsp_WhatXAxis { dsxBottom, dsxTop };
enum Tsp_WhatYAxis { dsyLeft, dsyRight };
enum Tsp_WhenDrawMarker { dmBeforeSeries, dmAfterSeries };

class Tsp_DataSeries : public QObject {
    Q_OBJECT
public:
    explicit Tsp_DataSeries(QObject* AOwner = nullptr);
    ~Tsp_DataSeries() override;

    Tsp_XYPlot* Plot() const { return fPlot; }
    void SetPlot(Tsp_XYPlot* v);
    Tsp_WhatXAxis XAxis() const { return fWXA; }
    void SetXAxis(Tsp_WhatXAxis v);
    Tsp_WhatYAxis YAxis() const { return fWYA; }
    void SetYAxis(Tsp_WhatYAxis v);
    QString Legend() const { return fLegend; }
    void SetLegend(const QString& v);
    bool Active() const { return fActive; }
    void SetActive(bool v);

    virtual void LegendChanged() {}
    // Draws onto the plot's drawing canvas, inside the clipped field.
    virtual void Draw() = 0;
    // False when the series has no points.
    virtual bool GetXMin(double& V) = 0;
    virtual bool GetXMax(double& V) = 0;
    virtual bool GetYMin(double& V) = 0;
    virtual bool GetYMax(double& V) = 0;
    virtual void DrawLegendMarker(QPainter& LCanvas, QRect MR) {}

    // 0: the plot re-ranges and redraws; 1: the plot redraws its field.
    void NotifyPlot(int Kind);
    void BringToFront();
    void SendToBack();

protected:
    // The axes this series is drawn against (none without a plot).
    Tsp_Axis* XAxisObject() const;
    Tsp_Axis* YAxisObject() const;

    QPointer<Tsp_XYPlot> fPlot;
    Tsp_WhatXAxis fWXA = dsxBottom;
    Tsp_WhatYAxis fWYA = dsyLeft;
    bool fActive = true;
    QString fLegend;

private:
    friend class Tsp_XYPlot;
};

class Tsp_PlotMarker : public QObject {
    Q_OBJECT
public:
    explicit Tsp_PlotMarker(QObject* AOwner = nullptr);
    ~Tsp_PlotMarker() override;

    Tsp_XYPlot* Plot() const { return fPlot; }
    void SetPlot(Tsp_XYPlot* v);
    Tsp_WhatXAxis XAxis() const { return fWXA; }
    void SetXAxis(Tsp_WhatXAxis v);
    Tsp_WhatYAxis YAxis() const { return fWYA; }
    void SetYAxis(Tsp_WhatYAxis v);
    Tsp_WhenDrawMarker WhenDraw() const { return fWhenDraw; }
    void SetWhenDraw(Tsp_WhenDrawMarker v);
    bool Visible() const { return fVisible; }
    void SetVisible(bool v);

    virtual void Draw() = 0;
    void BringToFront();
    void SendToBack();

protected:
    void InvalidateField();
    void ResolveAxes();

    Tsp_WhenDrawMarker fWhenDraw = dmBeforeSeries;
    bool fVisible = false;
    QPointer<Tsp_XYPlot> fPlot;
    Tsp_WhatXAxis fWXA = dsxBottom;
    Tsp_WhatYAxis fWYA = dsyLeft;
    Tsp_Axis* fXAx = nullptr;
    Tsp_Axis* fYAx = nullptr;

private:
    friend class Tsp_XYPlot;
};

// ---- plot --------------------------------------------------------------------

enum Tsp_BorderStyle { bs_None, bs_Raised, bs_Lowered, bs_Gutter, bs_BlackRect, bs_BoldRect, bs_FocusRect };
enum Tsp_zpDirections { zpdNone, zpdHorizontal, zpdVertical, zpdBoth };

struct Tsp_ZoomData {
    TIntRect R;    // zoom or pan rectangle in pixels
    int State = 0; // 0 idle, 1 zoom button down, 2 dragging the zoom rectangle, 3 pan button down, 4 panning
};

using TGetTickLabelEvent = std::function<void(Tsp_Axis* Sender, int LabelNum, double LabelVal, QString& LS)>;
using TZoomAxisEvent = std::function<void(Tsp_Axis* Sender, double& min, double& max, bool& CanZoom)>;
using TPlotNotifyEvent = std::function<void(Tsp_XYPlot* Sender)>;

class Tsp_XYPlot : public QWidget {
    Q_OBJECT
public:
    explicit Tsp_XYPlot(QWidget* AOwner = nullptr);
    ~Tsp_XYPlot() override;

    Tsp_Axis* LeftAxis() const { return LA.get(); }
    Tsp_Axis* RightAxis() const { return RA.get(); }
    Tsp_Axis* BottomAxis() const { return BA.get(); }
    Tsp_Axis* TopAxis() const { return TA.get(); }
    // Copy all settings of `v` into the plot's own axis.
    void SetLeftAxis(const Tsp_Axis& v) { CopyAxis(LA.get(), v); }
    void SetRightAxis(const Tsp_Axis& v) { CopyAxis(RA.get(), v); }
    void SetBottomAxis(const Tsp_Axis& v) { CopyAxis(BA.get(), v); }
    void SetTopAxis(const Tsp_Axis& v) { CopyAxis(TA.get(), v); }

    Tsp_BorderStyle BorderStyle() const { return fFrameStyle; }
    void SetBorderStyle(Tsp_BorderStyle v);
    QColor FieldColor() const { return FBColor; }
    // An invalid colour (clNone) leaves the field unpainted.
    void SetFieldColor(const QColor& v);
    // Colour of the surround (the control's own colour).
    QColor Color() const { return fColor; }
    void SetColor(const QColor& v);
    bool BufferedDisplay() const { return fDDBBuf != nullptr; }
    void SetBufferedDisplay(bool v);
    Tsp_zpDirections Zoom() const { return fZoomEnabled; }
    void SetZoom(Tsp_zpDirections v) { fZoomEnabled = v; }
    Tsp_zpDirections Pan() const { return fPanEnabled; }
    void SetPan(Tsp_zpDirections v) { fPanEnabled = v; }
    // Key combinations of zoom and pan (the left button is always part of them).
    Qt::KeyboardModifiers ZoomShiftKeys() const { return fZoomShift; }
    void SetZoomShiftKeys(Qt::KeyboardModifiers v) { fZoomShift = v; }
    Qt::KeyboardModifiers PanShiftKeys() const { return fPanShift; }
    void SetPanShiftKeys(Qt::KeyboardModifiers v) { fPanShift = v; }
    QCursor PanCursor() const { return fPanCursor; }
    void SetPanCursor(const QCursor& v) { fPanCursor = v; }
    bool XCursorOn() const { return fXCursOn; }
    void SetXCursorOn(bool v);
    double XCursorVal() const { return fXCursVal; }
    void SetXCursorVal(double v);
    int XCursorPos() const { return fXCursPos; }

    TZoomAxisEvent OnAxisZoom;
    TGetTickLabelEvent OnGetTickLabel;
    TPlotNotifyEvent OnFieldDraw;
    TPlotNotifyEvent OnDrawEnd;

    int SeriesCount() const { return int(fSeries.size()); }
    Tsp_DataSeries* GetSeriesPtr(int i) const { return fSeries.at(i); }

    // Marks everything for redrawing and schedules a repaint.
    void Invalidate();
    void InvalidateParts(bool ArrangeToo, bool AroundToo, bool FieldToo);
    void BufferIsInvalid();

    // Draws the whole plot onto DC at W by H pixels; nothing for no canvas or a
    // size of 9 pixels or less. Texts are sized at 96 pixels per inch in DC's
    // coordinates: for a printer, scale DC from W by H to the target rectangle.
    void DrawPlot(QPainter* DC, int W, int H);
    // The whole plot at the control's size as an image.
    QImage RenderImage();
    // The plot at the control's size to the clipboard: as SVG and PNG
    // ("metafile"), or as an image. False when the clipboard did not take it.
    bool CopyToClipboardMetafile();
    bool CopyToClipboardBitmap();

    void AddSeries(Tsp_DataSeries* Series);
    void RemoveSeries(Tsp_DataSeries* Series);
    void SeriesChanged(Tsp_DataSeries* Series);
    void AddMarker(Tsp_PlotMarker* Marker, Tsp_WhenDrawMarker WhenDraw);
    void RemoveMarker(Tsp_PlotMarker* Marker, Tsp_WhenDrawMarker WhenDraw);
    void MoveMarker(Tsp_PlotMarker* Marker, Tsp_WhenDrawMarker WhenDraw, bool ToFront);
    void MoveSeries(Tsp_DataSeries* Series, bool ToFront);
    bool AutoRangeAxis(Tsp_Axis* Axis);

    // Zoom and pan, and their undo.
    void StoreAxesLimits();
    void RestoreAxesLimits();
    // The limits of the four axes with their automatic flags and the limits
    // kept for the undo of a zoom or pan: what a redraw gives back unchanged.
    struct TAxisView {
        double Min = 0, Max = 1, StoredMin = 0, StoredMax = 1;
        bool AutoMin = false, AutoMax = false, Stored = false;
    };
    struct TAxesView {
        TAxisView Left, Right, Bottom, Top;
    };
    TAxesView AxesView() const;
    void SetAxesView(const TAxesView& View);
    void ZoomToRect(const TIntRect& Rect, Tsp_zpDirections Directions);
    void ZoomAxis(Tsp_Axis* Axis, int p1, int p2);
    void PanAxes();
    const Tsp_ZoomData& ZoomData() const { return fZoomData; }

    // The field rectangle and the canvas of the drawing in progress (for series and markers).
    QRect FieldRect() const { return FR; }
    QPainter* DrawingCanvas() const { return fDCanvas; }
    int DrawingWidth() const { return fDWidth; }
    int DrawingHeight() const { return fDHeight; }
    // The layout for the control's size, without drawing (for callers that map values to pixels).
    void ArrangeNow();
    // The control's font with its size in pixels of the drawing (96 per inch).
    QFont PlotFont() const;
    // The font of an axis caption: the plot font in bold, smaller where the
    // caption would not fit along the drawing otherwise.
    QFont CaptionFont(const Tsp_Axis* Axis) const;
    // The box an axis caption is written in (upright for the left and right
    // axes); empty when the axis draws none.
    QRect CaptionRect(const Tsp_Axis* Axis) const;

protected:
    virtual void DoDrawEnd();
    virtual void DoFieldDraw();

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    friend class Tsp_Axis;
    friend class Tsp_DataSeries;
    void CopyAxis(Tsp_Axis* own, const Tsp_Axis& v);
    void Arrange();
    void DrawAll();
    void DrawAround();
    void DrawField();
    void DrawFrame();
    void DrawCaptions();
    void DrawOverlays(QPainter& p);
    bool ShiftMatches(const QMouseEvent* e, Qt::KeyboardModifiers keys) const;
    void UpdateZoomCorner(int X, int Y);
    int CursorColumn() const;
    // Exclusive right and bottom edges of the field.
    int FRRight() const { return FR.x() + FR.width(); }
    int FRBottom() const { return FR.y() + FR.height(); }

    std::unique_ptr<Tsp_Axis> LA, RA, BA, TA;
    QRect FR;
    QPainter* fDCanvas = nullptr;
    int fDWidth = 0, fDHeight = 0;
    std::unique_ptr<Tsp_MemBitmap> fDDBBuf;
    Tsp_BorderStyle fFrameStyle = bs_None;
    QColor FBColor = Qt::white;
    QColor fColor;
    QList<Tsp_DataSeries*> fSeries;
    QList<Tsp_PlotMarker*> fBSML, fASML;
    QCursor fPanCursor;
    Tsp_zpDirections fZoomEnabled = zpdBoth, fPanEnabled = zpdBoth;
    Qt::KeyboardModifiers fZoomShift = Qt::ShiftModifier, fPanShift = Qt::ControlModifier;
    Tsp_ZoomData fZoomData;
    int fPushedCursors = 0; // override cursors set by zoom and pan
    bool fXCursOn = false;
    double fXCursVal = 0;
    int fXCursPos = 0;
    bool ValidArrange = false, ValidField = false, ValidAround = false;
};
