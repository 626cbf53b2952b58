// The volume texture: loads a described data set into the GL 3D texture.
#include "VolumeTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include <GL/glew.h>

#include "ErrorMessage.h"
#include "FileAccess.h"
#include "GLTextureUnit.h"
#include "VolumeImageFile.h"

namespace
{

std::string TooLargeMessage(const TexelLayout& layout, const std::string& reportName)
{
    return "The graphics driver cannot hold a volume texture of " +
           DimensionsText(layout.sizeX, layout.sizeY, layout.sizeZ) + " texels: " + reportName;
}

std::string OutOfMemoryMessage(const TexelLayout& layout, const std::string& reportName)
{
    return "Not enough memory for a volume texture of " +
           DimensionsText(layout.sizeX, layout.sizeY, layout.sizeZ) + " texels (" +
           std::to_string(layout.BlockBytes()) + " bytes): " + reportName;
}

// Bytes of texels filled and uploaded at a time when a texture is filled in slabs.
constexpr uint64_t SLAB_BYTES = uint64_t(16) << 20;

bool HasDescriptionExtension(const std::string& name)
{
    if (name.size() < 3)
        return false;
    const std::string end = name.substr(name.size() - 3);
    return end[0] == '.' && (end[1] == 'v' || end[1] == 'V') && (end[2] == 't' || end[2] == 'T');
}

// The driver may refuse a size within its limit for the memory it would take; a proxy texture
// asks without allocating anything.
bool DriverAccepts(const TexelLayout& layout)
{
    GLint proxyWidth = 0;
    glTexImage3D(GL_PROXY_TEXTURE_3D, 0, GL_RGBA, GLsizei(layout.sizeX), GLsizei(layout.sizeY),
                 GLsizei(layout.sizeZ), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    return proxyWidth != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// VolumeTexture
// ---------------------------------------------------------------------------

VolumeTexture::~VolumeTexture()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
}

bool VolumeTexture::Load(const std::string& name, const std::string& folder, VolumeInfo* info)
{
    if (HasDescriptionExtension(name))
        return LoadDescription(name, folder, info);
    return LoadImageFile(name, folder, info);
}

bool VolumeTexture::LoadImageFile(const std::string& name, const std::string& folder,
                                  VolumeInfo* info)
{
    ScalarVolume volume;
    std::string error;
    if (!ReadVolumeImage(folder + name, &volume, &error))
    {
        ShowError(ToWx(name + " " + error));
        return false;
    }
    const AxisMap axes = DisplayAxes(volume.direction);
    const std::array<uint32_t, 3> dims = DisplayDimensions(volume, axes);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSize);
    const VolumeLimitStatus limit =
        CheckVolumeLimits(dims[0], dims[1], dims[2], 1, uint64_t(std::max(maxSize, 0)));
    if (limit != VolumeLimitStatus::Ok)
    {
        ShowError(ToWx(VolumeLimitMessage(limit, dims[0], dims[1], dims[2], 1,
                                          uint64_t(std::max(maxSize, 0)), name)));
        return false;
    }
    const TexelLayout layout = MakeTightLayout(dims[0], dims[1], dims[2]);
    if (!DriverAccepts(layout))
    {
        ShowError(ToWx(TooLargeMessage(layout, name)));
        return false;
    }
    // The texture is filled a slab of slices at a time, so that the samples, the texture and
    // one slab are all there is in memory: never a whole texel block beside the texture.
    ScalarTexelFill fill;
    const uint64_t sliceBytes = layout.BlockBytes() / layout.sizeZ;
    const uint32_t slabSlices =
        uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(layout.sizeZ, SLAB_BYTES / sliceBytes)));
    TexelBlock slab;
    if (!fill.Prepare(volume, axes) || !slab.Allocate(sliceBytes * slabSlices))
    {
        ShowError(ToWx(OutOfMemoryMessage(layout, name)));
        return false;
    }
    const GLuint texture = NewTexture(layout, nullptr);
    if (texture == 0)
    {
        ShowError(ToWx(TooLargeMessage(layout, name)));
        return false;
    }
    uint32_t counts[256] = {};
    bool filled = true;
    // The bricks' value ranges come from the slabs as they go up; without memory for them
    // every brick counts as visible.
    BrickGridBuilder bricksFromSlabs;
    bool withBricks = bricksFromSlabs.Begin(dims[0], dims[1], dims[2]);
    {
        const SavedTextureBinding saved(GL_TEXTURE_3D);
        glBindTexture(GL_TEXTURE_3D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (uint32_t z = 0; z < dims[2] && filled; z += slabSlices)
        {
            const uint32_t end = std::min(dims[2], z + slabSlices);
            filled = fill.FillSlices(z, end, slab.Data(), size_t(4) * dims[0], size_t(sliceBytes),
                                     counts);
            glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, GLint(z), GLsizei(dims[0]), GLsizei(dims[1]),
                            GLsizei(end - z), GL_RGBA, GL_UNSIGNED_BYTE, slab.Data());
            withBricks =
                withBricks && bricksFromSlabs.AddSlices(slab.Data(), 4, size_t(4) * dims[0],
                                                        size_t(sliceBytes), end - z);
        }
    }
    const bool uploaded = glGetError() == GL_NO_ERROR;
    if (!filled || !uploaded)
    {
        glDeleteTextures(1, &texture);
        ShowError(ToWx(filled ? TooLargeMessage(layout, name) : OutOfMemoryMessage(layout, name)));
        return false;
    }

    VolumeInfo loaded;
    loaded.width = dims[0];
    loaded.height = dims[1];
    loaded.depth = dims[2];
    loaded.components = 1;
    loaded.size = dims[0] * dims[1] * dims[2];  // checked to fit 32 bits
    loaded.bytesRead = loaded.size;
    loaded.typeName = ComponentTypeName(volume.type);
    loaded.mapped = !StoresBytesDirectly(volume);
    loaded.integer = volume.type != ComponentType::Float32 &&
                     volume.type != ComponentType::Float64 && volume.slope == 1.0 &&
                     volume.intercept == std::floor(volume.intercept);
    loaded.minimum = loaded.mapped ? volume.minimum : 0.0;
    loaded.maximum = loaded.mapped ? volume.maximum : 255.0;
    for (int axis = 0; axis < 3; ++axis)
        loaded.spacing[axis] = volume.spacing[axes.source[axis]];
    loaded.volumeCount = volume.volumeCount;
    loaded.format = volume.format;
    // The samples are not needed any more: the texture is all that stays.
    volume.samples.Free();

    BrickGrid newBricks;
    if (!withBricks || !bricksFromSlabs.Finish(&newBricks))
        newBricks.Clear();
    Adopt(texture, counts,
          PhysicalBox(dims[0], dims[1], dims[2], loaded.spacing[0], loaded.spacing[1],
                      loaded.spacing[2]),
          std::move(newBricks));
    width = loaded.width;
    height = loaded.height;
    depth = loaded.depth;
    components = 1;
    size = loaded.size;
    if (info != nullptr)
        *info = loaded;
    return true;
}

bool VolumeTexture::LoadDescription(const std::string& name, const std::string& folder,
                                    VolumeInfo* info)
{
    const std::string path = folder + name;
    RegularFileStream file;
    std::string reason;
    switch (file.Open(path, &reason))
    {
        case FileOpenStatus::Ok: break;
        case FileOpenStatus::CannotOpen:
        case FileOpenStatus::Folder:
            ShowError("The Volume Texture Description file could not be opened: " + ToWx(name));
            return false;
        case FileOpenStatus::NotRegularFile:
            ShowError(ToWx("The Volume Texture Description file is not a regular file (it is " +
                           reason + "): " + name));
            return false;
    }
    VolumeDescription description;
    const VolumeDescriptionStatus status = ParseVolumeDescription(file, &description);
    if (status != VolumeDescriptionStatus::Ok)
    {
        ShowError(ToWx(VolumeDescriptionMessage(status, description, name)));
        return false;
    }
    uint64_t bytesRead = 0;
    if (!LoadRawNamed(folder + description.dataFile, description.width, description.height,
                      description.depth, description.components, name, &bytesRead))
        return false;

    width = description.width;
    height = description.height;
    depth = description.depth;
    components = description.components;
    size = width * height * depth * components;  // checked to fit 32 bits
    if (info != nullptr)
    {
        info->width = width;
        info->height = height;
        info->depth = depth;
        info->components = components;
        info->size = size;
        info->bytesRead = static_cast<uint32_t>(bytesRead);  // at most size
    }
    return true;
}

bool VolumeTexture::LoadRaw(const std::string& path, uint32_t rawWidth, uint32_t rawHeight,
                            uint32_t rawDepth, uint32_t rawComponents)
{
    return LoadRawNamed(path, rawWidth, rawHeight, rawDepth, rawComponents, path);
}

bool VolumeTexture::LoadRawNamed(const std::string& path, uint32_t rawWidth, uint32_t rawHeight,
                                 uint32_t rawDepth, uint32_t rawComponents,
                                 const std::string& reportName, uint64_t* bytesRead)
{
    // The limits come first, so that nothing is read or allocated for a data set that could
    // not be shown anyway.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSize);
    const VolumeLimitStatus limit = CheckVolumeLimits(rawWidth, rawHeight, rawDepth, rawComponents,
                                                      uint64_t(std::max(maxSize, 0)));
    if (limit != VolumeLimitStatus::Ok)
    {
        ShowError(ToWx(VolumeLimitMessage(limit, rawWidth, rawHeight, rawDepth, rawComponents,
                                          uint64_t(std::max(maxSize, 0)), reportName)));
        return false;
    }
    // The texture holds the data set's own size; the texture matrix puts it where the centred
    // placement in the cube has it (see VolumePlacement).
    const TexelLayout layout = MakeTightLayout(rawWidth, rawHeight, rawDepth);
    if (!DriverAccepts(layout))
    {
        ShowError(ToWx(TooLargeMessage(layout, reportName)));
        return false;
    }

    TexelBlock block;
    uint32_t counts[256];
    RawVolumeReport report;
    switch (ReadRawVolume(path, layout, &block, counts, TexelKernel::Fastest, &report))
    {
        case RawVolumeStatus::Ok: break;
        case RawVolumeStatus::CannotOpen:
            ShowError("The Volume Texture could not be opened: " + ToWx(path));
            return false;
        case RawVolumeStatus::NotRegularFile:
            ShowError(ToWx("The Volume Texture is not a regular file (it is " + report.reason +
                           "): " + path));
            return false;
        case RawVolumeStatus::OutOfMemory:
            ShowError(ToWx(OutOfMemoryMessage(layout, reportName)));
            return false;
    }

    if (!Upload(layout, block.Data(), counts, CentredBox(rawWidth, rawHeight, rawDepth),
                reportName))
        return false;
    if (bytesRead != nullptr)
        *bytesRead = report.bytesRead;
    return true;
}

GLuint VolumeTexture::NewTexture(const TexelLayout& layout, const uint8_t* texels)
{
    // Errors left over from elsewhere must not be taken for a failed upload.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    GLuint texture = 0;
    const SavedTextureBinding saved(GL_TEXTURE_3D);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_3D, texture);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Outside the data the zero border reads as the zero texels around the data did in the
    // centred cube texture: value 0, normal bytes 0.
    const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameterfv(GL_TEXTURE_3D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, GLsizei(layout.sizeX), GLsizei(layout.sizeY),
                 GLsizei(layout.sizeZ), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

void VolumeTexture::Adopt(GLuint texture, const uint32_t counts[256], const VolumeBox& dataBox,
                          BrickGrid&& newBricks)
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    textureName = texture;
    box = dataBox;
    bricks = std::move(newBricks);
    ++uploadCount;
    std::memcpy(histogram, counts, sizeof histogram);
}

bool VolumeTexture::Upload(const TexelLayout& layout, const uint8_t* texels,
                           const uint32_t counts[256], const VolumeBox& dataBox,
                           const std::string& reportName)
{
    // The ranges of the values the shader will filter, over the whole texture; without memory
    // for them every brick counts as visible: the same picture, only slower.
    BrickGrid newBricks;
    if (!newBricks.BuildFromTexels(texels, layout))
        newBricks.Clear();
    // The new texture is made before the old one goes, so a refused upload changes nothing.
    const GLuint texture = NewTexture(layout, texels);
    if (texture == 0)
    {
        ShowError(ToWx(TooLargeMessage(layout, reportName)));
        return false;
    }
    Adopt(texture, counts, dataBox, std::move(newBricks));
    return true;
}

int VolumeTexture::GetHistogram(unsigned int* destination, int count) const
{
    const int copied = std::max(0, std::min(count, 256));
    for (int i = 0; i < copied; ++i)
        destination[i] = histogram[i];
    return 256 - copied;
}
