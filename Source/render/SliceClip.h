// What the cube's slices are cut at: the crop box, and for textured slices the bricks that the
// transfer function shows, grown by the frame's margin.
#pragma once

#include <cstdint>
#include <vector>

#include "Cube.h"
#include "VolumePlacement.h"
#include "VolumeTexture.h"

class SliceClip
{
public:
    // Remakes the visible bricks of the texture's bricks from the one-dimensional table (RGBA
    // rows; nullptr: everything shows) or, classified, from the highest opacity of each value
    // at any magnitude (classOpacities, one a value; nullptr when not classified).
    void UpdateVisible(const VolumeTexture& volume, const float* table,
                       const float* classOpacities);
    // Whether the texture has been uploaded since UpdateVisible (a test or a tool can upload
    // past the renderer): its bricks are then new.
    bool IsStale(const VolumeTexture& volume) const
    {
        return uploadCount != volume.UploadCount();
    }
    // How far the visible bricks are grown on each side, in cube units; true when it changed.
    bool SetMargin(float margin);
    // Cuts the cube's slices at the crop (on the data set's box) and, textured, at the visible
    // bricks; skipping drops the parts outside the bricks.
    void Apply(Cube* cube, const CropRange& crop, const VolumeBox& box, bool textured,
               bool skipping) const;
    // The crop range on the data set's box, in cube coordinates (see CropOnBox).
    static ClipBox CropBox(const CropRange& crop, const VolumeBox& box);

    // The box of the visible bricks (the whole cube when everything shows), and the bricks.
    const ClipBox& VisibleBox() const { return visibleBox; }
    const std::vector<ClipBox>& VisibleBricks() const { return visibleBricks; }

private:
    // How far the visible bricks are grown on each side for the slices cut at them (see
    // SlicesPass::ClipMargin).
    float margin = 0.0f;
    // The texture's upload that visibleBricks and visibleBox were made for.
    uint64_t uploadCount = 0;
    ClipBox visibleBox = WholeCube();
    std::vector<ClipBox> visibleBricks;
    bool allVisible = true;
};
