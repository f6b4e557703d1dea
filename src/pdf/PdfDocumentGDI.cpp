/*
 * Records each page drawn with QPainter on its own metafile device, compresses that recording when
 * the next page begins, and renders it into PDF content only when the page is written. Each page's
 * content stream is marked to be saved at the end until its recording has been rendered, so
 * nothing empty is written early. In a direct save, AddPage and the overridden page flush render
 * the open recording of the last page and write it at once; SaveToStream instead expands, renders
 * and flushes every stored recording in page order. A recording is dropped as soon as it is
 * rendered, and a page cannot be recorded again.
 */
#include "pdf/PdfDocumentGDI.h"

#include "platform/emf/EmfPageFile.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfReader.h"

#include <QPaintEngine>
#include <QPainter>
#include <QtGlobal>

#include <cmath>

namespace qpdf {

namespace {
// A painter still open on a page's device is ended before the device goes, so
// that it outlives the device without touching it.
void EndPainter(emf::EmfPaintDevice& device)
{
    // Ends the painter only while its engine is active, so an already-ended painter is left alone.
    if (QPaintEngine* engine = device.paintEngine(); engine && engine->isActive() && engine->painter())
        engine->painter()->end();
}

QByteArray FinishRecording(emf::EmfPaintDevice& device)
{
    EndPainter(device);
    return device.finish();
}
} // namespace

// Open recordings are never finished here; only their painters are ended, before the devices go.
TPdfDocumentGDI::~TPdfDocumentGDI()
{
    for (auto& [page, recording] : fRecordings)
        if (recording.Device)
            EndPainter(*recording.Device);
}

void TPdfDocumentGDI::ClosePage(TPdfPage* page)
{
    const auto it = fRecordings.find(page);
    if (it == fRecordings.end() || !it->second.Device)
        return;
    // Finishing the device ends its painter, so drawing after this goes nowhere; the compressed
    // bytes are all that is kept.
    it->second.Compressed = emf::CompressPage(FinishRecording(*it->second.Device));
    it->second.Device.reset();
}

TPdfPage* TPdfDocumentGDI::AddPage()
{
    // During a direct save the previous page is rendered and written now; otherwise its recording
    // is only compressed.
    if (Saving() && CurrentPage())
        SaveToStreamDirectPageFlush(false); // a direct save writes the finished page now
    else
        ClosePage(CurrentPage());
    TPdfPage* page = TPdfDocument::AddPage();
    // The new page waits for its recording to be rendered before its content may be written.
    page->Contents()->SetSaveAtTheEnd(true); // written when rendered
    return page;
}

emf::EmfPaintDevice* TPdfDocumentGDI::OvelCanvas()
{
    TPdfPage* page = CurrentPage();
    if (!page)
        return nullptr;
    TRecording& r = fRecordings[page];
    if (!r.Device) {
        // A page whose recording was compressed or already rendered cannot be given a second
        // device.
        if (!r.Compressed.isEmpty() || r.Rendered)
            throw EPdfInvalidOperation("OvelCanvas: the page was already recorded");
        r.Device = std::make_unique<emf::EmfPaintDevice>(OvelCanvasSize(), int(ScreenLogPixels()));
    }
    return r.Device.get();
}

QSize TPdfDocumentGDI::OvelCanvasSize()
{
    TPdfPage* page = CurrentPage();
    if (!page)
        return {0, 0};
    const double ppi = ScreenLogPixels();
    // Converts points to screen pixels at 96 per inch: an A4 page of 595 by 842 points gives 793
    // by 1123 pixels.
    return {int(std::lround(page->PageWidth() * ppi / 72)), int(std::lround(page->PageHeight() * ppi / 72))};
}

void TPdfDocumentGDI::RenderPage(TPdfPage* page, const QByteArray& metafile)
{
    const emf::EmfReader reader(metafile);
    SetCurrentPage(page);
    // Clearing SaveAtTheEnd lets the following flush write the rendered content.
    page->Contents()->SetSaveAtTheEnd(false);
    RenderMetaFile(*Canvas(), reader, fOptions);
}

void TPdfDocumentGDI::SaveToStream(TPdfOutStream& aStream, qul::TDateTime forceModDate)
{
    // A save needs at least one page.
    if (RawPages().empty())
        throw EPdfInvalidOperation("SaveToStream: no page");
    // The current page's recording is compressed first, so every page takes the same path in the
    // loop.
    ClosePage(CurrentPage());
    TPdfPage* last = CurrentPage();
    SaveToStreamDirectBegin(aStream, forceModDate);
    for (TPdfPage* page : RawPages()) {
        const auto it = fRecordings.find(page);
        // Pages with no recording keep SaveAtTheEnd and are written by SaveToStreamDirectEnd.
        if (it == fRecordings.end() || it->second.Compressed.isEmpty())
            continue;
        const std::optional<QByteArray> bytes = emf::ExpandPage(it->second.Compressed);
        if (!bytes)
            throw PdfError("a recorded page cannot be expanded");
        // The recording is freed before rendering, keeping at most one expanded page in memory.
        it->second = TRecording{{}, nullptr, true}; // a written page needs its recording no more
        RenderPage(page, *bytes);
        // The base flush is called directly since this page is already rendered.
        TPdfDocument::SaveToStreamDirectPageFlush(false);
    }
    // The page that was current before the save becomes current again.
    SetCurrentPage(last);
    SaveToStreamDirectEnd();
}

void TPdfDocumentGDI::SaveToStreamDirectPageFlush(bool flushCurrentPageNow)
{
    TPdfPage* page = CurrentPage();
    // Only the last page can still have an open recording; other pages are left to the base flush.
    if (Saving() && page && !RawPages().empty() && page == RawPages().back()) {
        const auto it = fRecordings.find(page);
        if (it != fRecordings.end() && it->second.Compressed.isEmpty() && it->second.Device) {
            const QByteArray metafile = FinishRecording(*it->second.Device);
            // The recording is marked rendered so OvelCanvas will refuse to reopen the page.
            it->second = TRecording{{}, nullptr, true};
            RenderPage(page, metafile);
        }
    }
    TPdfDocument::SaveToStreamDirectPageFlush(flushCurrentPageNow);
}

} // namespace qpdf
