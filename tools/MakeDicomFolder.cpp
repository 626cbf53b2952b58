// Writes a folder of two DICOM CT series, one slice a file, named as scanners often name them
// (no extension, or a UID): "Head" of 64 x 64 x 20 slices, a sphere of bone in soft tissue, in
// IM0001 to IM0020, and "Scout" of 48 x 40 x 4 slices in 1.2.826.0.1.3680043.9.7.50.1 to .4.
// For trying "Open DICOM Folder..." and for its tests:
//
//     MakeDicomFolder FOLDER
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "itkGDCMImageIO.h"
#include "itkImage.h"
#include "itkImageFileWriter.h"
#include "itkMetaDataObject.h"

namespace
{

using Slice = itk::Image<int16_t, 3>;

struct Series
{
    const char* uid;
    const char* description;
    unsigned width, height, depth;
    double spacing;  // in plane and between slices, mm
};

// Hounsfield units of the head's phantom: air, a ball of soft tissue, a shell of bone.
int16_t HeadValue(const Series& s, unsigned x, unsigned y, unsigned z)
{
    const double cx = (x + 0.5) / s.width - 0.5, cy = (y + 0.5) / s.height - 0.5;
    const double cz = (z + 0.5) / s.depth - 0.5;
    const double r = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (r > 0.45)
        return -1000;
    return r > 0.38 ? 1200 : 40;
}

bool WriteSlice(const Series& s, unsigned z, const std::string& path, bool head)
{
    Slice::Pointer image = Slice::New();
    Slice::SizeType size = {{s.width, s.height, 1}};
    image->SetRegions(size);
    const double spacing[3] = {s.spacing, s.spacing, s.spacing};
    image->SetSpacing(spacing);
    const double origin[3] = {-0.5 * s.width * s.spacing, -0.5 * s.height * s.spacing,
                              z * s.spacing};
    image->SetOrigin(origin);
    image->Allocate();
    for (unsigned y = 0; y < s.height; ++y)
        for (unsigned x = 0; x < s.width; ++x)
        {
            const Slice::IndexType at = {{x, y, 0}};
            image->SetPixel(at, head ? HeadValue(s, x, y, z) : int16_t((x + y) * 10 - 1000));
        }
    itk::MetaDataDictionary& tags = image->GetMetaDataDictionary();
    itk::EncapsulateMetaData<std::string>(tags, "0008|0060", "CT");
    itk::EncapsulateMetaData<std::string>(tags, "0008|103e", s.description);
    itk::EncapsulateMetaData<std::string>(tags, "0028|0004", "MONOCHROME2");
    itk::EncapsulateMetaData<std::string>(tags, "0020|000d", "1.2.826.0.1.3680043.9.7");
    itk::EncapsulateMetaData<std::string>(tags, "0020|000e", s.uid);
    itk::EncapsulateMetaData<std::string>(tags, "0020|0013", std::to_string(z + 1));
    itk::EncapsulateMetaData<std::string>(tags, "0028|1053", "1");
    itk::EncapsulateMetaData<std::string>(tags, "0028|1052", "-1024");
    auto io = itk::GDCMImageIO::New();
    io->KeepOriginalUIDOn();
    auto writer = itk::ImageFileWriter<Slice>::New();
    writer->SetInput(image);
    writer->SetImageIO(io);
    writer->SetFileName(path);
    try
    {
        writer->Update();
    }
    catch (const itk::ExceptionObject& e)
    {
        std::fprintf(stderr, "MakeDicomFolder: %s: %s\n", path.c_str(), e.GetDescription());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: MakeDicomFolder FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Series head = {"1.2.826.0.1.3680043.9.7.40", "Head", 64, 64, 20, 2.0};
    const Series scout = {"1.2.826.0.1.3680043.9.7.50", "Scout", 48, 40, 4, 3.0};
    for (unsigned z = 0; z < head.depth; ++z)
    {
        char name[16];
        std::snprintf(name, sizeof name, "IM%04u", z + 1);
        if (!WriteSlice(head, z, folder + "/" + name, true))
            return 1;
    }
    for (unsigned z = 0; z < scout.depth; ++z)
        if (!WriteSlice(scout, z, folder + "/" + scout.uid + "." + std::to_string(z + 1), false))
            return 1;
    return 0;
}
