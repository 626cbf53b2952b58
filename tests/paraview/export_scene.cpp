// Writes small phantom data sets (MetaImage, NIfTI, ".vt"), a scene of each and the silhouette
// the program's own camera gives of the phantom, and a scene of a sample data set, for the
// ParaView hand-off test (the program itself exports the scenes).
// Usage: export_scene FOLDER [DATA PLOT]
//   (writes FOLDER/CASE/{view.hscene, expected.pgm, data}, and FOLDER/sample/view.hscene)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlotFile.h"
#include "RenderOptions.h"
#include "SceneFile.h"
#include "VolumePlacement.h"

namespace fs = std::filesystem;

namespace
{

constexpr uint32_t DIMENSIONS[3] = {40, 32, 24};
constexpr uint8_t INSIDE = 200;

// Boxes of samples in index space, first and last per axis: a block and a marker sticking out
// of it at one corner, so that a turned or mirrored picture shows.
const uint32_t BOXES[][6] = {{8, 31, 6, 25, 4, 19}, {32, 37, 6, 11, 4, 9}};

struct Case
{
    const char* name;
    const char* format;
    double spacing[3];
    uint32_t source[3];
    bool flipped[3];
    // The MetaImage direction written (ParaView ignores it; the program's map above follows
    // from it).
    const char* transform;
    double azimuth, elevation, zoom;
    CropRange crop;
};

std::vector<uint8_t> Phantom()
{
    std::vector<uint8_t> samples(DIMENSIONS[0] * DIMENSIONS[1] * DIMENSIONS[2], 0);
    for (const auto& box : BOXES)
        for (uint32_t k = box[4]; k <= box[5]; ++k)
            for (uint32_t j = box[2]; j <= box[3]; ++j)
                for (uint32_t i = box[0]; i <= box[1]; ++i)
                    samples[i + DIMENSIONS[0] * (j + DIMENSIONS[1] * k)] = INSIDE;
    return samples;
}

bool WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string MetaImageHeader(const Case& c, const std::string& dataFile)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "ObjectType = Image\nNDims = 3\nBinaryData = True\n"
                  "BinaryDataByteOrderMSB = False\nTransformMatrix = %s\nOffset = 0 0 0\n"
                  "ElementSpacing = %.17g %.17g %.17g\nDimSize = %u %u %u\n"
                  "ElementType = MET_UCHAR\nElementDataFile = %s\n",
                  c.transform, c.spacing[0], c.spacing[1], c.spacing[2], DIMENSIONS[0],
                  DIMENSIONS[1], DIMENSIONS[2], dataFile.c_str());
    return text;
}

// Where the ray from origin along direction enters the box [lower, upper], or false.
bool Hits(const double origin[3], const double direction[3], const double lower[3],
          const double upper[3])
{
    double enter = 0.0, leave = 1e30;
    for (int a = 0; a < 3; ++a)
    {
        if (direction[a] == 0.0)
        {
            if (origin[a] < lower[a] || origin[a] > upper[a])
                return false;
            continue;
        }
        double t0 = (lower[a] - origin[a]) / direction[a];
        double t1 = (upper[a] - origin[a]) / direction[a];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter <= leave;
}

// The phantom's silhouette as the program's camera sees it in its display cube: 255 where a
// pixel's ray meets a box of samples (within the crop), 0 elsewhere; rows top to bottom.
std::vector<uint8_t> ExpectedSilhouette(const Case& c, const Scene& scene)
{
    uint32_t n[3];
    double spacing[3];
    for (int a = 0; a < 3; ++a)
    {
        n[a] = DIMENSIONS[c.source[a]];
        spacing[a] = c.spacing[c.source[a]];
    }
    const VolumeBox box = PhysicalBox(n[0], n[1], n[2], spacing[0], spacing[1], spacing[2]);
    float cropLower[3], cropUpper[3];
    CropOnBox(scene.settings.crop, box, cropLower, cropUpper);
    // The phantom's boxes in cube coordinates: display sample x covers [x, x + 1] of n.
    std::vector<std::array<double, 6>> boxes;
    for (const auto& b : BOXES)
    {
        std::array<double, 6> cube{};
        for (int a = 0; a < 3; ++a)
        {
            const uint32_t axis = c.source[a];
            double first = b[2 * axis], last = b[2 * axis + 1] + 1.0;
            if (c.flipped[a])
            {
                const double flippedFirst = n[a] - last;
                last = n[a] - first;
                first = flippedFirst;
            }
            const double size = double(box.max[a]) - box.min[a];
            cube[a] = std::max(box.min[a] + first * size / n[a], double(cropLower[a]));
            cube[3 + a] = std::min(box.min[a] + last * size / n[a], double(cropUpper[a]));
        }
        boxes.push_back(cube);
    }

    const Camera camera = RestoreCamera(scene.camera);
    const Point3 eye = camera.GetPosition();
    const Vector3 f = camera.GetForward(), r = camera.GetRight(), u = camera.GetUp();
    const double aspect = double(scene.width) / scene.height;
    std::vector<uint8_t> mask(size_t(scene.width) * scene.height, 0);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
        {
            // The frustum is 1 high at distance 1 (Matrix4::SetPerspective).
            const double sx = ((x + 0.5) / scene.width * 2.0 - 1.0) * aspect / 2.0;
            const double sy = (1.0 - (y + 0.5) / scene.height * 2.0) / 2.0;
            const double origin[3] = {eye.x, eye.y, eye.z};
            const double direction[3] = {f.x + sx * r.x + sy * u.x, f.y + sx * r.y + sy * u.y,
                                         f.z + sx * r.z + sy * u.z};
            for (const auto& b : boxes)
                if (Hits(origin, direction, b.data(), b.data() + 3))
                {
                    mask[size_t(y) * scene.width + x] = 255;
                    break;
                }
        }
    return mask;
}

// A NIfTI-1 file of the phantom whose sform gives the index axes the case's directions: the
// MetaImage transform is in LPS, the sform in RAS (x and y negated).
std::string NiftiFile(const Case& c, const std::string& raw)
{
    std::string bytes(352, '\0');
    const auto put = [&bytes](size_t at, auto value) { std::memcpy(&bytes[at], &value, sizeof value); };
    put(0, int32_t(348));
    const int16_t dims[8] = {3, int16_t(DIMENSIONS[0]), int16_t(DIMENSIONS[1]),
                             int16_t(DIMENSIONS[2]), 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        put(40 + 2 * i, dims[i]);
    put(70, int16_t(2));  // uint8
    put(72, int16_t(8));
    put(76, 1.0f);
    for (int i = 0; i < 3; ++i)
        put(80 + 4 * i, float(c.spacing[i]));
    put(108, 352.0f);
    put(112, 1.0f);
    put(254, int16_t(1));  // sform_code: scanner; no qform
    double columns[9];
    std::sscanf(c.transform, "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &columns[0], &columns[1],
                &columns[2], &columns[3], &columns[4], &columns[5], &columns[6], &columns[7],
                &columns[8]);
    for (int row = 0; row < 3; ++row)
        for (int axis = 0; axis < 3; ++axis)
            put(280 + 16 * row + 4 * axis,
                float((row < 2 ? -1.0 : 1.0) * columns[3 * axis + row] * c.spacing[axis]) + 0.0f);
    std::memcpy(&bytes[344], "n+1\0", 4);
    return bytes + raw;
}

// What the program draws in these tests: the textured planes, the light following the view with
// no ambient term, so that lit and unlit colours differ in brightness only, and no outline box.
void PlainLight(Scene* scene)
{
    scene->settings.useTexture = true;
    scene->settings.light.followsView = true;
    scene->settings.light.direction = Vector3(0.0f, 0.0f, 1.0f);
    scene->settings.light.ambient = 0.0f;
    scene->settings.light.diffuse = 1.0f;
    scene->settings.light.specular = 0.0f;
    scene->settings.drawOutline = false;
}

bool WriteScene(const Scene& scene, const fs::path& folder, const char* name)
{
    std::string text, error;
    const fs::path scenePath = folder / "view.hscene";
    if (!WriteScene(scene, scenePath.string(), &text, &error) || !WriteFile(scenePath, text))
    {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return false;
    }
    return true;
}

bool WriteCase(const fs::path& folder, const Case& c, const std::vector<uint8_t>& samples)
{
    fs::create_directories(folder);
    const std::string raw(samples.begin(), samples.end());
    const std::string format = c.format;
    std::string dataSet;
    if (format == "Volume Texture")
    {
        dataSet = (folder / "phantom.vt").string();
        if (!WriteFile(folder / "phantom.raw", raw) ||
            !WriteFile(dataSet, "1\n40 32 24 1\nRAW phantom.raw\n"))
            return false;
    }
    else if (format == "MetaImage")
    {
        dataSet = (folder / "phantom.mhd").string();
        if (!WriteFile(folder / "phantom.raw", raw) ||
            !WriteFile(dataSet, MetaImageHeader(c, "phantom.raw")))
            return false;
    }
    else
    {
        dataSet = (folder / "phantom.nii").string();
        if (!WriteFile(dataSet, NiftiFile(c, raw)))
            return false;
    }

    Scene scene;
    scene.dataSet = dataSet;
    scene.width = 200;
    scene.height = 160;
    // Transparent below 60, opaque orange from 100: the phantom's surface.
    const std::vector<PlotPoint> red = {{1.0f, 0}, {1.0f, 255}},
                                 green = {{0.6f, 0}, {0.6f, 255}},
                                 blue = {{0.2f, 0}, {0.2f, 255}};
    scene.transfer =
        TransferChannels{red, green, blue, {{0.0f, 0}, {0.0f, 60}, {1.0f, 100}, {1.0f, 255}}};
    Camera camera = StartCamera();
    TurnCamera(&camera, c.azimuth, c.elevation, c.zoom);
    scene.camera = SceneCameraOf(camera);
    scene.settings.crop = c.crop;
    scene.settings.planes = 512;
    PlainLight(&scene);
    if (!WriteScene(scene, folder, c.name))
        return false;

    const std::vector<uint8_t> mask = ExpectedSilhouette(c, scene);
    std::string pgm =
        "P5\n" + std::to_string(scene.width) + " " + std::to_string(scene.height) + "\n255\n";
    pgm.append(mask.begin(), mask.end());
    return WriteFile(folder / "expected.pgm", pgm);
}

// A scene of a sample data set and its transfer function, turned, framed on the whole cube.
bool WriteSampleCase(const fs::path& folder, const std::string& dataSet, const std::string& plot)
{
    fs::create_directories(folder);
    Scene scene;
    scene.dataSet = fs::absolute(dataSet).string();
    scene.width = 240;
    scene.height = 200;
    std::ifstream in(plot);
    if (!ReadPlotChannels(in, scene.transfer.red, scene.transfer.green, scene.transfer.blue,
                          scene.transfer.alpha))
    {
        std::fprintf(stderr, "%s: not a usable plot file\n", plot.c_str());
        return false;
    }
    Camera camera = FrameBox(StartCamera(), VolumeBox(), float(scene.width) / scene.height);
    TurnCamera(&camera, 30.0, 10.0, 1.3);
    scene.camera = SceneCameraOf(camera);
    PlainLight(&scene);
    return WriteScene(scene, folder, "sample");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
    {
        std::fprintf(stderr, "usage: export_scene FOLDER [DATA PLOT]\n");
        return 2;
    }
    CropRange whole, cropped;
    cropped.min[0] = 0.3f;
    cropped.max[1] = 0.6f;
    const Case cases[] = {
        // Index axes along L, P, S: shown upright and facing the viewer (z flipped), a rotation.
        {"metaimage",
         "MetaImage",
         {1.0, 1.25, 1.5},
         {0, 2, 1},
         {false, false, true},
         "1 0 0 0 1 0 0 0 1",
         30.0,
         20.0,
         1.2,
         whole},
        // Index axis 1 toward Anterior: the display is a mirror image of the index axes; a
        // NIfTI file, which the script reads from its MetaImage copy.
        {"mirrored",
         "NIfTI",
         {1.0, 1.0, 1.0},
         {0, 2, 1},
         {false, false, false},
         "1 0 0 0 -1 0 0 0 1",
         150.0,
         35.0,
         1.0,
         whole},
        // A ".vt" data set shown as stored, cropped.
        {"vt-crop",
         "Volume Texture",
         {1.0, 1.0, 1.0},
         {0, 1, 2},
         {false, false, false},
         "1 0 0 0 1 0 0 0 1",
         60.0,
         -15.0,
         1.1,
         cropped},
    };
    const std::vector<uint8_t> samples = Phantom();
    for (const Case& c : cases)
        if (!WriteCase(fs::path(argv[1]) / c.name, c, samples))
        {
            std::fprintf(stderr, "export_scene: writing %s failed\n", c.name);
            return 1;
        }
    if (argc == 4 && !WriteSampleCase(fs::path(argv[1]) / "sample", argv[2], argv[3]))
        return 1;
    return 0;
}
