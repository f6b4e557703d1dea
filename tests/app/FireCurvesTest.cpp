/*
 * Tests the tables of the fire curves. RwsTable builds one time–temperature table from a start
 * temperature, a duration and a cooling flag. RefreshRwsTables fills both stored tables of a
 * boundary record, and RwsTableOf picks one of them by the record's cooling flag. RabtZtvTimes
 * gives the three phase times of either variant. RowsOf turns a table into pairs, so that each
 * case can compare a whole table row by row.
 */
#include "app/FireCurves.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<double, double>>;

// Table rows run from 1 to Count, so index 0 is never read and an empty table gives no rows.
Rows RowsOf(const TRwsTable& t)
{
    Rows r;
    for (int i = 1; i <= t.Count; ++i)
        r.emplace_back(t.X[i], t.Y[i]);
    return r;
}

TEST(FireCurves, RwsTableIsCutAtTheDuration)
{
    const double T0 = 17.5;
    struct Case {
        const char* name;
        double duration;
        bool cooling;
        Rows rows;
    };
    // Each table is cut at the duration and runs its last rows at the cut value; a closing row one
    // minute later returns to T0. Example at 45 min: 1300 + 15/30·(1350 − 1300) = 1325, and the
    // cooling rows follow at 45+10, 45+30, 45+90 and 45+91. The table has 10 rows without cooling
    // and 13 with it.
    const Case cases[] = {
        {"45 min with cooling", 45, true,
         {{0, T0}, {3, 890}, {5, 1140}, {10, 1200}, {30, 1300}, {45, 1325}, {45, 1325}, {45, 1325}, {45, 1325},
          {55, 600}, {75, 300}, {135, 150}, {136, T0}}},
        {"3 min, the first segment", 3, false,
         {{0, T0}, {3, 890}, {3, 890}, {3, 890}, {3, 890}, {3, 890}, {3, 890}, {3, 890}, {3, 890}, {4, T0}}},
        {"120 min without cooling", 120, false,
         {{0, T0}, {3, 890}, {5, 1140}, {10, 1200}, {30, 1300}, {60, 1350}, {90, 1300}, {120, 1200}, {120, 1200},
          {121, T0}}},
        {"120 min with cooling", 120, true,
         {{0, T0}, {3, 890}, {5, 1140}, {10, 1200}, {30, 1300}, {60, 1350}, {90, 1300}, {120, 1200}, {120, 1200},
          {130, 600}, {150, 300}, {210, 150}, {211, T0}}},
        {"30 min, on a breakpoint", 30, false,
         {{0, T0}, {3, 890}, {5, 1140}, {10, 1200}, {30, 1300}, {30, 1300}, {30, 1300}, {30, 1300}, {30, 1300},
          {31, T0}}},
        {"1.5 min, halfway the first segment", 1.5, false,
         {{0, T0}, {1.5, (T0 + 890) / 2}, {1.5, (T0 + 890) / 2}, {1.5, (T0 + 890) / 2}, {1.5, (T0 + 890) / 2},
          {1.5, (T0 + 890) / 2}, {1.5, (T0 + 890) / 2}, {1.5, (T0 + 890) / 2}, {1.5, (T0 + 890) / 2}, {2.5, T0}}},
        {"100 min, in the last segment", 100, false,
         {{0, T0}, {3, 890}, {5, 1140}, {10, 1200}, {30, 1300}, {60, 1350}, {90, 1300}, {100, 1300 - 100.0 / 3},
          {100, 1300 - 100.0 / 3}, {101, T0}}},
        {"500 min holds 1200", 500, true,
         {{0, T0}, {3, 890}, {5, 1140}, {10, 1200}, {30, 1300}, {60, 1350}, {90, 1300}, {120, 1200}, {500, 1200},
          {510, 600}, {530, 300}, {590, 150}, {591, T0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows got = RowsOf(RwsTable(T0, c.duration, c.cooling));
        // The sizes are asserted first, so the loop below never indexes past either vector.
        ASSERT_EQ(got.size(), c.rows.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // DOUBLE_EQ allows a few ulps, because interpolated values such as 1300 − 100/3 need
            // not match bit for bit.
            EXPECT_DOUBLE_EQ(got[i].first, c.rows[i].first) << "row " << i + 1;
            EXPECT_DOUBLE_EQ(got[i].second, c.rows[i].second) << "row " << i + 1;
        }
    }
}

// Both tables of a record follow its start temperature and duration; the
// record's cooling flag chooses the one the load uses.
TEST(FireCurves, RecordTablesFollowTheirSide)
{
    // Only the start temperature and the duration are set. Row 10 of the short table lies at 45 +
    // 1 = 46 min at 22 °C, and row 13 of the cooling table at 45 + 91 = 136 min.
    TTempRandvoorwaarden side;
    side.TEMPTNUL = 22;
    side.RWSBrandkromme.QDuurTan = 45;
    RefreshRwsTables(side);
    const RWSBrandkrommeTyp& rws = side.RWSBrandkromme;
    EXPECT_EQ(rws.NPUNTENLTan, 10);
    EXPECT_EQ(rws.NPUNTENLTanInclAfkoeling, 13);
    EXPECT_EQ(rws.XBRANDLTan[10], 46.0);
    EXPECT_EQ(rws.YBRANDLTan[10], 22.0);
    EXPECT_EQ(rws.XBRANDLTanInclAfkoeling[13], 136.0);
    EXPECT_EQ(rws.YBRANDLTanInclAfkoeling[1], 22.0);
    EXPECT_EQ(RwsTableOf(side).Count, 10);
    // The flag changes with no new refresh, so RwsTableOf only chooses between the two tables
    // already stored.
    side.RWSBrandkromme.InclAfkoelfase = true;
    EXPECT_EQ(RwsTableOf(side).Count, 13);
}

TEST(FireCurves, RabtZtvTimesOfTheTwoVariants)
{
    const TRabtZtvTimes train = RabtZtvTimes(true), car = RabtZtvTimes(false);
    EXPECT_EQ((std::vector<double>{train.RiseEnd, train.HoldEnd, train.CoolEnd}), (std::vector<double>{5, 60, 170}));
    EXPECT_EQ((std::vector<double>{car.RiseEnd, car.HoldEnd, car.CoolEnd}), (std::vector<double>{5, 30, 140}));
}

} // namespace
