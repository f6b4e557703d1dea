// The metafile renderer on any bytes the metafile reader accepts: every record
// is rendered onto a PDF page and the document saved to memory. Nothing may be
// read outside a record; errors of the engine are allowed, nothing else.

#include "FuzzSupport.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfRenderEmf.h"
#include "platform/emf/EmfReader.h"

#include <QGuiApplication>

#include <cstdlib>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_pdfemf";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QGuiApplication app(argc, argv);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnsureApplication();
    const emf::EmfReader file(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!file.ok())
        return 0;
    qpdf::TPdfDocument doc(true, 0, false, nullptr,
                           qpdf::TPdfDocumentServices{[] { return qpdf::PdfEncodeDateTime(2024, 1, 1, 0, 0, 0); },
                                                      qpdf::PdfSeededRandom(1), nullptr});
    doc.AddPage();
    try {
        qpdf::RenderMetaFile(*doc.Canvas(), file);
        qpdf::TPdfMemoryStream out;
        doc.SaveToStream(out);
    } catch (const qpdf::PdfError&) {
        // a refused value or call: the engine's own answer to bad input
    }
    return 0;
}
