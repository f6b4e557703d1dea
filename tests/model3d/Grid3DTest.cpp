// Grid coordinates, node numbers and the transition nodes of method 1.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile3D.h"
#include "app/ResourceLocalizer.h"
#include "model3d/Grid3D.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

namespace {

// UI text number of the heading that starts the message of every refused grid generation, followed
// by a line with the reason.
constexpr int TextGridFailed = 1007;

// One block per axis; every node gets category 1.
void SetSimpleGrid(double lx, int nx, double ly, int ny, double lz, int nz)
{
    // NX, NY and NZ are set to intervals + 1. The generation gives every node category 1, and
    // failed starts true so the assertion proves it was cleared.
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
    bool failed = true;
    GenerateGrid3D(1, failed);
    ASSERT_FALSE(failed);
}

std::uint8_t& CategoryAt(int i, int j, int k)
{
    // Positions are 1-based. The returned reference lets tests write a node's category directly.
    return Model3D.CategorieNummer[GridNodeNumber3D(i, j, k, Model3D.NY, Model3D.NZ)];
}

// Gives every node the category of its position along `direction` (1-based).
void SetCategoriesAlong(int direction, const std::function<int(int)>& categoryOf)
{
    // Every node at one position along the axis gets the same category. The category change is
    // therefore the same on every line along the axis, and nothing changes across it.
    const TData3D& m = Model3D;
    for (int i = 1; i <= m.NX; ++i)
        for (int j = 1; j <= m.NY; ++j)
            for (int k = 1; k <= m.NZ; ++k)
                CategoryAt(i, j, k) = std::uint8_t(categoryOf(direction == 0 ? i : direction == 1 ? j : k));
}

const std::vector<std::vector<std::vector<bool>>>& FlagsOf(int direction)
{
    // The method-1 transition flags for each axis, indexed 0-based as [x][y][z].
    return direction == 0 ? Model3D.RandKnoopXr : direction == 1 ? Model3D.RandKnoopYr : Model3D.RandKnoopZr;
}

// The flagged positions (1-based) along `direction`, checked equal on every line.
std::vector<int> FlaggedAlong(int direction)
{
    // Walks every line parallel to the axis. The two other axes are (direction + 1) % 3 and
    // (direction + 2) % 3, and at[] puts each index in its x, y or z slot. Each line's flagged
    // positions must equal the first line's, which are returned; flags at nodes 4 and 6 of every X
    // line give {4, 6}.
    const TData3D& m = Model3D;
    const int size[3] = {m.NX, m.NY, m.NZ};
    std::vector<int> first;
    for (int a = 0; a < size[(direction + 1) % 3]; ++a) {
        for (int b = 0; b < size[(direction + 2) % 3]; ++b) {
            std::vector<int> line;
            for (int p = 0; p < size[direction]; ++p) {
                int at[3];
                at[direction] = p;
                at[(direction + 1) % 3] = a;
                at[(direction + 2) % 3] = b;
                if (FlagsOf(direction)[size_t(at[0])][size_t(at[1])][size_t(at[2])])
                    line.push_back(p + 1);
            }
            if (a == 0 && b == 0)
                first = line;
            EXPECT_EQ(line, first) << "line " << a << "," << b;
        }
    }
    return first;
}

double CoordAlong(int direction, int p)
{
    // Takes node p, 1-based, on the line through the origin, with index 0 on the other two axes.
    const VectorType& c = Model3D.RasterCoordinaten[size_t(direction == 0 ? p - 1 : 0)]
                                                   [size_t(direction == 1 ? p - 1 : 0)]
                                                   [size_t(direction == 2 ? p - 1 : 0)];
    return direction == 0 ? c.x : direction == 1 ? c.y : c.z;
}

void AddLayerVolume(int direction, double low, double high)
{
    TData3D& m = Model3D;
    m.LagenVorm.Richting.push_back(direction);
    m.LagenVorm.LaagsteWaarde.push_back(low);
    m.LagenVorm.HoogsteWaarde.push_back(high);
    // Every layer here has category 2, the second material of the tests below.
    m.LagenVormCategorie.push_back(2);
    m.NVolumesLagen = int(m.LagenVorm.Richting.size());
}

void NumberWithMethod1(int categories)
{
    // The method is switched to 1 and the category count is set before the nodes are numbered.
    Method3D = 1;
    Model3D.NCategorien = categories;
    NumberGridNodes();
}

} // namespace

TEST(Grid3D, TwoXBlocksGiveRunningCoordinates)
{
    TData3D& m = Model3D;
    m.AantalBlokkenXRichting = 2;
    m.BlokXCoord = {1.0, 2.0};
    m.NXBlok = {2, 4};
    // NX = 1 + 2 + 4 nodes. Both blocks step 0.5 m, so X runs from 0 to 3 in half-metre steps.
    m.NX = 7;
    bool failed = true;
    GenerateGrid3D(1, failed);
    ASSERT_FALSE(failed);
    ASSERT_EQ(m.RasterCoordinaten.size(), 7u);
    const double expected[] = {0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
    // Only the first and last Y and Z positions are checked, stepping by NY - 1 and NZ - 1.
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < m.NY; j += m.NY - 1)
            for (int k = 0; k < m.NZ; k += m.NZ - 1)
                EXPECT_DOUBLE_EQ(m.RasterCoordinaten[i][j][k].x, expected[i]) << i;
    EXPECT_DOUBLE_EQ(m.DeltaX, 0.5);
    // The default Y and Z axes: one block of 0.1 m in 21 intervals.
    EXPECT_DOUBLE_EQ(m.RasterCoordinaten[3][0][0].y, 0.0);
    EXPECT_NEAR(m.RasterCoordinaten[3][21][4].y, 0.1, 1e-15);
    EXPECT_NEAR(m.RasterCoordinaten[3][2][21].z, 0.1, 1e-15);
    // Node 7 along Y lies 7 steps of 0.1 / 21 m from the origin.
    EXPECT_NEAR(m.RasterCoordinaten[6][7][5].y, 7 * 0.1 / 21, 1e-15);
    EXPECT_DOUBLE_EQ(m.RasterCoordinaten[6][7][5].x, 3.0);
    // 7 x 22 x 22 nodes, plus the unused slot 0.
    EXPECT_EQ(m.CategorieNummer.size(), size_t(7 * 22 * 22 + 1));
}

// Blocks whose intervals do not add up to the job's grid points are refused,
// and the message gives the axis and both numbers.
TEST(Grid3D, GridPointsTheBlocksDoNotGiveAreNamedWithTheirNumbers)
{
    TData3D& m = Model3D;
    m.AantalBlokkenXRichting = 2;
    m.BlokXCoord = {1.0, 2.0};
    m.NXBlok = {2, 4};
    // The blocks give 1 + 2 + 4 = 7 nodes but NX asks for 9, so the message names X, 7 and 9.
    m.NX = 9;
    MessageRecorder messages;
    bool failed = false;
    GenerateGrid3D(1, failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("X")));
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral(" 7 ")));
    EXPECT_TRUE(messages.messages[0].text.endsWith(QStringLiteral(" 9.")));
}

TEST(Grid3D, OneBlockGivesEvenSteps)
{
    // One block of 0.3 m in 3 intervals gives 4 coordinates from 0 in 0.1 m steps. The last
    // argument is the block count.
    const auto xs = AxisCoordinates3D({0.3}, {3}, 1);
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_DOUBLE_EQ(xs[0], 0.0);
    EXPECT_DOUBLE_EQ(xs[1], 0.1);
    EXPECT_NEAR(xs[2], 0.2, 1e-16);
    EXPECT_NEAR(xs[3], 0.3, 1e-16);
    // Three blocks: borders at 0.1 and 0.35 are written once.
    const auto ys = AxisCoordinates3D({0.1, 0.25, 0.05}, {2, 5, 1}, 3);
    const double expected[] = {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4};
    ASSERT_EQ(ys.size(), 9u);
    for (size_t i = 0; i < ys.size(); ++i)
        EXPECT_NEAR(ys[i], expected[i], 1e-15) << i;
}

TEST(Grid3D, NodeNumbersRunZFastest)
{
    // 3 x 4 x 5 = 60 nodes.
    SetSimpleGrid(0.2, 2, 0.3, 3, 0.4, 4); // 3 x 4 x 5
    NumberWithMethod1(1);
    const TData3D& m = Model3D;
    // Adres has one more slot per axis. The zero slots hold 0, and real nodes start at index 1.
    ASSERT_EQ(m.Adres.size(), 4u);
    std::vector<int> seen(61, 0);
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 4; ++j)
            for (int k = 0; k <= 5; ++k) {
                const std::uint32_t n = m.Adres[i][j][k];
                if (i == 0 || j == 0 || k == 0) {
                    EXPECT_EQ(n, 0u);
                    continue;
                }
                // Z runs fastest: number = (i - 1) * 4 * 5 + (j - 1) * 5 + k, so (2, 1, 1) gives
                // 21.
                EXPECT_EQ(n, std::uint32_t((i - 1) * 4 * 5 + (j - 1) * 5 + k));
                ++seen[n];
            }
    // Every number from 1 to 60 appears exactly once.
    for (int n = 1; n <= 60; ++n)
        EXPECT_EQ(seen[n], 1) << n;
    EXPECT_EQ(m.Adres[1][1][2], 2u);  // next along Z
    EXPECT_EQ(m.Adres[1][2][1], 6u);  // next along Y
    EXPECT_EQ(m.Adres[2][1][1], 21u); // next along X
    EXPECT_EQ(m.Adres[3][4][5], 60u);
    // A single category gives no transition, so no axis has a flag.
    for (int d = 0; d < 3; ++d)
        EXPECT_TRUE(FlaggedAlong(d).empty());
}

TEST(Grid3D, TransitionsWithoutLayerVolumes)
{
    struct Case {
        const char* categories; // along the axis, one letter per node
        std::vector<int> flagged;
    };
    // Each letter is a node's category along the axis, with A being 1. A change after node 1 or 2
    // or before the last node gives no flag, and neither does a single node of another material.
    // Otherwise the flags fall on the first node of the new material and on the last node before
    // the next change.
    const Case cases[] = {
        {"AAABBBAAA", {4, 6}},
        {"AABAA", {}},
        {"ABBBBBBBA", {}},       // changes between nodes 1 and 2 and the last two
        {"AABBBBBBB", {}},       // change between nodes 2 and 3
        {"AAABBBBCCCC", {4, 7}}, // new material, then the last node before the next change
        {"AAAA", {}},
    };
    for (int direction = 0; direction < 3; ++direction) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.categories) + " along " + std::to_string(direction));
            const int n = int(std::strlen(c.categories));
            // The tested axis gets n nodes, that is n - 1 intervals. The other axes get 2 or 3
            // intervals so that several lines are compared.
            const int size[3] = {direction == 0 ? n - 1 : 2, direction == 1 ? n - 1 : 3,
                                 direction == 2 ? n - 1 : 2};
            SetSimpleGrid(1.0, size[0], 1.0, size[1], 1.0, size[2]);
            SetCategoriesAlong(direction, [&](int p) { return c.categories[p - 1] - 'A' + 1; });
            // Three categories cover A, B and C.
            NumberWithMethod1(3);
            EXPECT_EQ(FlaggedAlong(direction), c.flagged);
            // Categories are constant across the other axes, so those axes get no flags.
            for (int other = 0; other < 3; ++other) {
                if (other != direction) {
                    EXPECT_TRUE(FlaggedAlong(other).empty());
                }
            }
        }
    }
}

TEST(Grid3D, LayerVolumesShiftTheFlaggedNode)
{
    struct Case {
        int direction;
        double low, high;  // layer bounds; low 0 starts the lines inside a layer
        int lastFirstMaterial; // the categories change after this node
        std::vector<int> flagged;
    };
    // 31 nodes 0, 0.1, ..., 3.0 along the axis; node p at (p - 1) / 10.
    const Case cases[] = {
        {0, 1.02, 2.5, 11, {12}}, // bound near the node at 1.0: the node at 1.1
        {0, 1.08, 2.5, 11, {13}}, // bound near the node at 1.1: the node after it
        {1, 1.08, 2.5, 11, {13}},
        {2, 1.08, 2.5, 11, {13}},
        {0, 0.0, 2.08, 21, {22}}, // inside: upper bound 2.08 between 2.0 and 2.1
        {0, 0.0, 2.02, 21, {21}},
        {2, 0.0, 2.08, 21, {22}},
        {1, 1.08, 2.5, 21, {22}}, // bound not between the nodes of the change
    };
    // In each case the tested axis has 31 nodes and the other axes 5. Categories are 1 up to
    // lastFirstMaterial and 2 after it, with one layer volume of category 2 between the bounds.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " bounds " << c.low << " "
                                        << c.high);
        const int d = c.direction;
        SetSimpleGrid(d == 0 ? 3.0 : 1.0, d == 0 ? 30 : 4, d == 1 ? 3.0 : 1.0, d == 1 ? 30 : 4,
                      d == 2 ? 3.0 : 1.0, d == 2 ? 30 : 4);
        SetCategoriesAlong(d, [&](int p) { return p <= c.lastFirstMaterial ? 1 : 2; });
        // Clears the previous case's layer before this case's layer is added.
        Model3D.LagenVorm = TLagenVorm{};
        Model3D.NVolumesLagen = 0;
        AddLayerVolume(d, c.low, c.high);
        NumberWithMethod1(2);
        EXPECT_EQ(FlaggedAlong(d), c.flagged);
    }
}

TEST(Grid3D, LowerBoundCloseToTheNextZNodeShiftsOnlyAcross)
{
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        // The tested axis has 21 nodes every 0.1 m and the other axes 3. Categories change after
        // node 11, at 1.0 m.
        SetSimpleGrid(d == 0 ? 2.0 : 0.5, d == 0 ? 20 : 2, d == 1 ? 2.0 : 0.5, d == 1 ? 20 : 2,
                      d == 2 ? 2.0 : 0.5, d == 2 ? 20 : 2);
        SetCategoriesAlong(d, [](int p) { return p <= 11 ? 1 : 2; });
        Model3D.LagenVorm = TLagenVorm{};
        // The lower bound lies 5e-8 below node 12, which is at 1.1 m.
        AddLayerVolume(d, CoordAlong(d, 12) - 5e-8, 1.9);
        NumberWithMethod1(2);
        // Along X and Y that bound shifts the flag to node 13. Along Z the flag stays on node 12.
        EXPECT_EQ(FlaggedAlong(d), std::vector<int>{d == 2 ? 12 : 13});
    }
}

// A layer bound typed as a node's coordinate lies on that node, also where the
// running sum of the steps puts the node a rounding above it (0.1 + 0.1 + 0.1
// is 0.30000000000000004): the first node of the new material is flagged, as
// for a node that the sum hits exactly.
TEST(Grid3D, LayerBoundOnANodeFlagsThatNodeWhateverTheRounding)
{
    for (int d = 0; d < 3; ++d) {
        for (const double bound : {0.3, 0.4}) {
            SCOPED_TRACE(testing::Message() << "direction " << d << " bound " << bound);
            // The tested axis has 11 nodes every 0.1 m and the other axes 5.
            SetSimpleGrid(d == 0 ? 1.0 : 0.5, d == 0 ? 10 : 4, d == 1 ? 1.0 : 0.5, d == 1 ? 10 : 4,
                          d == 2 ? 1.0 : 0.5, d == 2 ? 10 : 4);
            // A bound of 0.3 gives node 4, the node summed to 0.30000000000000004, and 0.4 gives
            // node 5.
            const int first = int(std::lround(bound * 10)) + 1; // the node at the bound
            // SamePlace3D accepts the rounded coordinate as the typed bound.
            ASSERT_TRUE(SamePlace3D(CoordAlong(d, first), bound));
            // Nodes before the bound get category 1; the bound's node and those after it get
            // category 2.
            SetCategoriesAlong(d, [first](int p) { return p < first ? 1 : 2; });
            Model3D.LagenVorm = TLagenVorm{};
            AddLayerVolume(d, bound, 0.95);
            NumberWithMethod1(2);
            EXPECT_EQ(FlaggedAlong(d), std::vector<int>{first});
        }
    }
}

TEST(Grid3D, OtherMethodsLeaveNumbersAndFlagsAlone)
{
    SetSimpleGrid(0.2, 2, 0.3, 3, 0.4, 4);
    // Methods 2 and 5 get no flags from the generation and no addresses from NumberGridNodes. Both
    // arrays are cleared first so that leftovers cannot pass the check.
    for (int method : {2, 5}) {
        Method3D = method;
        Model3D.Adres.clear();
        Model3D.RandKnoopXr.clear();
        bool failed = true;
        GenerateGrid3D(1, failed);
        EXPECT_FALSE(failed);
        EXPECT_TRUE(Model3D.RandKnoopXr.empty());
        NumberGridNodes();
        EXPECT_TRUE(Model3D.Adres.empty());
        EXPECT_TRUE(Model3D.RandKnoopXr.empty());
    }
    Method3D = 1;
    bool failed = true;
    // Back under method 1, the generation sizes the Z flags as 3 x 4 lines of 5, matching the
    // grid. Category -1 keeps the node categories.
    GenerateGrid3D(-1, failed);
    EXPECT_EQ(Model3D.RandKnoopZr.size(), 3u);
    EXPECT_EQ(Model3D.RandKnoopZr[2][3].size(), 5u);
}

TEST(Grid3D, EmptyGridWithSeveralCategoriesNumbersNothing)
{
    // A job read with no grid along one axis: nothing to number or flag.
    for (const auto& [nx, ny, nz] : {std::tuple{0, 3, 4}, std::tuple{2, 0, 4}, std::tuple{2, 3, 0}}) {
        // The coordinates are cleared too, so no grid from earlier is left.
        Model3D.RasterCoordinaten.clear();
        Model3D.NX = nx;
        Model3D.NY = ny;
        Model3D.NZ = nz;
        SCOPED_TRACE(testing::Message() << nx << " x " << ny << " x " << nz);
        // An axis with 0 nodes leaves every node number in Adres at 0.
        NumberWithMethod1(2);
        size_t numbered = 0;
        for (const auto& plane : Model3D.Adres)
            for (const auto& line : plane)
                for (std::uint32_t n : line)
                    numbered += n != 0;
        EXPECT_EQ(numbered, 0u);
    }
}

TEST(Grid3D, KeptCategoriesAndNewNodesGetTheBaseCategory)
{
    TData3D& m = Model3D;
    SetSimpleGrid(0.2, 2, 0.3, 3, 0.4, 4); // 60 nodes
    m.NCategorien = 4;
    // Base 3 lies within the count of 4.
    m.BasisMatCat = 3;
    // Odd-numbered nodes get 2 and even-numbered nodes get 1.
    for (int n = 1; n <= 60; ++n)
        m.CategorieNummer[n] = std::uint8_t(1 + n % 2);
    // Grow the grid along X by one interval: 80 nodes.
    m.NXBlok = {3};
    m.NX = 4;
    bool failed = true;
    // With -1 the 60 existing nodes keep their categories. Because Z runs fastest, the new X plane
    // takes numbers 61 to 80, and those nodes get base 3.
    GenerateGrid3D(-1, failed);
    ASSERT_FALSE(failed);
    ASSERT_EQ(m.CategorieNummer.size(), 81u);
    for (int n = 1; n <= 60; ++n)
        EXPECT_EQ(m.CategorieNummer[n], 1 + n % 2) << n;
    for (int n = 61; n <= 80; ++n)
        EXPECT_EQ(m.CategorieNummer[n], 3) << n;
    // 0 means that no node has a category outside 1..4.
    EXPECT_EQ(FirstInvalidNodeCategory3D(), 0u);
    // A given category goes to every node.
    GenerateGrid3D(2, failed);
    for (int n = 1; n <= 80; ++n)
        ASSERT_EQ(m.CategorieNummer[n], 2);
    // A base category beyond the count falls back to 1.
    m.BasisMatCat = 9;
    m.NXBlok = {4};
    m.NX = 5;
    // NX 5 gives 100 nodes. Node 100 is new, and base 9 exceeds the count of 4, so it gets 1.
    GenerateGrid3D(-1, failed);
    EXPECT_EQ(m.CategorieNummer[100], 1);
}

TEST(Grid3D, InvalidNodeCategoriesAreFoundAndRepaired)
{
    TData3D& m = Model3D;
    SetSimpleGrid(0.2, 2, 0.3, 3, 0.4, 4);
    m.NCategorien = 3;
    m.BasisMatCat = 2;
    // Node 17 with 0 and node 40 with 4 are both outside 1..3.
    m.CategorieNummer[17] = 0;
    m.CategorieNummer[40] = 4;
    // The lowest-numbered invalid node is reported.
    EXPECT_EQ(FirstInvalidNodeCategory3D(), 17u);
    // Repair returns how many nodes it changed, here 2, and sets them to base 2.
    EXPECT_EQ(RepairNodeCategories3D(), 2u);
    EXPECT_EQ(m.CategorieNummer[17], 2);
    EXPECT_EQ(m.CategorieNummer[40], 2);
    EXPECT_EQ(FirstInvalidNodeCategory3D(), 0u);
}

TEST(Grid3D, UnusableBlocksGiveTheMessageWithTheReasonAndChangeNothing)
{
    // These helpers assemble the expected reason from UI text pieces, with the axis letter and the
    // block number in between. tooMany adds a capitalised field name and the out-of-range text for
    // the count, with bounds 1 and 10000000.
    const auto t = [](int n) { return LoadUIText(n); };
    const auto blocks = [&](const char* axis) { return t(949) + QLatin1Char(' ') + QLatin1String(axis) + t(950); };
    const auto intervals = [&](const char* axis, int block) {
        return t(951) + QLatin1Char(' ') + QLatin1String(axis) + t(952) + QString::number(block) + t(953);
    };
    const auto length = [&](const char* axis, int block) {
        return t(954) + QLatin1String(axis) + t(955) + QString::number(block) + t(956);
    };
    const auto tooMany = [&](int field, qint64 count) {
        return CapitalizedJobText(t(field)) + QStringLiteral(": ") +
               t(JobText::OutOfRange).arg(QString::number(count), QStringLiteral("1"), QStringLiteral("10000000"));
    };
    struct Case {
        const char* what;
        std::function<void(TData3D&)> spoil;
        QString reason;
    };
    const Case cases[] = {
        {"0 intervals", [](TData3D& m) { m.NXBlok = {2, 0}; }, intervals("X", 2)},
        {"negative intervals", [](TData3D& m) { m.NYBlok = {-3}; m.NY = -2; }, intervals("Y", 1)},
        {"length 0", [](TData3D& m) { m.BlokZCoord = {0.0}; }, length("Z", 1)},
        {"negative length", [](TData3D& m) { m.BlokXCoord = {1.0, -2.0}; }, length("X", 2)},
        {"length not a number", [](TData3D& m) { m.BlokYCoord = {std::nan("")}; }, length("Y", 1)},
        {"infinite length", [](TData3D& m) { m.BlokYCoord = {INFINITY}; }, length("Y", 1)},
        {"no blocks", [](TData3D& m) { m.AantalBlokkenZRichting = 0; }, blocks("Z")},
        {"block list short", [](TData3D& m) { m.AantalBlokkenXRichting = 3; }, intervals("X", 3)},
        {"node count not the block sum", [](TData3D& m) { m.NY = 5; },
         t(3889).arg(QStringLiteral("Y"), QStringLiteral("4"), QStringLiteral("5"))},
        {"above the node limit",
         [](TData3D& m) {
             // The X blocks give 4003 nodes and the Y block 3001. With 5 Z nodes that makes
             // 60,060,015, above 10,000,000.
             m.NXBlok = {2, 4000};
             m.NX = 4003;
             m.NYBlok = {3000};
             m.NY = 3001;
         },
         tooMany(3817, 4003LL * 3001 * 5)},
        {"a million intervals in a block",
         [](TData3D& m) {
             // 1,000,005 x 4 x 5 = 20,000,100 nodes.
             m.NXBlok = {1'000'000, 4};
             m.NX = 1'000'005;
         },
         tooMany(3817, 1'000'005LL * 4 * 5)},
        {"far above the node limit",
         [](TData3D& m) {
             // Here the expected reason uses field 3827 with the X node count 2,000,000,003 alone.
             // The full product, about 2e19, would not fit in a 64-bit integer.
             m.NXBlok = {2, 2'000'000'000};
             m.NX = 2'000'000'003;
             m.NYBlok = {2'000'000'000};
             m.NY = 2'000'000'001;
         },
         tooMany(3827, 2'000'000'003LL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a valid grid: two X blocks giving 7 nodes, with 4 nodes along Y
        // and 5 along Z.
        SetSimpleGrid(1.0, 4, 0.3, 3, 0.4, 4);
        Model3D.AantalBlokkenXRichting = 2;
        Model3D.BlokXCoord = {1.0, 2.0};
        Model3D.NXBlok = {2, 4};
        Model3D.NX = 7;
        bool failed = true;
        GenerateGrid3D(1, failed);
        ASSERT_FALSE(failed);
        c.spoil(Model3D);
        // The snapshot is taken after the spoil, so the comparison shows that the refused
        // generation wrote nothing.
        const TData3D before = Model3D;
        bool notified = false;
        // The notifier records whether the generation announced a grid, which a refusal must not
        // do.
        SetGridReadyNotifier([&] { notified = true; });
        MessageRecorder messages;
        GenerateGrid3D(1, failed);
        // The notifier is removed right away because its lambda captures a local of this loop
        // pass.
        SetGridReadyNotifier({});
        EXPECT_TRUE(failed);
        EXPECT_FALSE(notified);
        ASSERT_EQ(messages.Count(), 1);
        // The whole text, heading plus newline plus reason, is compared, and it must come as an
        // error with only an OK button.
        EXPECT_EQ(messages.messages[0].text.toStdString(), (t(TextGridFailed) + QLatin1Char('\n') + c.reason).toStdString());
        EXPECT_EQ(messages.messages[0].type, mtError);
        EXPECT_EQ(messages.messages[0].buttons, TMsgDlgButtons(mbOK));
        // Block lengths are compared apart: a NaN never equals itself.
        TData3D now = Model3D, then = before;
        for (TData3D* m : {&now, &then})
            m->BlokXCoord = m->BlokYCoord = m->BlokZCoord = {};
        EXPECT_TRUE(now == then);
    }
}

TEST(Grid3D, SuccessAnnouncesTheGrid)
{
    // Generating the model as it stands succeeds and calls the notifier exactly once.
    int notified = 0;
    SetGridReadyNotifier([&] { ++notified; });
    bool failed = true;
    GenerateGrid3D(-1, failed);
    // The notifier is cleared because its lambda captures the local counter.
    SetGridReadyNotifier({});
    EXPECT_FALSE(failed);
    EXPECT_EQ(notified, 1);
}
