#include "pdf/GdiPlus.h"

#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QPainter>
#include <QtDebug>

namespace qpdf {

namespace {

std::unique_ptr<TGDIPlus>& EngineSlot()
{
    static std::unique_ptr<TGDIPlus> engine;
    return engine;
}

bool CodecsInstalled()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const char* format : {"png", "jpeg", "bmp"})
        if (!readable.contains(format) || !writable.contains(format))
            return false;
    return true;
}

void Play(const emf::EmfReader& source, QPainter& dest, const QRectF& target, bool fontFallback = false)
{
    emf::EmfPlayer player;
    player.setFontFallback(fontFallback);
    if (!player.play(source, dest, target))
        qWarning("image engine: recording not drawn whole: %s", qPrintable(player.error()));
}

} // namespace

TGDIPlus::TGDIPlus() : fLoaded(CodecsInstalled())
{
}

std::unique_ptr<TGDIPlus> TGDIPlus::CreateUnloaded()
{
    auto engine = std::make_unique<TGDIPlus>();
    engine->fLoaded = false;
    return engine;
}

void TGDIPlus::DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& r, TSmoothingMode,
                               TTextRenderingHint) const
{
    dest.save();
    dest.setRenderHint(QPainter::Antialiasing, false);
    dest.setRenderHint(QPainter::TextAntialiasing, false);
    dest.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Play(source, dest, QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
    dest.restore();
}

QImage TGDIPlus::DrawAntiAliased(const QByteArray& source, int scaleX, int scaleY, TSmoothingMode smoothing,
                                 TTextRenderingHint textRendering) const
{
    const emf::EmfReader file(source);
    if (!file.ok())
        return {};
    const QSize size = file.header().pageSize();
    const int width = size.width() * scaleX / 100, height = size.height() * scaleY / 100;
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawAntiAliased(file, painter, QRect(0, 0, width, height), smoothing, textRendering);
    return image;
}

void TGDIPlusFull::DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& r,
                                   TSmoothingMode smoothing, TTextRenderingHint textRendering) const
{
    if (!Exists()) {
        TGDIPlus::DrawAntiAliased(source, dest, r, smoothing, textRendering);
        return;
    }
    const bool smooth = smoothing == TSmoothingMode::smAntiAlias || smoothing == TSmoothingMode::smHighQuality;
    const bool smoothText = textRendering == TTextRenderingHint::trhAntiAlias ||
                            textRendering == TTextRenderingHint::trhAntiAliasGridFit ||
                            textRendering == TTextRenderingHint::trhClearTypeGridFit;
    dest.save();
    dest.setRenderHint(QPainter::Antialiasing, smooth);
    dest.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    dest.setRenderHint(QPainter::TextAntialiasing, smoothText);
    Play(source, dest, QRectF(r), fUseDrawString);
    dest.restore();
}

TGDIPlus* GdiPlusEngine()
{
    QMutexLocker lock(&GdiPlusLock());
    std::unique_ptr<TGDIPlus>& engine = EngineSlot();
    if (!engine)
        engine = std::make_unique<TGDIPlus>();
    return engine.get();
}

void ReplaceGdiPlusEngine(std::unique_ptr<TGDIPlus> engine)
{
    QMutexLocker lock(&GdiPlusLock());
    EngineSlot() = std::move(engine);
}

QRecursiveMutex& GdiPlusLock()
{
    static QRecursiveMutex lock;
    return lock;
}

void EnsureFullGdiPlus(bool forceInternal, bool useDrawString)
{
    QMutexLocker lock(&GdiPlusLock());
    std::unique_ptr<TGDIPlus>& engine = EngineSlot();
    if (!dynamic_cast<TGDIPlusFull*>(engine.get()))
        engine = std::make_unique<TGDIPlusFull>();
    auto* full = static_cast<TGDIPlusFull*>(engine.get());
    full->SetForceInternalConvertToEmfPlus(forceInternal);
    full->SetForceUseDrawString(useDrawString);
}

void DrawMetafileAntiAliased(QPainter& dest, const emf::EmfReader& source, const QRect& r, bool forceInternal,
                             bool useDrawString)
{
    QMutexLocker lock(&GdiPlusLock());
    EnsureFullGdiPlus(forceInternal, useDrawString);
    EngineSlot()->DrawAntiAliased(source, dest, r, TSmoothingMode::smAntiAlias,
                                  TTextRenderingHint::trhClearTypeGridFit);
}

} // namespace qpdf
