// The image reader's DICOM series: those of a folder listed, and the whole series of a chosen
// slice read into the shared memory.
#pragma once

#include <string>

#include "ReaderOutput.h"
#include "itkImageIOBase.h"

// Lists the DICOM series of `folder` into the shared memory, a line each: UID, first file,
// description, modality, width, height, depth and file count, tab-separated (nothing for a
// folder without one). False when there is no memory for the list (the report says so).
bool ListDicomSeries(const std::string& folder, ReaderOutput* output);

// Reads the whole series of the DICOM slice `path` (`chosen`: its header, read) into the shared
// memory, the volume's description into the report; false on a refusal or a failure, whose
// sentence is in the report.
bool ReadDicomSeries(const std::string& path, itk::ImageIOBase& chosen, ReaderOutput* output);
