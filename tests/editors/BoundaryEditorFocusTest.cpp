// The keyboard stays on the box the user ticked, also where the tick shows or
// hides panels of the boundary-condition editor.
#include "BoundaryEditorSupport.h"

#include <QApplication>
#include <QCheckBox>

#include <string>

namespace {

struct TTickCase {
    const char* name;
    int type;          // the kind of condition (0 gas, 2 gas and radiation)
    const char* curve; // the temperature curve chosen first
    const char* box;   // the box ticked
};

} // namespace

TEST_F(BoundaryEditorTest, TickedBoxKeepsTheKeyboard)
{
    const TTickCase cases[] = {
        {"double sine curve", 2, "RadioButton5", "CheckBox2"},
        {"backwards radiation", 2, "RadioButton3", "CheckBox1"},
        {"radiation of the flames", 0, "RadioButton3", "CheckBox4"},
    };
    TRandvoorwaarden& editor = Open();
    editor.activateWindow();
    for (const TTickCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseType(c.type);
        Choose(c.curve);
        auto* box = Find<QCheckBox>(c.box);
        ASSERT_TRUE(box->isVisibleTo(&editor));
        box->setFocus();
        ProcessEvents();
        ASSERT_TRUE(box->hasFocus());
        box->click();
        ProcessEvents();
        EXPECT_TRUE(box->hasFocus()) << "the keyboard went to "
                                     << (QApplication::focusWidget()
                                             ? QApplication::focusWidget()->objectName().toStdString()
                                             : std::string("nothing"));
    }
}
