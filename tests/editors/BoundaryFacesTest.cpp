// The boundary-condition editor for the six faces of a three-dimensional body.

#include "BoundaryEditorSupport.h"

#include "app/gui/Picture3DHooks.h"
#include "controls/LBLEFFCT.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>

#include <algorithm>
#include <array>

class BoundaryFacesTest : public BoundaryEditorTest {
protected:
    void SetUp() override
    {
        BoundaryEditorTest::SetUp();
        Mode3D = true;
        InitializeJobData();
        Picture3DHooks().Open = [this](QWidget*) { ++opened; };
        Picture3DHooks().IsOpen = [this] { return pictureOpen; };
        Picture3DHooks().Redraw = [this] {
            ++redraws;
            drawnFace = Model3D.KeuzePlotVlak;
            outlined = Model3D.TekenDeelOppervl;
        };
    }
    void TearDown() override
    {
        BoundaryEditorTest::TearDown();
        Picture3DHooks() = {};
    }
    static QLineEdit* Fraction(int k) { return Find<QLineEdit>(qPrintable(QStringLiteral("LabeledEdit%1").arg(k + 3))); }
    static void ShowFaceTab(int face) { Find<QTabBar>("TabControl1")->setCurrentIndex(face); }

    int opened = 0, redraws = 0, drawnFace = -1;
    bool pictureOpen = false, outlined = false;
};

TEST_F(BoundaryFacesTest, FractionsAreClampedAndStored)
{
    Open();
    EXPECT_EQ(opened, 1) << "the picture of the grid opens with the editor";
    struct Case {
        int k;
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {{2, "1.5", 1.0, "1.000"}, {2, "-0.2", 0.0, "0.000"}, {0, "0.25", 0.25, "0.25"},
                 {5, "x", 0.0, "x"}, {7, "0.4", 0.4, "0.4"}};
    for (const Case& c : cases) {
        Fraction(c.k)->setText(QString::fromLatin1(c.typed));
        const double stored = c.k < 4 ? Model3D.α[size_t(c.k + 1)][0] : Model3D.β[size_t(c.k - 3)][0];
        EXPECT_EQ(stored, c.stored) << c.typed;
        EXPECT_EQ(Fraction(c.k)->text().trimmed(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST_F(BoundaryFacesTest, WholeAndPartialFaces)
{
    Model3D.α[1][2] = 0.2;
    pictureOpen = true;
    Open();
    ShowFaceTab(2);
    ProcessEvents();
    EXPECT_EQ(Find<QLabel>("Label42")->text(), T(1210));
    EXPECT_TRUE(Shown("CheckBox6"));
    EXPECT_TRUE(Shown("Panel21"));

    // Back to the whole face by hand: the picture is not redrawn.
    redraws = 0;
    Fraction(0)->setText(QStringLiteral("0"));
    EXPECT_EQ(Find<QLabel>("Label42")->text(), T(1209));
    EXPECT_FALSE(Shown("CheckBox6"));
    EXPECT_FALSE(Shown("Panel21"));
    EXPECT_EQ(redraws, 0);

    // A partial face: one redraw of face 2 with the part outlined.
    Fraction(5)->setText(QStringLiteral("0.9"));
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(drawnFace, 2);
    EXPECT_TRUE(outlined);
    EXPECT_FALSE(Model3D.TekenDeelOppervl);
    EXPECT_TRUE(Model3D.SelectieKnopen);

    // The whole-surface box puts the whole face back.
    Find<QCheckBox>("CheckBox6")->click();
    EXPECT_EQ(Model3D.β[2][2], 1.0);
    EXPECT_EQ(Find<QLabel>("Label42")->text(), T(1209));

    // Without the picture window nothing is redrawn.
    pictureOpen = false;
    redraws = 0;
    Fraction(1)->setText(QStringLiteral("0.3"));
    EXPECT_EQ(redraws, 0);
}

// The sketch shows the face on its tab: a whole face after a partial one is
// drawn whole, not left with the part of the face before.
TEST_F(BoundaryFacesTest, SketchFollowsTheFaceShown)
{
    Model3D.α[1][0] = 0.5;
    Model3D.α[2][0] = 0.5;
    Open();
    auto* sketch = Find<QLabel>("Image7");
    const auto filledAt = [sketch](double x, double y) {
        const QImage image = sketch->pixmap().toImage();
        return image.pixelColor(int(x * image.width()), int(y * image.height())) == QColor(239, 228, 176);
    };
    ASSERT_FALSE(sketch->pixmap().isNull());
    EXPECT_FALSE(filledAt(0.25, 0.5)) << "face 0 is loaded on its right half only";
    EXPECT_TRUE(filledAt(0.75, 0.5));
    ShowFaceTab(1);
    ProcessEvents();
    EXPECT_EQ(Find<QLabel>("Label42")->text(), T(1209));
    EXPECT_TRUE(filledAt(0.25, 0.5)) << "face 1 is loaded whole";
    EXPECT_TRUE(filledAt(0.75, 0.5));
}

// A polygon through the face's four corners in any order that goes round it,
// each corner within rounding, is the entire surface, as the calculation
// takes it; a polygon that leaves part of the face out or crosses over is not.
TEST_F(BoundaryFacesTest, EntireSurfaceForEveryCornerOrder)
{
    struct Case {
        const char* name;
        std::array<double, 4> alpha, beta;
        bool whole;
    };
    const double e = 1e-12;
    const Case cases[] = {
        {"default", {0, 0, 1, 1}, {0, 1, 1, 0}, true},
        {"the other way round", {0, 1, 1, 0}, {0, 0, 1, 1}, true},
        {"from the far corner", {1, 1, 0, 0}, {1, 0, 0, 1}, true},
        {"a rounding off the corners", {e, -e, 1 - e, 1 + e}, {-e, 1 - e, 1 + e, e}, true},
        {"the lower half", {0, 0, 1, 1}, {0, 0.5, 0.5, 0}, false},
        {"crossing over", {0, 1, 0, 1}, {0, 1, 1, 0}, false},
    };
    Open();
    for (const Case& c : cases) {
        ShowFaceTab(2);
        for (size_t k = 0; k < 4; ++k) {
            Model3D.α[k + 1][3] = c.alpha[k];
            Model3D.β[k + 1][3] = c.beta[k];
        }
        ShowFaceTab(3);
        ProcessEvents();
        EXPECT_EQ(Find<QLabel>("Label42")->text(), T(c.whole ? 1209 : 1210)) << c.name;
        EXPECT_EQ(Shown("CheckBox6"), !c.whole) << c.name;
        EXPECT_EQ(Shown("Panel21"), !c.whole) << c.name;
    }
}

TEST_F(BoundaryFacesTest, HeaderColourFollowsTheFacePair)
{
    Open();
    // Six faces, not two sides: the window bears the caption of the 3D menu command.
    EXPECT_EQ(Randvoorwaarden->windowTitle(), T(917));
    const QColor colours[] = {QColor(0, 128, 0), QColor(0, 128, 0), QColor(255, 0, 255),
                              QColor(255, 0, 255), QColor(255, 0, 0), QColor(255, 0, 0)};
    const char* const captions[] = {"X-Y plane; Z=0", "X-Y plane; Z=Zmax", "Y-Z plane; X=0",
                                    "Y-Z plane; X=Xmax", "X-Z plane; Y=0", "X-Z plane; Y=Ymax"};
    for (int face = 0; face < 6; ++face) {
        ShowFaceTab(face);
        ProcessEvents();
        EXPECT_EQ(Find<TLabelEffect>("LabelEffect11")->FontColor(), colours[face]) << face;
        EXPECT_EQ(Find<QTabBar>("TabControl1")->tabText(face), QString::fromLatin1(captions[face]));
        EXPECT_EQ(Find<TLabelEffect>("LabelEffect11")->Caption(), T(842) + ": " + captions[face]);
    }
}

TEST_F(BoundaryFacesTest, VirtualEdgeStoresOnlyItsFlag)
{
    BoundaryConditions[1].TEMPVERLOOP = CurveIso;
    BoundaryConditions[1].IsoQDUUR = 90;
    Open();
    ShowFaceTab(1);
    ProcessEvents();
    EXPECT_TRUE(Shown("Panel3"));
    Choose("CheckBox3");
    EXPECT_TRUE(BoundaryConditions[1].VirtueleRand);
    for (const char* hidden : {"GroupBox1", "GroupBox3", "Panel3", "Panel20", "Panel9"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_TRUE(Shown("LabelEffect12"));

    // Leaving the face stores nothing but the flag.
    const TTempRandvoorwaarden before = BoundaryConditions[1];
    ShowFaceTab(0);
    ShowFaceTab(1);
    ProcessEvents();
    EXPECT_EQ(BoundaryConditions[1], before);
    EXPECT_TRUE(Find<QCheckBox>("CheckBox3")->isChecked());

    Choose("CheckBox3");
    EXPECT_FALSE(BoundaryConditions[1].VirtueleRand);
    EXPECT_TRUE(Find<QRadioButton>("RadioButton2")->isChecked());
    EXPECT_TRUE(Shown("Panel3"));
    EXPECT_TRUE(Shown("Panel20"));
    EXPECT_EQ(BoundaryConditions[1].TEMPVERLOOP, CurveIso);
}

TEST_F(BoundaryFacesTest, PolygonPointsAndRestOfFaceAreStored)
{
    Open();
    Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
    EXPECT_EQ(Model3D.TypeDeelOppervlak[0], 1);
    struct Case {
        const char* typed;
        int count;
    } cases[] = {{"", 3}, {"2", 3}, {"4", 4}, {"9", 4}, {"3", 3}};
    QLineEdit* points = Find<QLineEdit>("Edit1");
    for (const Case& c : cases) {
        points->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(Model3D.AantalPolygoonPunten[0], c.count) << c.typed;
        EXPECT_EQ(points->text(), QString::number(c.count)) << c.typed;
        EXPECT_EQ(Find<QTableWidget>("StringGrid1")->rowCount(), c.count) << c.typed;
    }
    QTableWidget* grid = Find<QTableWidget>("StringGrid1");
    grid->item(1, 1)->setText(QStringLiteral("0.5"));
    grid->item(2, 2)->setText(QStringLiteral("1.7"));
    EXPECT_EQ(Model3D.α[2][0], 0.5);
    EXPECT_EQ(Model3D.β[3][0], 1.0);

    // The rest of a partial face: kind 1, fixed temperature.
    Fraction(0)->setText(QStringLiteral("0.1"));
    Find<TRadioGroup>("RadioGroup3")->Item(1)->click();
    EXPECT_EQ(Model3D.RestVanDeRand[0], 1);
    EXPECT_TRUE(Shown("Panel23"));
    EXPECT_FALSE(Shown("Panel22"));
    Enter("MaskEdit29", QStringLiteral("35"));
    EXPECT_EQ(Model3D.TempVast[0], 35.0);
    Find<TRadioGroup>("RadioGroup3")->Item(2)->click();
    EXPECT_EQ(Model3D.RestVanDeRand[0], 2);

    // OK keeps them; every face is a gas-temperature face.
    Choose("BitBtn1");
    ProcessEvents();
    EXPECT_EQ(Model3D.RestVanDeRand[0], 2);
    for (const TTempRandvoorwaarden& face : BoundaryConditions)
        EXPECT_EQ(face.TypeRandvoorwaarde, BcGasOnly);
}

// A face's type of load as the job file has it stays through looking, Cancel
// and OK; a face whose curve the user chooses becomes a gas-temperature face.
TEST_F(BoundaryFacesTest, LookingKeepsTheTypeOfEveryFace)
{
    for (const char* close : {"BitBtn2", "BitBtn1"}) {
        SCOPED_TRACE(close);
        InitializeJobData();
        BoundaryConditions[2].TypeRandvoorwaarde = BcRadiationOnly;
        BoundaryConditions[3].TypeRandvoorwaarde = BcGasAndRadiation;
        BoundaryConditions[4].TypeRandvoorwaarde = BcGasAndRadiation;
        const TJobData before = Job;
        Open();
        for (int face : {1, 2, 3, 4, 5, 0})
            ShowFaceTab(face);
        EXPECT_TRUE(Job == before) << "looking changed the job";
        ShowFaceTab(4);
        if (QString::fromLatin1(close) == QStringLiteral("BitBtn1"))
            Choose("RadioButton2"); // the ISO curve on face 4
        Choose(close);
        ProcessEvents();
        EXPECT_EQ(Randvoorwaarden, nullptr);
        EXPECT_EQ(BoundaryConditions[2].TypeRandvoorwaarde, BcRadiationOnly);
        EXPECT_EQ(BoundaryConditions[3].TypeRandvoorwaarde, BcGasAndRadiation);
        EXPECT_EQ(BoundaryConditions[4].TypeRandvoorwaarde, close[6] == '1' ? BcGasOnly : BcGasAndRadiation);
    }
}

// The rest-of-face fields still hold face 0's values while a virtual edge is
// shown; the field that had the keyboard, left then, stores nothing of them.
TEST_F(BoundaryFacesTest, RestOfFaceValuesStayWithTheirFace)
{
    TData3D& m = Model3D;
    m.RestVanDeRand[0] = 0;
    m.Alpha[0] = 30, m.TempLucht[0] = 25, m.TempVast[0] = 35;
    m.RestVanDeRand[5] = 2;
    m.Alpha[5] = 35, m.TempLucht[5] = 30, m.TempVast[5] = 40;
    BoundaryConditions[5].VirtueleRand = true;
    Open();
    ShowFaceTab(5);
    for (const char* field : {"MaskEdit27", "MaskEdit31", "MaskEdit29"})
        emit Find<QLineEdit>(field)->editingFinished();
    ShowFaceTab(0);
    Choose("BitBtn1");
    ProcessEvents();
    EXPECT_EQ(m.Alpha[5], 35);
    EXPECT_EQ(m.TempLucht[5], 30);
    EXPECT_EQ(m.TempVast[5], 40);
    EXPECT_EQ(m.Alpha[0], 30);
}

TEST_F(BoundaryFacesTest, CancelPutsTheFacesBack)
{
    const TData3D before = Model3D;
    Open();
    Fraction(3)->setText(QStringLiteral("0.6"));
    Find<TRadioGroup>("RadioGroup3")->Item(1)->click();
    Choose("BitBtn2");
    ProcessEvents();
    EXPECT_EQ(Model3D.α, before.α);
    EXPECT_EQ(Model3D.RestVanDeRand, before.RestVanDeRand);
}

TEST_F(BoundaryFacesTest, GalleryOfTheFaceTabs)
{
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    Model3D.α[1][1] = Model3D.α[2][1] = 0.2;
    Model3D.α[3][1] = Model3D.α[4][1] = 0.8;
    Model3D.β[1][1] = Model3D.β[4][1] = 0.1;
    Model3D.β[2][1] = Model3D.β[3][1] = 0.9;
    BoundaryConditions[3].VirtueleRand = true;
    BoundaryConditions[4].TEMPVERLOOP = CurveRws;
    TRandvoorwaarden& r = Open();
    for (int face = 0; face < 6; ++face) {
        ShowFaceTab(face);
        ProcessEvents();
        EXPECT_TRUE(Framed(&r)->grab().save(dir + QStringLiteral("/boundary-face%1.png").arg(face)));
    }
}

// A new body: face 0 has the RWS curve, the others none. A face without a
// curve shows none chosen and keeps its code until the user chooses one; OK
// without a change keeps the empty tables empty.
TEST_F(BoundaryFacesTest, FaceWithoutCurveShowsNoneChosen)
{
    for (int face = 1; face < FaceCount3D; ++face) {
        BoundaryConditions[size_t(face)].TEMPVERLOOP = 0;
        BoundaryConditions[size_t(face)].WillekeurigTempVerloop.NPUNTENL = 0;
        BoundaryConditions[size_t(face)].WillekeurigStralingVerloop.NPUNTENSTR = 0;
    }
    const std::vector<TTempRandvoorwaarden> before = BoundaryConditions;
    TRandvoorwaarden& editor = Open();
    const char* curves[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5",
                            "RadioButton11", "RadioButton12", "RadioButton14", "RadioButton15"};
    auto chosen = [&curves] {
        QString names;
        for (const char* c : curves)
            if (Find<QRadioButton>(c)->isChecked())
                names += QString::fromLatin1(c);
        return names.toStdString();
    };
    EXPECT_EQ(chosen(), "RadioButton3");
    for (int face : {1, 3, 5, 0, 2}) {
        SCOPED_TRACE(face);
        ShowFaceTab(face);
        EXPECT_EQ(chosen(), face == 0 ? "RadioButton3" : "");
        EXPECT_EQ(Shown("BitBtn4") && Find<QWidget>("BitBtn4")->isEnabled(), face == 0) << "a picture of no curve";
    }
    EXPECT_EQ(BoundaryConditions[2].TEMPVERLOOP, 0) << "looking chose a curve";
    editor.BitBtn1->click(); // OK without a change
    ProcessEvents();
    for (int face = 0; face < FaceCount3D; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(BoundaryConditions[size_t(face)].TEMPVERLOOP, before[size_t(face)].TEMPVERLOOP);
        EXPECT_EQ(BoundaryConditions[size_t(face)].WillekeurigTempVerloop.NPUNTENL,
                  before[size_t(face)].WillekeurigTempVerloop.NPUNTENL);
        EXPECT_EQ(BoundaryConditions[size_t(face)].WillekeurigStralingVerloop.NPUNTENSTR,
                  before[size_t(face)].WillekeurigStralingVerloop.NPUNTENSTR);
    }
}

// The captions of the point tables are whole: every column is at least as
// wide as its caption, and the table needs no sideways scrolling.
TEST_F(BoundaryFacesTest, PointTableCaptionsAreWhole)
{
    Open();
    for (const char* name : {"HyperGrid1", "HyperGrid2"}) {
        SCOPED_TRACE(name);
        auto* grid = Find<QTableWidget>(name);
        QHeaderView* header = grid->horizontalHeader();
        int total = 0;
        for (int c = 0; c < grid->columnCount(); ++c) {
            // The widest line of the caption (the unit stands below it).
            const QString caption = grid->horizontalHeaderItem(c)->text();
            int widest = 0;
            for (const QString& line : caption.split(QLatin1Char('\n')))
                widest = std::max(widest, header->fontMetrics().horizontalAdvance(line));
            EXPECT_GE(header->sectionSize(c), widest + 8) << caption.toStdString();
            total += header->sectionSize(c);
        }
        EXPECT_GE(grid->minimumWidth(), total);
        EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}
