// What the header of a volume image file says about its data, read from its first bytes
// without the image library: the format its bytes show, the files it points to, where its
// samples start and how many bytes the first volume takes. The load uses it to refuse files
// that lie before any reading starts (a data file that is a named pipe, an offset past the
// end, an impossible size, a name whose extension belongs to another format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ImageHeaderTypes.h"

// "NIfTI", "NRRD", "MetaImage", "DICOM", or "" for Unknown.
const char* ImageFormatName(ImageFormat format);

// The format that a file name's extension promises (".nii", ".nii.gz", ".hdr", ".img",
// ".nrrd", ".nhdr", ".mha", ".mhd", ".dcm", case-insensitive); Unknown for any other name,
// a DICOM file without an extension among them.
ImageFormat FormatOfName(const std::string& name);

// Parses the first bytes of a file (after gunzipping a ".gz" file; at most
// IMAGE_HEADER_PREFIX, fewer when the file is shorter). `name` is the file's name, for its
// extension only. Never reads outside [bytes, bytes + size).
ImageHeader ParseImageHeader(const uint8_t* bytes, size_t size, const std::string& name);
