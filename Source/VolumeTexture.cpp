// The volume texture: loads a described data set into the GL 3D texture.
#include "VolumeTexture.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <GL/glew.h>

#include "ErrorMessage.h"
#include "FileAccess.h"
#include "GLTextureUnit.h"

namespace
{

std::string TooLargeMessage(const TexelLayout& layout, const std::string& reportName)
{
    return "The graphics driver cannot hold a volume texture of " +
           DimensionsText(layout.sizeX, layout.sizeY, layout.sizeZ) + " texels: " + reportName;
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
    const std::string path = folder + name;
    std::ifstream file;
    if (!IsDirectory(path))
        file.open(path);
    if (!file.is_open())
    {
        ShowError("The Volume Texture Description file could not be opened: " + ToWx(name));
        return false;
    }
    VolumeDescription description;
    const VolumeDescriptionStatus status = ParseVolumeDescription(file, &description);
    if (status != VolumeDescriptionStatus::Ok)
    {
        ShowError(ToWx(VolumeDescriptionMessage(status, description, name)));
        return false;
    }
    if (!LoadRawNamed(folder + description.dataFile, description.width, description.height,
                      description.depth, description.components, name))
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
                                 const std::string& reportName)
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
    switch (ReadRawVolume(path, layout, &block, counts))
    {
        case RawVolumeStatus::Ok: break;
        case RawVolumeStatus::CannotOpen:
            ShowError("The Volume Texture could not be opened: " + ToWx(path));
            return false;
        case RawVolumeStatus::OutOfMemory:
            ShowError(ToWx("Not enough memory for a volume texture of " +
                           DimensionsText(layout.sizeX, layout.sizeY, layout.sizeZ) + " texels (" +
                           std::to_string(layout.BlockBytes()) + " bytes): " + reportName));
            return false;
    }

    return Upload(layout, block.Data(), counts, CentredBox(rawWidth, rawHeight, rawDepth),
                  reportName);
}

bool VolumeTexture::Upload(const TexelLayout& layout, const uint8_t* texels,
                           const uint32_t counts[256], const VolumeBox& dataBox,
                           const std::string& reportName)
{
    const GLsizei sizeX = static_cast<GLsizei>(layout.sizeX);
    const GLsizei sizeY = static_cast<GLsizei>(layout.sizeY);
    const GLsizei sizeZ = static_cast<GLsizei>(layout.sizeZ);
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
        // Outside the data the zero border reads as the zero texels around the data did in
        // the centred cube texture: value 0, normal bytes 0.
        const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glTexParameterfv(GL_TEXTURE_3D, GL_TEXTURE_BORDER_COLOR, border);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, sizeX, sizeY, sizeZ, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels);
        error = glGetError();
    }
    if (error != GL_NO_ERROR)
    {
        glDeleteTextures(1, &texture);
        ShowError(ToWx(TooLargeMessage(layout, reportName)));
        return false;
    }
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    textureName = texture;
    box = dataBox;
    std::memcpy(histogram, counts, sizeof histogram);
    return true;
}

int VolumeTexture::GetHistogram(unsigned int* destination, int count) const
{
    const int copied = std::max(0, std::min(count, 256));
    for (int i = 0; i < copied; ++i)
        destination[i] = histogram[i];
    return 256 - copied;
}
