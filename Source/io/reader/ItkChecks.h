// What the image reader checks and says about a file besides ITK's reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VolumeImageFile.h"
#include "itkImageIOBase.h"
#include "itkMetaDataDictionary.h"
#include "itkMetaImageIO.h"

// The sample type of an ITK component type; false for the ones that cannot be shown.
bool FromItk(itk::IOComponentEnum component, ComponentType* type);
// width x height x depth if it is at most 2^32 - 1, else 0; no product can overflow on the way.
uint64_t SampleCount(uint64_t width, uint64_t height, uint64_t depth);
// "512 x 512 x 300".
std::string SizeText(const std::vector<uint64_t>& dimensions);

// A length for the user: up to six significant digits ("0.7", "2.5").
std::string NumberText(double value);

// A DICOM slice's Spacing Between Slices, or else its Slice Thickness, in millimetres, and
// *name the tag's name; 0 (and "") when it has neither as a positive number.
double SliceThickness(const itk::MetaDataDictionary& tags, const char** name);
// The meaningful sentence of an ITK exception's description, without prefixes, source
// locations and the library's chain of "trouble reading" lines.
std::string ItkReason(const std::string& description);
// A number from ITK's metadata dictionary, where NIfTI header fields are strings.
bool DictionaryNumber(const itk::MetaDataDictionary& dictionary, const std::string& key,
                      double* value);
// False with *message set when the NIfTI file at `path` holds less image data than its header
// announces, or its data file is missing.
bool CheckNiftiLength(const std::string& path, const itk::MetaDataDictionary& dictionary,
                      std::string* message);
// False with *message set when the data file that a ".mhd" names is missing.
bool CheckMetaImageDataFile(const std::string& path, itk::MetaImageIO& io, std::string* message);
// Why a file that no ITK reader takes cannot be read.
std::string UnknownFormatMessage(const std::string& path);
