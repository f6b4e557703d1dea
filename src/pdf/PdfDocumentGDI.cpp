#include "pdf/PdfDocumentGDI.h"

#include "platform/emf/EmfPageFile.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfReader.h"

#include <QtGlobal>

#include <cmath>

namespace qpdf {

TPdfDocumentGDI::~TPdfDocumentGDI() = default;

void TPdfDocumentGDI::ClosePage(TPdfPage* page)
{
    const auto it = fRecordings.find(page);
    if (it == fRecordings.end() || !it->second.Device)
        return;
    it->second.Compressed = emf::CompressPage(it->second.Device->finish());
    it->second.Device.reset();
}

TPdfPage* TPdfDocumentGDI::AddPage()
{
    ClosePage(CurrentPage());
    TPdfPage* page = TPdfDocument::AddPage();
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
        if (!r.Compressed.isEmpty())
            throw EPdfInvalidOperation("OvelCanvas: the page was already recorded");
        r.Device = std::make_unique<emf::EmfPaintDevice>(OvelCanvasSize(), int(ScreenLogPixels()));
    }
    return r.Device.get();
}

QSize TPdfDocumentGDI::OvelCanvasSize()
{
    TPdfPage* page = CurrentPage();
    if (!page)
        return {};
    const double ppi = ScreenLogPixels();
    return {int(std::lround(page->PageWidth() * ppi / 72)), int(std::lround(page->PageHeight() * ppi / 72))};
}

void TPdfDocumentGDI::SaveToStream(TPdfOutStream& aStream, qul::TDateTime forceModDate)
{
    if (RawPages().empty())
        throw EPdfInvalidOperation("SaveToStream: no page");
    ClosePage(CurrentPage());
    TPdfPage* last = CurrentPage();
    SaveToStreamDirectBegin(aStream, forceModDate);
    for (TPdfPage* page : RawPages()) {
        const auto it = fRecordings.find(page);
        if (it == fRecordings.end() || it->second.Compressed.isEmpty())
            continue;
        const std::optional<QByteArray> bytes = emf::ExpandPage(it->second.Compressed);
        if (!bytes)
            throw PdfError("a recorded page cannot be expanded");
        const emf::EmfReader reader(*bytes);
        SetCurrentPage(page);
        page->Contents()->SetSaveAtTheEnd(false);
        RenderMetaFile(*Canvas(), reader, fOptions);
        SaveToStreamDirectPageFlush(false);
    }
    SetCurrentPage(last);
    SaveToStreamDirectEnd();
}

} // namespace qpdf
