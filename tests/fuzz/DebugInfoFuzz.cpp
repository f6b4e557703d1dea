// The debug-information readers on any bytes: the packed container, a linker map,
// TD32 data and a .jdbg file (picked by the build through DEBUGINFO_READER).
// Every address they produce is looked up again; lookups never fail.

#include "FuzzSupport.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

#include <string>

using namespace krl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TMapFile m;
#if DEBUGINFO_READER == 0
    if (bytes.empty())
        return 0;
    TMapFile packed(true, bytes, "", 0, true, false);
    m = std::move(packed);
#elif DEBUGINFO_READER == 1
    ParseMapText(bytes, m);
#elif DEBUGINFO_READER == 2
    ParseTd32(bytes, false, 2, 0x1000, m);
#else
    ParseJdbg(bytes, m);
#endif
    m.OrderLines(0, m.LineCount() - 1);
    m.OrderAllPublics();
    for (int i = 0; i < m.PublicCount(); ++i) {
        const TMfPublic p = m.FindPublic(i);
        if (!m.FindPublic(p.Address).IsValid)
            FuzzFail("a stored public is not found at its address");
        (void)m.FindLine(p.Address);
    }
    for (int i = 0; i < m.SegmentCount(); ++i)
        (void)m.FindSegment(true, m.FindSegment(i).StartAddress);
    (void)m.Export(true, false, false);
    return 0;
}
