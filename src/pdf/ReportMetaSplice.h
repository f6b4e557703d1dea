#pragma once
// Draws a finished page recording into another recording record by record (as
// playing a metafile into a metafile does): the records are copied between a
// saved and a restored state, moved by an offset through the viewport origin,
// with their object handles renumbered into the target's.

#include <QByteArray>
#include <QPoint>
#include <QSize>

class QPainter;

namespace qpdf {

// `painter` must be active on an emf::EmfPaintDevice. False (nothing copied)
// when it is not, or when `metafile` cannot be read. A valid `size` stretches
// the picture's page to that many target pixels.
bool SpliceMetaFile(QPainter& painter, const QByteArray& metafile, QPoint offset = {}, QSize size = {});

} // namespace qpdf
