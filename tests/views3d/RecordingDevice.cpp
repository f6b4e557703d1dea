/*
 * Records drawing instead of rasterising it. TRecordingDevice reports a fixed pixel size at 96 dpi
 * and hands painters its own TRecordingEngine. The engine keeps the last pen, brush and transform
 * sent by state updates, and appends each text, line, polygon, ellipse and rectangle, mapped to
 * device coordinates, to public vectors; paths are only counted. FindText and FilledPolygons read
 * those vectors back after painting.
 */
#include "RecordingDevice.h"

#include <QTextItem>

TRecordingEngine::TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

// Only the changed parts of the state are copied. Each draw then uses the pen, brush and transform
// in force when it was issued.
void TRecordingEngine::updateState(const QPaintEngineState& State)
{
    if (State.state() & DirtyPen)
        pen_ = State.pen();
    if (State.state() & DirtyBrush)
        brush_ = State.brush();
    if (State.state() & DirtyTransform)
        transform_ = State.transform();
}

void TRecordingEngine::drawTextItem(const QPointF& P, const QTextItem& Item)
{
    // The baseline point is mapped through the transform, so texts are stored in device
    // coordinates.
    Texts.push_back({Item.text(), transform_.map(P), Item.font(), pen_.color()});
}

void TRecordingEngine::drawLines(const QLineF* L, int Count)
{
    for (int i = 0; i < Count; ++i)
        Lines.push_back({transform_.map(L[i]), pen_.color(), pen_.widthF()});
}

void TRecordingEngine::drawPolygon(const QPointF* Points, int Count, PolygonDrawMode)
{
    QPolygonF p;
    for (int i = 0; i < Count; ++i)
        p << transform_.map(Points[i]);
    // A polygon drawn without a brush stores an invalid QColor, which FilledPolygons leaves out of
    // its count.
    Polygons.push_back({p, brush_.style() == Qt::NoBrush ? QColor() : brush_.color()});
}

// The shapes are not kept; tests can only see how many paths were drawn.
void TRecordingEngine::drawPath(const QPainterPath&)
{
    ++Paths;
}

void TRecordingEngine::drawEllipse(const QRectF& R)
{
    Ellipses.push_back(transform_.mapRect(R));
}

void TRecordingEngine::drawRects(const QRectF* R, int Count)
{
    for (int i = 0; i < Count; ++i)
        Rects.push_back(transform_.mapRect(R[i]));
}

TRecordingDevice::TRecordingDevice(int Width, int Height)
    : width_(Width), height_(Height), engine_(std::make_unique<TRecordingEngine>())
{
}

TRecordingDevice::~TRecordingDevice() = default;

const TRecordedText* TRecordingDevice::FindText(const QString& Text) const
{
    for (const TRecordedText& t : engine_->Texts)
        if (t.Text == Text)
            return &t;
    return nullptr;
}

size_t TRecordingDevice::FilledPolygons() const
{
    size_t n = 0;
    for (const TRecordedPolygon& p : engine_->Polygons)
        n += p.Brush.isValid();
    return n;
}

int TRecordingDevice::metric(PaintDeviceMetric Metric) const
{
    switch (Metric) {
    case PdmWidth:
        return width_;
    case PdmHeight:
        return height_;
    case PdmWidthMM:
        // Millimetres derived from 96 dpi: 960 px gives 960·25.4/96 = 254 mm.
        return int(width_ * 25.4 / 96);
    case PdmHeightMM:
        return int(height_ * 25.4 / 96);
    case PdmNumColors:
        // Reported as unbounded colour, at the 32-bit depth of the next case.
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt's scale for device pixel ratios, reported here for a ratio of 1.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}
