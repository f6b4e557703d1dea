// A typed node list of any bytes against a small grid: either refused, or every
// number it gives lies inside the grid and the last index lies inside the list.

#include "FuzzSupport.h"
#include "app/CalidrexDecla.h"
#include "model3d/NodeListParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    FuzzFreshState();
    Model3D.NX = 4;
    Model3D.NY = 5;
    Model3D.NZ = 6;
    const std::uint32_t nodes = 4 * 5 * 6;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    bool failed = false;
    TNGelijk list;
    std::uint32_t count = 0;
    CopyPasteKnoopOntleden(text, failed, list, count);
    if (failed)
        return 0;
    if (count >= list.size())
        FuzzFail("count beyond the list");
    for (std::uint32_t i = 0; i <= count; ++i)
        if (list[i] < 1 || list[i] > nodes)
            FuzzFail("node number outside the grid");
    return 0;
}
