// The GL owner of the data set's 3D texture, with its histogram and dimensions.
#pragma once

#include <cstdint>
#include <string>

#include "GLTextureUnit.h"
#include "TexelBlock.h"
#include "VolumeDescription.h"

// ---------------------------------------------------------------------------
// VolumeTexture
// ---------------------------------------------------------------------------

// Owner of the data set's GL_TEXTURE_3D texture, its histogram and dimensions. Every
// operation but construction and the getters needs the GL context current.
class VolumeTexture
{
public:
    VolumeTexture() = default;
    ~VolumeTexture();
    VolumeTexture(const VolumeTexture&) = delete;
    VolumeTexture& operator=(const VolumeTexture&) = delete;

    // Loads the data set described by folder + name (folder ends in a separator; the data
    // file named inside is relative to it) and, on success, replaces texture, histogram and
    // dimensions together and copies the dimensions into *info if info is not null. On any
    // failure one "ERROR" box names the cause and the description file, and nothing changes.
    // Description and raw file are read only from regular files (a named pipe, a device or a
    // socket is refused without waiting); a raw file shorter than the data set loads with the
    // rest as 0, and info->bytesRead tells how much it had.
    bool Load(const std::string& name, const std::string& folder, VolumeInfo* info);
    // Reads a raw file of width x height x depth one-byte samples and replaces texture and
    // histogram (not the dimensions). Failures are reported naming the path.
    bool LoadRaw(const std::string& path, uint32_t width, uint32_t height, uint32_t depth,
                 uint32_t components);

    // Binds the texture to the unit unless the unit is out of the driver's range or the
    // texture is already bound (a second bind is ignored until Unbind).
    void Bind(int unit) { binding.Bind(GL_TEXTURE_3D, textureName, unit); }
    // Binds 0 on the recorded unit, which stays the active unit.
    void Unbind() { binding.Unbind(GL_TEXTURE_3D); }

    // Copies min(count, 256) bins into destination; returns 256 minus the number copied.
    int GetHistogram(unsigned int* destination, int count) const;

    uint32_t TextureName() const { return textureName; }
    int BoundUnit() const { return binding.Unit(); }
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    uint32_t Depth() const { return depth; }
    uint32_t Components() const { return components; }
    uint32_t Size() const { return size; }

private:
    // LoadRaw naming `reportName` (the description file, or the path) in limit messages;
    // *bytesRead (if not null) gets the bytes the raw file had.
    bool LoadRawNamed(const std::string& path, uint32_t width, uint32_t height, uint32_t depth,
                      uint32_t components, const std::string& reportName,
                      uint64_t* bytesRead = nullptr);

    GLuint textureName = 0;
    TextureUnitBinding binding;
    uint32_t histogram[256] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    uint32_t size = 0;
};
