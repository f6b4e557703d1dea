#pragma once
// A paint device that records what is drawn on it (texts with their font and
// colour, lines, polygons, ellipses), so that tests can read a picture back.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

struct TRecordedText {
    QString Text;
    QPointF Baseline;
    QFont Font;
    QColor Colour;
};

struct TRecordedLine {
    QLineF Line;
    QColor Colour;
    qreal Width = 0;
};

struct TRecordedPolygon {
    QPolygonF Polygon;
    QColor Brush;
};

class TRecordingEngine : public QPaintEngine {
public:
    TRecordingEngine();
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& State) override;
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& P, const QTextItem& Item) override;
    void drawLines(const QLineF* Lines, int Count) override;
    void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override;
    void drawEllipse(const QRectF& R) override;
    void drawRects(const QRectF* Rects, int Count) override;
    void drawPath(const QPainterPath& Path) override;
    Type type() const override { return QPaintEngine::User; }

    std::vector<TRecordedText> Texts;
    std::vector<TRecordedLine> Lines;
    std::vector<TRecordedPolygon> Polygons;
    std::vector<QRectF> Ellipses;
    std::vector<QRectF> Rects;
    int Paths = 0; // wide lines and other outlines

private:
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
};

class TRecordingDevice : public QPaintDevice {
public:
    TRecordingDevice(int Width, int Height);
    ~TRecordingDevice() override;
    QPaintEngine* paintEngine() const override { return engine_.get(); }
    TRecordingEngine& Engine() { return *engine_; }
    // The first text that equals Text, or nullptr.
    const TRecordedText* FindText(const QString& Text) const;
    // Polygons painted with a brush.
    size_t FilledPolygons() const;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    int width_, height_;
    std::unique_ptr<TRecordingEngine> engine_;
};
