#pragma once
// One play of a metafile (used by EmfPlayer): the device-context model the
// records change and the drawing they cause.

#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <QTransform>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace emf {

struct PlayPen {
    bool null = false;
    QColor color = Qt::black;
    std::int32_t width = 0;
    std::uint32_t style = PS_SOLID;
};

struct PlayBrush {
    bool null = false;
    QColor color = Qt::white;
};

struct PlayFont {
    LogFont logFont;
    QRawFont raw;  // made on first use
    bool made = false;
    QRawFont deviceRaw;  // at the size of the last upright drawing in target pixels
    double deviceEm = 0;
};

struct DcState {
    PlayPen pen;
    PlayBrush brush;
    std::shared_ptr<PlayFont> font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    std::uint32_t bkMode = OPAQUE;
    std::uint32_t textAlign = 0;
    std::uint32_t polyFillMode = ALTERNATE;
    std::uint32_t mapMode = MM_TEXT;
    std::uint32_t arcDirection = 1;  // counter-clockwise
    float miterLimit = 10;
    QPoint windowOrg, viewportOrg;
    QSize windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    QPoint position;
    std::optional<QRegion> clip;  // device units; none: the whole page
};

using PlayObject = std::variant<std::monostate, PlayPen, PlayBrush, std::shared_ptr<PlayFont>>;

class Playback {
public:
    Playback(const EmfReader& file, QPainter& painter, const QRectF& target,
             EmfPlayer::TextFallback textFallback = EmfPlayer::TextFallback::AsNeeded);
    ~Playback();

    void setBackgroundMode(std::uint32_t mode) { m_dc.bkMode = mode; }
    // Plays every record; false with the reason in `error` at a bad record.
    bool run(QString& error, int& excessSaves);

private:
    bool record(const EmfRecord& r);
    bool mappingRecord(const EmfRecord& r);
    bool clipRecord(const EmfRecord& r);

    // State and mapping.
    QTransform pageMapping() const;
    void mappingChanged() { m_transformDirty = true; }
    void applyTransform();
    void applyClip();
    QRegion deviceRect(const RectL& r) const;
    void saveDC();
    void restoreDC(std::int32_t relative);
    QColor color(std::uint32_t ref) const;

    // Objects.
    bool createObject(const EmfRecord& r);
    void selectObject(std::uint32_t handle);
    void deleteObject(std::uint32_t handle);

    // Drawing.
    bool setPainterPenBrush(bool stroke, bool fill);
    void drawPath(const QPainterPath& path, bool stroke, bool fill);
    bool poly(const EmfRecord& r);
    bool polyPoly(const EmfRecord& r);
    bool polyDraw(const EmfRecord& r);
    bool shape(const EmfRecord& r);
    bool arc(const EmfRecord& r);
    bool pathRecord(const EmfRecord& r);
    bool bitmap(const EmfRecord& r);
    bool gradient(const EmfRecord& r);
    bool text(const EmfRecord& r);
    void fillDeviceRect(const QRectF& logical, const QColor& c);
    QRawFont& rawFont();
    QFont logicalFont() const;  // the selected font as a QFont, for laying out with fallback
    void drawGlyphs(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions,
                    const QPointF& origin, double width, const LogFont& lf, bool onPixels);

    const EmfReader& m_file;
    QPainter& m_painter;
    QTransform m_callerTransform;
    bool m_callerClipped = false;
    QPainterPath m_callerClip;
    QTransform m_base;  // page pixels to the caller's coordinates
    double m_dpiX = 96, m_dpiY = 96;

    DcState m_dc;
    std::vector<DcState> m_saved;
    int m_excessSaves = 0;  // saves met beyond the kept ones
    int m_excessDepth = 0;  // of those, not yet restored
    std::vector<PlayObject> m_objects;
    bool m_transformDirty = true;
    EmfPlayer::TextFallback m_textFallback = EmfPlayer::TextFallback::AsNeeded;
    bool m_usable = true;  // the current mapping can be drawn with

    bool m_inPath = false;
    QPainterPath m_path;
    std::shared_ptr<PlayFont> m_defaultFont;
};

}  // namespace emf
