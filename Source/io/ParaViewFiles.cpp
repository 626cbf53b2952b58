// A view handed to ParaView: the data set's facts, its MetaImage copy and the script on disk.
#include "ParaViewFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "FileAccess.h"
#include "LoadPipeline.h"
#include "PosixHandles.h"
#include "VolumeDescription.h"

namespace
{

namespace fs = std::filesystem;

// Samples converted and written at a time.
constexpr uint64_t CHUNK_SAMPLES = uint64_t(1) << 20;

// Works on the text of the path alone: "." and ".." are folded away without following symlinks,
// and the file need not exist. If the working directory cannot be found, the path comes back as it
// was given.
std::string Absolute(const std::string& path)
{
    std::error_code failed;
    const fs::path absolute = fs::absolute(path, failed);
    return failed ? path : absolute.lexically_normal().string();
}

// The element type names of the MetaImage format. The switch has no default, so only a value
// outside the enumerators reaches the last return.
const char* MetaTypeName(ComponentType type)
{
    switch (type)
    {
        case ComponentType::UInt8: return "MET_UCHAR";
        case ComponentType::Int8: return "MET_CHAR";
        case ComponentType::UInt16: return "MET_USHORT";
        case ComponentType::Int16: return "MET_SHORT";
        case ComponentType::UInt32: return "MET_UINT";
        case ComponentType::Int32: return "MET_INT";
        case ComponentType::Float32: return "MET_FLOAT";
        case ComponentType::Float64: return "MET_DOUBLE";
    }
    return "MET_UCHAR";
}

bool IsFloat(ComponentType type)
{
    return type == ComponentType::Float32 || type == ComponentType::Float64;
}

// The type the copy holds its values in: the stored one where it needs no rescale and holds
// only finite values, else the narrowest that keeps every physical value.
ComponentType CopyType(const ScalarVolume& volume)
{
    // With slope 1 and intercept 0 the physical values are the stored ones, so the type stays,
    // float types included; WriteMetaImageCopy replaces their non-finite values as it writes.
    if (volume.slope == 1.0 && volume.intercept == 0.0)
        return volume.type;
    // Integer samples stay whole only if slope and intercept are both whole. Stored 0 to 4095 with
    // slope 1 and intercept -1024 gives -1024 to 3071, which fits Int16; stored values up to 60000
    // with slope 2 reach 120000 and need Int32; a slope of 0.5 falls through to Float32.
    const bool integer = !IsFloat(volume.type) && volume.slope == std::floor(volume.slope) &&
                         volume.intercept == std::floor(volume.intercept);
    if (integer && volume.minimum >= std::numeric_limits<int16_t>::min() &&
        volume.maximum <= std::numeric_limits<int16_t>::max())
        return ComponentType::Int16;
    if (integer && volume.minimum >= std::numeric_limits<int32_t>::min() &&
        volume.maximum <= std::numeric_limits<int32_t>::max())
        return ComponentType::Int32;
    return volume.type == ComponentType::Float64 ? ComponentType::Float64 : ComponentType::Float32;
}

// Appends the value's bytes in the order the machine holds them, which MetaImageHeader declares.
// The value must lie in T's range, as the cast is undefined otherwise; the caller's clamp to the
// range CopyType tested sees to that for the integer types.
template <typename T>
void Append(std::vector<char>& out, double value)
{
    const T converted = static_cast<T>(value);
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &converted, sizeof(T));
}

std::string Number(double value)
{
    char text[40];
    // 17 significant digits bring a double back exactly when it is read. Adding 0.0 turns -0.0
    // into 0.0, so that a direction entry reads "0" and not "-0".
    std::snprintf(text, sizeof text, "%.17g", value + 0.0);
    return text;
}

std::string MetaImageHeader(const ScalarVolume& volume, ComponentType type)
{
    // Finds this machine's byte order: where the low byte comes first, the first byte of 1 is 1
    // and the header says False. Samples are written as they lie in memory, so the header must
    // name that order.
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    std::string header = "ObjectType = Image\nNDims = 3\nBinaryData = True\n";
    header += std::string("BinaryDataByteOrderMSB = ") + (first == 0 ? "True" : "False") + "\n";
    header += "CompressedData = False\nTransformMatrix =";
    // The axis runs in the outer loop, so each column of direction is written as three numbers in
    // a row. If index axis 0 points along negative x, the line starts "-1 0 0"; swapping the loops
    // would write the transpose.
    for (int axis = 0; axis < 3; ++axis)
        for (int row = 0; row < 3; ++row)
            header += " " + Number(volume.direction[row][axis]);
    header += "\nOffset = 0 0 0\nCenterOfRotation = 0 0 0\nElementSpacing = " +
              Number(volume.spacing[0]) + " " + Number(volume.spacing[1]) + " " +
              Number(volume.spacing[2]) + "\n";
    header += "DimSize = " + std::to_string(volume.width) + " " + std::to_string(volume.height) +
              " " + std::to_string(volume.depth) + "\n";
    // ElementDataFile has to be the last line: with LOCAL, a reader takes the bytes right after
    // its newline as samples.
    header += std::string("ElementType = ") + MetaTypeName(type) + "\nElementDataFile = LOCAL\n";
    return header;
}

// Why the script reads a copy rather than the data set's own file.
std::string CopyReason(const std::string& format)
{
    if (format == "NIfTI")
        return "ParaView reads NIfTI only through a plugin that reads no .nii.gz files and "
               "fails on several MPI ranks";
    if (format == "NRRD")
        return "ParaView's NRRD reader does not read every NRRD file, nor on several MPI ranks";
    return "ParaView's DICOM reader does not read a series on several MPI ranks";
}

// Compares the files themselves and not their names, so a symlink or hard link to the data set is
// recognised. A path that does not exist counts as different, which lets a new script name pass.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code failed;
    return fs::equivalent(a, b, failed) && !failed;
}

// True when the raw file of the description at descriptionPath is a regular file that opens
// for reading: the script reads it, and would otherwise be written for nothing.
bool CheckRawFile(const std::string& rawFile, const std::string& descriptionPath,
                  std::string* error)
{
    FileOpenStatus status = FileOpenStatus::Ok;
    std::string reason;
    FileDescriptor fd(OpenRegularFileForReading(rawFile, &status, &reason));
    if (status == FileOpenStatus::Ok)
        return true;
    const std::string named = "The raw file " + rawFile + " that " + descriptionPath + " names ";
    // The reason has two meanings: why opening failed for CannotOpen, and what kind of file was
    // found for the other failures. Each sentence is worded for its own.
    if (status == FileOpenStatus::CannotOpen)
        *error = named + "could not be opened (" + reason + ").";
    else
        *error = named + "is not a regular file (it is " + reason + ").";
    return false;
}

// The name as one word of a shell command that a user may copy: as it is when it holds only
// characters no shell treats specially, else in single quotes (a quote inside as '\'').
std::string ShellWord(const std::string& name)
{
    // An empty name must be quoted or it would vanish from the command. The cast keeps isalnum
    // defined for bytes above 127, and the test for '\0' is needed because strchr also finds the
    // terminator of its list.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               (c != '\0' && std::strchr("._-+/=,:@%", c));
    });
    if (plain)
        return name;
    std::string word = "'";
    // Inside single quotes nothing can be escaped, so a quote closes the word, adds an escaped
    // quote and opens it again: it's.py becomes 'it'\''s.py'.
    for (char c : name)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

bool ReadParaViewData(const std::string& path, ParaViewData* data, ScalarVolume* volume,
                      std::string* error)
{
    // Facts are gathered here and copied to *data only on success, so a failed call leaves the
    // caller's data as it was.
    ParaViewData facts;
    facts.path = Absolute(path);
    if (HasDescriptionExtension(path))
    {
        VolumeDescription description;
        if (!ReadVolumeDescriptionFile(path, &description, error))
            return false;
        if (description.components != 1)
        {
            *error =
                "Only data sets of one component per sample can be exported for ParaView: " + path;
            return false;
        }
        facts.format = "Volume Texture";
        // A relative dataFile is taken from the description's folder: "../raw/head.raw" named by
        // /scans/a/head.vt gives /scans/raw/head.raw. An absolute one replaces the folder
        // altogether.
        facts.rawFile =
            (fs::path(facts.path).parent_path() / description.dataFile).lexically_normal().string();
        if (!CheckRawFile(facts.rawFile, path, error))
            return false;
        facts.dimensions[0] = description.width;
        facts.dimensions[1] = description.height;
        facts.dimensions[2] = description.depth;
        *data = facts;
        return true;
    }

    ScalarVolume read;
    std::string reason;
    // No memory budget: the copy holds every sample, as a cluster renders them.
    if (!ReadVolumeImage(path, &read, &reason, nullptr, 0))
    {
        *error = path + " " + reason;
        return false;
    }
    facts.format = read.format;
    facts.dimensions[0] = read.width;
    facts.dimensions[1] = read.height;
    facts.dimensions[2] = read.depth;
    // Volumes whose bytes are stored directly get the fixed range 0 to 255, even if their samples
    // span only 12 to 200; all others get their own minimum and maximum.
    const bool mapped = !StoresBytesDirectly(read);
    facts.minimum = mapped ? read.minimum : 0.0;
    facts.maximum = mapped ? read.maximum : 255.0;
    // Only the axis map tells how index axes go to display axes. Spacing and dimensions stay in
    // index order and must not be reordered as well.
    const AxisMap map = DisplayAxes(read.direction);
    for (int axis = 0; axis < 3; ++axis)
    {
        facts.spacing[axis] = read.spacing[axis];
        facts.displaySource[axis] = map.source[axis];
        facts.displayFlipped[axis] = map.flipped[axis];
    }
    *data = facts;
    // The move empties read, so it has to come after the last fact taken from it.
    if (volume)
        *volume = std::move(read);
    return true;
}

bool WriteMetaImageCopy(const ScalarVolume& volume, const std::string& path, std::string* error)
{
    const ComponentType type = CopyType(volume);
    // Widening the first factor makes the whole product 64-bit: 2048 samples along each axis are
    // 8589934592, too many for 32 bits.
    const uint64_t count = uint64_t(volume.width) * volume.height * volume.depth;
    // The buffer must hold every sample the dimensions promise, as the writing below reads that
    // many without further checks.
    if (count == 0 || volume.samples.Size() < count * ComponentSize(volume.type))
    {
        *error = "Could not save the file '" + path + "': the data set has no samples.";
        return false;
    }
    // Samples without a rescale go out as they are stored, but float ones, whose non-finite
    // values are replaced.
    const bool asStored = volume.slope == 1.0 && volume.intercept == 0.0 && !IsFloat(type);
    std::string reason;
    const FileWriteStatus status = WriteFileAtomically(
        path,
        [&](std::ostream& out)
        {
            const std::string header = MetaImageHeader(volume, type);
            out.write(header.data(), static_cast<std::streamsize>(header.size()));
            if (asStored)
            {
                // The copy's type is the stored type here, so the size checked above is also the
                // size written.
                out.write(reinterpret_cast<const char*>(volume.samples.Data()),
                          static_cast<std::streamsize>(count * ComponentSize(type)));
                return;
            }
            std::vector<char> chunk;
            // 2500000 samples go out as 1048576, 1048576 and 402848, so at most 8 MiB of converted
            // values are held at once. A failed stream ends the loop early.
            for (uint64_t begin = 0; begin < count && out; begin += CHUNK_SAMPLES)
            {
                const uint64_t end = std::min(count, begin + CHUNK_SAMPLES);
                chunk.clear();
                chunk.reserve((end - begin) * ComponentSize(type));
                for (uint64_t i = begin; i < end; ++i)
                {
                    double value = PhysicalValue(volume, i);
                    // NaN is tested first because clamp would pass it through. The clamp then
                    // brings infinities to the ends of the range and keeps the integer casts in
                    // Append defined.
                    value = std::isnan(value) ? volume.minimum
                                              : std::clamp(value, volume.minimum, volume.maximum);
                    switch (type)
                    {
                        case ComponentType::Int16: Append<int16_t>(chunk, value); break;
                        case ComponentType::Int32: Append<int32_t>(chunk, value); break;
                        case ComponentType::Float64: Append<double>(chunk, value); break;
                        // Only Float32 arrives here: the remaining integer types are chosen only
                        // without a rescale, and those samples were written as stored.
                        default: Append<float>(chunk, value); break;
                    }
                }
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            }
        },
        &reason);
    if (status != FileWriteStatus::Ok)
    {
        *error = FileWriteMessage(status, path, reason) + ".";
        return false;
    }
    return true;
}

bool WriteParaViewFiles(const Scene& scene, const ParaViewData& data, const ScalarVolume& volume,
                        const std::string& scriptPath, ParaViewExportReport* report,
                        std::string* error)
{
    // Lower-casing makes "view.PNG" refused like "view.png". This test and the next run before
    // anything is written.
    std::string extension = fs::path(scriptPath).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png" || extension == ".mha")
    {
        *error = "The script '" + scriptPath + "' would be overwritten by the " +
                 extension.substr(1) + " file it goes with; give it a name ending in .py.";
        return false;
    }
    if (SameFile(scriptPath, data.path) || SameFile(scriptPath, data.rawFile))
    {
        *error = "The script '" + scriptPath + "' would replace the data set itself.";
        return false;
    }
    ParaViewExport exported;
    if (!ExportParaView(scene, data, scriptPath, &exported, error))
        return false;
    // The volume is used only for the copy, so it may be empty when none is asked for.
    if (exported.writeMetaImage)
    {
        if (SameFile(exported.metaImagePath, data.path))
        {
            *error = "The MetaImage copy '" + exported.metaImagePath +
                     "' would replace the data set itself; give the script another name.";
            return false;
        }
        // The copy is written before the script, so that a failure here leaves no script that
        // reads a missing file.
        if (!WriteMetaImageCopy(volume, exported.metaImagePath, error))
            return false;
    }
    std::string reason;
    const FileWriteStatus status = WriteFileAtomically(scriptPath, exported.script, &reason);
    if (status != FileWriteStatus::Ok)
    {
        *error = FileWriteMessage(status, scriptPath, reason) + ".";
        // Without its script the copy is of no use, so it is removed again.
        if (exported.writeMetaImage)
            std::remove(exported.metaImagePath.c_str());
        return false;
    }
    // The report is filled only once everything is written; a failed export leaves it unchanged.
    report->scriptPath = scriptPath;
    report->imagePath = exported.imagePath;
    report->metaImagePath = exported.metaImagePath;
    report->format = data.format;
    return true;
}

bool ExportParaViewFiles(const Scene& scene, const std::string& scriptPath,
                         ParaViewExportReport* report, std::string* error)
{
    ParaViewData data;
    ScalarVolume volume;
    // The script is written only if reading succeeded, and *error comes from whichever step
    // failed.
    return ReadParaViewData(scene.dataSet, &data, &volume, error) &&
           WriteParaViewFiles(scene, data, volume, scriptPath, report, error);
}

std::string ParaViewExportSummary(const ParaViewExportReport& report)
{
    // The command names the script without its folder, so it is meant to be run from there:
    // "/tmp/my view.py" gives pvbatch 'my view.py'.
    const std::string name = ShellWord(fs::path(report.scriptPath).filename().string());
    std::string text = "Wrote the ParaView script " + report.scriptPath + "; run it with pvbatch " +
                       name + " (on a cluster: mpiexec -n N pvbatch " + name + ") and it saves " +
                       fs::path(report.imagePath).filename().string() + " beside itself.\n";
    if (!report.metaImagePath.empty())
        text += "Wrote the data set beside it in MetaImage, as " + report.metaImagePath +
                ", which the script reads: " + CopyReason(report.format) + ".\n";
    return text;
}
