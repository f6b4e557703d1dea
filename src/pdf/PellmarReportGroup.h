#pragma once
// What an open group of the report page engine records until it ends or moves.

#include "pdf/PellmarReport.h"
#include "platform/emf/EmfPaintDevice.h"

#include <QPainter>

#include <memory>

namespace qpdf {

struct TGDIPages::TGroup {
    std::unique_ptr<emf::EmfPaintDevice> Device; // the group's own recording
    std::unique_ptr<QPainter> Painter;
    int VerticalPos = 0;   // where the group starts on the page, px
    int VerticalSpace = 0; // height available to it, px
    QString BeforeText;    // page text written before the group
    bool ColumnsUsed = false;
    bool ColumnHeaderInGroup = false;
    // The first bookmark, outline entry and link added inside the group.
    std::size_t FirstBookmark = 0, FirstOutline = 0, FirstLink = 0;
};

} // namespace qpdf
