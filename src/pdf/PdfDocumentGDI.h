#pragma once
// TPdfDocumentGDI: a document whose pages are drawn with QPainter onto page
// recordings (enhanced metafiles, kept compressed while later pages are drawn)
// and rendered into PDF content when the document is saved; or, in a direct save
// (SaveToStreamDirectBegin ... End), rendered and written page by page as each
// page is flushed.

#include "pdf/PdfDocument.h"
#include "pdf/PdfRenderEmf.h"

#include <QByteArray>
#include <QSize>

#include <map>
#include <memory>

namespace emf {
class EmfPaintDevice;
}

namespace qpdf {

class TPdfDocumentGDI : public TPdfDocument {
public:
    using TPdfDocument::TPdfDocument;
    ~TPdfDocumentGDI() override;

    // Ends the current page's recording and adds a page.
    TPdfPage* AddPage() override;
    // The current page's recording device, opened on first use; null without a page.
    // A painter on it must end before the next AddPage or the save.
    emf::EmfPaintDevice* OvelCanvas();
    // The recording's size in screen pixels; (0, 0) without a current page.
    QSize OvelCanvasSize();
    // Renders every recorded page, in order, streaming each into the file.
    void SaveToStream(TPdfOutStream& aStream, qul::TDateTime forceModDate = 0) override;
    // In a direct save: renders the last page's open recording into its content, then
    // writes what is pending. AddPage does this itself for a page left unflushed.
    void SaveToStreamDirectPageFlush(bool flushCurrentPageNow = false) override;

    TPdfCanvasRenderMetaFileTextPositioning UseMetaFileTextPositioning() const { return fOptions.TextPositioning; }
    void SetUseMetaFileTextPositioning(TPdfCanvasRenderMetaFileTextPositioning v) { fOptions.TextPositioning = v; }
    TPdfCanvasRenderMetaFileTextClipping UseMetaFileTextClipping() const { return fOptions.TextClipping; }
    void SetUseMetaFileTextClipping(TPdfCanvasRenderMetaFileTextClipping v) { fOptions.TextClipping = v; }

private:
    struct TRecording {
        QByteArray Compressed; // empty when nothing was recorded
        std::unique_ptr<emf::EmfPaintDevice> Device;
        bool Rendered = false; // written into the file; the recording is gone
    };
    void ClosePage(TPdfPage* page);
    void RenderPage(TPdfPage* page, const QByteArray& metafile);

    std::map<TPdfPage*, TRecording> fRecordings;
    TPdfRenderOptions fOptions{1, 1, 0, 0, TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification, 99,
                               101, TPdfCanvasRenderMetaFileTextClipping::tcClipReference};
};

} // namespace qpdf
