// The volume texture: loads a described data set into the GL 3D texture.
#include "VolumeTexture.h"

#include <algorithm>
#include <cstring>

#include <GL/glew.h>

#include "ErrorMessage.h"
#include "FileAccess.h"
#include "GLTextureUnit.h"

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
    const TexelLayout layout = MakeTexelLayout(rawWidth, rawHeight, rawDepth);
    const GLsizei side = static_cast<GLsizei>(layout.side);
    const std::string tooLarge = "The graphics driver cannot hold a volume texture of " +
                                 DimensionsText(layout.side, layout.side, layout.side) +
                                 " texels: " + reportName;
    // The driver may refuse a side within its limit for the memory it would take.
    GLint proxyWidth = 0;
    glTexImage3D(GL_PROXY_TEXTURE_3D, 0, GL_RGBA, side, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    if (proxyWidth == 0)
    {
        ShowError(ToWx(tooLarge));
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
            ShowError(ToWx("Not enough memory for a volume texture of " +
                           DimensionsText(layout.side, layout.side, layout.side) + " texels (" +
                           std::to_string(layout.BlockBytes()) + " bytes): " + reportName));
            return false;
    }

    // Errors left over from elsewhere must not be taken for a failed upload.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    // The new texture is made before the old one goes, so a refused upload changes nothing.
    GLuint texture = 0;
    GLenum error = GL_NO_ERROR;
    {
        const SavedTextureBinding saved(GL_TEXTURE_3D);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_3D, texture);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, side, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     block.Data());
        error = glGetError();
    }
    block.Free();
    if (error != GL_NO_ERROR)
    {
        glDeleteTextures(1, &texture);
        ShowError(ToWx(tooLarge));
        return false;
    }
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    textureName = texture;
    std::memcpy(histogram, counts, sizeof counts);
    if (bytesRead != nullptr)
        *bytesRead = report.bytesRead;
    return true;
}

int VolumeTexture::GetHistogram(unsigned int* destination, int count) const
{
    const int copied = std::max(0, std::min(count, 256));
    for (int i = 0; i < copied; ++i)
        destination[i] = histogram[i];
    return 256 - copied;
}
