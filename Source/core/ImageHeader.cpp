// ParseImageHeader: the format a file's first bytes show, and the NRRD and MetaImage headers read
// here (the NIfTI ones in NiftiHeader.cpp); the formats' names and extensions.
#include "ImageHeader.h"

#include "HeaderFields.h"
#include "NiftiHeader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

using namespace header_fields;

namespace
{

// The lines of the text, without their line ends; *ends gets the offset just past each line's
// end ('\n'), or the text's size for a last line without one.
std::vector<std::string> Lines(const std::string& text, std::vector<size_t>* ends)
{
    // Both vectors grow together, so ends[i] belongs to lines[i]. "a\r\nb" gives the lines "a" and
    // "b" with the ends 3 and 4: the offsets count the line-end bytes that the lines have lost, so
    // a parser can use them directly as positions in the file.
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size())
    {
        size_t end = text.find('\n', begin);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        // Dropping the '\r' of a Windows line end lets a line holding only "\r\n" count as the
        // empty line that closes an NRRD header.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        ends->push_back(next);
        begin = next;
    }
    return lines;
}

// The names of a "fmt min max step" pattern: fmt holds exactly one %d (or %i, %u), with an
// optional 0 flag and width; anything else in it is not expanded. False when the pattern is
// not one of these or names more than MAX_DATA_FILES files.
bool ExpandPattern(const std::vector<std::string>& words, std::vector<std::string>* names)
{
    // Words past the fourth are accepted and ignored. As an example, "slice%03d.raw 1 3 1" gives
    // slice001.raw, slice002.raw and slice003.raw.
    if (words.size() < 4)
        return false;
    const std::string& format = words[0];
    int64_t first = 0, last = 0, step = 0;
    if (!ParseInteger(words[1], &first) || !ParseInteger(words[2], &last) ||
        !ParseInteger(words[3], &step) || step == 0)
        return false;
    const size_t percent = format.find('%');
    // A second '%' anywhere is refused, "%%" included, so the text before and after the number can
    // be copied as it stands.
    if (percent == std::string::npos || format.find('%', percent + 1) != std::string::npos)
        return false;
    size_t at = percent + 1;
    const bool zeros = at < format.size() && format[at] == '0';
    if (zeros)
        ++at;
    int width = 0;
    // The bound stops the width at 999 at most, so it cannot overflow. In a longer width the next
    // digit is then found where the conversion letter belongs, and the pattern is refused.
    while (at < format.size() && std::isdigit(static_cast<unsigned char>(format[at])) && width < 100)
        width = width * 10 + (format[at++] - '0');
    if (at >= format.size() || (format[at] != 'd' && format[at] != 'i' && format[at] != 'u'))
        return false;
    const std::string before = format.substr(0, percent), after = format.substr(at + 1);
    // The quotient is one less than the number of names, hence >= and not >. For 1 to 9 by 3 it is
    // 2, for the three names 1, 4 and 7. It is negative when the step leads away from last by a
    // whole step or more.
    if ((last - first) / step < 0 || uint64_t((last - first) / step) >= MAX_DATA_FILES)
        return false;
    // The end test follows the sign of the step, so 10 to 8 by -1 counts down through 10, 9 and 8.
    for (int64_t i = first; step > 0 ? i <= last : i >= last; i += step)
    {
        std::string number = std::to_string(i < 0 ? -i : i);
        // The sign takes one place of the width and is put in front after the padding. With %04d,
        // -5 is padded to "005" and becomes "-005"; padding after the sign would give "00-5". A
        // number longer than the width is kept whole.
        while (int(number.size()) < width - (i < 0 ? 1 : 0))
            number.insert(0, 1, zeros ? '0' : ' ');
        if (i < 0)
            number.insert(0, 1, '-');
        names->push_back(before + number + after);
    }
    return true;
}

// ---------------------------------------------------------------------------
// NRRD
// ---------------------------------------------------------------------------

uint64_t NrrdTypeBytes(const std::string& type, SampleKind* kind)
{
    using K = SampleKind;
    // The 64-bit integers have a size but the kind Unknown: the header's byte count can still be
    // worked out although no SampleKind stands for them. The names are lower case because
    // ParseNrrd lowers the value before the lookup.
    static const struct
    {
        const char* name;
        uint64_t bytes;
        SampleKind kind;
    } types[] = {
        {"signed char", 1, K::Int8}, {"int8", 1, K::Int8}, {"int8_t", 1, K::Int8},
        {"uchar", 1, K::UInt8}, {"unsigned char", 1, K::UInt8}, {"uint8", 1, K::UInt8},
        {"uint8_t", 1, K::UInt8}, {"short", 2, K::Int16}, {"short int", 2, K::Int16},
        {"signed short", 2, K::Int16}, {"signed short int", 2, K::Int16}, {"int16", 2, K::Int16},
        {"int16_t", 2, K::Int16}, {"ushort", 2, K::UInt16}, {"unsigned short", 2, K::UInt16},
        {"unsigned short int", 2, K::UInt16}, {"uint16", 2, K::UInt16},
        {"uint16_t", 2, K::UInt16}, {"int", 4, K::Int32}, {"signed int", 4, K::Int32},
        {"int32", 4, K::Int32}, {"int32_t", 4, K::Int32}, {"uint", 4, K::UInt32},
        {"unsigned int", 4, K::UInt32}, {"uint32", 4, K::UInt32}, {"uint32_t", 4, K::UInt32},
        {"longlong", 8, K::Unknown}, {"long long", 8, K::Unknown},
        {"long long int", 8, K::Unknown}, {"signed long long", 8, K::Unknown},
        {"signed long long int", 8, K::Unknown}, {"int64", 8, K::Unknown},
        {"int64_t", 8, K::Unknown}, {"ulonglong", 8, K::Unknown},
        {"unsigned long long", 8, K::Unknown}, {"unsigned long long int", 8, K::Unknown},
        {"uint64", 8, K::Unknown}, {"uint64_t", 8, K::Unknown}, {"float", 4, K::Float32},
        {"double", 8, K::Float64},
    };
    for (const auto& known : types)
        if (type == known.name)
        {
            *kind = known.kind;
            return known.bytes;
        }
    *kind = K::Unknown;
    // A size of 0 for an unlisted type passes through ProductBytes, so dataBytes becomes 0,
    // meaning not known.
    return 0;
}

// Reads the fields line by line up to the empty line, the LIST of files or the end of the text.
// The sizes and the type may come in either order, so the byte count and the offset are settled
// only after the loop. Sizes 64 64 30 of type short give 64 x 64 x 30 x 2 = 245760 bytes.
void ParseNrrd(const std::string& text, ImageHeader* header)
{
    header->format = ImageFormat::Nrrd;
    std::vector<size_t> ends;
    const std::vector<std::string> lines = Lines(text, &ends);
    uint64_t typeBytes = 0;
    bool attached = true, skips = false, complete = false;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.empty())
        {
            if (ends[i] <= text.size() && i + 1 <= lines.size())
                header->dataOffset = ends[i];
            // Attached samples start right after the empty line. Reading must stop here, because
            // the lines that follow are cut from sample bytes and could look like fields.
            complete = true;
            break;
        }
        if (line[0] == '#')
            continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;  // key/value pairs (":=") and anything else
        const std::string key = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 2));
        if (key == "sizes")
        {
            // A repeated field replaces the earlier sizes instead of adding axes to them. The
            // first word that is not an integer ends the list, and the sizes before it are kept.
            header->sizes.clear();
            for (const std::string& word : Words(value))
            {
                int64_t n = 0;
                if (!ParseInteger(word, &n))
                    break;
                header->sizes.push_back(n);
            }
        }
        else if (key == "type")
            typeBytes = NrrdTypeBytes(Lower(value), &header->sampleKind);
        else if (key == "encoding")
        {
            const std::string encoding = Lower(value);
            if (encoding == "gzip" || encoding == "gz")
                header->packing = DataPacking::Gzip;
        }
        else if (key == "endian")
            header->bigEndian = Lower(value) == "big";
        else if (key == "byte skip" || key == "byteskip" || key == "line skip" || key == "lineskip")
        {
            // The two skip fields share one flag that is never cleared again, so "line skip: 0"
            // after "byte skip: 16" leaves it set. The value is compared as text: anything but "0"
            // counts as a skip.
            skips = skips || value != "0";
            header->skips = skips;
        }
        else if (key == "data file" || key == "datafile")
        {
            // A named data file means that the samples are not in this file, so offsetKnown stays
            // false below even when an empty line has set dataOffset.
            attached = false;
            const std::vector<std::string> words = Words(value);
            if (!words.empty() && words[0] == "LIST")
            {
                // The file names are the lines after this one, to the end of the header.
                for (size_t j = i + 1; j < lines.size() && header->dataFiles.size() < MAX_DATA_FILES; ++j)
                    if (!Trim(lines[j]).empty())
                        header->dataFiles.push_back(Trim(lines[j]));
                complete = true;
                break;
            }
            std::vector<std::string> names;
            // Only a value of at least four words with a '%' in the first is taken as a pattern.
            // Any other value is one file name as a whole, so a name with spaces, such as "my
            // scan.raw", stays in one piece.
            if (words.size() >= 4 && words[0].find('%') != std::string::npos)
            {
                if (!ExpandPattern(words, &names))
                {
                    header->refusal = "could not be read: its header names its data files with a "
                                      "pattern that cannot be used";
                    // Leaving here skips the steps after the loop, so dataBytes stays 0 and
                    // offsetKnown false beside the refusal.
                    return;
                }
                header->dataFiles = names;
            }
            else if (!value.empty())
                header->dataFiles.push_back(value);
        }
    }
    RefuseNegativeSizes(header);
    header->dataBytes = ProductBytes(header->sizes, typeBytes);
    // The offset counts only when the samples are in this file, the header's end was seen and
    // nothing is to be skipped. A header cut off by the prefix limit before its empty line leaves
    // complete false.
    header->offsetKnown = attached && complete && !skips && header->dataOffset > 0;
}

// ---------------------------------------------------------------------------
// MetaImage
// ---------------------------------------------------------------------------

uint64_t MetaTypeBytes(const std::string& type, SampleKind* kind)
{
    using K = SampleKind;
    static const struct
    {
        const char* name;
        uint64_t bytes;
        SampleKind kind;
    } types[] = {
        {"MET_CHAR", 1, K::Int8}, {"MET_UCHAR", 1, K::UInt8}, {"MET_SHORT", 2, K::Int16},
        {"MET_USHORT", 2, K::UInt16}, {"MET_INT", 4, K::Int32}, {"MET_UINT", 4, K::UInt32},
        {"MET_LONG_LONG", 8, K::Unknown}, {"MET_ULONG_LONG", 8, K::Unknown},
        {"MET_FLOAT", 4, K::Float32}, {"MET_DOUBLE", 8, K::Float64},
    };
    // The names are matched in upper case as written, since ParseMetaImage passes the value on
    // unchanged, unlike the NRRD lookup. An unlisted type gives 0 bytes and with it an unknown
    // dataBytes.
    for (const auto& known : types)
        if (type == known.name)
        {
            *kind = known.kind;
            return known.bytes;
        }
    *kind = K::Unknown;
    return 0;
}

// MetaImage has no magic number, so this is a guess from the text, and ParseImageHeader tries it
// last. The first line that is not blank decides alone; a text with only blank lines in its first
// 4096 bytes is not taken for one.
bool LooksLikeMetaImage(const std::string& text, const std::string& lowerName)
{
    // The first line that is not blank is "Key = Value"; the keys that start MetaImage headers,
    // or any key for a file named like one.
    std::vector<size_t> ends;
    for (const std::string& line : Lines(text.substr(0, 4096), &ends))
    {
        if (Trim(line).empty())
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = Trim(line.substr(0, equals));
        if (key.empty() || key.size() > 64)
            return false;
        // Limiting the key to letters, digits and underscores, 64 at most, turns away binary data
        // and prose that happen to contain an '='.
        for (char c : key)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return false;
        return key == "ObjectType" || key == "NDims" || key == "ObjectSubType" ||
               EndsWith(lowerName, ".mha") || EndsWith(lowerName, ".mhd");
    }
    return false;
}

// Keys are matched with their exact case, while flags and the words LOCAL and LIST are accepted in
// any case. ElementDataFile ends the loop, so fields written after it have no effect.
void ParseMetaImage(const std::string& text, ImageHeader* header)
{
    header->format = ImageFormat::MetaImage;
    std::vector<size_t> ends;
    const std::vector<std::string> lines = Lines(text, &ends);
    uint64_t typeBytes = 0, channels = 1;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const size_t equals = lines[i].find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(lines[i].substr(0, equals));
        // The split is at the first '=', so a value may itself contain that character.
        const std::string value = Trim(lines[i].substr(equals + 1));
        if (key == "DimSize")
        {
            header->sizes.clear();
            for (const std::string& word : Words(value))
            {
                int64_t n = 0;
                if (!ParseInteger(word, &n))
                    break;
                header->sizes.push_back(n);
            }
        }
        else if (key == "ElementType")
            typeBytes = MetaTypeBytes(value, &header->sampleKind);
        else if (key == "ElementNumberOfChannels")
        {
            int64_t n = 0;
            // A count that is unreadable or outside 1 to 1023 becomes 0, which makes dataBytes 0
            // (not known) instead of a wrong total. Without the field the count stays 1.
            channels = ParseInteger(value, &n) && n > 0 && n < 1024 ? uint64_t(n) : 0;
        }
        else if (key == "CompressedData")
        {
            const std::string flag = Lower(value);
            if (flag == "true" || flag == "1")
                header->packing = DataPacking::Zlib;
        }
        else if (key == "HeaderSize")
            header->skips = value != "0";
        else if (key == "BinaryDataByteOrderMSB" || key == "ElementByteOrderMSB")
        {
            const std::string flag = Lower(value);
            header->bigEndian = flag == "true" || flag == "1";
        }
        else if (key == "CompressedDataSize")
        {
            int64_t n = 0;
            // A value that is not a positive integer is ignored, which leaves compressedSize at 0,
            // its mark for not given.
            if (ParseInteger(value, &n) && n > 0)
                header->compressedSize = uint64_t(n);
        }
        else if (key == "ElementSpacing" || key == "ElementSize")
        {
            for (const std::string& word : Words(value))
            {
                char* end = nullptr;
                const double number = std::strtod(word.c_str(), &end);
                // The spacing is only checked here, not stored. strtod accepts "nan" and "inf" and
                // turns 1e999 into infinity, hence the test for a finite number; "0.5mm" fails
                // because the parse stops before the end of the word.
                if (end != word.c_str() + word.size() || !std::isfinite(number))
                {
                    header->refusal = "could not be read: its header gives a spacing that is not a "
                                      "finite number (" + key + " = " + value + ")";
                    return;
                }
            }
        }
        else if (key == "ElementDataFile")
        {
            // The last line of the header: what follows is the data, or a list of files.
            const std::vector<std::string> words = Words(value);
            if (Lower(value) == "local")
            {
                // The samples begin with the byte after this line's '\n', which is the offset that
                // Lines recorded.
                header->dataOffset = ends[i];
                header->offsetKnown = true;
            }
            else if (!words.empty() && Lower(words[0]) == "list")
            {
                for (size_t j = i + 1; j < lines.size() && header->dataFiles.size() < MAX_DATA_FILES; ++j)
                    if (!Trim(lines[j]).empty())
                        header->dataFiles.push_back(Trim(lines[j]));
            }
            else if (words.size() >= 4 && words[0].find('%') != std::string::npos)
            {
                std::vector<std::string> names;
                if (!ExpandPattern(words, &names))
                {
                    header->refusal = "could not be read: its header names its data files with a "
                                      "pattern that cannot be used";
                    return;
                }
                header->dataFiles = names;
            }
            else if (!value.empty())
                header->dataFiles.push_back(value);
            // After LOCAL come sample bytes, and after LIST file names. Reading on could take a
            // stray '=' among them for a field and overwrite what the header said.
            break;
        }
    }
    RefuseNegativeSizes(header);
    // The channels multiply the bytes of one sample: three channels of MET_FLOAT count as 12
    // bytes. With at most 8 bytes and 1023 channels this product is far from overflowing.
    header->dataBytes = ProductBytes(header->sizes, typeBytes * channels);
}

// The extension of a name as its user wrote it (".nii.gz" for double ones).
std::string Extension(const std::string& name)
{
    const std::string lower = Lower(name);
    // The double endings are tried first, because the search for the last dot would find only
    // ".gz". The match uses the lowered copy but the cut is made in the original, so "scan.NII.GZ"
    // gives ".NII.GZ".
    for (const char* doubled : {".nii.gz", ".hdr.gz", ".img.gz"})
        if (EndsWith(lower, doubled))
            return name.substr(name.size() - std::strlen(doubled));
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder: "run.2/scan" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return name.substr(dot);
}

// The name and usual extension of each format.
struct FormatNames
{
    ImageFormat format;
    const char* name;
    const char* extension;
};
constexpr FormatNames FORMAT_NAMES[] = {
    {ImageFormat::Nifti1, "NIfTI", ".nii"},   {ImageFormat::Nifti2, "NIfTI", ".nii"},
    {ImageFormat::Nrrd, "NRRD", ".nrrd"},     {ImageFormat::MetaImage, "MetaImage", ".mha"},
    {ImageFormat::Dicom, "DICOM", ".dcm"},    {ImageFormat::Unknown, "", ""},
};

const FormatNames& NamesOf(ImageFormat format)
{
    for (const FormatNames& names : FORMAT_NAMES)
        if (names.format == format)
            return names;
    // The Unknown entry must stay last in the table, since it also serves any format without an
    // entry. Callers therefore get a valid reference with empty strings, not null pointers.
    return FORMAT_NAMES[std::size(FORMAT_NAMES) - 1];  // Unknown
}

const char* UsualExtension(ImageFormat format)
{
    return NamesOf(format).extension;
}

bool SameFamily(ImageFormat a, ImageFormat b)
{
    // FormatOfName answers Nifti1 for every NIfTI extension, as a name cannot tell the version.
    // Without this folding, each NIfTI-2 file with a usual name would be refused as misnamed.
    const auto family = [](ImageFormat f)
    { return f == ImageFormat::Nifti2 ? ImageFormat::Nifti1 : f; };
    return family(a) == family(b);
}

}  // namespace

const char* ImageFormatName(ImageFormat format)
{
    return NamesOf(format).name;
}

ImageFormat FormatOfName(const std::string& name)
{
    const std::string lower = Lower(name);
    // The list needs the ".gz" forms because EndsWith compares the very end of the name:
    // "scan.nii.gz" does not end in ".nii".
    for (const char* nifti : {".nii", ".nii.gz", ".hdr", ".hdr.gz", ".img", ".img.gz"})
        if (EndsWith(lower, nifti))
            return ImageFormat::Nifti1;
    if (EndsWith(lower, ".nrrd") || EndsWith(lower, ".nhdr"))
        return ImageFormat::Nrrd;
    if (EndsWith(lower, ".mha") || EndsWith(lower, ".mhd"))
        return ImageFormat::MetaImage;
    if (EndsWith(lower, ".dcm") || EndsWith(lower, ".dicom"))
        return ImageFormat::Dicom;
    return ImageFormat::Unknown;
}

// The bytes decide the format and the name is compared with it only at the end. The tests run from
// the fixed binary marks to the loosest text test. A file that matches none comes back with the
// format Unknown and no refusal.
ImageHeader ParseImageHeader(const uint8_t* bytes, size_t size, const std::string& name)
{
    ImageHeader header;
    // The parsers below work within this cut, so an NRRD or MetaImage header longer than the
    // prefix is read only in part.
    size = std::min(size, IMAGE_HEADER_PREFIX);
    const std::string lowerName = Lower(name);
    // A NIfTI-1 header is 348 bytes long, and its first field holds that number. Shorter input
    // goes straight to the text and DICOM tests.
    if (size >= 348)
    {
        const int32_t little = Read<int32_t>(bytes, 0, false);
        const int32_t swapped = Read<int32_t>(bytes, 0, true);
        // The same four bytes are read as they stand and reversed, and the reading that gives 348
        // or 540 tells whether the other fields must be swapped too. For 540 the magic at byte 4
        // must match as well.
        if (little == 348 || swapped == 348)
            ParseNifti1(bytes, little != 348, lowerName, &header);
        else if (size >= 540 && (little == 540 || swapped == 540) &&
                 (std::memcmp(bytes + 4, "n+2\0", 4) == 0 || std::memcmp(bytes + 4, "ni2\0", 4) == 0))
            ParseNifti2(bytes, little != 540, &header);
    }
    // The remaining tests run only when no format has been set above, so a recognised NIfTI header
    // is not examined again as text.
    if (header.format == ImageFormat::Unknown)
    {
        const std::string text(reinterpret_cast<const char*>(bytes), size);
        if (text.compare(0, 7, "NRRD000") == 0)
            ParseNrrd(text, &header);
        else if (size >= 132 && std::memcmp(bytes + 128, "DICM", 4) == 0)
            header.format = ImageFormat::Dicom;
        else if (LooksLikeMetaImage(text, lowerName))
            ParseMetaImage(text, &header);
    }
    const ImageFormat named = FormatOfName(name);
    // A name with an unlisted extension, or with none, makes no promise and is not refused.
    if (header.format != ImageFormat::Unknown && named != ImageFormat::Unknown &&
        !SameFamily(header.format, named))
    {
        // This replaces any refusal that a parser has set. NRRD bytes in "scan.nii.gz" give: is a
        // NRRD file, but its name ends in .nii.gz; rename it to end in .nrrd to open it.
        header.refusal = std::string("is a ") + ImageFormatName(header.format) +
                         " file, but its name ends in " + Extension(name) + "; rename it to end in " +
                         UsualExtension(header.format) + " to open it";
    }
    return header;
}
