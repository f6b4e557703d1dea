#include "solver3d/Run3DCalculation.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/Settings.h"
#include "model3d/Grid3D.h"
#include "solver3d/Solver3D.h"

#include <exception>

bool Prepare3DGrid()
{
    TData3D& m = Model3D;
    const std::int64_t nodes = std::int64_t(std::max(m.NX, 0)) * std::max(m.NY, 0) * std::max(m.NZ, 0);
    if (!GridBlocksValid3D()) {
        bool failed = false;
        GenerateGrid3D(-1, failed); // tells the user
        return false;
    }
    m.CategorieNummer.resize(size_t(nodes) + 1, 0);
    m.RasterCoordinaten.assign(size_t(m.NX), std::vector<std::vector<VectorType>>(
                                                 size_t(m.NY), std::vector<VectorType>(size_t(m.NZ))));
    m.TekenenKnopen.resize(size_t(nodes) + 1, false);
    m.LagenGeneren = m.Volume8PuntenGeneren = m.CilinderGeneren = false;
    if (m.PrismaVormCategorie.empty())
        m.PrismaVormCategorie.push_back(1);
    bool failed = false;
    GenerateGrid3D(-1, failed);
    if (failed)
        return false;
    m.HoofdMeshGegenereerd = true;
    return true;
}

bool RunCalculation3D()
{
    if (Calculation3DRunning())
        return false;
    if (!Prepare3DGrid()) {
        StopRequested = true;
        return false;
    }
    try {
        Calculate3D(Model3D.TN3D);
    } catch (const std::exception& e) {
        // A failure inside the calculation (in any of its threads) ends the run;
        // the job itself stays as it is.
        StopRequested = true;
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()), true);
        return false;
    }
    return !StopRequested;
}
