// Front-to-back order of the slices, in batches of planes.
#include "SliceOrder.h"

#include <algorithm>
#include <cmath>

// Turns the slices' back-to-front triangle list around and notes where each batch of planes starts
// in the result. One pass copies the triangles last to first, and the depth of each triangle's
// first corner gives its plane and so its batch.
void FrontToBackSlices(const SliceVertex* vertices, const uint16_t* indices, int triangleCount,
                       const Vector3& viewDirection, float backDepth, float spacing,
                       int numberOfPlanes, int planesPerBatch, std::vector<uint16_t>* frontToBack,
                       std::vector<int>* batchStarts)
{
    frontToBack->resize(static_cast<size_t>(std::max(triangleCount, 0)) * 3);
    batchStarts->clear();
    const int perBatch = std::max(planesPerBatch, 1);
    int batch = -1;
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint16_t* from = indices + 3 * (triangleCount - 1 - t);
        uint16_t* to = frontToBack->data() + 3 * t;
        std::copy(from, from + 3, to);
        // Planes are counted from the back, as built; front to back their batches count up.
        const SliceVertex& v = vertices[from[0]];
        const float depth = v.position[0] * viewDirection.x + v.position[1] * viewDirection.y +
                            v.position[2] * viewDirection.z;
        const int fromBack = static_cast<int>(std::lround((backDepth - depth) / spacing));
        // With 10 planes and 4 per batch, the plane 5 from the back is 4 from the front and falls
        // in batch 1.
        const int fromFront = std::clamp(numberOfPlanes - 1 - fromBack, 0, numberOfPlanes - 1);
        const int b = fromFront / perBatch;
        // Batches skipped here have no triangles; they get the same start as the next one, so they
        // are empty ranges.
        while (batch < b)
        {
            batchStarts->push_back(3 * t);
            ++batch;
        }
    }
    batchStarts->push_back(3 * std::max(triangleCount, 0));
}
