// Pictures of the boundary-condition editor with each of its input panels, for
// a visual check, written to <build>/gallery/editors.
#include "BoundaryEditorSupport.h"

#include "app/Settings.h"

#include <QDir>
#include <QMdiSubWindow>

namespace {

TEST_F(BoundaryEditorTest, GalleryOfTheCurvePanels)
{
    // The folder comes from the build's CALIDREX_GALLERY_DIR definition and is created, with any
    // missing parents, before the first picture is saved.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    struct Shot {
        const char* name;
        int type;
        const char* curve;
        bool extra; // double sine, cooling phase or flames off
    };
    const Shot shots[] = {
        {"block", 0, "RadioButton1", false},     {"iso", 0, "RadioButton2", false},
        {"rws", 0, "RadioButton3", true},        {"table", 0, "RadioButton4", false},
        {"sine", 0, "RadioButton5", false},      {"double-sine", 0, "RadioButton5", true},
        {"hydrocarbon", 0, "RadioButton11", false}, {"hcm", 0, "RadioButton12", false},
        {"constant", 0, "RadioButton14", false}, {"rabt-ztv", 0, "RadioButton15", false},
        {"conduction-only", 0, "RadioButton2", true}, {"radiation-block", 1, "RadioButton6", false},
        {"radiation-table", 1, "RadioButton7", false}, {"radiation-half-sine", 1, "RadioButton8", false},
        {"both", 2, "RadioButton6", false},
    };
    for (const bool dutch : {false, true}) {
        // Each pass sets LanguageOffset before any editor opens: 10000 for the Dutch pictures,
        // 20000 for the English ones.
        LanguageOffset = dutch ? 10000 : 20000;
        for (const Shot& s : shots) {
            // The Dutch pass takes only the gas-curve shots (type 0).
            if (dutch && s.type != 0)
                continue;
            SCOPED_TRACE(s.name);
            // Every shot starts from a fresh job and a newly opened editor, so no choice of an
            // earlier shot shows in a later one.
            InitializeJobData();
            Open();
            ChooseType(s.type);
            Choose(s.curve);
            // Which box gives the extra depends on the curve: RadioButton5 ticks CheckBox2,
            // RadioButton3 ticks CheckBox5, and any other curve ticks CheckBox4 (for example
            // "conduction-only" on RadioButton2).
            if (s.extra)
                Choose(s.curve == std::string("RadioButton5") ? "CheckBox2"
                       : s.curve == std::string("RadioButton3") ? "CheckBox5"
                                                                 : "CheckBox4");
            // The gas-and-radiation shot also ticks CheckBox1.
            if (s.type == 2)
                Choose("CheckBox1");
            ProcessEvents(20);
            const QString language = dutch ? QStringLiteral("nl") : QStringLiteral("en");
            // Files are named after the shot and the language, for example "double-sine-nl.png".
            const QString file = dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(s.name), language);
            EXPECT_TRUE(Framed(Randvoorwaarden)->grab().save(file));
            // BitBtn2 closes the editor, so the next shot's Open starts from scratch.
            Choose("BitBtn2");
            ProcessEvents();
        }
    }
}

} // namespace
