/*
 * Keeps the two switches in hidden writable variables initialized from build values, exposed
 * read-only through references that SetBuildSwitches changes underneath.
 */
#include "app/BuildSwitches.h"

namespace {
bool Features3D = CALIDREX_FEATURES_3D_VALUE;
bool MethodChoice = CALIDREX_METHOD_CHOICE_VALUE;
} // namespace

const bool& Features3DEnabled = Features3D;
const bool& MethodChoiceEnabled = MethodChoice;

void SetBuildSwitches(bool features3D, bool methodChoice)
{
    Features3D = features3D;
    MethodChoice = methodChoice;
}
