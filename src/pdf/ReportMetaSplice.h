#pragma once
// Draws a finished page recording into another recording record by record (as
// playing a metafile into a metafile does): the records are copied between a
// saved and a restored state, moved by an offset through the viewport origin,
// with their object handles renumbered into the target's.

#include <QByteArray>
#include <QPoint>

class QPainter;

namespace qpdf {

// `painter` must be active on an emf::EmfPaintDevice. False (nothing copied)
// when it is not, or when `metafile` cannot be read.
bool SpliceMetaFile(QPainter& painter, const QByteArray& metafile, QPoint offset = {});

} // namespace qpdf
