/*
 * Gives each build switch the value that the build defines for it.
 */
#include "../BuildSwitches.h"

const bool Features3DEnabled = CALIDREX_FEATURES_3D_VALUE;
const bool MethodChoiceEnabled = CALIDREX_METHOD_CHOICE_VALUE;
