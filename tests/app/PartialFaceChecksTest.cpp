// The corners of the loaded part of a face: fractions of the face, 0 to 1.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// For each case, one polygon corner coordinate of a fresh 3D job is set and JobFault3D is checked.
// Values outside 0 to 1, NaN and infinity are refused, while 0, 1 and 0.375 pass, so both ends are
// inclusive.
TEST(PartialFaceChecks, CornersOutsideTheFaceAreRefusedNamingFacePointAndAxis)
{
    struct Case {
        const char* name;
        int face, point;
        bool beta;
        double value;
        bool refused;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"huge", 0, 1, false, 1e308, true},
        {"negative", 0, 1, true, -1, true},
        {"just below 0", 3, 2, false, -1e-9, true},
        {"above 1", 5, 4, true, 1.5, true},
        {"not a number", 2, 3, false, nan, true},
        {"infinite", 4, 2, true, std::numeric_limits<double>::infinity(), true},
        {"0", 1, 3, false, 0, false},
        {"1", 1, 1, true, 1, false},
        {"inside", 2, 4, true, 0.375, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode3D = true;
        // The fresh job must have no fault, so any fault found below comes from the one value set.
        InitializeJobData();
        ASSERT_FALSE(JobFault3D()) << JobFault3D().Text().toStdString();
        (c.beta ? Model3D.β : Model3D.α)[size_t(c.point)][size_t(c.face)] = c.value;
        const TJobFault fault = JobFault3D();
        EXPECT_EQ(bool(fault), c.refused) << fault.Text().toStdString();
        if (!c.refused)
            continue;
        // A refusal points at the field of that face, axis and point, and its text names all three
        // and the allowed range.
        EXPECT_TRUE(fault.Field == FaceField(c.face, c.beta ? JobText::PolygonBeta : JobText::PolygonAlpha, c.point))
            << fault.Text().toStdString();
        EXPECT_TRUE(fault.Text().startsWith(QStringLiteral("Face %1, coordinate %2 of polygon point %3 ")
                                                .arg(c.face)
                                                .arg(c.beta ? QStringLiteral("β") : QStringLiteral("α"))
                                                .arg(c.point)))
            << fault.Text().toStdString();
        EXPECT_TRUE(fault.Text().contains(QStringLiteral("0 to 1"))) << fault.Text().toStdString();
    }
}

} // namespace
