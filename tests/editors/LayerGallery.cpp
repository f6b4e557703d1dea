// Pictures of the layer form's pages and the concrete-property dialog for a
// visual check, written to <build>/gallery/editors.
#include "LayerFormTestSupport.h"

#include "editors/Europa.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QPushButton>

TEST_F(LayerFormTest, GalleryOfTheLayerForm)
{
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Layer 2 is made a cavity and layer 1 gets a two-line description before the form opens, so
    // the pictures of layer 1 and layer 2 taken below show both cases.
    LayerIsCavity[2] = true;
    LayerDescriptions[1].Count = 2;
    LayerDescriptions[1].Lines[1] = QStringLiteral("Concrete C35/45");
    LayerDescriptions[1].Lines[2] = QStringLiteral("siliceous aggregate");
    TForm4& f = Open(3);
    f.BitBtn14->click();
    ProcessEvents();
    // The click must have opened the Eurocode dialog; without it every later grab of that dialog
    // would dereference null, so the test stops here.
    ASSERT_NE(VolgensEurocode, nullptr);
    VolgensEurocode->BitBtn1->click();
    ProcessEvents();
    EXPECT_TRUE(Framed(VolgensEurocode)->grab().save(dir + QStringLiteral("/eurocode-conductivity.png")));
    ShowLayer(f, 1);
    ProcessEvents();
    EXPECT_TRUE(Framed(&f)->grab().save(dir + QStringLiteral("/layers-page1-layer1.png")));
    ShowLayer(f, 2);
    ProcessEvents();
    EXPECT_TRUE(Framed(&f)->grab().save(dir + QStringLiteral("/layers-page1-cavity.png")));
    LayerIsCavity[2] = false;
    ShowLayer(f, 1);
    // Index 1 is the notebook's second page; layer 1 is selected first so page two shows that
    // layer.
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    f.BitBtn8->click();
    ProcessEvents();
    // The dialog is checked again because this time it comes from the button on page two, not from
    // page one.
    ASSERT_NE(VolgensEurocode, nullptr);
    EXPECT_TRUE(Framed(VolgensEurocode)->grab().save(dir + QStringLiteral("/eurocode-emodulus.png")));
    VolgensEurocode->BitBtn1->click();
    ProcessEvents();
    // The picture of page two is taken after the dialog's button is clicked, so what that click
    // changed shows in the picture.
    EXPECT_TRUE(Framed(&f)->grab().save(dir + QStringLiteral("/layers-page2.png")));
}
