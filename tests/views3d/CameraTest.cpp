// The automatic view, the camera and the clipping against the view pyramid.
#include "views3d/Camera3D.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Camera3D, ZeroViewAngleBecomesFiveDegrees)
{
    double angle = 0;
    const TCamera3D c = SetUpCamera3D({10, 8, 10}, {0, 0, 0}, {1, -1, 1}, angle, {});
    EXPECT_DOUBLE_EQ(angle, 0.087);
    EXPECT_DOUBLE_EQ(c.Scale, 1 / std::tan(0.087 / 2));
}

// The opening angle stays between 0 and π: a half angle of 90° or more would
// give a scale of 0 or below, the picture upside down or gone.
TEST(Camera3D, ViewAngleStaysBetweenZeroAndHalfATurn)
{
    const double deg = M_PI / 180, largest = M_PI - 0.087;
    const struct {
        double given, kept;
    } cases[] = {{30 * deg, 30 * deg}, {-30 * deg, 30 * deg}, {175 * deg, 175 * deg},
                 {176 * deg, largest}, {180 * deg, largest},  {359 * deg, largest},
                 {360 * deg, largest}, {1e300, largest},      {NAN, 0.087}};
    for (const auto& c : cases) {
        double angle = c.given;
        const TCamera3D cam = SetUpCamera3D({10, 8, 10}, {0, 0, 0}, {1, -1, 1}, angle, {});
        EXPECT_DOUBLE_EQ(angle, c.kept) << c.given;
        EXPECT_NEAR(cam.Scale, 1 / std::tan(c.kept / 2), 1e-12) << c.given;
        EXPECT_GT(cam.Scale, 0) << c.given;
    }
}

TEST(Camera3D, AllNodesInOnePoint)
{
    TBox3D box;
    box.Add({2, 3, 4});
    const VectorType eye = AutomaticEyePoint3D(box, true);
    EXPECT_EQ(eye, (VectorType{0, 0, 0}));
    double angle = AutomaticViewAngle3D(box, eye, AutomaticLookAtPoint3D(box, true));
    EXPECT_EQ(angle, 0);
    SetUpCamera3D(eye, {2, 3, 4}, {1, -1, 1}, angle, {});
    EXPECT_DOUBLE_EQ(angle, 0.087);
}

TEST(Camera3D, AutomaticEyeAndLookAtPoint)
{
    TBox3D box;
    box.Add({0, 0, 0});
    box.Add({2, 1, 0.5}); // diagonal sqrt(5.25) = 2.2913: eye x = round(114.56) = 115
    EXPECT_EQ(AutomaticEyePoint3D(box, true), (VectorType{115, 92, 115}));
    EXPECT_EQ(AutomaticLookAtPoint3D(box, true), (VectorType{1, 0.5, 0.25}));
    const double m = (115 + 92 + 115) / 3.0;
    const VectorType eye = AutomaticEyePoint3D(box, false);
    EXPECT_DOUBLE_EQ(eye.x, 1.25 * m);
    EXPECT_DOUBLE_EQ(eye.y, m);
    const double mean = (1 + 0.5 + 0.25) / 3;
    EXPECT_EQ(AutomaticLookAtPoint3D(box, false), (VectorType{mean, mean, mean}));
    // A small model: 50 * 0.01 = 0.5 stays unrounded.
    TBox3D small;
    small.Add({0, 0, 0});
    small.Add({0.01, 0, 0});
    EXPECT_DOUBLE_EQ(AutomaticEyePoint3D(small, true).x, 0.5);
}

TEST(Camera3D, UpVectorAlongTheViewProjectsEverythingOntoTheCentre)
{
    double angle = 0.5;
    const TCamera3D c = SetUpCamera3D({0, 0, 10}, {0, 0, 0}, {0, 0, 1}, angle, {});
    const VectorType p = c.ToCamera({3, -2, 1});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST(Camera3D, RegionCodesAndClipping)
{
    EXPECT_EQ(RegionCode3D(0, 0, -1), 15); // straight behind the eye
    EXPECT_EQ(RegionCode3D(0, 0, 1), 0);
    EXPECT_EQ(RegionCode3D(-3, 0.5, 1), 1);
    EXPECT_EQ(RegionCode3D(0.5, 3, 2), 8);

    // Inside stays untouched.
    VectorType a{0.1, 0.2, 1}, b{-0.3, 0.1, 2};
    EXPECT_TRUE(ClipToViewPyramid3D(a, b));
    EXPECT_EQ(a, (VectorType{0.1, 0.2, 1}));
    EXPECT_EQ(b, (VectorType{-0.3, 0.1, 2}));

    // Leaving to the right at depth 1: cut at x = z.
    a = {0, 0, 1};
    b = {2, 0, 1};
    EXPECT_TRUE(ClipToViewPyramid3D(a, b));
    EXPECT_DOUBLE_EQ(b.x, 1);
    EXPECT_DOUBLE_EQ(b.z, 1);

    // Both ends left of the pyramid: nothing.
    a = {-5, 0, 1};
    b = {-4, 0.5, 2};
    EXPECT_FALSE(ClipToViewPyramid3D(a, b));

    // Crossing from behind the eye: the part in front remains, on the pyramid's edge.
    a = {0, 0, -1};
    b = {0.25, 0, 1};
    EXPECT_TRUE(ClipToViewPyramid3D(a, b));
    EXPECT_EQ(RegionCode3D(a.x, a.y, a.z), 0);
    EXPECT_GE(a.z, 0);
    EXPECT_EQ(b, (VectorType{0.25, 0, 1}));
}
