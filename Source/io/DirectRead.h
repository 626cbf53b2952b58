// Reading the samples of the first volume of a NIfTI, NRRD or MetaImage file directly, a
// slice at a time, and halving them as they come: for volumes whose full-resolution samples
// must never sit in memory whole (beyond the load's memory budget), and for 4D files, of which
// only the first volume is read from disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ImageHeader.h"
#include "VolumeImageFile.h"

// Whether the header describes one stream of samples that can be read here: a NIfTI-1 or
// NIfTI-2 file (or the ".img" of a pair), NRRD data attached or in one data file, or MetaImage data LOCAL
// or in one data file; raw, gzip or (MetaImage) zlib; of a sample type the program shows.
bool CanReadDirectly(const ImageHeader& header);

// The component type of a sample kind (UInt8 for Unknown).
ComponentType ComponentOf(SampleKind kind);

// Reads the first width x height x depth samples of the stream the header describes (path is
// the file the user opened) into volume->samples, halving them `halvings` times on the way
// exactly as DownsampleVolume halves a whole volume: a volume stored directly stays uint8,
// any other becomes float32 physical values with slope 1 and intercept 0. On entry
// volume->width, height, depth, type, slope and intercept describe the file's samples; on
// success the dimensions, samples, type, rescale and spacing (doubled per halving) are the
// halved ones and minimum and maximum the full volume's finite range. At most two slices of
// each halving step are held beside the result. On failure *error gets one sentence meant to
// follow the file's name and the volume is as it was.
//
// With `destination`, the samples go to the memory it gives for their size (null: none to be
// had) instead of volume->samples, which stays empty; it may be asked twice (a second pass is
// needed when values are not finite), and the second memory replaces the first.
bool ReadSamplesDirectly(const std::string& path, const ImageHeader& header, uint32_t halvings,
                         ScalarVolume* volume, std::string* error,
                         const std::atomic<bool>* cancel = nullptr,
                         const std::function<uint8_t*(uint64_t bytes)>& destination = nullptr);
