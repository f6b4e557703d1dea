#pragma once
// Rendering an enhanced metafile onto the current page of a PDF canvas: paths,
// pens, brushes, text, bitmaps, clipping for text and bitmaps, and the private
// comment records (outline entries, bookmarks, links) of our own page recordings.

namespace emf {
class EmfReader;
}

namespace qpdf {

class TPdfCanvas;

enum class TPdfCanvasRenderMetaFileTextPositioning {
    tpKerningFromAveragePosition,
    tpSetTextJustification,
    tpExactTextCharacterPositining,
};

enum class TPdfCanvasRenderMetaFileTextClipping { tcClipReference, tcClipExplicit, tcAlwaysClip, tcNeverClip };

struct TPdfRenderOptions {
    float ScaleX = 1; // metafile units to screen pixels
    float ScaleY = 0; // 0: as ScaleX
    float XOff = 0, YOff = 0; // points; YOff moves down
    TPdfCanvasRenderMetaFileTextPositioning TextPositioning =
        TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification;
    float KerningHScaleBottom = 99, KerningHScaleTop = 101;
    TPdfCanvasRenderMetaFileTextClipping TextClipping = TPdfCanvasRenderMetaFileTextClipping::tcAlwaysClip;
};

// Renders `metafile` (already read) between "q" and "Q" on the canvas's current
// page. Errors of the engine propagate after "Q" is written.
void RenderMetaFile(TPdfCanvas& canvas, const emf::EmfReader& metafile, const TPdfRenderOptions& options = {});

} // namespace qpdf
