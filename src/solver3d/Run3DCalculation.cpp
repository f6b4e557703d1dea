#include "solver3d/Run3DCalculation.h"

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "model3d/Grid3D.h"
#include "solver3d/FaceLoad3D.h"
#include "solver3d/Solver3D.h"
#include "solver3d/Texts3D.h"

#include <exception>
#include <new>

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

namespace {

// A face with a gas temperature has to exchange heat with the gas, as a side of
// a one-dimensional job: through its transition coefficient, which then has to
// be above 0, unless its surface radiates with the gas.
TJobFault GasExchangeFault3D()
{
    const TData3D& m = Model3D;
    for (int face = 0; face < FaceCount3D && size_t(face) < BoundaryConditions.size(); ++face) {
        const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(face)];
        const bool gas = bc.TypeRandvoorwaarde == BcGasOnly || bc.TypeRandvoorwaarde == BcGasAndRadiation;
        const bool radiates = m.BrandInclBoltzMannStraling[size_t(face)] && m.EmissieOpp[size_t(face)] > 0;
        if (bc.VirtueleRand || !gas || radiates || (bc.DirectOpgelegdeTemp && !PartialFace3D(m, face)))
            continue;
        if (QString reason = GasTransferCoefficientFault(bc.Alfa); !reason.isEmpty())
            return {FaceField(face, JobText::Transfer), reason};
    }
    return {};
}

} // namespace

bool CheckJobBeforeCalculation3D()
{
    StopRequested = true;
    TJobFault fault = JobFault3D();
    if (!fault)
        fault = GasExchangeFault3D();
    if (fault) {
        LocalizedMessageDlg(LoadUIText(JobText::NotCalculated) + fault.Text(), mtError, mbOK);
        return false;
    }
    if (!Prepare3DGrid() || !CheckJob3D(Method3D))
        return false;
    StopRequested = false;
    return true;
}

bool RunCalculation3D()
{
    if (Calculation3DRunning())
        return false;
    if (!CheckJobBeforeCalculation3D())
        return false;
    try {
        Calculate3D(Model3D.TN3D);
    } catch (const std::bad_alloc&) {
        StopRequested = true;
        LocalizedMessageDlg(LoadUIText(Text3D::ResultsTooLarge), mtError, mbOK);
        return false;
    } catch (const std::exception& e) {
        // A failure inside the calculation (in any of its threads) ends the run;
        // the job itself stays as it is.
        StopRequested = true;
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()), true);
        return false;
    }
    return !StopRequested;
}
