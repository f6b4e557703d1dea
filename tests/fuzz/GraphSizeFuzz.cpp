// The graph window's size-file reader on arbitrary bytes: it accepts exactly
// four integer lines and leaves the values alone otherwise.

#include "charts/GraphCurves.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    int v[4] = {7, 7, 7, 7};
    if (!ParseGraphSizeFile(bytes, v))
        for (int x : v)
            if (x != 7)
                std::abort();
    return 0;
}
