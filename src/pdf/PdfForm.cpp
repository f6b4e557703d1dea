// Form external objects: a metafile rendered once into a stream of its own.
#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfRenderEmf.h"
#include "platform/emf/EmfReader.h"

#include <memory>

namespace qpdf {

namespace {

// Points the document's canvas at a page of its own for a while; puts back the
// page, factor and mapping it had, also when rendering fails.
class TCanvasDetour {
public:
    TCanvasDetour(TPdfCanvas& canvas, TPdfPage* page)
        : fCanvas(canvas), fPage(canvas.PageOrNull()), fFactor(canvas.Factor()), fMapping(canvas.Mapping())
    {
        fCanvas.SetPage(page);
        fCanvas.SetFactor(1);
    }
    ~TCanvasDetour()
    {
        fCanvas.SetPage(fPage);
        fCanvas.SetFactor(fFactor);
        fCanvas.Mapping() = fMapping;
    }
    TCanvasDetour(const TCanvasDetour&) = delete;
    TCanvasDetour& operator=(const TCanvasDetour&) = delete;

private:
    TPdfCanvas& fCanvas;
    TPdfPage* fPage;
    float fFactor;
    TPdfCanvas::TMapping fMapping;
};

// Copies the entries of `from` (references to indirect objects) into `to`.
void CopyReferences(const TPdfDictionary* from, TPdfDictionary* to)
{
    if (!from || !to)
        return;
    for (int i = 0; i < from->ItemCount(); ++i) {
        const std::string& key = from->Items(i)->Key();
        if (TPdfObject* value = from->ValueByName(key); value && !to->ValueByName(key))
            to->AddItem(key, value);
    }
}

} // namespace

TPdfForm::TPdfForm(TPdfDocument* aDoc, const emf::EmfReader& aMetaFile) : TPdfXObject(aDoc, true)
{
    if (!aDoc || !aDoc->Canvas())
        throw EPdfInvalidOperation("TPdfForm");
    TPdfObjectMgr* mgr = FAttributes->ObjectMgr();
    const QSize size = aMetaFile.ok() ? aMetaFile.header().pageSize() : QSize();
    const int width = std::max(size.width(), 0), height = std::max(size.height(), 0);

    // the temporary page the canvas draws on: this stream as its content
    const auto page = std::make_unique<TPdfPage>(aDoc);
    page->SetPageWidth(width);
    page->SetPageHeight(height);
    auto* pageResources = new TPdfDictionary(mgr);
    pageResources->AddItem("Font", new TPdfDictionary(mgr));
    pageResources->AddItem("XObject", new TPdfDictionary(mgr));
    page->AddItem("Resources", pageResources);
    page->SetContents(this);
    {
        TCanvasDetour detour(*aDoc->Canvas(), page.get());
        TPdfRenderOptions options;
        options.TextPositioning = TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification;
        options.TextClipping = TPdfCanvasRenderMetaFileTextClipping::tcAlwaysClip;
        RenderMetaFile(*aDoc->Canvas(), aMetaFile, options);
    }

    auto* resources = new TPdfDictionary(mgr);
    FFontList = new TPdfDictionary(mgr);
    CopyReferences(pageResources->PdfDictionaryByName("Font"), FFontList);
    resources->AddItem("Font", FFontList);
    TPdfDictionary* images = pageResources->PdfDictionaryByName("XObject");
    if (images && images->ItemCount() > 0) {
        auto* xobjects = new TPdfDictionary(mgr);
        CopyReferences(images, xobjects);
        resources->AddItem("XObject", xobjects);
    }
    resources->AddItem("ProcSet", TPdfArray::CreateNames(mgr, {"PDF", "Text", "ImageC"}));
    FAttributes->AddItem("Type", std::string_view("XObject"));
    FAttributes->AddItem("Subtype", std::string_view("Form"));
    FAttributes->AddItem("BBox", new TPdfArray(mgr, {0, 0, width, height}));
    FAttributes->AddItem("Matrix", new TPdfRawText("[1 0 0 1 0 0]"));
    FAttributes->AddItem("Resources", resources);
}

} // namespace qpdf
