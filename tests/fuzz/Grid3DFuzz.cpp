// A three-dimensional job read from any bytes, then its grid generated and its
// nodes numbered: blocks the reader takes as they stand must either give a
// grid of the declared size or be refused with the job unchanged.

#include "app/CalidrexDecla.h"
#include "FuzzSupport.h"
#include "app/JobFile3D.h"
#include "model3d/Grid3D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = FuzzInputFile(QStringLiteral("input.Calidrex3D"),
                                        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzFreshState();
    if (!Read3DJobFile(input))
        return 0;
    const TData3D before = Model3D;
    bool failed = false;
    GenerateGrid3D(-1, failed);
    const TData3D& m = Model3D;
    if (failed) {
        if (GridBlocksValid3D())
            FuzzFail("usable blocks gave no grid");
        if (!(m.RasterCoordinaten == before.RasterCoordinaten && m.CategorieNummer == before.CategorieNummer &&
              m.RandKnoopXr == before.RandKnoopXr && m.RandKnoopZr == before.RandKnoopZr))
            FuzzFail("refused blocks changed the grid");
        return 0;
    }
    if (m.RasterCoordinaten.size() != size_t(m.NX) ||
        m.CategorieNummer.size() != size_t(m.NX) * size_t(m.NY) * size_t(m.NZ) + 1)
        FuzzFail("the grid does not have the declared size");
    NumberGridNodes();
    if (Method3D == 1 && m.Adres[size_t(m.NX)][size_t(m.NY)][size_t(m.NZ)] != std::uint32_t(m.NX * m.NY * m.NZ))
        FuzzFail("the last node does not carry the last number");
    return 0;
}
