// PE reader: any bytes as a file, laid out as an image, then every lookup.
#include "crash/KrlPe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace krl;
    const TPeImage file(data, size);
    RvaToFileOffset(file, 0x1000);
    const std::vector<std::uint8_t> image = LoadPeImage(file);
    const TPeImage view = image.empty() ? file : TPeImage(image);
    FindExportedProc(view, "Alpha");
    for (std::uint32_t ordinal = 0; ordinal < 12; ++ordinal)
        FindExportedProcByOrdinal(view, ordinal);
    if (!view.empty())
        ExportNameOfAddressW(view, view.data() + view.size() / 2, true);
    ReadResourceBytes(view, {RT_RCDATA, {}}, {0, u"TKRELLIX"});
    ReadResourceBytes(view, {0, u"KRL"}, {0, u"EXCEPT"});
    return 0;
}
