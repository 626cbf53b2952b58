// Checks of a volume image file made by the program itself, beside the image library's
// reading: the files its header points to, its data offset against the file's length, and
// the integrity of its compressed data. Each returns "" when the file may be read, or one
// sentence meant to follow the file's name, as every refusal of the reader.
#pragma once

#include <atomic>
#include <string>

#include "ImageHeader.h"

// Reads the header of the file at path (gunzipping the start of a gzip file; for an Analyze
// or NIfTI ".img", the ".hdr" beside it) and refuses the file when the header contradicts
// itself, names a data file that is no regular file (a named pipe, a device: opening one
// could wait for ever), or places the samples of an uncompressed file past its end. Opens
// every file without blocking and reads nothing but the header. *header (if not null) gets
// what the header says. A missing data file is left to the reader, which names it.
std::string CheckImageFileBeforeReading(const std::string& path, ImageHeader* header);

// Unpacks every compressed stream of the file (a ".gz" file, NRRD "encoding: gzip" data,
// MetaImage "CompressedData = True" data) to its end and refuses the file when a stream is
// damaged (zlib's error, a failed check sum or length), ends early, or unpacks to fewer bytes
// than the header announces. Reads the whole file: run it beside the reading. Returns "" at
// once for uncompressed data, and when *cancel (if not null) becomes true.
std::string CheckCompressedImageData(const std::string& path, const ImageHeader& header,
                                     const std::atomic<bool>* cancel);

