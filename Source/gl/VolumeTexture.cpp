// The volume texture: asks the driver for its limits, runs the load pipeline and uploads its
// slabs into the GL 3D texture.
#include "VolumeTexture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include <utility>

#include <GL/glew.h>

#include "Downsample.h"
#include "GLCheck.h"
#include "GLTextureUnit.h"

namespace
{

// The driver may refuse a size within its limit for the memory it would take; a proxy texture
// asks without allocating anything.
bool DriverAccepts(uint32_t sizeX, uint32_t sizeY, uint32_t sizeZ)
{
    GLint proxyWidth = 0;
    glTexImage3D(GL_PROXY_TEXTURE_3D, 0, GL_RGBA, GLsizei(sizeX), GLsizei(sizeY), GLsizei(sizeZ), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    return proxyWidth != 0;
}

// Linear filtering and a zero border for the 3D texture bound to the active unit, and byte
// rows for its upload. Outside the data the zero border reads as the zero texels around the
// data did in the centred cube texture: value 0, normal bytes 0, magnitude 0.
void SetVolumeSampling()
{
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameterfv(GL_TEXTURE_3D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Makes the texture of a load and takes its slabs, here on the GUI thread.
class TextureUpload final : public SlabUpload
{
public:
    explicit TextureUpload(GLuint (*newTexture)(const TexelLayout&, const uint8_t*))
        : newTexture(newTexture)
    {
    }

    bool Begin(const TexelLayout& layout) override
    {
        texture = newTexture(layout, nullptr);
        width = layout.sizeX;
        height = layout.sizeY;
        return texture != 0;
    }

    void Upload(uint32_t zBegin, uint32_t zEnd, const uint8_t* slab) override
    {
        // Set here for every slab: a repaint between slabs may bind other textures.
        const SavedTextureBinding saved(GL_TEXTURE_3D);
        glBindTexture(GL_TEXTURE_3D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, GLint(zBegin), GLsizei(width), GLsizei(height),
                        GLsizei(zEnd - zBegin), GL_RGBA, GL_UNSIGNED_BYTE, slab);
    }

    bool Finish() override
    {
        if (TakeGLError() == GL_NO_ERROR)
            return true;
        Abandon();
        return false;
    }

    void Abandon() override
    {
        glDeleteTextures(1, &texture);
        texture = 0;
    }

    GLuint Texture() const { return texture; }

private:
    GLuint (*newTexture)(const TexelLayout&, const uint8_t*);
    GLuint texture = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// VolumeTexture
// ---------------------------------------------------------------------------

VolumeTexture::~VolumeTexture()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    if (magnitudeName != 0)
        glDeleteTextures(1, &magnitudeName);
}

Status VolumeTexture::SetMagnitudeTexture(bool wanted)
{
    if (!wanted || magnitudes.Empty())
    {
        if (magnitudeName != 0)
            glDeleteTextures(1, &magnitudeName);
        magnitudeName = 0;
        return Status::Failed();
    }
    if (magnitudeName != 0)
        return Status::Ok();
    ClearGLErrors();
    const SavedTextureBinding saved(GL_TEXTURE_3D);
    glGenTextures(1, &magnitudeName);
    glBindTexture(GL_TEXTURE_3D, magnitudeName);
    SetVolumeSampling();
    glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE8, GLsizei(textureSize[0]), GLsizei(textureSize[1]),
                 GLsizei(textureSize[2]), 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 magnitudes.bytes.data());
    if (TakeGLError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &magnitudeName);
        magnitudeName = 0;
        return Status::Failed("There is not enough graphics memory for the gradient magnitudes: "
                              "the picture is classified by data value alone.");
    }
    return Status::Ok();
}

LoadOptions VolumeTexture::Options() const
{
    LoadOptions options = testing;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSize);
    options.limits.maxSide = uint64_t(std::max(maxSize, 0));
    options.limits.accepts = DriverAccepts;
    options.limits.maxBytes = TextureMemoryLimit();
    options.limits.memoryBudget = LoadMemoryBudget();
    return options;
}

Status VolumeTexture::Load(const std::string& name, const std::string& folder, VolumeInfo* info,
                           LoadProgress* progress, LoadedDataSet* dataSet)
{
    TextureUpload upload(NewTexture);
    LoadedVolume loaded;
    const LoadReport report =
        LoadDataSet(name, folder, Options(), progress, upload, &loaded, info, dataSet);
    if (report.status != LoadStatus::Ok)
    {
        return Status::Failed(report.status != LoadStatus::Cancelled ? LoadMessage(report)
                                                                     : std::string());
    }
    Adopt(upload.Texture(), loaded);
    width = loaded.width;
    height = loaded.height;
    depth = loaded.depth;
    components = loaded.components;
    size = loaded.size;
    return Status::Ok();
}

Status VolumeTexture::LoadRaw(const std::string& path, uint32_t rawWidth, uint32_t rawHeight,
                              uint32_t rawDepth, uint32_t rawComponents)
{
    TextureUpload upload(NewTexture);
    LoadedVolume loaded;
    const LoadReport report = LoadRawFile(path, rawWidth, rawHeight, rawDepth, rawComponents, path,
                                          Options(), nullptr, upload, &loaded, nullptr);
    if (report.status != LoadStatus::Ok)
    {
        return Status::Failed(LoadMessage(report));
    }
    Adopt(upload.Texture(), loaded);
    return Status::Ok();
}

GLuint VolumeTexture::NewTexture(const TexelLayout& layout, const uint8_t* texels)
{
    // Errors left over from elsewhere must not be taken for a failed upload.
    ClearGLErrors();
    GLuint texture = 0;
    const SavedTextureBinding saved(GL_TEXTURE_3D);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_3D, texture);
    SetVolumeSampling();
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, GLsizei(layout.sizeX), GLsizei(layout.sizeY),
                 GLsizei(layout.sizeZ), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    if (TakeGLError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

void VolumeTexture::Adopt(GLuint texture, LoadedVolume& loaded)
{
    Adopt(texture, loaded.layout, loaded.counts, loaded.box, std::move(loaded.bricks));
    magnitudes = std::move(loaded.magnitudes);
}

void VolumeTexture::Adopt(GLuint texture, const TexelLayout& layout, const uint32_t counts[256],
                          const VolumeBox& dataBox, BrickGrid&& newBricks)
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    textureName = texture;
    // The magnitudes were the old texture's; whoever uses them makes the texture again.
    SetMagnitudeTexture(false);
    magnitudes.Clear();
    box = dataBox;
    bricks = std::move(newBricks);
    ++uploadCount;
    textureSize[0] = layout.sizeX;
    textureSize[1] = layout.sizeY;
    textureSize[2] = layout.sizeZ;
    std::memcpy(histogram, counts, sizeof histogram);
}

Status VolumeTexture::Upload(const TexelLayout& layout, const uint8_t* texels,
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
        LoadReport report;
        report.status = LoadStatus::TooLarge;
        report.name = reportName;
        report.size = {layout.sizeX, layout.sizeY, layout.sizeZ};
        return Status::Failed(LoadMessage(report));
    }
    Adopt(texture, layout, counts, dataBox, std::move(newBricks));
    // Texels uploaded as they are carry their 8-bit values only: the magnitudes come from those,
    // over the whole texture so that both textures share their coordinates.
    const uint64_t count = uint64_t(layout.sizeX) * layout.sizeY * layout.sizeZ;
    std::vector<uint8_t> values;
    std::vector<uint16_t> fixed;
    try
    {
        values.resize(size_t(count));
        fixed.resize(size_t(count));
    }
    catch (const std::bad_alloc&)
    {
        return Status::Ok();
    }
    for (uint64_t i = 0; i < count; ++i)
        values[i] = texels[4 * i];
    ByteSampleMagnitudes(values.data(), layout.sizeX, layout.sizeY, layout.sizeZ, 0, layout.sizeZ,
                         fixed.data());
    FinishMagnitudes(fixed.data(), values.data(), count, &magnitudes);
    return Status::Ok();
}

int VolumeTexture::GetHistogram(unsigned int* destination, int count) const
{
    const int copied = std::max(0, std::min(count, 256));
    for (int i = 0; i < copied; ++i)
        destination[i] = histogram[i];
    return 256 - copied;
}
