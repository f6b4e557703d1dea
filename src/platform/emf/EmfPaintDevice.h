#pragma once
// A paint device that records what QPainter draws as an enhanced metafile.
// It stands for a page of a given size in pixels at a reference resolution (for
// example a printer page at 600 dpi): fonts resolve and text is measured as on
// that page, and the metafile's coordinates are its pixels.

#include <QByteArray>
#include <QPaintDevice>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace emf {

class EmfPaintEngine;
class EmfWriter;

class EmfPaintDevice : public QPaintDevice {
public:
    EmfPaintDevice(QSize pagePixels, int dpi);
    ~EmfPaintDevice() override;
    EmfPaintDevice(const EmfPaintDevice&) = delete;
    EmfPaintDevice& operator=(const EmfPaintDevice&) = delete;

    QPaintEngine* paintEngine() const override;

    QSize pageSize() const;
    int dpi() const;

    // Private comment records for the PDF export (positions in device pixels).
    // Call them between drawings; a painter may be active.
    void addOutline(const QString& title, int level, int y);
    void addBookmark(const QString& name, int y);
    void addLink(const QString& target, const QRect& rect, bool noBorder);

    // Ends the recording and returns the metafile. No painter may be active;
    // later calls return the same bytes.
    QByteArray finish();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<EmfWriter> m_writer;
    std::unique_ptr<EmfPaintEngine> m_engine;
};

// Records a page by calling `draw` with a painter on a new device.
template <typename Draw>
QByteArray RecordEmfPage(QSize pagePixels, int dpi, Draw&& draw);

}  // namespace emf

#include <QPainter>

template <typename Draw>
QByteArray emf::RecordEmfPage(QSize pagePixels, int dpi, Draw&& draw)
{
    EmfPaintDevice device(pagePixels, dpi);
    {
        QPainter painter(&device);
        draw(painter);
    }
    return device.finish();
}
