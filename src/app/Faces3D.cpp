/*
 * Builds a face caption from a fixed plane prefix, localized text 749 and a fixed coordinate
 * suffix.
 */
#include "app/Faces3D.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"

#include <algorithm>

QString FaceCaption3D(int face)
{
    static const char* const prefix[FaceCount3D] = {"X-Y ", "X-Y ", "Y-Z ", "Y-Z ", "X-Z ", "X-Z "};
    static const char* const suffix[FaceCount3D] = {"; Z=0", "; Z=Zmax", "; X=0", "; X=Xmax", "; Y=0", "; Y=Ymax"};
    // Out-of-range faces are clamped; face 7 gets face 5's caption.
    const int f = std::clamp(face, 0, FaceCount3D - 1);
    return QString::fromLatin1(prefix[f]) + LoadUIText(749) + QString::fromLatin1(suffix[f]);
}
