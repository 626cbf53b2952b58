// The ".vt" description parser, the data set limits and their messages.
#include "VolumeDescription.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "FileAccess.h"
#include "TextInput.h"

namespace
{

// ---------------------------------------------------------------------------
// Parsing helpers
// ---------------------------------------------------------------------------

// White-space separated fields of one line.
class FieldReader
{
public:
    // The reader refers to the caller's string and does not copy it, so the string must outlive
    // the reader and stay unchanged while fields are taken. Each line gets a new reader, which
    // starts again at position 0.
    explicit FieldReader(const std::string& line)
        : text(line)
    {
    }

    // An unsigned decimal number (an optional "+", then digits) that fits 32 bits. Like a
    // stream, it stops at the first character that is not a digit.
    bool Unsigned(uint32_t* value)
    {
        SkipSpace();
        // The sign is consumed even when no digit follows, so "+" alone fails below, as does "-5",
        // whose first character is no digit.
        if (position < text.size() && text[position] == '+')
            ++position;
        uint64_t number = 0;
        size_t digits = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9')
        {
            number = number * 10 + static_cast<uint64_t>(text[position] - '0');
            // Tested after each digit, so number is below 2^32 before the next multiplication and
            // the 64-bit sum cannot wrap. 4294967295 passes; 4294967296 is refused at its last
            // digit, with *value untouched.
            if (number > std::numeric_limits<uint32_t>::max())
                return false;
            ++position;
            ++digits;
        }
        // Reached without digits at the end of the line or in front of any other character. *value
        // then keeps what it held.
        if (digits == 0)
            return false;
        *value = static_cast<uint32_t>(number);
        // position stays on the character that ended the number. For "1.5" this call gives 1, and
        // a following Unsigned fails at the ".".
        return true;
    }

    // Takes everything up to the next white space. A NUL byte is not white space, so it stays
    // inside the word, where the check of the data file name can find it.
    bool Word(std::string* word)
    {
        SkipSpace();
        const size_t start = position;
        while (position < text.size() && !IsSpace(text[position]))
            ++position;
        // White space was skipped first, so an empty word can only mean that the line has no more
        // fields.
        if (position == start)
            return false;
        word->assign(text, start, position - start);
        return true;
    }

private:
    // std::isspace is undefined for negative values other than EOF, and bytes of UTF-8 names are
    // negative where char is signed, hence the cast.
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void SkipSpace()
    {
        while (position < text.size() && IsSpace(text[position]))
            ++position;
    }

    const std::string& text;
    size_t position = 0;
};

// C0 control characters and DEL: legal in Linux file names, but never meant in one typed into a
// description, and able to garble or forge the text of a message that shows the name.
bool IsControlCharacter(char c)
{
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and pass the "below 0x20" test,
    // so the comparison is made on the unsigned value.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Makes a byte visible as text, one digit for each four bits: for 0x1B the high half is 1 and the
// low half 11, giving "0x1B".
std::string HexByte(char c)
{
    static const char digits[] = "0123456789ABCDEF";
    const unsigned char u = static_cast<unsigned char>(c);
    return std::string("0x") + digits[u >> 4] + digits[u & 15];
}

}  // namespace

std::string VolumeSizeText(const VolumeInfo& info)
{
    // One zero among the three is enough to fall back to width, height and depth, so a partly
    // filled fileSize is never shown.
    const bool fromFile = info.fileSize[0] != 0 && info.fileSize[1] != 0 && info.fileSize[2] != 0;
    const uint32_t* size = info.fileSize;
    const uint32_t display[3] = {info.width, info.height, info.depth};
    if (!fromFile)
        size = display;
    return std::to_string(size[0]) + "x" + std::to_string(size[1]) + "x" + std::to_string(size[2]);
}

// Builds the range text once, then chooses the words around it from rescaled and storedType.
// Unmapped data returns early with an empty string, which leaves the label without a range.
std::string VolumeRangeText(const VolumeInfo& info)
{
    if (!info.mapped)
        return std::string();
    char range[96];
    // "%.0f" writes an integer range in full, where "%g" would turn 1234567 into 1.23457e+06.
    // snprintf cuts the text at the buffer's end, so a range of enormous values is shortened and
    // does not overrun it.
    std::snprintf(range, sizeof range, info.integer ? "%.0f to %.0f" : "%g to %g", info.minimum,
                  info.maximum);
    if (!info.rescaled)
        return info.typeName + ", " + range;
    // A stored type means the samples kept their type and only the range is rescaled, so that type
    // is named. Otherwise typeName is the type they were rescaled into.
    if (!info.storedType.empty())
        return info.storedType + " stored, rescaled " + range;
    return info.typeName + " rescaled, " + range;
}

std::string DimensionsText(uint64_t a, uint64_t b, uint64_t c)
{
    return std::to_string(a) + " x " + std::to_string(b) + " x " + std::to_string(c);
}

// ---------------------------------------------------------------------------
// Description file
// ---------------------------------------------------------------------------

VolumeDescriptionStatus ParseVolumeDescription(std::istream& in, VolumeDescription* description)
{
    // One string serves all lines: each ReadLine replaces the text that the previous block's
    // reader worked on, and that reader is gone by then.
    std::string line;
    // Comment lines only before the version line. An empty line, or a comment that ends the
    // file, is taken as the version line.
    for (size_t comments = 0;; ++comments)
    {
        // comments is the number of comment lines already passed, so the limit keeps a stream of
        // endless comments from holding the parser. The end of the input is not singled out here:
        // in.good() ends the loop below, and reading the version then fails.
        if (ReadLine(in, &line) == LineStatus::TooLong || comments > MAX_SKIPPED_LINES)
            return VolumeDescriptionStatus::VersionUnreadable;
        // Must come before the "#" test, or a mark in front of a first comment would make that
        // line pass for the version line.
        if (comments == 0)
            StripByteOrderMark(&line);
        if (line.empty() || line[0] != '#' || !in.good())
            break;
    }

    {
        FieldReader fields(line);
        // The number goes straight into the description, so the message for an unsupported version
        // can quote it.
        if (!fields.Unsigned(&description->version))
            return VolumeDescriptionStatus::VersionUnreadable;
        if (description->version != 1)
            return VolumeDescriptionStatus::VersionUnsupported;
    }

    // From here on neither comments nor blank lines are skipped. A blank line in this place has no
    // digits and ends as SizeUnreadable.
    switch (ReadLine(in, &line))
    {
        case LineStatus::Line: break;
        case LineStatus::End: return VolumeDescriptionStatus::UnexpectedEnd;
        case LineStatus::TooLong: return VolumeDescriptionStatus::SizeUnreadable;
    }
    {
        FieldReader fields(line);
        // Read from left to right, stopping at the first failure: "256 256 128" sets three fields
        // and is refused for want of the fourth.
        if (!fields.Unsigned(&description->width) || !fields.Unsigned(&description->height) ||
            !fields.Unsigned(&description->depth) || !fields.Unsigned(&description->components))
            return VolumeDescriptionStatus::SizeUnreadable;
        // Two components are a valid description, though CheckVolumeLimits refuses them later.
        // Dimensions of 0 also pass here and are left to that function.
        if (description->components == 0 || description->components > 2)
            return VolumeDescriptionStatus::BadComponents;
    }

    switch (ReadLine(in, &line))
    {
        case LineStatus::Line: break;
        case LineStatus::End: return VolumeDescriptionStatus::UnexpectedEnd;
        case LineStatus::TooLong: return VolumeDescriptionStatus::TypeUnreadable;
    }
    {
        FieldReader fields(line);
        // Both words are required before the type is judged, so a line holding just "PNG" is
        // TypeUnreadable, not UnsupportedType.
        if (!fields.Word(&description->type) || !fields.Word(&description->dataFile))
            return VolumeDescriptionStatus::TypeUnreadable;
        // The comparison is exact: "raw" in lower case is refused.
        if (description->type != "RAW")
            return VolumeDescriptionStatus::UnsupportedType;
    }
    for (const char c : description->dataFile)
    {
        // NUL counts as a control character too, so it has to be tested first to get its own
        // status. Across the name, the first offending byte decides which status is returned.
        if (c == '\0')
            return VolumeDescriptionStatus::NameHasNul;
        if (IsControlCharacter(c))
            return VolumeDescriptionStatus::NameHasControlCharacter;
    }
    return VolumeDescriptionStatus::Ok;
}

// Expects the description that the failed parse filled, because some texts quote its version, type
// or data file name. Ok gives an empty string.
std::string VolumeDescriptionMessage(VolumeDescriptionStatus status,
                                     const VolumeDescription& description, const std::string& name)
{
    switch (status)
    {
        case VolumeDescriptionStatus::Ok: return std::string();
        case VolumeDescriptionStatus::VersionUnreadable:
            return "Version number could not be read: " + name;
        case VolumeDescriptionStatus::VersionUnsupported:
            return "The Volume Texture Description file version '" +
                   std::to_string(description.version) + "' is not supported: " + name;
        case VolumeDescriptionStatus::UnexpectedEnd: return "Unexpected end of file: " + name;
        case VolumeDescriptionStatus::SizeUnreadable: return "Size data could not be read: " + name;
        case VolumeDescriptionStatus::BadComponents:
            return "The number of components must be 1 or 2: " + name;
        case VolumeDescriptionStatus::TypeUnreadable: return "File type could not be read: " + name;
        case VolumeDescriptionStatus::UnsupportedType:
            return "Unsuported image type '" + description.type + "': " + name;
        case VolumeDescriptionStatus::NameHasNul:
            return "The data file name contains a NUL character: " + name;
        case VolumeDescriptionStatus::NameHasControlCharacter:
            // Searches the name again for the byte that stopped the parse, the first control
            // character, and shows it in hexadecimal because the raw byte could upset the display
            // of the message.
            for (const char c : description.dataFile)
                if (IsControlCharacter(c))
                    return "The data file name contains a control character (" + HexByte(c) +
                           "): " + name;
            // Reached only when the name holds no control character, that is, when status and
            // description do not come from the same parse.
            return "The data file name contains a control character: " + name;
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

VolumeLimitStatus CheckVolumeLimits(uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t components, uint64_t maxTextureSize)
{
    // Has to come first: a zero would make the product 0, which passes both size checks.
    if (width == 0 || height == 0 || depth == 0)
        return VolumeLimitStatus::ZeroDimension;
    if (components == 2)
        return VolumeLimitStatus::TwoComponents;
    if (components != 1)
        return VolumeLimitStatus::UnsupportedComponents;
    // Each factor is below 2^32; check the running product before it could overflow 64 bits.
    uint64_t bytes = uint64_t(width) * height;
    // With this product below 2^32, multiplying by a 32-bit depth stays below 2^64. A slice of
    // 65536 x 65536 is exactly 2^32 and is refused here, whatever the depth.
    if (bytes > std::numeric_limits<uint32_t>::max())
        return VolumeLimitStatus::SizeTooLarge;
    bytes *= depth;
    bytes *= components;
    // The largest size allowed is 4294967295: 2048 x 2048 x 1023 is 4290772992 and passes, while a
    // depth of 1024 gives 2^32 and is refused.
    if (bytes > std::numeric_limits<uint32_t>::max())
        return VolumeLimitStatus::SizeTooLarge;
    // A separate limit from the byte count: 4096 x 16 x 16 is only 1048576 bytes, yet it is
    // refused when the driver's limit is 2048.
    if (std::max({width, height, depth}) > maxTextureSize)
        return VolumeLimitStatus::TextureTooLarge;
    return VolumeLimitStatus::Ok;
}

// Takes the same numbers as CheckVolumeLimits, so that the text shows the values that were tested.
// Ok gives an empty string.
std::string VolumeLimitMessage(VolumeLimitStatus status, uint32_t width, uint32_t height,
                               uint32_t depth, uint32_t components, uint64_t maxTextureSize,
                               const std::string& name)
{
    switch (status)
    {
        case VolumeLimitStatus::Ok: return std::string();
        case VolumeLimitStatus::ZeroDimension:
            return "The volume size " + DimensionsText(width, height, depth) +
                   " has a dimension of 0: " + name;
        case VolumeLimitStatus::TwoComponents:
            return "Two-component data sets are not supported: " + name;
        case VolumeLimitStatus::UnsupportedComponents:
            return "The number of components must be 1 or 2: " + name;
        case VolumeLimitStatus::SizeTooLarge:
            return "The volume data of " + DimensionsText(width, height, depth) + " x " +
                   std::to_string(components) + " bytes does not fit in 32 bits: " + name;
        case VolumeLimitStatus::TextureTooLarge:
            return "The volume size " + DimensionsText(width, height, depth) +
                   " exceeds the largest 3D texture of the graphics driver (" +
                   std::to_string(maxTextureSize) + " texels per side): " + name;
    }
    return std::string();
}

// On failure *description may be partly filled and must not be used as a data set; on success
// *error is left as it was.
bool ReadVolumeDescriptionFile(const std::string& path, VolumeDescription* description,
                               std::string* error)
{
    RegularFileStream file;
    std::string reason;
    // The detailed reason is not passed on: every failure to open gives the same sentence with the
    // path.
    if (file.Open(path, &reason) != FileOpenStatus::Ok)
    {
        *error = "The Volume Texture Description file could not be opened: " + path;
        return false;
    }
    const VolumeDescriptionStatus status = ParseVolumeDescription(file, description);
    if (status != VolumeDescriptionStatus::Ok)
    {
        *error = VolumeDescriptionMessage(status, *description, path);
        return false;
    }
    return true;
}
