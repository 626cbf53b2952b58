// The volume texture's normals recomputed in place from its values, with the gradient operator
// of the smooth-gradients setting.
#pragma once

#include "Status.h"
#include "VolumeTexture.h"

// Reads the texture back, recomputes its normals with the Sobel-type operator (smooth) or central
// differences and uploads them in place; the texture's binding is left as it was. Ok without
// a texture; failed when the memory for it cannot be had (the texture is then unchanged). The
// renderer's context must be current.
Status RecomputeTextureNormals(const VolumeTexture& volume, bool smooth);
