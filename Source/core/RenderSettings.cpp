// Every setting of the 3D view as one value.
#include "RenderSettings.h"

bool EqualColors(const Color& a, const Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool EqualCrops(const CropRange& a, const CropRange& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (a.min[axis] != b.min[axis] || a.max[axis] != b.max[axis])
            return false;
    return true;
}
