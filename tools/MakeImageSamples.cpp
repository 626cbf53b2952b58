// Writes the sample CT head DataSets/ct_head.nii.gz (int16, Hounsfield units) and its ct_head.plot.
//
// The head is built in millimetres in the patient's frame, a = anterior, as signed distances
// of simple shapes painted over each other with a one-voxel soft edge, like the partial volume
// of a scanner, plus a little deterministic noise. It is stored as many NIfTI converters
// write CT: 192 x 192 x 160 samples of 1.0 x 1.0 x 1.5 mm, index axes toward the patient's
// Right, Anterior and Superior ("RAS"). The transfer function's data values are the bytes that
// the reader maps the skin and bone thresholds to, found by reading the written file back.
//
//     MakeImageSamples [folder]    (default: DataSets)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "itkImage.h"
#include "itkImageFileWriter.h"

#include "VolumeImageFile.h"

namespace
{

// ---------------------------------------------------------------------------
// Shapes: signed distances in millimetres, negative inside
// ---------------------------------------------------------------------------

struct Vec
{
    double l, a, s;  // patient Left, Anterior, Superior
};

Vec operator-(Vec p, Vec q)
{
    return {p.l - q.l, p.a - q.a, p.s - q.s};
}

double Length(Vec v)
{
    return std::sqrt(v.l * v.l + v.a * v.a + v.s * v.s);
}

// Not exact away from the surface, but good to a millimetre near it, which is all the soft
// edges need.
double Ellipsoid(Vec p, Vec centre, Vec radii)
{
    const Vec q = p - centre;
    const Vec n = {q.l / radii.l, q.a / radii.a, q.s / radii.s};
    const double k = Length(n);
    const double smallest = std::min({radii.l, radii.a, radii.s});
    return (k - 1.0) * smallest;
}

double Sphere(Vec p, Vec centre, double radius)
{
    return Length(p - centre) - radius;
}

double Capsule(Vec p, Vec a, Vec b, double radius)
{
    const Vec ab = b - a, ap = p - a;
    const double t = std::clamp((ap.l * ab.l + ap.a * ab.a + ap.s * ab.s) /
                                    (ab.l * ab.l + ab.a * ab.a + ab.s * ab.s),
                                0.0, 1.0);
    return Length({ap.l - ab.l * t, ap.a - ab.a * t, ap.s - ab.s * t}) - radius;
}

// A cylinder along the superior axis.
double Column(Vec p, double l, double a, double low, double high, double radius)
{
    const double across = std::hypot(p.l - l, p.a - a) - radius;
    const double along = std::max(low - p.s, p.s - high);
    return std::max(across, along);
}

double SmoothMin(double a, double b, double k)
{
    const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return b + (a - b) * h - k * h * (1.0 - h);
}

// The dental arch, a U open toward the back; t in [-1, 1], front teeth at t = 0.
Vec Arch(double t, double s, double scale)
{
    const double angle = t * 1.9;
    return {std::sin(angle) * 27.0 * scale, 64.0 + (std::cos(angle) - 1.0) * 30.0 * scale, s};
}

// Uniform in [-1, 1] from the sample's index.
double Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return double(x) / 2147483647.5 - 1.0;
}

// ---------------------------------------------------------------------------
// Hounsfield units
// ---------------------------------------------------------------------------

constexpr double AIR = -1000, FAT = -100, SOFT_TISSUE = 40, WHITE_MATTER = 30, GREY_MATTER = 45,
                 CSF = 8, EYE = 10, LENS = 100, DISC = 80, CORD = 35, MARROW = 450, CORTICAL = 1300,
                 TOOTH = 1500;

// Air under the skin's edge, then each tissue over the last with a soft edge of about a voxel.
class Painter
{
public:
    explicit Painter(double start)
        : value(start)
    {
    }

    void Paint(double distance, double tissue)
    {
        const double t = std::clamp(0.5 - distance / 1.2, 0.0, 1.0);
        value += (tissue - value) * t;
    }

    double value;
};

// The cranium's bone: outer surface and the brain cavity inside it.
double SkullOuter(Vec p)
{
    return Ellipsoid(p, {0, -4, 28}, {70, 88, 84});
}

double BrainCavity(Vec p)
{
    // The floor of the cavity lies above the eyes at the front and lower at the back.
    const double floor = -20.0 + 0.25 * std::max(0.0, p.a - 10.0);
    return std::max(Ellipsoid(p, {0, -4, 30}, {62, 80, 76}), floor - p.s);
}

double Skin(Vec p)
{
    double d = Ellipsoid(p, {0, -4, 28}, {76, 94, 91});              // cranium
    d = SmoothMin(d, Ellipsoid(p, {0, 30, -28}, {58, 62, 62}), 14);  // face and jaw
    d = SmoothMin(d, Capsule(p, {0, 88, -8}, {0, 104, -32}, 7), 8);  // nose
    d = SmoothMin(d, Ellipsoid(p, {0, 84, -56}, {20, 8, 7}), 5);     // lips
    d = SmoothMin(d, Ellipsoid(p, {0, 62, -86}, {22, 14, 13}), 10);  // chin
    d = SmoothMin(d, Column(p, 0, -8, -200, -60, 50), 16);           // neck
    for (double side : {-1.0, 1.0})
        d = SmoothMin(d, Ellipsoid(p, {side * 76, -6, 0}, {7, 16, 26}), 6);  // ears
    return d;
}

// The model's millimetres are an adult's; the volume holds it at 0.88 of that size, which
// fits its nose and the back of its head into 192 mm.
constexpr double SCALE = 0.88;

double Sample(Vec position, uint32_t index)
{
    const Vec p = {position.l / SCALE, position.a / SCALE, position.s / SCALE};
    const double skin = Skin(p);
    if (skin > 3.0)
        return AIR + 4.0 * (Hash(index) + Hash(index + 0x9e3779b9U));

    Painter c(AIR);
    c.Paint(skin, SOFT_TISSUE);
    c.Paint(skin + 2.5, FAT);
    c.Paint(skin + 7.0, SOFT_TISSUE);  // muscle

    // Cranium: cortical tables round spongy bone, above the skull base.
    const double cavity = BrainCavity(p);
    const double outer = SkullOuter(p);
    const double base = p.s < -24.0 ? -24.0 - p.s : 0.0;
    c.Paint(std::max(outer, -cavity) + base, CORTICAL);
    c.Paint(std::max(outer + 2.5, -cavity - 2.0) + base, MARROW + 150.0);

    // Face skeleton: thin walls of upper jaw and cheek bones round the eye sockets, the nose
    // and the sinuses; the lower jaw; the teeth.
    double face = Ellipsoid(p, {0, 40, -30}, {46, 44, 34});
    for (double side : {-1.0, 1.0})
        face = SmoothMin(face, Capsule(p, {side * 44, 40, -12}, {side * 60, -10, -6}, 5), 4);
    double air = Ellipsoid(p, {0, 58, -30}, {10, 28, 22});       // nasal cavity
    air = std::min(air, Ellipsoid(p, {0, 80, 34}, {12, 3, 7}));  // frontal sinus
    double orbits = 1e9;
    for (double side : {-1.0, 1.0})
    {
        air = std::min(air, Ellipsoid(p, {side * 24, 48, -38}, {12, 14, 13}));  // maxillary
        orbits = std::min(orbits, Sphere(p, {side * 32, 60, -4}, 17));
    }
    const double hollow = std::min(air, orbits);
    const double walls = std::min(std::max(face, -(face + 3.0)), hollow - 1.5);
    c.Paint(std::max({walls, -hollow, face}), CORTICAL);
    c.Paint(orbits, FAT);
    double jaw = 1e9;
    for (int i = 0; i < 12; ++i)
        jaw = std::min(jaw, Capsule(p, Arch(-1.0 + i / 6.0, -74, 1.1),
                                    Arch(-1.0 + (i + 1) / 6.0, -74, 1.1), 7.0));
    for (double side : {-1.0, 1.0})
        jaw = SmoothMin(jaw, Capsule(p, Arch(side, -74, 1.1), {side * 54, -6, -26}, 5.5), 4);
    c.Paint(jaw, CORTICAL);
    c.Paint(jaw + 3.0, MARROW);
    for (int i = 0; i < 16; ++i)
    {
        const double t = -0.94 + 1.88 * (i + 0.5) / 16;
        c.Paint(Capsule(p, Arch(t, -44, 0.97), Arch(t, -55, 0.97), 3.6), TOOTH);
        c.Paint(Capsule(p, Arch(t, -60, 1.0), Arch(t, -70, 1.04), 3.3), TOOTH);
    }

    // Air inside: nasal cavity and sinuses, throat and windpipe.
    c.Paint(air, AIR);
    c.Paint(Capsule(p, {0, 36, -40}, {0, 14, -80}, 7), AIR);
    c.Paint(Column(p, 0, 16, -200, -78, 8), AIR);

    // Eyes with their lenses.
    for (double side : {-1.0, 1.0})
    {
        c.Paint(Sphere(p, {side * 32, 62, -4}, 12), EYE);
        c.Paint(Ellipsoid(p, {side * 32, 73, -4}, {4.5, 2, 4.5}), LENS);
    }

    // Brain: fluid round grey matter with its sulci, white matter under it, the fissure
    // between the hemispheres and the ventricles filled with fluid.
    if (cavity < 1.0)
    {
        c.Paint(cavity, CSF);
        const double fold = std::sin(0.31 * p.l + 1.4 * std::sin(0.17 * p.s)) *
                            std::sin(0.27 * p.a + 1.2 * std::sin(0.19 * p.l)) *
                            std::sin(0.29 * p.s + 1.3 * std::sin(0.23 * p.a));
        // Sulci: thin sheets where the folding function is near zero, up to 12 mm deep.
        const double sulcus = std::max(std::fabs(fold) * 12.0 - 1.0, -cavity - 12.0);
        c.Paint(std::max(cavity + 2.0, -sulcus), GREY_MATTER);
        c.Paint(std::max(cavity + 8.0 + 3.0 * fold, -sulcus), WHITE_MATTER);
        c.Paint(std::max(std::fabs(p.l) - 1.2, 10.0 - p.s), CSF);
        for (double side : {-1.0, 1.0})
            c.Paint(Ellipsoid(p, {side * 9, -2, 30}, {5, 24, 9}), CSF);
    }

    // Neck: vertebral bodies with their discs, the arches round the spinal cord.
    if (p.s < -40.0)
    {
        for (int i = 0; i < 8; ++i)
        {
            const double top = -52.0 - 17.0 * i;
            c.Paint(Column(p, 0, -22, top - 3.0, top, 12), DISC);
            c.Paint(Column(p, 0, -22, top - 16.0, top - 3.0, 12), CORTICAL);
            c.Paint(Column(p, 0, -22, top - 15.0, top - 4.0, 9.5), MARROW);
            const double arch = std::max(Column(p, 0, -42, top - 14.0, top - 4.0, 12),
                                         -Column(p, 0, -42, top - 20.0, top + 2.0, 7.5));
            c.Paint(arch, CORTICAL);
        }
        c.Paint(Column(p, 0, -42, -200, -40, 5.5), CORD);
    }

    // The scanner's noise, larger in dense tissue.
    const double noise = Hash(index) + Hash(index + 0x9e3779b9U);
    return c.value + noise * (c.value > 300.0 ? 12.0 : 6.0);
}

// ---------------------------------------------------------------------------
// Transfer function
// ---------------------------------------------------------------------------

struct Point
{
    double hounsfield;
    float value;
};

// One ".plot" section with the Hounsfield values turned into data values; data values rise
// strictly, the first is 0 and the last 255.
std::string Section(char name, const ScalarVolume& volume, const std::vector<Point>& points)
{
    std::vector<std::pair<int, float>> mapped;
    for (const Point& p : points)
    {
        int byte = p.hounsfield <= -1e6  ? 0
                   : p.hounsfield >= 1e6 ? 255
                                         : MapToByte(volume, p.hounsfield);
        if (!mapped.empty())
            byte = std::max(byte, mapped.back().first + 1);
        mapped.emplace_back(std::min(byte, 255), p.value);
    }
    std::ostringstream out;
    out << name << ' ' << mapped.size() << '\n';
    for (const auto& [byte, value] : mapped)
        out << byte << ' ' << value << '\n';
    return out.str();
}

std::string MakePlot(const ScalarVolume& volume)
{
    constexpr double FIRST = -1e9, LAST = 1e9;  // data values 0 and 255
    // Soft tissue and brain share their Hounsfield units, so the skin is shown by its edge
    // against the air (values between air and fat, which only edges have), pink and
    // translucent; fat, soft tissue, brain and fluid are hidden; bone ivory, dense bone and
    // teeth whiter and more opaque.
    const std::vector<Point> red = {{FIRST, 0},   {-750, 0}, {-600, 0.95f},
                                    {150, 0.95f}, {700, 1},  {LAST, 1}};
    const std::vector<Point> green = {{FIRST, 0},   {-750, 0},    {-600, 0.62f},
                                      {150, 0.62f}, {700, 0.93f}, {LAST, 1}};
    const std::vector<Point> blue = {{FIRST, 0},   {-750, 0},    {-600, 0.52f},
                                     {150, 0.52f}, {700, 0.78f}, {LAST, 1}};
    const std::vector<Point> alpha = {{FIRST, 0},    {-750, 0},     {-600, 0.15f},
                                      {-350, 0.15f}, {-200, 0},     {250, 0},
                                      {450, 0.22f},  {1200, 0.22f}, {LAST, 0.4f}};
    return Section('r', volume, red) + Section('g', volume, green) + Section('b', volume, blue) +
           Section('a', volume, alpha);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "DataSets";
    const std::string imagePath = folder + "/ct_head.nii.gz";
    const std::string plotPath = folder + "/ct_head.plot";

    // Index i runs toward the patient's right, j toward the front, k up; (0, 0, 0) is the
    // left, back, bottom corner.
    const unsigned size[3] = {192, 192, 160};
    const double spacing[3] = {1.0, 1.0, 1.5};
    const double left0 = 95.5, anterior0 = -90.0, superior0 = -130.0;

    using Image = itk::Image<int16_t, 3>;
    Image::Pointer image = Image::New();
    Image::SizeType extent;
    Image::SpacingType itkSpacing;
    Image::PointType origin;
    Image::DirectionType direction;
    for (int i = 0; i < 3; ++i)
    {
        extent[i] = size[i];
        itkSpacing[i] = spacing[i];
    }
    // ITK's frame is LPS: Right is -L, Anterior is -P.
    direction.SetIdentity();
    direction[0][0] = -1.0;
    direction[1][1] = -1.0;
    origin[0] = left0;
    origin[1] = -anterior0;
    origin[2] = superior0;
    image->SetRegions(extent);
    image->SetSpacing(itkSpacing);
    image->SetOrigin(origin);
    image->SetDirection(direction);
    image->Allocate();

    int16_t* out = image->GetBufferPointer();
    uint32_t index = 0;
    for (unsigned k = 0; k < size[2]; ++k)
        for (unsigned j = 0; j < size[1]; ++j)
            for (unsigned i = 0; i < size[0]; ++i, ++index)
            {
                const Vec p = {left0 - i * spacing[0], anterior0 + j * spacing[1],
                               superior0 + k * spacing[2]};
                const double hu = std::round(Sample(p, index));
                out[index] = int16_t(std::clamp(hu, -1024.0, 3071.0));
            }

    try
    {
        auto writer = itk::ImageFileWriter<Image>::New();
        writer->SetInput(image);
        writer->SetFileName(imagePath);
        writer->Update();
    }
    catch (const itk::ExceptionObject& e)
    {
        std::fprintf(stderr, "%s could not be written: %s\n", imagePath.c_str(),
                     e.GetDescription());
        return 1;
    }

    ScalarVolume volume;
    std::string error;
    if (!ReadVolumeImage(imagePath, &volume, &error))
    {
        std::fprintf(stderr, "%s: %s\n", imagePath.c_str(), error.c_str());
        return 1;
    }
    std::ofstream plot(plotPath);
    plot << MakePlot(volume);
    if (!plot.good())
    {
        std::fprintf(stderr, "%s could not be written\n", plotPath.c_str());
        return 1;
    }
    std::printf("%s: %u x %u x %u %s, %g .. %g HU\n%s\n", imagePath.c_str(), volume.width,
                volume.height, volume.depth, ComponentTypeName(volume.type), volume.minimum,
                volume.maximum, plotPath.c_str());
    return 0;
}
