// What the cube's slices are cut at: the crop box and the visible bricks.
#include "SliceClip.h"

#include "EmptySpace.h"

namespace
{

// The box of lower and upper corners given per axis.
ClipBox BoxOf(const float lower[3], const float upper[3])
{
    return ClipBox{Point3(lower[0], lower[1], lower[2]), Point3(upper[0], upper[1], upper[2])};
}

}  // namespace

void SliceClip::UpdateVisible(const VolumeTexture& volume, const float* table,
                              const float* classOpacities)
{
    const BrickGrid& bricks = volume.Bricks();
    visibleBricks.clear();
    visibleBox = WholeCube();
    allVisible = table == nullptr || bricks.IsEmpty();
    uploadCount = volume.UploadCount();
    if (allVisible)
        return;
    // The bricks cover the whole texture, which the texture matrix puts on the data set's
    // box: SampleBoxToCube maps them the same way.
    const VolumeBox& place = volume.Box();
    // Classified, a value shows where it shows at any magnitude.
    const float* opacities = classOpacities != nullptr ? classOpacities : table + 3;
    const int stride = classOpacities != nullptr ? 1 : 4;
    for (const SampleBox& brick : VisibleBrickBoxes(bricks, opacities, stride))
        visibleBricks.push_back(
            SampleBoxToCube(brick, place, bricks.Width(), bricks.Height(), bricks.Depth()));
    visibleBox = SampleBoxToCube(VisibleSampleBox(bricks, opacities, stride), place,
                                 bricks.Width(), bricks.Height(), bricks.Depth());
    // Value 0 shows: the whole cube does.
    allVisible = visibleBox == WholeCube();
}

bool SliceClip::SetMargin(float newMargin)
{
    if (newMargin == margin)
        return false;
    margin = newMargin;
    return true;
}

void SliceClip::Apply(Cube* cube, const CropRange& cropRange, const VolumeBox& box,
                      bool textured, bool skipping) const
{
    // Every slice is cut at the crop box, where the parts outside go. Only the textured slices
    // are cut at the visible bricks too. Without skipping the parts outside the bricks (within
    // the crop box) are drawn as well: the inner parts are then the same triangles either way,
    // and the rasterizer interpolates their texture coordinates alike, so skipping changes no
    // pixel. With a crop the parts outside the bricks go as well, which changes no pixel
    // either: they show nothing.
    float lower[3], upper[3];
    CropToCube(cropRange, box, lower, upper);
    const ClipBox crop = BoxOf(lower, upper);
    const OutsideParts outside =
        skipping || crop != WholeCube() ? OutsideParts::Drop : OutsideParts::Keep;
    if (!textured || allVisible)
    {
        cube->SetClip(crop, nullptr, outside);
        return;
    }
    if (margin <= 0.0f)
    {
        cube->SetClip(crop, &visibleBricks, outside);
        return;
    }
    std::vector<ClipBox> grown(visibleBricks);
    for (ClipBox& brick : grown)
    {
        brick.lower = Point3(brick.lower.x - margin, brick.lower.y - margin, brick.lower.z - margin);
        brick.upper = Point3(brick.upper.x + margin, brick.upper.y + margin, brick.upper.z + margin);
    }
    cube->SetClip(crop, &grown, outside);
}

ClipBox SliceClip::CropBox(const CropRange& crop, const VolumeBox& box)
{
    float lower[3], upper[3];
    CropOnBox(crop, box, lower, upper);
    return BoxOf(lower, upper);
}
