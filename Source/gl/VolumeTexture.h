// The GL owner of the data set's 3D texture, with its histogram and dimensions.
#pragma once

#include <cstdint>
#include <string>

#include "EmptySpace.h"
#include "GLTextureUnit.h"
#include "GradientMagnitude.h"
#include "LoadPipeline.h"
#include "Status.h"
#include "TexelBlock.h"
#include "VolumeDescription.h"
#include "VolumePlacement.h"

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

    // Loads the data set folder + name (folder ends in a separator) and, on success, replaces
    // texture, histogram, box and dimensions together and fills *info if info is not null. A
    // name ending in ".vt" is a description file whose data file is relative to folder; any
    // other name is a volume image file (NIfTI, NRRD, MetaImage, DICOM). On any failure the
    // status's message names the cause and the file, and nothing changes.
    // Description and raw file are read only from regular files (a named pipe, a device or a
    // socket is refused without waiting); a raw file shorter than the data set loads with the
    // rest as 0, and info->bytesRead tells how much it had.
    // A data set beyond the driver's per-side limit (GL_MAX_3D_TEXTURE_SIZE, or the testing
    // one, see SetLoadTesting), beyond what a proxy texture says the driver accepts, or whose
    // texture would take more than half of physical memory is halved (averaging 2 x 2 x 2 blocks)
    // as often as it takes to fit, and info->halvings and info->shown* tell; the box stays the full
    // data set's. With progress, the work that needs no GL context runs on other threads while
    // progress->Update is called here; when it returns false the load stops, the previous
    // data set stays as it was, what the load held is freed, and it fails with no
    // message. The load itself is LoadDataSet (LoadPipeline.h): this asks the driver for
    // its limits and uploads the slabs. With dataSet, a load that succeeds fills *dataSet
    // (see LoadedDataSet) from the same read of the file.
    Status Load(const std::string& name, const std::string& folder, VolumeInfo* info,
                LoadProgress* progress = nullptr, LoadedDataSet* dataSet = nullptr);
    // Reads a raw file of width x height x depth one-byte samples and replaces texture and
    // histogram (not the dimensions). A failure's message names the path.
    Status LoadRaw(const std::string& path, uint32_t width, uint32_t height, uint32_t depth,
                   uint32_t components);

    // Binds the texture to the unit unless the unit is out of the driver's range or the
    // texture is already bound (a second bind is ignored until Unbind).
    void Bind(int unit) { binding.Bind(GL_TEXTURE_3D, textureName, unit); }
    // Binds 0 on the recorded unit, which stays the active unit.
    void Unbind() { binding.Unbind(GL_TEXTURE_3D); }

    // Copies min(count, 256) bins into destination; returns 256 minus the number copied.
    int GetHistogram(unsigned int* destination, int count) const;

    // The gradient magnitudes of the texture's samples (see LoadedVolume::magnitudes; for an
    // Upload, made from the texels' values), with their histograms; empty when unknown.
    const GradientMagnitudes& Magnitudes() const { return magnitudes; }
    // The magnitudes as a second 3D texture beside the volume's (one byte a texel, GL_LUMINANCE8,
    // the same size, filtering and zero border), made while `wanted` and deleted otherwise, so
    // that it takes memory only while a classification uses it. Ok when it is there after the
    // call. Leaves the 3D binding of the active unit as it was.
    Status SetMagnitudeTexture(bool wanted);
    uint32_t MagnitudeTextureName() const { return magnitudeName; }
    // Binds the magnitude texture like Bind; ignored while there is none.
    void BindMagnitudes(int unit)
    {
        if (magnitudeName != 0)
            magnitudeBinding.Bind(GL_TEXTURE_3D, magnitudeName, unit);
    }
    void UnbindMagnitudes() { magnitudeBinding.Unbind(GL_TEXTURE_3D); }

    uint32_t TextureName() const { return textureName; }
    // Where the texture's data lies in the cube [-1, 1]^3 (the whole cube before a load).
    const VolumeBox& Box() const { return box; }
    // The value ranges of the texture's bricks, over all its texels (for a tight texture, the
    // data set's samples), from the values uploaded; empty before a load or when there was no
    // memory for them (then nothing is known to be empty). Map them into the cube with
    // SampleBoxToCube(box, Box(), Bricks().Width(), Bricks().Height(), Bricks().Depth()).
    const BrickGrid& Bricks() const { return bricks; }
    // Counts the successful uploads: what was derived from texture, box or bricks is stale
    // when this has changed.
    uint64_t UploadCount() const { return uploadCount; }
    int BoundUnit() const { return binding.Unit(); }
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    uint32_t Depth() const { return depth; }
    uint32_t Components() const { return components; }
    uint32_t Size() const { return size; }
    // The texture's own size: the dimensions above, or their halved ones (see Load).
    uint32_t TextureWidth() const { return textureSize[0]; }
    uint32_t TextureHeight() const { return textureSize[1]; }
    uint32_t TextureDepth() const { return textureSize[2]; }

    // For tests: later loads take options.sideLimit as a lower per-side limit (0: the
    // driver's own), so that small volumes downsample, and with a progress hold
    // options.heldStage until they are cancelled (-1: none). The limits are asked of the
    // driver at each load; options.limits is not used.
    void SetLoadTesting(const LoadOptions& options) { testing = options; }

    // Replaces texture, histogram, box and bricks by the texels of a layout (the loaders give
    // the tight one, the data set's own size), the 256 counts and where the texture lies in the
    // cube; the brick ranges are computed from the texels. Nothing changes when the driver
    // refuses the texture, its message naming reportName.
    Status Upload(const TexelLayout& layout, const uint8_t* texels, const uint32_t counts[256],
                  const VolumeBox& dataBox, const std::string& reportName);

private:
    // A new texture of the layout's size holding texels (undefined texels when null), with
    // the filtering and zero border of the volume; 0 when the driver refuses it. Leaves the
    // texture binding as it was.
    static GLuint NewTexture(const TexelLayout& layout, const uint8_t* texels);
    // Replaces texture (deleting the old one), its size, histogram, box and bricks, and counts
    // the upload.
    void Adopt(GLuint texture, const TexelLayout& layout, const uint32_t counts[256],
               const VolumeBox& dataBox, BrickGrid&& newBricks);

    // The driver's limits as it tells them now, with the testing options.
    LoadOptions Options() const;
    // Takes the texture a load uploaded, with what the load gives besides.
    void Adopt(GLuint texture, LoadedVolume& loaded);

    GLuint textureName = 0;
    TextureUnitBinding binding;
    GradientMagnitudes magnitudes;
    GLuint magnitudeName = 0;
    TextureUnitBinding magnitudeBinding;
    VolumeBox box;
    BrickGrid bricks;
    uint64_t uploadCount = 0;
    uint32_t histogram[256] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    uint32_t size = 0;
    uint32_t textureSize[3] = {0, 0, 0};
    LoadOptions testing;
};
