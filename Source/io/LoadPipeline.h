// The load of a data set short of the GL texture: reading, halving, filling texel slabs, with
// progress, cancel and one message for each way it can fail; the driver's limits come in as
// values and the slabs go out through an upload callback.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "DataSetFiles.h"
#include "EmptySpace.h"
#include "GradientMagnitude.h"
#include "LoadTypes.h"
#include "TexelBlock.h"
#include "VolumeDescription.h"
#include "VolumePlacement.h"

struct LoadedDataSet;

// At least `fewest` halvings (those made while reading).
TexturePlan PlanTexture(uint32_t width, uint32_t height, uint32_t depth,
                        const LoadOptions& options, uint32_t fewest = 0);

// The user's text for a failed load; empty for Ok and Cancelled.
std::string LoadMessage(const LoadReport& report);

// What a successful load hands to the texture's owner besides the uploaded texture.
struct LoadedVolume
{
    // The data set's own dimensions and size in bytes (the full one, before any halving).
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    uint32_t size = 0;
    TexelLayout layout;  // the texture's
    uint32_t counts[256] = {};
    VolumeBox box;     // where the full data set lies in the cube
    BrickGrid bricks;  // the value ranges of the texture's bricks (empty: unknown)
    // The samples' gradient magnitudes in the texture's layout, made from the values before
    // their mapping to bytes, with their histograms; empty when the memory for them could not
    // be had (classification by magnitude is then not offered).
    GradientMagnitudes magnitudes;
};

// Loads folder + name (folder ends in a separator): a name ending in ".vt" (any case) is a
// description file whose raw data file is relative to folder; any other name is a volume
// image file. The slabs go to upload; on Ok *loaded holds the rest and *info (if not null)
// what the labels tell: for an image file every field, for a description file the dimensions,
// size, bytesRead, halvings and shown sizes (the other fields stay as they were). Otherwise
// *info is as it was and upload holds nothing. With progress the work runs on other threads
// while progress->Update is called on this one; without it everything runs here.
// With dataSet, on Ok *dataSet holds the whole data set (see LoadedDataSet): its samples as read stay
// in memory for the other views, beside a halved copy while the texture is filled from one;
// otherwise *dataSet is as it was. Without it the samples go once the texture is filled. The
// file is read once either way.
LoadReport LoadDataSet(const std::string& name, const std::string& folder,
                       const LoadOptions& options, LoadProgress* progress, SlabUpload& upload,
                       LoadedVolume* loaded, VolumeInfo* info, LoadedDataSet* dataSet = nullptr);

// Loads a raw file of width x height x depth one-byte samples (other than 1 component is
// refused with its limit message), naming reportName in the messages but those about the raw
// file itself; info->bytesRead gets what the file had. As LoadDataSet for a description file
// otherwise, with the box centred; *dataSet (if not null) is named reportName in no folder.
LoadReport LoadRawFile(const std::string& path, uint32_t width, uint32_t height, uint32_t depth,
                       uint32_t components, const std::string& reportName,
                       const LoadOptions& options, LoadProgress* progress, SlabUpload& upload,
                       LoadedVolume* loaded, VolumeInfo* info, LoadedDataSet* dataSet = nullptr);
