// A rich three-dimensional job read, shown in the geometry window, stored by OK
// and written back is the same file.

#include "Geometry3DTestSupport.h"

#include "app/JobFile3D.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

// Several blocks per axis, three categories with tables of several points,
// descriptions, node categories and volumes of every kind.
void MakeRichJob()
{
    // X has 2 + 5 + 3 intervals, so NX = 11. Y has 4 + 2, so NY = 7, and Z has 3, so NZ = 4. That
    // makes 308 nodes. The length 1/3 has no short decimal form, so the file must keep its full
    // digits.
    TData3D& m = Model3D;
    // Non-ASCII characters in the problem text have to survive the write and the read.
    ProblemText = {QStringLiteral("Wand met kolom"), QStringLiteral("Coëfficiënt bij 20 °C")};
    m.AantalBlokkenXRichting = 3;
    m.BlokXCoord = {0.1, 0.25, 1.0 / 3.0};
    m.NXBlok = {2, 5, 3};
    m.AantalBlokkenYRichting = 2;
    m.BlokYCoord = {0.2, 0.3};
    m.NYBlok = {4, 2};
    m.AantalBlokkenZRichting = 1;
    m.BlokZCoord = {1.5};
    m.NZBlok = {3};
    m.NX = 11;
    m.NY = 7;
    m.NZ = 4;
    m.MaxXCoord = 0.1 + 0.25 + 1.0 / 3.0;
    m.MaxYCoord = 0.5;
    m.MaxZCoord = 1.5;
    const int nodes = m.NX * m.NY * m.NZ;
    // The vector is one longer than the node count because node numbers start at 1.
    m.CategorieNummer.assign(size_t(nodes) + 1, 0);
    // 1 + n % 3 cycles through all three categories: node 1 gets 2, node 2 gets 3 and node 3 gets
    // 1.
    for (int n = 1; n <= nodes; ++n)
        m.CategorieNummer[size_t(n)] = std::uint8_t(1 + n % 3);
    Method3D = 1;
    m.NCategorien = 3;
    m.BasisMatCat = 2;
    // Each count matches the points given for that category below. Conductivity has 3, 1 and 2;
    // specific heat has 2, 4 and 1.
    m.LabdaN = {0, 3, 1, 2};
    m.SWN = {0, 2, 4, 1};
    m.Labda = {{}, {{}, {20, 1.951408}, {500, 1.042}, {1200, 0.5996}}, {{}, {20, 0.037}}, {{}, {0, 45}, {800, 30.1}}};
    m.SW = {{}, {{}, {20, 900}, {1200, 1100}}, {{}, {20, 840}, {101, 2020}, {115, 2020}, {200, 1000.5}}, {{}, {20, 460}}};
    m.SM = {0, 2400, 28.5, 7850};
    m.StartTemp = {0, 20, 15.25, -5};
    m.CategorieBeschrijvingen.assign(4, LaagBeschrijving{});
    m.CategorieBeschrijvingen[1].Count = 2;
    m.CategorieBeschrijvingen[1].Lines[1] = QStringLiteral("Beton");
    m.CategorieBeschrijvingen[1].Lines[2] = QStringLiteral("kiezel");
    m.CategorieBeschrijvingen[2].Count = 1;
    m.CategorieBeschrijvingen[2].Lines[1] = QStringLiteral("Isolatie λ 0,037");
    // Category 3 has one description line that is left empty.
    m.CategorieBeschrijvingen[3].Count = 1;
    m.NVolumesLagen = 1;
    m.LagenVorm = {{2}, {0.0}, {0.5}};
    m.LagenVormCategorie = {3};
    m.NVolumes8Point = 1;
    m.PrismaVorm = {TPrismaVorm8{}};
    // Only point 6 of the eight-point volume is moved away from the default.
    m.PrismaVorm[0][6] = {0.1, 0.2, 0.3};
    m.PrismaVormCategorie = {2};
    m.NVolumesCilinder = 1;
    // The cylinder is given by the two end points of its axis and a radius.
    m.CilinderVorm.Coordinaten = {{VectorType{0.2, 0.1, 0}, VectorType{0.2, 0.1, 1.5}}};
    m.CilinderVorm.Straal = {0.05};
    m.CilinderCategorie = {1};
}

QByteArray Bytes(const QString& name)
{
    // A file that cannot be opened reads as empty. The test asserts the first file is not empty,
    // so a failed write cannot pass as equal.
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(Geometry3DTest, RichJobShownAndStoredIsWrittenUnchanged)
{
    const QString first = QDir(TestUserFolder()).filePath(QStringLiteral("rijk.Calidrex3D"));
    const QString second = QDir(TestUserFolder()).filePath(QStringLiteral("rijk2.Calidrex3D"));
    Mode3D = true;
    SetDefaultBoundaryConditions(true); // as the choice of three dimensions gives the faces
    MakeRichJob();
    ASSERT_TRUE(Write3DJobFile(first));
    // The model is cleared and the job is read back, so the window starts from what the file holds
    // alone.
    ResetAll();
    Mode3D = true;
    ASSERT_TRUE(Read3DJobFile(first));

    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    // Walk every category and axis, as a user looking at them does.
    for (int c = 0; c < 3; ++c) {
        g.TabControl1->setCurrentIndex(c);
        ProcessEvents();
    }
    for (int axis : {1, 2, 0}) {
        g.TabControl2->setCurrentIndex(axis);
        ProcessEvents();
    }
    // setCurrentIndex does not emit Qt's activated signal, so it is emitted by hand as a user's
    // choice would do.
    g.ComboBox2->setCurrentIndex(2);
    g.ComboBox2->activated(2);
    ProcessEvents();
    g.BitBtn1->click();
    ProcessEvents();
    // gtest evaluates the streamed message only when the check fails, so front() is read only when
    // a message exists.
    EXPECT_TRUE(messages->messages.empty()) << messages->messages.front().text.toStdString();
    // OK stores the window's values and closes it, which clears the global.
    ASSERT_EQ(Geometrie3D, nullptr);

    ASSERT_TRUE(Write3DJobFile(second));
    const QByteArray a = Bytes(first), b = Bytes(second);
    ASSERT_FALSE(a.isEmpty());
    // mismatch returns where the files first differ. When one file is a prefix of the other, that
    // position is the shorter length.
    EXPECT_TRUE(a == b) << "first difference at byte "
                        << std::distance(a.begin(), std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first);
}
