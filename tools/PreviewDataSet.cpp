// Renders a data set on the CPU the way the volume renderer draws it and writes the picture as a
// PNG.
//
// Usage: PreviewDataSet <file.vt> <file.plot | ramp> <out.png> [key=value ...]
//   planes=256        number of view-aligned slicing planes (1..512)
//   size=640x480      picture size in pixels
//   eye=0,1,5         eye position; the eye looks at the origin with y up
//   light=0,0,1       light direction (normalised here, like the settings panel does)
//   background=0,0,0  background colour
//   exact=0           1: blend in floating point instead of the 8-bit frame buffer
//   slice=x:128       instead of rendering, write the raw samples of one cut (axis x, y or z,
//   index)
//                     in grey, up-scaled to fit the picture size
//
// The picture follows the renderer step by step: a perspective frustum with near distance 1 and
// half-height 0.5 there; planes perpendicular to the view direction, evenly spaced inside the
// distance to the first face of [-1,1]^3, drawn back to front; an N^3 RGBA8 texture (value and
// encoded gradient normal) sampled trilinearly with a black border; the 256-entry table sampled
// from the plot and looked up with nearest filtering; colour 0.1 + tf.rgb * dot(n, L) and alpha
// tf.a, blended with SRC_ALPHA / ONE_MINUS_SRC_ALPHA into an 8-bit frame buffer.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "PlotFile.h"
#include "TexelBlock.h"
#include "TransferFunction.h"
#include "VolumeDescription.h"

namespace
{

struct Vec
{
    float x, y, z;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Normalize(Vec a)
{
    return a * (1.0f / std::sqrt(Dot(a, a)));
}

// The texel block as the loader builds it: R value, G/B/A the encoded negated gradient direction.
struct Texture
{
    int n = 0;
    std::vector<uint8_t> texels;
};

// The program's own parser, limits and texel block, so the preview shows what a load gives.
bool LoadVolume(const std::string& vtPath, Texture& texture)
{
    std::ifstream vt(vtPath);
    if (!vt)
    {
        std::cerr << "cannot open " << vtPath << "\n";
        return false;
    }
    VolumeDescription description;
    const VolumeDescriptionStatus status = ParseVolumeDescription(vt, &description);
    if (status != VolumeDescriptionStatus::Ok)
    {
        std::cerr << VolumeDescriptionMessage(status, description, vtPath) << "\n";
        return false;
    }
    const VolumeLimitStatus limit = CheckVolumeLimits(
        description.width, description.height, description.depth, description.components, 4096);
    if (limit != VolumeLimitStatus::Ok)
    {
        std::cerr << VolumeLimitMessage(limit, description.width, description.height,
                                        description.depth, description.components, 4096, vtPath)
                  << "\n";
        return false;
    }
    const size_t slash = vtPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : vtPath.substr(0, slash + 1);
    const TexelLayout layout =
        MakeTexelLayout(description.width, description.height, description.depth);
    TexelBlock block;
    uint32_t histogram[256];
    if (ReadRawVolume(folder + description.dataFile, layout, &block, histogram) !=
        RawVolumeStatus::Ok)
    {
        std::cerr << "cannot read " << folder + description.dataFile << "\n";
        return false;
    }
    texture.n = int(layout.sizeX);
    texture.texels.assign(block.Data(), block.Data() + block.Size());
    return true;
}

using Table = std::array<std::array<float, 4>, 256>;

// The program's ".plot" reader and sampling.
bool LoadTable(const std::string& plotPath, Table& table)
{
    TransferChannels channels;
    if (plotPath == "ramp")
    {
        for (std::vector<PlotPoint>* c :
             {&channels.red, &channels.green, &channels.blue, &channels.alpha})
            *c = {PlotPoint{0.0f, 0}, PlotPoint{1.0f, 255}};
    }
    else
    {
        std::ifstream in(plotPath);
        if (!in)
        {
            std::cerr << "cannot open " << plotPath << "\n";
            return false;
        }
        in.imbue(std::locale::classic());
        if (!ReadPlotChannels(in, channels.red, channels.green, channels.blue, channels.alpha))
        {
            std::cerr << "improperly formatted plot file " << plotPath << "\n";
            return false;
        }
    }
    float flat[TRANSFER_TABLE_SIZE * 4];
    if (!BuildTransferTable(channels.red, channels.green, channels.blue, channels.alpha, flat))
        return false;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
            table[i][c] = flat[4 * i + c];
    return true;
}

// GL_LINEAR with GL_CLAMP: coordinates clamp to [0,1], texels outside the block read as the black
// border.
void SampleTexture(const Texture& t, Vec tc, float out[4])
{
    const int n = t.n;
    const float fx = std::clamp(tc.x, 0.0f, 1.0f) * n - 0.5f;
    const float fy = std::clamp(tc.y, 0.0f, 1.0f) * n - 0.5f;
    const float fz = std::clamp(tc.z, 0.0f, 1.0f) * n - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy)), z0 = int(std::floor(fz));
    const float ax = fx - x0, ay = fy - y0, az = fz - z0;
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        const int x = x0 + (k & 1), y = y0 + ((k >> 1) & 1), z = z0 + ((k >> 2) & 1);
        if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n)
            continue;
        const float wgt = ((k & 1) ? ax : 1 - ax) * (((k >> 1) & 1) ? ay : 1 - ay) *
                          (((k >> 2) & 1) ? az : 1 - az);
        const uint8_t* p = &t.texels[(x + size_t(n) * y + size_t(n) * n * z) * 4];
        for (int c = 0; c < 4; ++c)
            out[c] += wgt * p[c];
    }
    for (int c = 0; c < 4; ++c)
        out[c] /= 255.0f;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// An uncompressed PNG (stored deflate blocks): small code, no library.
bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y)
    {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + size_t(y) * w * 3, rgb.begin() + size_t(y + 1) * w * 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t pos = 0; pos < raw.size() || pos == 0;)
    {
        const size_t len = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(len));
        z.push_back(uint8_t(len >> 8));
        z.push_back(uint8_t(~len));
        z.push_back(uint8_t(~len >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + len);
        pos += len;
        if (last)
            break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8)
        z.push_back(uint8_t(adler >> s));

    std::ofstream out(path, std::ios::binary);
    auto be32 = [&](uint32_t v)
    {
        const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        out.write(reinterpret_cast<const char*>(bytes), 4);
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data)
    {
        be32(uint32_t(data.size()));
        std::vector<uint8_t> td(type, type + 4);
        td.insert(td.end(), data.begin(), data.end());
        out.write(reinterpret_cast<const char*>(td.data()), std::streamsize(td.size()));
        be32(Crc32(td.data(), td.size()));
    };
    const uint8_t sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    out.write(reinterpret_cast<const char*>(sig), 8);
    std::vector<uint8_t> ihdr = {uint8_t(w >> 24),
                                 uint8_t(w >> 16),
                                 uint8_t(w >> 8),
                                 uint8_t(w),
                                 uint8_t(h >> 24),
                                 uint8_t(h >> 16),
                                 uint8_t(h >> 8),
                                 uint8_t(h),
                                 8,
                                 2,
                                 0,
                                 0,
                                 0};
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return bool(out);
}

bool ParseVec(const std::string& s, Vec& v)
{
    return std::sscanf(s.c_str(), "%f,%f,%f", &v.x, &v.y, &v.z) == 3;
}

uint8_t ToByte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr
            << "usage: PreviewDataSet file.vt (file.plot|ramp) out.png [planes=256] [size=640x480] "
               "[eye=0,1,5] [light=0,0,1] [background=r,g,b]\n";
        return 2;
    }
    int planes = 256, width = 640, height = 480, exact = 0;
    char sliceAxis = 0;
    int sliceIndex = 0;
    Vec eye{0, 1, 5}, light{0, 0, 1}, background{0, 0, 0};
    for (int i = 4; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const std::string key = arg.substr(0, eq),
                          value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        bool ok = true;
        if (key == "planes")
            ok = std::sscanf(value.c_str(), "%d", &planes) == 1 && planes >= 1 && planes <= 512;
        else if (key == "size")
            ok = std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2 && width > 0 &&
                 height > 0;
        else if (key == "eye")
            ok = ParseVec(value, eye);
        else if (key == "light")
            ok = ParseVec(value, light);
        else if (key == "slice")
            ok = std::sscanf(value.c_str(), "%c:%d", &sliceAxis, &sliceIndex) == 2 &&
                 (sliceAxis == 'x' || sliceAxis == 'y' || sliceAxis == 'z');
        else if (key == "exact")
            ok = std::sscanf(value.c_str(), "%d", &exact) == 1;
        else if (key == "background")
            ok = ParseVec(value, background);
        else
            ok = false;
        if (!ok)
        {
            std::cerr << "bad argument " << arg << "\n";
            return 2;
        }
    }
    light = Normalize(light);

    const auto t0 = std::chrono::steady_clock::now();
    Texture texture;
    Table table{};
    if (!LoadVolume(argv[1], texture) || !LoadTable(argv[2], table))
        return 1;

    if (sliceAxis != 0)
    {
        // Texel block coordinates, shown with y up; x cuts show z to the right, y cuts z downwards.
        const int n = texture.n;
        const int scale = std::max(1, std::min(width, height) / n);
        std::vector<uint8_t> cut(size_t(n) * scale * n * scale * 3);
        for (int v = 0; v < n * scale; ++v)
            for (int u = 0; u < n * scale; ++u)
            {
                const int a = u / scale, b = n - 1 - v / scale;
                int x = a, y = b, z = std::clamp(sliceIndex, 0, n - 1);
                if (sliceAxis == 'x')
                    x = std::clamp(sliceIndex, 0, n - 1), y = b, z = a;
                else if (sliceAxis == 'y')
                    x = a, y = std::clamp(sliceIndex, 0, n - 1), z = n - 1 - b;
                const uint8_t value = texture.texels[(x + size_t(n) * y + size_t(n) * n * z) * 4];
                for (int c = 0; c < 3; ++c)
                    cut[(size_t(v) * n * scale + u) * 3 + c] = value;
            }
        return WritePng(argv[3], n * scale, n * scale, cut) ? 0 : 1;
    }

    // Camera as LookAt(eye, origin, y up).
    const Vec forward = Normalize(Vec{0, 0, 0} - eye);
    const Vec right = Normalize(Cross(forward, Vec{0, 1, 0}));
    const Vec up = Cross(right, forward);
    // Slicing planes: offsets from the farthest to the nearest along the view direction.
    const float halfDepth =
        1.0f / std::max({std::fabs(forward.x), std::fabs(forward.y), std::fabs(forward.z)});
    const float spacing = 2.0f * halfDepth / float(planes + 1);
    const float eyeOffset = Dot(eye, forward);

    // 8-bit quantised table, as the driver stores the float texture in an RGBA8 texture.
    std::array<std::array<int, 4>, 256> table8;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
            table8[i][c] = int(std::lround(std::clamp(table[i][c], 0.0f, 1.0f) * 255.0f));

    std::vector<uint8_t> image(size_t(width) * height * 3);
    const float aspect = float(width) / float(height);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const float sx = ((px + 0.5f) / width * 2.0f - 1.0f) * 0.5f * aspect;
            const float sy = (1.0f - (py + 0.5f) / height * 2.0f) * 0.5f;
            const Vec dir = forward + right * sx + up * sy;
            const float along = Dot(dir, forward);
            int dst[3] = {ToByte(background.x), ToByte(background.y), ToByte(background.z)};
            float fdst[3] = {background.x, background.y, background.z};
            float offset = halfDepth - spacing;
            for (int k = 0; k < planes; ++k, offset -= spacing)
            {
                const float t = (offset - eyeOffset) / along;
                const Vec p = eye + dir * t;
                if (t < 1.0f || std::fabs(p.x) > 1.0f || std::fabs(p.y) > 1.0f ||
                    std::fabs(p.z) > 1.0f)
                    continue;
                float tex[4];
                SampleTexture(texture, (p + Vec{1, 1, 1}) * 0.5f, tex);
                const int entry = std::clamp(int(std::floor(tex[0] * 256.0f)), 0, 255);
                const int alpha = table8[entry][3];
                if (alpha == 0 && (!exact || table[entry][3] <= 0.0f))
                    continue;
                Vec nrm{tex[1] - 0.5f, tex[2] - 0.5f, tex[3] - 0.5f};
                const float len = std::sqrt(Dot(nrm, nrm));
                nrm = len > 0.0f ? nrm * (1.0f / len) : nrm;
                const float lit = Dot(nrm, light);
                if (exact)
                {
                    const float a = std::clamp(table[entry][3], 0.0f, 1.0f);
                    for (int c = 0; c < 3; ++c)
                    {
                        const float src = std::clamp(0.1f + table[entry][c] * lit, 0.0f, 1.0f);
                        fdst[c] = src * a + fdst[c] * (1 - a);
                    }
                    continue;
                }
                for (int c = 0; c < 3; ++c)
                {
                    const int src = ToByte(0.1f + table8[entry][c] / 255.0f * lit);
                    dst[c] = (src * alpha + dst[c] * (255 - alpha) + 127) / 255;
                }
            }
            for (int c = 0; c < 3; ++c)
                image[(size_t(py) * width + px) * 3 + c] =
                    exact ? ToByte(fdst[c]) : uint8_t(dst[c]);
        }
    if (!WritePng(argv[3], width, height, image))
    {
        std::cerr << "cannot write " << argv[3] << "\n";
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << argv[3] << ": " << width << "x" << height << ", " << planes << " planes, "
              << seconds << " s\n";
    return 0;
}
