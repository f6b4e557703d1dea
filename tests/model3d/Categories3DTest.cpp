// Material categories of the three-dimensional model without the window.

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "model3d/Categories3D.h"
#include "model3d/Grid3D.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fills the global Model3D with two valid categories. Every per-category vector keeps slot 0
// unused, so category numbers index it directly. LabdaN and SWN give how many temperature points
// each table uses: category 1 has two conductivity points and one specific-heat point, and
// category 2 has the reverse. Each table row also leaves its entry 0 empty.
void TwoCategories()
{
    TData3D& m = Model3D;
    m.NCategorien = 2;
    m.LabdaN = {0, 2, 1};
    m.SWN = {0, 1, 2};
    m.Labda = {{}, {{}, {20, 1.5}, {600, 0.9}}, {{}, {20, 0.04}}};
    m.SW = {{}, {{}, {20, 900}}, {{}, {20, 840}, {400, 1000}}};
    m.SM = {0, 2400, 30};
    m.StartTemp = {0, 20, 20};
    m.CategorieBeschrijvingen.assign(3, LaagBeschrijving{});
}

} // namespace

TEST(Categories3D, FirstPropertyNotAboveZeroIsNamed)
{
    // spoil breaks one property of the freshly built model. message is the UI text number that
    // CheckCategoryProperties3D should return, with 0 standing for the empty string.
    struct Case {
        const char* what;
        std::function<void(TData3D&)> spoil;
        int message; // 0: accepted
    };
    const Case cases[] = {
        {"valid", [](TData3D&) {}, 0},
        {"conductivity 0", [](TData3D& m) { m.Labda[2][1].Waarde = 0; }, 913},
        {"conductivity negative", [](TData3D& m) { m.Labda[1][2].Waarde = -0.1; }, 913},
        {"specific heat 0", [](TData3D& m) { m.SW[2][2].Waarde = 0; }, 914},
        {"density 0", [](TData3D& m) { m.SM[1] = 0; }, 915},
        {"density not a number", [](TData3D& m) { m.SM[2] = std::nan(""); }, 915},
        // Category 1 is checked before category 2, each in the order λ, c, ρ.
        {"density of 1 before λ of 2", [](TData3D& m) { m.SM[1] = 0; m.Labda[2][1].Waarde = 0; }, 915},
        {"c before ρ", [](TData3D& m) { m.SM[2] = 0; m.SW[2][1].Waarde = 0; }, 914},
        {"temperatures are not checked", [](TData3D& m) { m.Labda[1][1].Temp = -300; m.StartTemp[2] = -1e9; }, 0},
        {"points beyond the count are not checked", [](TData3D& m) { m.Labda[2].push_back({900, 0}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model is rebuilt for each case because every spoil writes into the shared global
        // model and would otherwise carry over to the next case.
        TwoCategories();
        c.spoil(Model3D);
        EXPECT_EQ(CheckCategoryProperties3D(), c.message ? LoadUIText(c.message) : QString());
    }
}

TEST(Categories3D, FewerCategoriesMoveNodesAndVolumesToTheBase)
{
    TData3D& m = Model3D;
    TwoCategories();
    // Growing the count moves no node, and the per-category vectors grow to six slots, slot 0
    // included.
    ASSERT_TRUE(SetCategoryCount3D(5) == 0);
    EXPECT_EQ(m.LabdaN.size(), 6u);
    EXPECT_EQ(m.CategorieBeschrijvingen[5].Count, 1);
    m.BasisMatCat = 2;
    // Slot 0 is unused. Nodes 1 to 5 get categories 1, 5, 4, 2 and 3, and the base category is 2.
    m.CategorieNummer = {0, 1, 5, 4, 2, 3};
    m.NVolumesLagen = 1;
    m.LagenVormCategorie = {4};
    m.PrismaVormCategorie = {3, 1};
    m.NVolumesCilinder = 1;
    m.CilinderCategorie = {2};
    // Going from five to three categories moves the nodes of categories 5 and 4 (nodes 2 and 3) to
    // base 2 and returns that count, 2. The layer volume of category 4 also moves to 2, while the
    // eight-point and cylinder volumes, already within 1..3, keep their categories.
    EXPECT_EQ(SetCategoryCount3D(3), 2u);
    EXPECT_EQ(m.CategorieNummer, (std::vector<std::uint8_t>{0, 1, 2, 2, 2, 3}));
    EXPECT_EQ(m.LagenVormCategorie, std::vector<std::uint8_t>{2});
    EXPECT_EQ(m.PrismaVormCategorie, (std::vector<std::uint8_t>{3, 1}));
    EXPECT_EQ(m.TekenenCategorie, std::vector<bool>(3, true));
    EXPECT_EQ(m.NVolumesLagen, 1);
    // A base category above the new count falls back to 1.
    m.BasisMatCat = 3;
    // Going from {0,1,2,2,2,3} down to one category moves the four nodes of categories 2 and 3 to
    // base 1, so 4 is returned. The layer and cylinder volume counts then drop to 0.
    EXPECT_EQ(SetCategoryCount3D(1), 4u);
    EXPECT_EQ(m.BasisMatCat, 1);
    EXPECT_EQ(m.CategorieNummer, (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(m.NVolumesLagen, 0);
    EXPECT_EQ(m.NVolumesCilinder, 0);
    // The count stays within 1..15.
    SetCategoryCount3D(0);
    EXPECT_EQ(m.NCategorien, 1);
    SetCategoryCount3D(99);
    EXPECT_EQ(m.NCategorien, MaxCategories);
}

TEST(Categories3D, RunRefusesANodeWithoutValidCategory)
{
    TwoCategories();
    Model3D.CategorieNummer = {0, 1, 2, 1, 0};
    MessageRecorder messages;
    // Node 4 has category 0, outside 1..2, so the run is refused with exactly one message.
    EXPECT_FALSE(CheckNodeCategoriesForRun3D());
    ASSERT_EQ(messages.Count(), 1);
    // The grid is generated in the geometry window, named as the menu names it.
    EXPECT_TRUE(messages.messages[0].text.startsWith(LoadUIText(2852).arg(4).arg(2).section(QLatin1Char('%'), 0, 0)));
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("Input/Checking > Input 3D- geometry")))
        << messages.messages[0].text.toStdString();
    // With the hook set, the path of the layer-properties item replaces the default geometry path
    // in the message.
    ShellHooks().MenuItemPath = [](const QString& item) {
        return item == QStringLiteral("GroothedenLagen") ? QStringLiteral("Input/Checking > Properties of layers")
                                                         : QString();
    };
    EXPECT_FALSE(CheckNodeCategoriesForRun3D());
    // The hook is cleared so that later tests see the default menu path again.
    ShellHooks().MenuItemPath = nullptr;
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_TRUE(messages.messages[1].text.contains(QStringLiteral("Input/Checking > Properties of layers")))
        << messages.messages[1].text.toStdString();
    Model3D.CategorieNummer[4] = 2;
    // With every node in 1..2 the check passes and adds no message.
    EXPECT_TRUE(CheckNodeCategoriesForRun3D());
    EXPECT_EQ(messages.Count(), 2);
}

TEST(Categories3D, AxisBlockMessages)
{
    // Fixed English number formatting makes the expected message texts below exact.
    UseFixedEnglishNumbers();
    TData3D& m = Model3D;
    m.AantalBlokkenYRichting = 2;
    m.BlokYCoord = {0.5, 0.25};
    m.NYBlok = {2, 3};
    // Argument 1 selects the Y axis. Two blocks of 0.5 and 0.25 m with 2 and 3 intervals are
    // accepted.
    EXPECT_EQ(CheckAxisBlocks3D(1), QString());
    m.NYBlok = {2, 1};
    EXPECT_EQ(CheckAxisBlocks3D(1), QStringLiteral("The number of grid points in Y-direction of grid block no. 2 has to be "
                                                   "equal or larger than 2"));
    m.NYBlok = {2, 2};
    m.BlokYCoord = {0.0, 0.25};
    EXPECT_EQ(CheckAxisBlocks3D(1), QStringLiteral("The max. Y-coordinate of grid block no. 1 has to larger than zero"));
    m.AantalBlokkenYRichting = 0;
    EXPECT_EQ(CheckAxisBlocks3D(1), QStringLiteral("The number of grid blocks in Y-direction has to be equal or larger than 1"));
    m.AantalBlokkenYRichting = 2;
    m.BlokYCoord = {0.5, 0.25};
    // NY becomes 1 + 2 + 2 = 5 nodes, and MaxYCoord becomes the sum of the block lengths, 0.5 +
    // 0.25 = 0.75.
    UpdateNodeCounts3D();
    EXPECT_EQ(m.NY, 5);
    EXPECT_DOUBLE_EQ(m.MaxYCoord, 0.75);
}

TEST(Categories3D, MaterialFileEndsAtTheEModulusTitle)
{
    TMaterialProperties material;
    material.Description = {QStringLiteral("Gips")};
    material.Density = 800;
    material.Tables[MaterialConductivity] = {{20, 0.25}};
    material.Tables[MaterialSpecificHeat] = {{20, 1000}};
    material.Tables[MaterialEModulus] = {{20, 3000}}; // not this window's
    const QString name = QDir(TestUserFolder()).filePath(QStringLiteral("gips.TempData"));
    ASSERT_TRUE(WriteMaterialFile3D(name, material));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file ends with the specific-heat table followed by the E-modulus title alone, so the
    // E-modulus table is not written.
    EXPECT_TRUE(f.readAll().endsWith("Temperature   Specific heat\r\n 2.00000000000000E+0001  1.00000000000000E+0003\r\n"
                                      "E-modulus\r\n"));
    TMaterialProperties read;
    ASSERT_TRUE(ReadMaterialFile3D(name, read));
    // Reading gives an empty E-modulus table, so the written material is compared with that table
    // cleared.
    material.Tables[MaterialEModulus].clear();
    EXPECT_EQ(read, material);
}
