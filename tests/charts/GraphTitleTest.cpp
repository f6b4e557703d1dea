// The titles of the property graphs: a layer's table in a one-dimensional job,
// a material category's in a three-dimensional one, in both languages.

#include "GraphTestSupport.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "charts/Calidrexgrafisch.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TPropertyTitleCase {
    bool ThreeDimensional;
    int Kind;
    int Language;
};

} // namespace

// The three-dimensional body has no layers: its graphs of conductivity and
// specific heat name the material category they show, as the geometry window
// does, where the one-dimensional ones name the layer.
TEST(GraphTitle, PropertyGraphNamesTheLayerOrTheMaterialCategory)
{
    const TPropertyTitleCase cases[] = {
        {false, 5, 20000}, {false, 6, 20000}, {true, 5, 20000}, {true, 6, 20000}, {true, 5, 10000}, {true, 6, 10000},
    };
    for (const TPropertyTitleCase& c : cases) {
        LanguageOffset = c.Language;
        Mode3D = c.ThreeDimensional;
        Model3D.NCategorien = 2;
        Model3D.Labda.assign(3, {{0, 0}, {20, 1.5}, {800, 0.9}});
        Model3D.LabdaN.assign(3, 2);
        Model3D.SW.assign(3, {{0, 0}, {20, 900}, {800, 1100}});
        Model3D.SWN.assign(3, 2);
        CurrentLayer = 2;
        GraphKind = c.Kind;
        GraphOfResults = false;
        auto f = std::make_unique<TForm2>();
        const QString layer = LoadUIText(238), category = LoadUIText(773);
        QString expected = LoadUIText(c.Kind == 5 ? 192 : 193);
        if (c.ThreeDimensional)
            expected.replace(layer, category);
        EXPECT_EQ(f->Title(), expected + QStringLiteral("2 **"))
            << (c.ThreeDimensional ? "3D" : "1D") << " kind " << c.Kind << " language " << c.Language;
    }
    LanguageOffset = 20000;
    Mode3D = false;
}
