// Data set files by name and by read: which names are ".vt" descriptions, and how often this
// process has read a data set file.
#pragma once

#include <cstdint>
#include <string>

// A ".vt" description file's name: it ends in ".vt" in any case.
bool HasDescriptionExtension(const std::string& name);

// The reads of data set files this process has made: each read of an image file or DICOM
// series through the reader (ReadVolumeImage) and each read of a ".vt" data set's raw file by
// the loader or ReadDataSet counts one, failed ones too. For checking that a load reads its
// file once.
uint64_t DataFileReads();
// Counts one read (called by the readers).
void CountDataFileRead();
