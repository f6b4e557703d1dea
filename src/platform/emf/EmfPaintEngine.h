#pragma once
// The paint engine behind EmfPaintDevice: turns QPainter's primitives into
// metafile records in device pixels, keeping pens, brushes and fonts as
// metafile objects that are created once and selected when they change.

#include "platform/emf/EmfWriter.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QPaintEngine>
#include <QPen>
#include <QRawFont>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace emf {

struct LogFont;

class EmfPaintEngine : public QPaintEngine {
public:
    static constexpr int TextUnitsPerPixel = 16;

    explicit EmfPaintEngine(EmfWriter& writer);

    bool begin(QPaintDevice* device) override;
    bool end() override;
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override;

    void drawLines(const QLineF* lines, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override;

    // Records written between drawings (comments, moves) go through here so that
    // a pending clip change is written first.
    EmfWriter& writer();

private:
    // What the file has selected; the defaults are those of a new device context.
    struct Selection {
        std::uint32_t pen = StockObject | BLACK_PEN;
        std::uint32_t brush = StockObject | WHITE_BRUSH;
        std::uint32_t font = 0;
        std::uint32_t textColor = 0;
        std::uint32_t fillMode = ALTERNATE;
        std::uint32_t bkMode = OPAQUE;
        std::uint32_t textAlign = 0;
        bool textUnits = false;  // the world transform makes logical units text units
    };
    // Measures of a font in the units it was laid out in.
    struct FontEntry {
        QFont font;
        QRawFont raw;
        QString family;       // the family it resolves to
        double pixelSize = 0;  // em size
        double ascent = 0, descent = 0;
    };

    QPoint toDevice(const QPointF& p) const;
    bool axisAligned() const;
    void flushClip();
    void useTextUnits(bool on);
    bool selectPen();                  // false when nothing is stroked
    bool selectBrush();                // false when nothing is filled
    void selectFillMode(Qt::FillRule rule);
    void select(std::uint32_t& current, std::uint32_t wanted);
    void setState(std::uint32_t& current, std::uint32_t wanted, RecordType type);
    std::uint32_t penHandle(std::uint32_t style, std::int32_t width, std::uint32_t color);
    std::uint32_t brushHandle(std::uint32_t color);
    std::uint32_t fontHandle(const LogFont& font);
    void purgeObjects();
    FontEntry& fontEntry(const QFont& font);
    void polys(const std::vector<std::vector<QPoint>>& figures, bool fill, bool stroke);
    std::vector<double> advances(FontEntry& font, const QString& text, double width);
    void pathBracket(const QPainterPath& path, bool fill, bool stroke);

    // QPainter draws the underline and strike-out of text runs itself, as lines
    // after a run or after a laid-out line's runs; the font records carry them
    // already, so those lines are left out.
    struct Decoration {
        double left = 0, right = 0, baseline = 0, ascent = 0, descent = 0;
        bool underline = false, strikeOut = false;
    };
    bool isDecoration(const QLineF& line) const;

    EmfWriter& m_writer;
    std::vector<Decoration> m_decorations;  // of the runs since the last shape
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    QHash<QByteArray, std::uint32_t> m_objects;  // pens, brushes and fonts by their fields
    QHash<QFont, FontEntry> m_fonts;
    Selection m_selected;
    std::optional<Selection> m_savedSelection;  // while a clip's saved state is open
    std::optional<QRect> m_clip;                // clip wanted by the painter
    std::optional<QRect> m_writtenClip;         // clip the file has
    bool m_clipDirty = false;
};

}  // namespace emf
