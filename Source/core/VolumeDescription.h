// The ".vt" volume description file: its fields, its parser, the limits of a loadable data set
// and the user's text for each refusal.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

// Dimensions of a loaded data set, in samples; size = width x height x depth x components
// samples (bytes for ".vt" data). For image files the dimensions are in display order.
struct VolumeInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    uint32_t size = 0;

    // How the samples were stored ("uint8", "int16", "float32", ...). For data that are not
    // plain bytes the texture holds [minimum, maximum] mapped linearly onto 0..255 (mapped
    // true); otherwise data value = byte and the range is 0..255.
    std::string typeName = "uint8";
    bool mapped = false;
    bool integer = true;
    double minimum = 0.0;
    double maximum = 255.0;
    // The file's own size along its own index axes, the order every other tool reports; all 0
    // when it is width, height, depth (".vt" data).
    uint32_t fileSize[3] = {0, 0, 0};
    // The file gives a rescale (a slope other than 1 or an intercept other than 0), so that
    // minimum..maximum are rescaled values; storedType then names the type of the samples as
    // stored when they were kept so (a DICOM series), and is empty when the reading rescaled
    // them into typeName.
    bool rescaled = false;
    std::string storedType;
    // The display axes are the patient's (image files, see DisplayAxes): x toward the Left,
    // y Superior, z Anterior. False for ".vt" data, whose orientation is unknown.
    bool patientAxes = false;
    // Millimetres between samples along display x, y, z (1 for ".vt" data).
    double spacing[3] = {1.0, 1.0, 1.0};
    // Volumes in the file; only the first is loaded.
    uint64_t volumeCount = 1;
    // The file's format: "Volume Texture", "NIfTI", "NRRD", "MetaImage" or "DICOM".
    std::string format = "Volume Texture";
    // Bytes the raw file had, at most size; a shorter file loads with the rest as 0.
    uint32_t bytesRead = 0;
    // How often the data set was halved to fit the texture (see Downsample.h), 0 when it is
    // shown at its own resolution, and the size of what the texture holds, in display order
    // (width, height, depth when halvings is 0).
    uint32_t halvings = 0;
    uint32_t shownWidth = 0;
    uint32_t shownHeight = 0;
    uint32_t shownDepth = 0;
    // What the reading had to change for the data set to be shown (values that are not finite,
    // a spacing taken from elsewhere), one sentence for the user; empty when nothing was.
    std::string note;
};

// The fields of a ".vt" file: "#" comment lines (only before the version line), the version
// line, the size line (width height depth components) and the data line (type, file name).
struct VolumeDescription
{
    uint32_t version = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    std::string type;
    std::string dataFile;
};

// Outcome of parsing a description, in the order the checks are made.
enum class VolumeDescriptionStatus
{
    Ok,
    VersionUnreadable,
    VersionUnsupported,  // description.version holds the number read
    UnexpectedEnd,       // no size line or no data line
    SizeUnreadable,
    BadComponents,  // components 0 or above 2
    TypeUnreadable,
    UnsupportedType,  // description.type holds the word read
    NameHasNul,       // the data file name holds a NUL byte (description.dataFile has it all)
    NameHasControlCharacter,  // another byte below 0x20, or 0x7F
};

// Parses a description from the stream. Fields of a line are white-space separated (so a
// carriage return before the line feed does no harm); fields after the listed ones and lines
// after the data line are ignored. Numbers are unsigned decimal and must fit 32 bits. A UTF-8
// byte-order mark before the first line is skipped. Lines are read with the cap
// MAX_HEADER_LINE_BYTES: a longer line ends the parse at once with the status of the line being
// read (VersionUnreadable for a comment line), and so does a comment line past the
// MAX_SKIPPED_LINES-th. Fills *description as far as it got.
VolumeDescriptionStatus ParseVolumeDescription(std::istream& in, VolumeDescription* description);

// The user-facing text of a failed parse; name is the description file's name as given.
std::string VolumeDescriptionMessage(VolumeDescriptionStatus status,
                                     const VolumeDescription& description, const std::string& name);

// Opens and parses the description file at path (a regular file only). False with one sentence
// for the user in *error: "The Volume Texture Description file could not be opened: PATH", or
// the parse's VolumeDescriptionMessage.
bool ReadVolumeDescriptionFile(const std::string& path, VolumeDescription* description,
                               std::string* error);

enum class VolumeLimitStatus
{
    Ok,
    ZeroDimension,
    TwoComponents,          // accepted by the description file, but not loadable
    UnsupportedComponents,  // 0 or above 2
    SizeTooLarge,           // width x height x depth x components does not fit 32 bits
    TextureTooLarge,        // N = max(width, height, depth) above the driver's 3D texture size
};

// Checks, in this order, that no dimension is 0, that there is one component, that the data
// size fits 32 bits and that the texture side N is at most maxTextureSize. All in 64 bits.
VolumeLimitStatus CheckVolumeLimits(uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t components, uint64_t maxTextureSize);

std::string VolumeLimitMessage(VolumeLimitStatus status, uint32_t width, uint32_t height,
                               uint32_t depth, uint32_t components, uint64_t maxTextureSize,
                               const std::string& name);

// The data set's size for its label: "AxBxC" in the file's own axis order.
std::string VolumeSizeText(const VolumeInfo& info);
// The data set's type and value range for its label, empty for plain bytes: "int16, -1000 to
// 1300" ("%g" for values that are not integers); for a rescaled file the stored type and the
// rescaled range, told apart: "uint16 stored, rescaled -1024 to 2525", or, when the reading
// rescaled into another type, "float32 rescaled, -1024 to 2525".
std::string VolumeRangeText(const VolumeInfo& info);

// "a x b x c", as the messages write sizes.
std::string DimensionsText(uint64_t a, uint64_t b, uint64_t c);
