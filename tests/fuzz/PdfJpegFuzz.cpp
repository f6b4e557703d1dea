// The JPEG frame-header scan of the PDF images on arbitrary bytes.
#include "pdf/PdfJpeg.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qpdf::TJpegFrameInfo info;
    if (qpdf::GetJpegFrameInfo(data, size, info) && (info.Width < 0 || info.Height < 0))
        __builtin_trap();
    return 0;
}
