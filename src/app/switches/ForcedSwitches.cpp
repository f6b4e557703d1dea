// Linked into a test or fuzz program that runs with a given setting of the build
// switches: sets it before main runs.
#include "app/BuildSwitches.h"

namespace {
const bool SwitchesSet = (SetBuildSwitches(CALIDREX_FEATURES_3D_VALUE, CALIDREX_METHOD_CHOICE_VALUE), true);
}
