// The front-to-back order of the slices: the triangles reversed, and batches that count planes
// from the front the same way whatever the slices were cut at.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTestUtil.h"
#include "SliceGeometry.h"
#include "SliceOrder.h"

namespace
{

// The batch of the index at `index` by the starts.
int BatchOf(const std::vector<int>& starts, int index)
{
    // The last start is the end of the indices, not a batch, so the search leaves it out.
    // Searching for the first start beyond the index skips equal starts, which stand for empty
    // batches: with starts 0, 6, 6, 12, index 6 falls in batch 2 and index 3 in batch 0.
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end() - 1, index) -
                            starts.begin()) -
           1;
}

}  // namespace

TEST(SliceOrder, ReversesTrianglesAndBatchesPlanesFromTheFrontWhateverTheCut)
{
    const CubeFrame frame = testutil::UnitFrame();
    const struct
    {
        const char* name;
        Vector3 direction;
        int planes, perBatch;
        ClipBox box;
    } cases[] = {
        {"axis, whole cube", Vector3(0, 0, -1), 64, 16, WholeCube()},
        {"oblique, back half only", Vector3(0.3f, -0.5f, -0.8f), 100, 16,
         ClipBox{Point3(-1, -1, -1), Point3(1, 1, 0)}},
        {"oblique, a thin box in the middle", Vector3(-0.6f, 0.2f, 0.7f), 257, 8,
         ClipBox{Point3(-0.3f, -0.2f, -0.1f), Point3(0.4f, 0.1f, 0.2f)}},
        {"one plane", Vector3(1, 1, 1), 1, 16, WholeCube()},
        {"batches of one plane", Vector3(0, 1, 0), 9, 1,
         ClipBox{Point3(-1, 0.5f, -1), Point3(1, 1, 1)}},
    };
    static SliceVertex vertices[MAX_CLIPPED_SLICE_VERTICES];
    static uint16_t indices[MAX_CLIPPED_SLICE_INDICES];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector3 direction = Normalize(c.direction);
        const SliceCounts counts = BuildClippedSlices(frame, direction, c.planes, c.box,
                                                      OutsideParts::Drop, vertices, indices);
        std::vector<float> depths(static_cast<size_t>(c.planes));
        SliceDepths(frame, direction, c.planes, depths.data());
        // The planes cut the full depth into one more gap than there are planes, so a single plane
        // gets a spacing of half the depth.
        const float spacing = 2.0f * SliceHalfDepth(frame, direction) / float(c.planes + 1);

        std::vector<uint16_t> order;
        std::vector<int> starts;
        FrontToBackSlices(vertices, indices, counts.triangleCount, direction, depths[0], spacing,
                          c.planes, c.perBatch, &order, &starts);
        ASSERT_EQ(order.size(), static_cast<size_t>(counts.indexCount));
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.back(), counts.indexCount);
        EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
        // Rounded up, so a partly filled batch counts: 100 planes by 16 allow 7 batches. Fewer may
        // come out.
        EXPECT_LE(static_cast<int>(starts.size()) - 1, (c.planes + c.perBatch - 1) / c.perBatch);
        for (int t = 0; t < counts.triangleCount; ++t)
        {
            // Whole triangles change places, but the three indices inside each keep their order,
            // and with it the winding.
            const int from = counts.triangleCount - 1 - t;
            ASSERT_TRUE(
                std::equal(order.begin() + 3 * t, order.begin() + 3 * t + 3, indices + 3 * from))
                << "triangle " << t << " is the " << from << "th turned around";
            // Its plane, found among the planes' depths, from the front.
            const SliceVertex& v = vertices[order[3 * t]];
            const float depth = v.position[0] * direction.x + v.position[1] * direction.y +
                                v.position[2] * direction.z;
            // The nearest plane is taken because the depth recomputed from a rounded vertex need
            // not equal the plane's depth exactly.
            int nearest = 0;
            for (int k = 1; k < c.planes; ++k)
                if (std::fabs(depths[k] - depth) < std::fabs(depths[nearest] - depth))
                    nearest = k;
            // Depths grow towards the front, so the last plane counts as 0. Planes the box misses
            // count too: of 100 planes by 16, plane 83 is 16 from the front and belongs to batch
            // 1, even if nothing nearer was drawn.
            const int fromFront = c.planes - 1 - nearest;
            EXPECT_EQ(BatchOf(starts, 3 * t), fromFront / c.perBatch) << "triangle " << t;
        }
    }
}

TEST(SliceOrder, NoTriangles)
{
    // Both vectors start with leftovers, so the test also shows that old contents are replaced.
    // The single 0 left in the starts is the end of no batches.
    std::vector<uint16_t> order(5, 7);
    std::vector<int> starts(3, 1);
    FrontToBackSlices(nullptr, nullptr, 0, Vector3(0, 0, 1), 0.5f, 0.1f, 10, 4, &order, &starts);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(starts, std::vector<int>{0});
}
