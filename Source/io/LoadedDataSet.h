// The loaded data set as one object: what one read of its file gives every view of it (the 3D
// view's texture, the slice views, the histograms), and the count of such reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DataSetFiles.h"
#include "GradientMagnitude.h"
#include "SliceSource.h"
#include "TexelBlock.h"
#include "VolumeDescription.h"
#include "VolumeImageFile.h"
#include "VolumePlacement.h"

// One load's data set, filled once by the loader (LoadDataSet, or ReadDataSet for the samples
// alone) and read, never changed, by the views: shared as std::shared_ptr<const LoadedDataSet>.
struct LoadedDataSet
{
    // The file as given: its name and the folder it is in (ending in a separator, or empty).
    std::string name;
    std::string folder;
    // What the labels tell: the data set's own sizes, sample type, value range, spacing along
    // display x, y, z, the file's format and note, and the texture's halvings and sizes.
    VolumeInfo info;
    // The samples in their own units in display order (the display axes, spacing and file
    // positions with them), as the read kept them: an image file halved while read to keep
    // within the memory budget, a ".vt" data set at its full size. The 3D view's texture is
    // made from them, halved info.halvings times in all (the read's halvings included).
    SliceSource samples;

    // The 3D view's texture as the load filled it: its layout, where the full data set lies in
    // the cube, and the 256 counts of its data-value bytes (the value histogram). Empty for a
    // data set read for its samples alone.
    TexelLayout texture;
    VolumeBox box;
    uint32_t histogram[256] = {};
    // The gradient magnitudes' 256 counts, their joint counts with the data-value bytes
    // (joint[magnitude * 256 + value]) and the grey levels per voxel that magnitude 255 stands
    // for (see GradientMagnitudes). The magnitudes of each sample go to the texture's owner
    // with the texture. An empty joint: no magnitudes (no memory for them, or none made).
    uint32_t gradientHistogram[256] = {};
    std::vector<uint32_t> gradientJoint;
    float gradientMaximum = 0.0f;

    // (Labels of the samples, a segmentation, would come here beside the samples, in the same
    // display order, once a file gives them.)

    // Takes the histograms of the magnitudes (not the per-sample bytes).
    void SetGradientCounts(const GradientMagnitudes& magnitudes);
};

// What the labels tell of an image file's volume as ReadVolumeImage gave it: the file's own
// sizes (before any halving while read) in display order and along its own axes, the sample
// type, the range and rescale, the spacing along display x, y, z, the format and note. The
// halvings and the texture's sizes are left 0 for the load to fill.
VolumeInfo ImageFileInfo(const ScalarVolume& volume);

// Reads the data set at path (a ".vt" description, any case, or an image file) into *out for
// its samples alone, with no texture: name, folder, samples and the info that the file tells.
// An image file is halved while read as a load within the memory budget halves it (0: none);
// a ".vt" data set is read at its full size. False with one sentence for the user in *error
// naming the file; *out is then as it was.
bool ReadDataSet(const std::string& path, uint64_t memoryBudget, LoadedDataSet* out,
                 std::string* error);
