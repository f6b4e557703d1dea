// Material categories of the grid nodes by layers, eight-point volumes, node
// lists and cylinders.

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "model3d/CategoryGenerator3D.h"
#include "model3d/Grid3D.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One block per axis of the given length and intervals; categories 1..count, base 1.
void MakeGrid(double lx, int nx, double ly, int ny, double lz, int nz, int categories = 5)
{
    // Sets one block per axis with node counts of intervals + 1, then generates the grid with
    // category 1 for every node. failed starts true so the assertion proves the call cleared it.
    TData3D& m = Model3D;
    m.AantalBlokkenXRichting = m.AantalBlokkenYRichting = m.AantalBlokkenZRichting = 1;
    m.BlokXCoord = {lx};
    m.BlokYCoord = {ly};
    m.BlokZCoord = {lz};
    m.NXBlok = {nx};
    m.NYBlok = {ny};
    m.NZBlok = {nz};
    m.NX = nx + 1;
    m.NY = ny + 1;
    m.NZ = nz + 1;
    m.NCategorien = categories;
    m.BasisMatCat = 1;
    bool failed = true;
    GenerateGrid3D(1, failed);
    ASSERT_FALSE(failed);
}

// A grid of one interval along Y and Z and these blocks along X.
void MakeXBlocks(const std::vector<double>& lengths, const std::vector<int>& intervals)
{
    // Starts from a one-interval grid and swaps in the X blocks. NX is 1 plus the sum of the
    // intervals, so {2, 3} gives 6 nodes, and the grid is generated again for the new X axis.
    MakeGrid(1, 1, 1, 1, 1, 1);
    TData3D& m = Model3D;
    m.AantalBlokkenXRichting = int(lengths.size());
    m.BlokXCoord = lengths;
    m.NXBlok = intervals;
    m.NX = 1;
    for (const int n : intervals)
        m.NX += n;
    bool failed = true;
    GenerateGrid3D(1, failed);
    ASSERT_FALSE(failed);
}

TPrismaVorm8 Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    // Corners 0 to 3 are the bottom face at z0 and corners 4 to 7 the top face at z1. Each face
    // runs (x0,y0), (x1,y0), (x1,y1), (x0,y1), counter-clockwise seen from +Z.
    return {VectorType{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
            {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
}

// The category of the node nearest to (x, y, z), found by its grid coordinates.
int CategoryAt(double x, double y, double z)
{
    const TData3D& m = Model3D;
    for (int i = 0; i < m.NX; ++i)
        for (int j = 0; j < m.NY; ++j)
            for (int k = 0; k < m.NZ; ++k) {
                // RasterCoordinaten is indexed from 0, while GridNodeNumber3D takes 1-based
                // positions; hence the + 1 on each index below.
                const VectorType& p = m.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)];
                // The 1e-9 tolerance absorbs the rounding of summed steps, so callers can pass the
                // typed coordinate.
                if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9)
                    return m.CategorieNummer[GridNodeNumber3D(i + 1, j + 1, k + 1, m.NY, m.NZ)];
            }
    // When no node matches, the test fails here, and -1 never equals a category.
    ADD_FAILURE() << "no node at " << x << ", " << y << ", " << z;
    return -1;
}

int CountCategory(int category)
{
    int n = 0;
    // Counting starts at 1 because slot 0 of CategorieNummer belongs to no node.
    for (size_t i = 1; i < Model3D.CategorieNummer.size(); ++i)
        n += Model3D.CategorieNummer[i] == category;
    return n;
}

void AddLayer(int direction, double low, double high, int category)
{
    TData3D& m = Model3D;
    m.LagenVorm.Richting.push_back(direction);
    m.LagenVorm.LaagsteWaarde.push_back(low);
    m.LagenVorm.HoogsteWaarde.push_back(high);
    m.LagenVormCategorie.push_back(std::uint8_t(category));
    // Each Add helper keeps the volume count field in step with the sizes of its vectors.
    m.NVolumesLagen = int(m.LagenVormCategorie.size());
}

void AddVolume(const TPrismaVorm8& v, int category)
{
    Model3D.PrismaVorm.push_back(v);
    Model3D.PrismaVormCategorie.push_back(std::uint8_t(category));
    Model3D.NVolumes8Point = int(Model3D.PrismaVorm.size());
}

void AddCylinder(VectorType a, VectorType b, double r, int category)
{
    TData3D& m = Model3D;
    m.CilinderVorm.Coordinaten.push_back({a, b});
    m.CilinderVorm.Straal.push_back(r);
    m.CilinderCategorie.push_back(std::uint8_t(category));
    m.NVolumesCilinder = int(m.CilinderCategorie.size());
}

bool Generate(TCategoryKinds3D kinds, const QString& list = QString(), int listCategory = 1)
{
    // Wraps the node list text and its category into the node-list shape. The kinds select which
    // shape sorts the generation applies.
    return GenerateCategories3D(kinds, 1, TNodeListShape3D{list, listCategory});
}

} // namespace

TEST(CategoryShapes, UnitCubeCounterClockwiseHoldsItsNodesClockwiseNone)
{
    // Every node, boundary nodes included, lies in the box, so all 27 take category 2.
    MakeGrid(1, 2, 1, 2, 1, 2); // 27 nodes at 0, 0.5, 1
    AddVolume(Box(0, 0, 0, 1, 1, 1), 2);
    ASSERT_TRUE(Generate({.Volumes8 = true}));
    EXPECT_EQ(CountCategory(2), 27);

    // The same corners, each face entered clockwise seen from +Z.
    const TPrismaVorm8 ccw = Box(0, 0, 0, 1, 1, 1);
    // Swaps corners 1 and 3 and corners 5 and 7, which reverses each face's winding. With that
    // order no node counts as inside, so the winding decides the result.
    Model3D.PrismaVorm[0] = {ccw[0], ccw[3], ccw[2], ccw[1], ccw[4], ccw[7], ccw[6], ccw[5]};
    ASSERT_TRUE(Generate({.Volumes8 = true}));
    EXPECT_EQ(CountCategory(2), 0);
}

TEST(CategoryShapes, PlaneSideAndVolumeByHand)
{
    const VectorType o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    struct Case {
        VectorType p;
        int side;
    } cases[] = {{{0.2, 0.2, 1}, 1}, {{0.2, 0.2, -1}, -1}, {{5, 5, 0}, 1}, {{0, 0, -1e-11}, 1}, {{0, 0, -1e-9}, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(PlaneSide(o, x, y, c.p), c.side) << c.p.z;
    // Three points on one line span no plane and give 0.
    EXPECT_EQ(PlaneSide(o, x, VectorType{2, 0, 0}, y), 0); // collinear: no plane

    const TPrismaVorm8 cube = Box(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(InsideVolume8(cube, {0.5, 0.5, 0.5}));
    // A point on a face counts as inside, but a point 0.01 beyond it does not.
    EXPECT_TRUE(InsideVolume8(cube, {1, 0.5, 0.5}));
    EXPECT_FALSE(InsideVolume8(cube, {1.01, 0.5, 0.5}));
    EXPECT_FALSE(Volume8Degenerate(cube));
}

TEST(CategoryShapes, CylinderOfRadiusHalfAlongZ)
{
    const VectorType a{0, 0, 0}, b{0, 0, 2};
    struct Case {
        VectorType p;
        bool inside;
    } cases[] = {{{0.5, 0, 1}, true},  {{0.6, 0, 1}, false}, {{0, 0, 2}, true},
                 {{0, 0, 2.1}, false}, {{0, 0, 0}, true},    {{0, 0, -0.01}, false},
                 {{0.3, 0.4, 0.5}, true}, {{0.36, 0.36, 0.5}, false}};
    // The cylinder has radius 0.5 around the Z axis from z 0 to 2. (0.3, 0.4) lies at distance
    // 0.5, on the surface, and counts as inside, while (0.36, 0.36) lies at about 0.509 and does
    // not. Both end faces are inclusive.
    for (const Case& c : cases)
        EXPECT_EQ(InsideCylinder(a, b, 0.5, c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    // An axis with both end points equal holds no point, not even that point itself.
    EXPECT_FALSE(InsideCylinder(a, a, 0.5, a)); // no axis
}

TEST(CategoryShapes, TwoCylindersUseEachTheirOwnRadius)
{
    // X nodes lie every 0.1 m from 0 to 2, with one interval along Y and Z. Each cylinder stands
    // on one end of the X axis.
    MakeGrid(2, 20, 1, 1, 1, 1);
    AddCylinder({0, 0, 0}, {0, 0, 1}, 0.25, 2);
    AddCylinder({2, 0, 0}, {2, 0, 1}, 0.55, 3);
    ASSERT_TRUE(Generate({.Cylinders = true}));
    // The first cylinder, radius 0.25, takes x 0.2 but not 0.3. The second, radius 0.55 at x 2,
    // takes x 1.5 at distance 0.5 but not 1.4 at distance 0.6, so each cylinder uses its own
    // radius.
    EXPECT_EQ(CategoryAt(0.2, 0, 0), 2);
    EXPECT_EQ(CategoryAt(0.3, 0, 0), 1);
    EXPECT_EQ(CategoryAt(1.5, 0, 0), 3);
    EXPECT_EQ(CategoryAt(1.4, 0, 0), 1);
}

// A cylinder whose end points are typed at nodes takes in those nodes, also
// where the running sum of the steps puts them a rounding beyond the end
// (the fourth node of 0.1 m steps lies at 0.30000000000000004).
TEST(CategoryShapes, CylinderEndsOnNodesOfAGeneratedGridTakeThoseNodesIn)
{
    MakeGrid(0.2, 2, 0.2, 2, 1.0, 10);
    // Proves that this grid has the rounded node the test is about.
    ASSERT_NE(Model3D.RasterCoordinaten[0][0][3].z, 0.3);
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        // Every node goes back to category 1 and the cylinders are removed, so the second pass
        // starts like the first.
        ResetCategories3D(1);
        Model3D.NVolumesCilinder = 0;
        Model3D.CilinderVorm = TCilinderVorm{};
        Model3D.CilinderCategorie.clear();
        const VectorType low{0.1, 0.1, 0.1}, high{0.1, 0.1, 0.3};
        AddCylinder(reversed ? high : low, reversed ? low : high, 0.01, 2);
        ASSERT_TRUE(Generate({.Cylinders = true}));
        // Nodes k 1 to 3, from z 0.1 to the rounded 0.3, lie on the axis between the end points
        // and take category 2. Both end orders give the same result.
        for (int k = 0; k <= 10; ++k)
            EXPECT_EQ(CategoryAt(0.1, 0.1, Model3D.RasterCoordinaten[0][0][size_t(k)].z), k >= 1 && k <= 3 ? 2 : 1)
                << k;
    }
}

TEST(CategoryShapes, LayerOnATenthGridHoldsThreePlanesAndAsksAboutTheGap)
{
    // X nodes lie every 0.1 m, with one interval along Y and Z. The layer from 0.2 to 0.4 covers X
    // positions 2 to 4 (0-based).
    MakeGrid(1, 10, 0.2, 1, 0.2, 1);
    AddLayer(0, 0.2, 0.4, 2);
    MessageRecorder recorder;
    // The recorder answers Yes to the question the generation asks, which lets the generation go
    // on.
    recorder.Answer(mrYes);
    ASSERT_TRUE(Generate({.Layers = true}));
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(CategoryAt(Model3D.RasterCoordinaten[size_t(i)][0][0].x, 0, 0), i >= 2 && i <= 4 ? 2 : 1) << i;
    ASSERT_EQ(recorder.Count(), 1);
    const QString q = recorder.messages[0].text;
    // The question is assembled from these UI texts with the numbers 1, 2 and 3 between them.
    EXPECT_EQ(q, LoadUIText(977) + LoadUIText(978) + "1" + LoadUIText(981) + "2" + LoadUIText(984) + "3" +
                     LoadUIText(985) + LoadUIText(986) + LoadUIText(1167));

    // No stops the generation: nothing changes.
    ResetCategories3D(1);
    recorder.Clear();
    recorder.Answer(mrNo);
    EXPECT_FALSE(Generate({.Layers = true}));
    EXPECT_EQ(CountCategory(2), 0);
}

TEST(CategoryShapes, LayersOfAMultiBlockGridUseTheGridCoordinates)
{
    // X blocks of 0.2 m in 2 intervals and 0.6 m in 3 intervals: nodes 0, 0.1, 0.2, 0.4, 0.6, 0.8.
    MakeXBlocks({0.2, 0.6}, {2, 3});
    // The layer up to 0.45 takes the nodes at 0 to 0.4 and stops before 0.6, following the actual
    // coordinates of both blocks rather than one even step.
    AddLayer(0, 0.0, 0.45, 2);
    ASSERT_TRUE(Generate({.Layers = true}));
    const double xs[] = {0, 0.1, 0.2, 0.4, 0.6, 0.8};
    const int expected[] = {2, 2, 2, 2, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CategoryAt(xs[i], 0, 0), expected[i]) << xs[i];
}

// A layer bound on a block border is on the border's node, also where the
// running sum of the first block's steps ends a rounding below it (nine 0.1 m
// steps end at 0.8999999999999999): the next block's step does not count below
// the layer, and nothing is asked.
TEST(CategoryShapes, LayerBoundOnABlockBorderAsksNothingOfTheNextBlock)
{
    // X nodes lie at 0 to 0.9 in 0.1 m steps, then at 1.4 and 1.9.
    MakeXBlocks({0.9, 1.0}, {9, 2});
    // Proves that the border node was summed to just below 0.9.
    ASSERT_LT(Model3D.RasterCoordinaten[9][0][0].x, 0.9);
    AddLayer(0, 0.9, 1.9, 2);
    MessageRecorder recorder;
    ASSERT_TRUE(Generate({.Layers = true}));
    // No question may be asked. If one was, the first message is printed to show what was asked.
    EXPECT_EQ(recorder.Count(), 0) << (recorder.Count() ? recorder.messages[0].text.toStdString() : "");
    const double xs[] = {0.8, 0.9, 1.4, 1.9};
    const int expected[] = {1, 2, 2, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CategoryAt(xs[i], 0, 0), expected[i]) << xs[i];
}

TEST(CategoryShapes, OverlappingKindsFollowThePrecedence)
{
    // There are 11 nodes per axis, every 0.1 m. The trailing comments give each shape's extent.
    MakeGrid(1, 10, 1, 10, 1, 10);
    AddLayer(2, 0.0, 0.5, 2);                           // z <= 0.5
    AddVolume(Box(0, 0, 0, 0.6, 0.6, 1), 3);            // x, y <= 0.6
    AddCylinder({0, 0, 0}, {0, 0, 1}, 0.3, 4);          // near the z axis
    MessageRecorder recorder;
    // Node 1 (origin) and the node at (0.9, 0.9, 0.2) listed with category 5.
    const std::uint32_t corner = GridNodeNumber3D(10, 10, 3, 11, 11);
    // The list holds node 1 at the origin, that corner node, and the node at position (5, 5, 5),
    // where x, y and z are 0.4.
    const QString list = "1," + QString::number(corner) + "," + QString::number(GridNodeNumber3D(5, 5, 5, 11, 11));
    // All four shape kinds are switched on, and listed nodes get category 5.
    ASSERT_TRUE(Generate({true, true, true, true}, list, 5));
    EXPECT_EQ(recorder.Count(), 0);
    struct Case {
        VectorType p;
        int category;
    } cases[] = {
        {{0.9, 0.9, 0.9}, 1}, // nothing
        {{0.9, 0.9, 0.4}, 2}, // layer only
        {{0.5, 0.5, 0.9}, 3}, // volume only
        {{0.5, 0.5, 0.4}, 3}, // volume over layer
        {{0.1, 0.1, 0.9}, 4}, // cylinder over volume
        {{0.1, 0.1, 0.4}, 4}, // cylinder over volume and layer
        {{0, 0, 0}, 4},       // cylinder over the node list
        {{0.9, 0.9, 0.2}, 5}, // node list over the layer
        {{0.4, 0.4, 0.4}, 5}, // node list over volume and layer
    };
    // Together the cases show the order: cylinders override the node list, the node list overrides
    // volumes and layers, and volumes override layers.
    for (const Case& c : cases)
        EXPECT_EQ(CategoryAt(c.p.x, c.p.y, c.p.z), c.category) << c.p.x << " " << c.p.y << " " << c.p.z;
    // After generation the drawing flags are false for category 1 and true for categories 2 to 5.
    const std::vector<bool> drawn = {false, true, true, true, true};
    EXPECT_EQ(Model3D.TekenenCategorie, drawn);
}

TEST(CategoryShapes, RefusedInputChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> shape;
        TCategoryKinds3D kinds;
        QString list;
        QString message;
    };
    // Each case builds shapes that generation must refuse, with the one message it must give. The
    // corner cases fail on a coordinate outside the range named in the text, -1 to 2 for this 1 m
    // body, and the message names the volume, the first offending corner counted from 1, and the
    // axis.
    const Case cases[] = {
        {"layers out of order", [] { AddLayer(0, 0.5, 0.8, 2); AddLayer(0, 0.2, 0.4, 3); }, {.Layers = true}, {},
         LoadUIText(971) + "2" + LoadUIText(987) + "1"},
        {"layers overlapping", [] { AddLayer(0, 0.5, 0.8, 2); AddLayer(0, 0.6, 0.9, 3); }, {.Layers = true}, {},
         LoadUIText(971) + "2" + LoadUIText(988) + "1"},
        {"layer upside down", [] { AddLayer(1, 0.5, 0.5, 2); }, {.Layers = true}, {},
         LoadUIText(971) + "1" + LoadUIText(972)},
        {"radius 0", [] { AddCylinder({0, 0, 0}, {0, 0, 1}, 0, 2); }, {.Cylinders = true}, {},
         "Straal van cylinder nr. 1 moet groter dan nul zijn"},
        {"axis without length", [] { AddCylinder({0, 0, 1}, {0, 0, 1}, 0.5, 2); }, {.Cylinders = true}, {},
         LoadUIText(2904) + "1" + LoadUIText(2905)},
        {"volume not filled in", [] { AddVolume(TPrismaVorm8{}, 2); }, {.Volumes8 = true}, {},
         LoadUIText(2902) + "1" + LoadUIText(2903)},
        {"flat volume", [] { AddVolume(Box(0, 0, 0.5, 1, 1, 0.5), 2); }, {.Volumes8 = true}, {},
         LoadUIText(2902) + "1" + LoadUIText(2903)},
        {"node list with a blank", [] {}, {.NodeList = true}, "1, 3", LoadUIText(791)},
        // The body is 1 m along each axis: a corner lies from -1 to 2 m.
        {"corner at 1e308", [] { AddVolume(Box(0, 0, 0, 1e308, 1, 1), 2); }, {.Volumes8 = true}, {},
         LoadUIText(2902) + "1" + LoadUIText(2907).arg(2).arg("X", LoadUIText(3729).arg("1e+308", "-1", "2"))},
        {"corner at -1e308", [] { AddVolume(Box(0, -1e308, 0, 1, 1, 1), 2); }, {.Volumes8 = true}, {},
         LoadUIText(2902) + "1" + LoadUIText(2907).arg(1).arg("Y", LoadUIText(3729).arg("-1e+308", "-1", "2"))},
        {"corner at 2147483648",
         [] {
             AddVolume(Box(0, 0, 0, 1, 1, 1), 3);
             // The valid volume comes first, so the refusal names volume 2 and its corner 5, and
             // the first volume's category 3 is not applied either.
             AddVolume(Box(0, 0, 0, 1, 1, 2147483648.0), 2);
         },
         {.Volumes8 = true}, {},
         LoadUIText(2902) + "2" + LoadUIText(2907).arg(5).arg("Z", LoadUIText(3729).arg("2147483648", "-1", "2"))},
    };
    for (const Case& c : cases) {
        // Shapes pile up in the global model, so each case starts from a full reset and a new 11 x
        // 3 x 3 grid.
        ResetAll();
        MakeGrid(1, 10, 1, 2, 1, 2);
        // One node gets category 3 beforehand, so a refusal that still reset the nodes to the base
        // would show in the comparison.
        Model3D.CategorieNummer[7] = 3;
        const auto before = Model3D.CategorieNummer;
        c.shape();
        MessageRecorder recorder;
        EXPECT_FALSE(Generate(c.kinds, c.list, 2)) << c.name;
        ASSERT_EQ(recorder.Count(), 1) << c.name;
        EXPECT_EQ(recorder.messages[0].text, c.message) << c.name;
        EXPECT_EQ(Model3D.CategorieNummer, before) << c.name;
    }
}

TEST(CategoryShapes, EveryGenerationStartsFromTheBaseCategory)
{
    // X nodes lie at 0, 0.25, 0.5, 0.75 and 1, with one interval along Y and Z: 5 x 2 x 2 = 20
    // nodes.
    MakeGrid(1, 4, 1, 1, 1, 1);
    AddLayer(0, 0.0, 0.5, 2);
    AddCylinder({1, 0, 0}, {1, 0, 1}, 0.3, 3);
    ASSERT_TRUE(Generate({.Layers = true}));
    // The layer up to 0.5 covers three X planes of four nodes each.
    EXPECT_EQ(CountCategory(2), 3 * 4);
    ASSERT_TRUE(Generate({.Cylinders = true}));
    // A cylinder-only generation starts again from the base, so the layer's category 2 is gone.
    EXPECT_EQ(CountCategory(2), 0);
    EXPECT_EQ(CountCategory(3), 2 * 2); // x = 0.75 and 1 at y = 0
    ResetCategories3D(4);
    // Resetting to category 4 reaches all 20 nodes.
    EXPECT_EQ(CountCategory(4), 5 * 2 * 2);
}
