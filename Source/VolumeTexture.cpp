// The 3D texture of a volume data set, its ".vt" description file and the texel block behind it.
#include "VolumeTexture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include <sys/stat.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HALCOSA_AVX2_KERNEL 1
#endif

#include <GL/glew.h>

#include "ErrorMessage.h"

namespace
{

// ---------------------------------------------------------------------------
// Parsing helpers
// ---------------------------------------------------------------------------

// White-space separated fields of one line.
class FieldReader
{
public:
    explicit FieldReader(const std::string& line)
        : text(line)
    {
    }

    // An unsigned decimal number (an optional "+", then digits) that fits 32 bits. Like a
    // stream, it stops at the first character that is not a digit.
    bool Unsigned(uint32_t* value)
    {
        SkipSpace();
        if (position < text.size() && text[position] == '+')
            ++position;
        uint64_t number = 0;
        size_t digits = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9')
        {
            number = number * 10 + static_cast<uint64_t>(text[position] - '0');
            if (number > std::numeric_limits<uint32_t>::max())
                return false;
            ++position;
            ++digits;
        }
        if (digits == 0)
            return false;
        *value = static_cast<uint32_t>(number);
        return true;
    }

    bool Word(std::string* word)
    {
        SkipSpace();
        const size_t start = position;
        while (position < text.size() && !IsSpace(text[position]))
            ++position;
        if (position == start)
            return false;
        word->assign(text, start, position - start);
        return true;
    }

private:
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void SkipSpace()
    {
        while (position < text.size() && IsSpace(text[position]))
            ++position;
    }

    const std::string& text;
    size_t position = 0;
};

bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// File names and words from files may not be UTF-8; keep their bytes visible either way.
wxString ToWx(const std::string& text)
{
    const wxString converted = wxString::FromUTF8(text.c_str(), text.size());
    if (converted.empty() && !text.empty())
        return wxString::From8BitData(text.c_str(), text.size());
    return converted;
}

std::string Dimensions(uint64_t a, uint64_t b, uint64_t c)
{
    return std::to_string(a) + " x " + std::to_string(b) + " x " + std::to_string(c);
}

// ---------------------------------------------------------------------------
// Texel arithmetic
// ---------------------------------------------------------------------------

// Four bytes R, G, B, A of one texel.
inline void WriteTexel(uint8_t* texel, uint8_t value, int dx, int dy, int dz)
{
    texel[0] = value;
    const float gx = static_cast<float>(dx) / 2.0f;
    const float gy = static_cast<float>(dy) / 2.0f;
    const float gz = static_cast<float>(dz) / 2.0f;
    // Exact: the squares of halves of 9-bit integers and their sum fit a float's mantissa.
    const float lengthSquared = gx * gx + gy * gy + gz * gz;
    if (lengthSquared == 0.0f)
    {
        texel[1] = texel[2] = texel[3] = 127;
        return;
    }
    const float length = std::sqrt(lengthSquared);
    const float n[3] = {-(gx / length), -(gy / length), -(gz / length)};
    for (int i = 0; i < 3; ++i)
        texel[1 + i] = static_cast<uint8_t>(static_cast<int>(127.0f * (n[i] + 1.0f)));
}

// The five sample rows that the texels of one row need.
struct RowSet
{
    const uint8_t* centre;  // row y of slice z
    const uint8_t* yMinus;  // row max(y - 1, 0)
    const uint8_t* yPlus;   // row min(y + 1, H - 1)
    const uint8_t* zMinus;  // row y of slice max(z - 1, 0)
    const uint8_t* zPlus;   // row y of slice min(z + 1, D - 1)
};

// Texels begin..end-1 of a row of `width` samples, with the x neighbours clamped.
inline void ScalarTexels(const RowSet& rows, uint32_t begin, uint32_t end, uint32_t width,
                         uint8_t* out)
{
    for (uint32_t x = begin; x < end; ++x)
    {
        const uint32_t xm = x > 0 ? x - 1 : 0;
        const uint32_t xp = x + 1 < width ? x + 1 : width - 1;
        WriteTexel(out + 4 * size_t(x), rows.centre[x], int(rows.centre[xp]) - int(rows.centre[xm]),
                   int(rows.yPlus[x]) - int(rows.yMinus[x]),
                   int(rows.zPlus[x]) - int(rows.zMinus[x]));
    }
}

// Counts two neighbouring samples with one update of a table of the 65536 pairs, and odd
// samples singly; the bins are summed from both at the end. Half the memory updates of
// counting single samples, which leaves the vector kernels as the limit, also on uniform
// regions where every update hits one counter. Small data sets, where clearing and summing
// the table would cost more than it saves, and a table that cannot be had are counted singly.
struct HistogramCounter
{
    explicit HistogramCounter(uint64_t samples)
    {
        if (samples >= 4 * 65536)
            pairs.reset(new (std::nothrow) uint32_t[65536]());
    }

    std::unique_ptr<uint32_t[]> pairs;
    uint32_t singles[256] = {};

    void Count(const uint8_t* samples, size_t count)
    {
        size_t i = 0;
        if (pairs)
            for (; i + 2 <= count; i += 2)
            {
                uint16_t pair;
                std::memcpy(&pair, samples + i, 2);
                ++pairs[pair];
            }
        for (; i < count; ++i)
            ++singles[samples[i]];
    }

    void Total(uint32_t histogram[256]) const
    {
        std::memcpy(histogram, singles, sizeof singles);
        if (!pairs)
            return;
        // The pair's first sample is its low byte on a little-endian machine, the high byte
        // on a big-endian one; both bytes are counted either way.
        for (uint32_t p = 0; p < 65536; ++p)
        {
            histogram[p & 255] += pairs[p];
            histogram[p >> 8] += pairs[p];
        }
    }
};

// Texels and histogram counts of one row.
void ScalarRow(const RowSet& rows, uint32_t width, uint8_t* out, HistogramCounter* counter)
{
    ScalarTexels(rows, 0, width, width, out);
    counter->Count(rows.centre, width);
}

#if defined(HALCOSA_AVX2_KERNEL)
#define HALCOSA_VECTOR_TARGET __attribute__((target("avx2,fma")))

HALCOSA_VECTOR_TARGET inline __m256i Widen(const uint8_t* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// One encoded component from the difference d and R = sqrt(dx^2 + dy^2 + dz^2). The plain
// arithmetic divides g = d / 2 by |g| = R / 2 (halving is exact, also under the square root),
// which is the same correctly rounded quotient q = d / R; and 127 (-q + 1) = 127 (1 - q) in
// every rounding. The division is replaced by Markstein's correction: with y = 1 / R
// correctly rounded, q0 = d y is within an ulp, the residual d - q0 R is exact under FMA, and
// q0 + residual y rounds to q. The test runs every (difference, length) pair that 8-bit
// samples can give against the plain arithmetic.
HALCOSA_VECTOR_TARGET inline __m256i EncodeComponent(__m256 d, __m256 length, __m256 reciprocal)
{
    const __m256 q0 = _mm256_mul_ps(d, reciprocal);
    const __m256 residual = _mm256_fnmadd_ps(q0, length, d);
    const __m256 quotient = _mm256_fmadd_ps(residual, reciprocal, q0);
    return _mm256_cvttps_epi32(
        _mm256_mul_ps(_mm256_set1_ps(127.0f), _mm256_sub_ps(_mm256_set1_ps(1.0f), quotient)));
}

// G, B, A of eight texels from their central differences, in bytes 1 to 3 of each lane.
HALCOSA_VECTOR_TARGET inline __m256i EncodeNormals8(__m256i dx, __m256i dy, __m256i dz)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 fx = _mm256_cvtepi32_ps(dx);
    const __m256 fy = _mm256_cvtepi32_ps(dy);
    const __m256 fz = _mm256_cvtepi32_ps(dz);
    // Squares of integers up to 255 and their sum are exact in float.
    const __m256 lengthSquared = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(fx, fx), _mm256_mul_ps(fy, fy)), _mm256_mul_ps(fz, fz));
    // A zero gradient takes length 1: its differences are 0, so are the quotients, which
    // encode as 127 like the flat normal. Any other sum is at least 1.
    const __m256 length = _mm256_sqrt_ps(_mm256_max_ps(lengthSquared, one));
    const __m256 reciprocal = _mm256_div_ps(one, length);
    const __m256i ex = EncodeComponent(fx, length, reciprocal);
    const __m256i ey = EncodeComponent(fy, length, reciprocal);
    const __m256i ez = EncodeComponent(fz, length, reciprocal);
    return _mm256_or_si256(_mm256_slli_epi32(ex, 8),
                           _mm256_or_si256(_mm256_slli_epi32(ey, 16), _mm256_slli_epi32(ez, 24)));
}

// Texels x to x + 7 of a row from the x neighbours xm, xp and the other four rows.
HALCOSA_VECTOR_TARGET inline void Avx2Texels8(const RowSet& rows, uint32_t x, __m256i xm,
                                              __m256i xp, uint8_t* out)
{
    const __m256i dy = _mm256_sub_epi32(Widen(rows.yPlus + x), Widen(rows.yMinus + x));
    const __m256i dz = _mm256_sub_epi32(Widen(rows.zPlus + x), Widen(rows.zMinus + x));
    const __m256i texels =
        _mm256_or_si256(Widen(rows.centre + x), EncodeNormals8(_mm256_sub_epi32(xp, xm), dy, dz));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * size_t(x)), texels);
}

// Texels x to x + 7 with both x neighbours inside the row: 1 <= x and x + 8 < width.
HALCOSA_VECTOR_TARGET inline void Avx2Interior8(const RowSet& rows, uint32_t x, uint8_t* out)
{
    Avx2Texels8(rows, x, Widen(rows.centre + x - 1), Widen(rows.centre + x + 1), out);
}

// Rows of 9 samples or more are done eight texels at a time; the two end blocks clamp their
// outer neighbour by repeating the end sample, and the last interior block may overlap texels
// already written (with the same values). Each sample is counted once. The histogram counts
// run between the vector steps, where the integer units are idle.
HALCOSA_VECTOR_TARGET void Avx2Row(const RowSet& rows, uint32_t width, uint8_t* out,
                                   HistogramCounter* counter)
{
    if (width < 9)
    {
        ScalarRow(rows, width, out, counter);
        return;
    }
    const uint8_t* centre = rows.centre;
    const __m256i first = Widen(centre);
    Avx2Texels8(rows, 0,
                _mm256_permutevar8x32_epi32(first, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)),
                Widen(centre + 1), out);
    counter->Count(centre, 8);

    const uint32_t end = width - 8;  // first texel of the right end block
    uint32_t x = 8;
    for (; x + 16 <= end; x += 16)
    {
        Avx2Interior8(rows, x, out);
        Avx2Interior8(rows, x + 8, out);
        counter->Count(centre + x, 16);
    }
    for (; x < end; x += 8)
    {
        Avx2Interior8(rows, std::min(x, width - 9), out);
        counter->Count(centre + x, std::min(x + 8, end) - x);
    }

    const __m256i last = Widen(centre + end);
    Avx2Texels8(rows, end, Widen(centre + end - 1),
                _mm256_permutevar8x32_epi32(last, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7)), out);
    const uint32_t counted = std::max(end, 8u);
    counter->Count(centre + counted, width - counted);
}

HALCOSA_VECTOR_TARGET void Avx2Normals(const int16_t* differences, size_t count, uint8_t* encoded)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        alignas(32) int32_t d[3][8];
        for (int lane = 0; lane < 8; ++lane)
            for (int c = 0; c < 3; ++c)
                d[c][lane] = differences[3 * (i + lane) + c];
        alignas(32) uint32_t texels[8];
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(texels),
            EncodeNormals8(_mm256_load_si256(reinterpret_cast<const __m256i*>(d[0])),
                           _mm256_load_si256(reinterpret_cast<const __m256i*>(d[1])),
                           _mm256_load_si256(reinterpret_cast<const __m256i*>(d[2]))));
        for (int lane = 0; lane < 8; ++lane)
            for (int c = 0; c < 3; ++c)
                encoded[3 * (i + lane) + c] = static_cast<uint8_t>(texels[lane] >> (8 * (c + 1)));
    }
    for (; i < count; ++i)
    {
        uint8_t texel[4];
        WriteTexel(texel, 0, differences[3 * i], differences[3 * i + 1], differences[3 * i + 2]);
        std::memcpy(encoded + 3 * i, texel + 1, 3);
    }
}

// GCC 12 takes the deliberately undefined vectors inside its AVX-512 intrinsics for
// uninitialised variables (its bug 105593); the warnings say nothing about this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same arithmetic on sixteen lanes, with the bytes moved by byte permutes. A sample b
// enters as the float 2^23 + b (b under the exponent bits of 2^23), so that the float
// difference of two samples is their exact integer difference. An encoded component leaves
// as 2^23 + e: adding 2^23 to 127 (1 - q), which is at least 0 since |q| <= 1, with rounding
// toward zero puts its truncation e into the low mantissa bits, where the permutes pick it
// up. Rows are done sixteen texels at a time: the first block takes its left neighbours from
// its own samples moved by one lane, the last block its right neighbours likewise, and
// masked loads and stores keep the last block inside the row, so every width takes this path.
#define HALCOSA_AVX512_TARGET                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,fma")))

// Byte indices of the permutes, one lane (four bytes) per texel. Bytes marked "any" are
// overwritten by the blend that follows.
struct PermuteIndices
{
    alignas(64) uint8_t spread[64];    // byte 0 of lane i: sample i
    alignas(64) uint8_t previous[64];  // byte 0 of lane i: sample max(i - 1, 0)
    alignas(64) uint8_t xy[64];  // lane i: any, G = byte 0 of x lane i, B = byte 0 of y lane i, any
    alignas(64) uint8_t rz[64];  // lane i: R = centre sample i, any, any, A = byte 0 of z lane i
};

constexpr PermuteIndices MakePermuteIndices()
{
    PermuteIndices p{};
    for (int i = 0; i < 16; ++i)
    {
        p.spread[4 * i] = uint8_t(i);
        p.previous[4 * i] = uint8_t(i > 0 ? i - 1 : 0);
        p.xy[4 * i + 1] = uint8_t(4 * i);
        p.xy[4 * i + 2] = uint8_t(64 + 4 * i);  // 64 and up: the second table
        p.rz[4 * i] = uint8_t(64 + i);
        p.rz[4 * i + 3] = uint8_t(4 * i);
    }
    return p;
}

constexpr PermuteIndices PERMUTE = MakePermuteIndices();
constexpr int32_t TWO_TO_23_BITS = 0x4B000000;

HALCOSA_AVX512_TARGET inline __m512i Indices(const uint8_t* table)
{
    return _mm512_load_si512(table);
}

// Sixteen bytes in the low quarter of a register.
HALCOSA_AVX512_TARGET inline __m512i Bytes16(const uint8_t* p)
{
    return _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Bytes outside the mask read nothing and hold 0.
HALCOSA_AVX512_TARGET inline __m512i Bytes16(const uint8_t* p, __mmask16 lanes)
{
    return _mm512_castsi128_si512(_mm_maskz_loadu_epi8(lanes, p));
}

// Lane i = 2^23 + the byte of `bytes` that byte 0 of index lane i names.
HALCOSA_AVX512_TARGET inline __m512 Spread(__m512i bytes, __m512i index)
{
    return _mm512_castsi512_ps(_mm512_mask_permutexvar_epi8(_mm512_set1_epi32(TWO_TO_23_BITS),
                                                            0x1111111111111111ull, index, bytes));
}

// 2^23 + e for one component. The quotient is the correctly rounded d / R of the plain
// arithmetic (see EncodeComponent); a division per component costs less here than the
// reciprocal with its correction.
HALCOSA_AVX512_TARGET inline __m512i EncodeComponent16(__m512 d, __m512 length)
{
    const __m512 quotient = _mm512_div_ps(d, length);
    const __m512 scaled =
        _mm512_mul_ps(_mm512_set1_ps(127.0f), _mm512_sub_ps(_mm512_set1_ps(1.0f), quotient));
    return _mm512_castps_si512(_mm512_add_round_ps(scaled, _mm512_set1_ps(8388608.0f),
                                                   _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

// Sixteen texels from the centre samples (bytes, lane i in byte i) and the differences; see
// EncodeNormals8. The squares and their sums are integers below 2^24, exact under FMA too.
HALCOSA_AVX512_TARGET inline __m512i EncodeTexels16(__m512i centre, __m512 dx, __m512 dy, __m512 dz)
{
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 lengthSquared =
        _mm512_fmadd_ps(dz, dz, _mm512_fmadd_ps(dy, dy, _mm512_mul_ps(dx, dx)));
    // A zero gradient takes length 1, so its quotients are 0 and encode as 127.
    const __m512 length = _mm512_sqrt_ps(_mm512_max_ps(lengthSquared, one));
    const __m512i ex = EncodeComponent16(dx, length);
    const __m512i ey = EncodeComponent16(dy, length);
    const __m512i ez = EncodeComponent16(dz, length);
    const __m512i gb = _mm512_permutex2var_epi8(ex, Indices(PERMUTE.xy), ey);
    const __m512i ra = _mm512_permutex2var_epi8(ez, Indices(PERMUTE.rz), centre);
    return _mm512_mask_blend_epi8(0x6666666666666666ull, ra, gb);  // bytes 1 and 2 from gb
}

// Sixteen texels from x on, given their samples and x neighbours; other rows read in `lanes`.
HALCOSA_AVX512_TARGET inline __m512i Avx512Texels16(const RowSet& rows, uint32_t x, __m512i centre,
                                                    __m512 xm, __m512 xp, __mmask16 lanes)
{
    const __m512i spread = Indices(PERMUTE.spread);
    const __m512 dy = _mm512_sub_ps(Spread(Bytes16(rows.yPlus + x, lanes), spread),
                                    Spread(Bytes16(rows.yMinus + x, lanes), spread));
    const __m512 dz = _mm512_sub_ps(Spread(Bytes16(rows.zPlus + x, lanes), spread),
                                    Spread(Bytes16(rows.zMinus + x, lanes), spread));
    return EncodeTexels16(centre, _mm512_sub_ps(xp, xm), dy, dz);
}

// The same with both x neighbours inside the row: 1 <= x and x + 16 < width.
HALCOSA_AVX512_TARGET inline __m512i Avx512Interior16(const RowSet& rows, uint32_t x)
{
    const __m512i spread = Indices(PERMUTE.spread);
    const __m512 dx = _mm512_sub_ps(Spread(Bytes16(rows.centre + x + 1), spread),
                                    Spread(Bytes16(rows.centre + x - 1), spread));
    const __m512 dy = _mm512_sub_ps(Spread(Bytes16(rows.yPlus + x), spread),
                                    Spread(Bytes16(rows.yMinus + x), spread));
    const __m512 dz = _mm512_sub_ps(Spread(Bytes16(rows.zPlus + x), spread),
                                    Spread(Bytes16(rows.zMinus + x), spread));
    return EncodeTexels16(Bytes16(rows.centre + x), dx, dy, dz);
}

// Lanes 0 to count - 1.
HALCOSA_AVX512_TARGET inline __mmask16 FirstLanes(uint32_t count)
{
    return static_cast<__mmask16>((1u << count) - 1);
}

// Byte 0 of lane i: min(i + 1, count - 1), the right neighbours of a row's last count samples.
HALCOSA_AVX512_TARGET inline __m512i NextIndices(uint32_t count)
{
    return _mm512_min_epi32(_mm512_add_epi32(Indices(PERMUTE.spread), _mm512_set1_epi32(1)),
                            _mm512_set1_epi32(int(count) - 1));
}

HALCOSA_AVX512_TARGET void Avx512Row(const RowSet& rowSet, uint32_t width, uint8_t* out,
                                     HistogramCounter* counter)
{
    // A copy the compiler can keep in registers: the histogram stores could alias rowSet.
    const RowSet rows = rowSet;
    const uint8_t* centre = rows.centre;
    {
        const uint32_t count = std::min(width, 16u);
        const __mmask16 lanes = FirstLanes(count);
        const __m512i samples = Bytes16(centre, lanes);
        const __m512 xm = Spread(samples, Indices(PERMUTE.previous));
        const __m512 xp = width > 16 ? Spread(Bytes16(centre + 1), Indices(PERMUTE.spread))
                                     : Spread(samples, NextIndices(count));
        _mm512_mask_storeu_epi32(out, lanes, Avx512Texels16(rows, 0, samples, xm, xp, lanes));
        counter->Count(centre, count);
    }
    uint32_t x = 16;
    // Two blocks at a time give the processor two independent chains of long latency.
    for (; x + 32 < width; x += 32)
    {
        const __m512i first = Avx512Interior16(rows, x);
        const __m512i second = Avx512Interior16(rows, x + 16);
        _mm512_storeu_si512(out + 4 * size_t(x), first);
        _mm512_storeu_si512(out + 4 * size_t(x) + 64, second);
        counter->Count(centre + x, 32);
    }
    for (; x + 16 < width; x += 16)
    {
        _mm512_storeu_si512(out + 4 * size_t(x), Avx512Interior16(rows, x));
        counter->Count(centre + x, 16);
    }
    if (x < width)
    {
        const uint32_t count = width - x;
        const __mmask16 lanes = FirstLanes(count);
        const __m512i samples = Bytes16(centre + x, lanes);
        const __m512 xm = Spread(Bytes16(centre + x - 1, lanes), Indices(PERMUTE.spread));
        const __m512 xp = Spread(samples, NextIndices(count));
        _mm512_mask_storeu_epi32(out + 4 * size_t(x), lanes,
                                 Avx512Texels16(rows, x, samples, xm, xp, lanes));
        counter->Count(centre + x, count);
    }
}

HALCOSA_AVX512_TARGET void Avx512Normals(const int16_t* differences, size_t count, uint8_t* encoded)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        alignas(64) int32_t d[3][16];
        for (int lane = 0; lane < 16; ++lane)
            for (int c = 0; c < 3; ++c)
                d[c][lane] = differences[3 * (i + lane) + c];
        alignas(64) uint32_t texels[16];
        _mm512_store_si512(texels, EncodeTexels16(_mm512_setzero_si512(),
                                                  _mm512_cvtepi32_ps(_mm512_load_si512(d[0])),
                                                  _mm512_cvtepi32_ps(_mm512_load_si512(d[1])),
                                                  _mm512_cvtepi32_ps(_mm512_load_si512(d[2]))));
        for (int lane = 0; lane < 16; ++lane)
            for (int c = 0; c < 3; ++c)
                encoded[3 * (i + lane) + c] = static_cast<uint8_t>(texels[lane] >> (8 * (c + 1)));
    }
    if (i < count)
        Avx2Normals(differences + 3 * i, count - i, encoded + 3 * i);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool HasAvx512()
{
    return HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vbmi");
}
#endif

// The kernel that runs for a request: the one asked for, or the next narrower one available.
TexelKernel ResolveKernel(TexelKernel kernel)
{
#if defined(HALCOSA_AVX2_KERNEL)
    if ((kernel == TexelKernel::Fastest || kernel == TexelKernel::Avx512) && HasAvx512())
        return TexelKernel::Avx512;
    if (kernel != TexelKernel::Scalar && HasAvx2())
        return TexelKernel::Avx2;
#else
    (void)kernel;
#endif
    return TexelKernel::Scalar;
}

using RowFunction = void (*)(const RowSet&, uint32_t, uint8_t*, HistogramCounter*);

RowFunction ChooseRow(TexelKernel kernel)
{
    switch (ResolveKernel(kernel))
    {
#if defined(HALCOSA_AVX2_KERNEL)
        case TexelKernel::Avx512: return Avx512Row;
        case TexelKernel::Avx2: return Avx2Row;
#endif
        default: return ScalarRow;
    }
}

// Texels of slice z from the slices z - 1, z, z + 1 (clamped by the caller).
void FillSlice(const uint8_t* previous, const uint8_t* current, const uint8_t* next,
               const TexelLayout& layout, uint32_t z, uint8_t* texels, RowFunction row,
               HistogramCounter* counter)
{
    const size_t w = layout.width;
    const uint32_t h = layout.height;
    for (uint32_t y = 0; y < h; ++y)
    {
        const RowSet rows = {current + w * y, current + w * (y > 0 ? y - 1 : 0),
                             current + w * (y + 1 < h ? y + 1 : h - 1), previous + w * y,
                             next + w * y};
        row(rows, layout.width, texels + layout.TexelOffset(0, y, z), counter);
    }
}

// Reads up to `count` bytes; what the stream does not have is 0.
void ReadSlice(std::istream& in, uint8_t* destination, size_t count)
{
    size_t got = 0;
    if (in.good())
    {
        in.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
        got = static_cast<size_t>(in.gcount());
    }
    std::memset(destination + got, 0, count - got);
}

constexpr size_t HUGE_PAGE = size_t(2) << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Description file
// ---------------------------------------------------------------------------

VolumeDescriptionStatus ParseVolumeDescription(std::istream& in, VolumeDescription* description)
{
    std::string line;
    // Comment lines only before the version line. An empty line, or a comment that ends the
    // file, is taken as the version line.
    do
    {
        std::getline(in, line);
    } while (!line.empty() && line[0] == '#' && in.good());

    {
        FieldReader fields(line);
        if (!fields.Unsigned(&description->version))
            return VolumeDescriptionStatus::VersionUnreadable;
        if (description->version != 1)
            return VolumeDescriptionStatus::VersionUnsupported;
    }

    if (!std::getline(in, line))
        return VolumeDescriptionStatus::UnexpectedEnd;
    {
        FieldReader fields(line);
        if (!fields.Unsigned(&description->width) || !fields.Unsigned(&description->height) ||
            !fields.Unsigned(&description->depth) || !fields.Unsigned(&description->components))
            return VolumeDescriptionStatus::SizeUnreadable;
        if (description->components == 0 || description->components > 2)
            return VolumeDescriptionStatus::BadComponents;
    }

    if (!std::getline(in, line))
        return VolumeDescriptionStatus::UnexpectedEnd;
    {
        FieldReader fields(line);
        if (!fields.Word(&description->type) || !fields.Word(&description->dataFile))
            return VolumeDescriptionStatus::TypeUnreadable;
        if (description->type != "RAW")
            return VolumeDescriptionStatus::UnsupportedType;
    }
    return VolumeDescriptionStatus::Ok;
}

std::string VolumeDescriptionMessage(VolumeDescriptionStatus status,
                                     const VolumeDescription& description, const std::string& name)
{
    switch (status)
    {
        case VolumeDescriptionStatus::Ok: return std::string();
        case VolumeDescriptionStatus::VersionUnreadable:
            return "Version number could not be read: " + name;
        case VolumeDescriptionStatus::VersionUnsupported:
            return "The Volume Texture Description file version '" +
                   std::to_string(description.version) + "' is not supported: " + name;
        case VolumeDescriptionStatus::UnexpectedEnd: return "Unexpected end of file: " + name;
        case VolumeDescriptionStatus::SizeUnreadable: return "Size data could not be read: " + name;
        case VolumeDescriptionStatus::BadComponents:
            return "The number of components must be 1 or 2: " + name;
        case VolumeDescriptionStatus::TypeUnreadable: return "File type could not be read: " + name;
        case VolumeDescriptionStatus::UnsupportedType:
            return "Unsuported image type '" + description.type + "': " + name;
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

VolumeLimitStatus CheckVolumeLimits(uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t components, uint64_t maxTextureSize)
{
    if (width == 0 || height == 0 || depth == 0)
        return VolumeLimitStatus::ZeroDimension;
    if (components == 2)
        return VolumeLimitStatus::TwoComponents;
    if (components != 1)
        return VolumeLimitStatus::UnsupportedComponents;
    // Each factor is below 2^32; check the running product before it could overflow 64 bits.
    uint64_t bytes = uint64_t(width) * height;
    if (bytes > std::numeric_limits<uint32_t>::max())
        return VolumeLimitStatus::SizeTooLarge;
    bytes *= depth;
    bytes *= components;
    if (bytes > std::numeric_limits<uint32_t>::max())
        return VolumeLimitStatus::SizeTooLarge;
    if (std::max({width, height, depth}) > maxTextureSize)
        return VolumeLimitStatus::TextureTooLarge;
    return VolumeLimitStatus::Ok;
}

std::string VolumeLimitMessage(VolumeLimitStatus status, uint32_t width, uint32_t height,
                               uint32_t depth, uint32_t components, uint64_t maxTextureSize,
                               const std::string& name)
{
    switch (status)
    {
        case VolumeLimitStatus::Ok: return std::string();
        case VolumeLimitStatus::ZeroDimension:
            return "The volume size " + Dimensions(width, height, depth) +
                   " has a dimension of 0: " + name;
        case VolumeLimitStatus::TwoComponents:
            return "Two-component data sets are not supported: " + name;
        case VolumeLimitStatus::UnsupportedComponents:
            return "The number of components must be 1 or 2: " + name;
        case VolumeLimitStatus::SizeTooLarge:
            return "The volume data of " + Dimensions(width, height, depth) + " x " +
                   std::to_string(components) + " bytes does not fit in 32 bits: " + name;
        case VolumeLimitStatus::TextureTooLarge:
            return "The volume size " + Dimensions(width, height, depth) +
                   " exceeds the largest 3D texture of the graphics driver (" +
                   std::to_string(maxTextureSize) + " texels per side): " + name;
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// Texel block
// ---------------------------------------------------------------------------

TexelLayout MakeTexelLayout(uint32_t width, uint32_t height, uint32_t depth)
{
    TexelLayout layout;
    layout.width = width;
    layout.height = height;
    layout.depth = depth;
    layout.side = std::max({width, height, depth});
    layout.x0 = (layout.side - width) / 2;
    layout.y0 = (layout.side - height) / 2;
    layout.z0 = (layout.side - depth) / 2;
    return layout;
}

TexelBlock::~TexelBlock()
{
    Free();
}

TexelBlock::TexelBlock(TexelBlock&& other) noexcept
{
    *this = std::move(other);
}

TexelBlock& TexelBlock::operator=(TexelBlock&& other) noexcept
{
    if (this != &other)
    {
        Free();
        std::swap(data, other.data);
        std::swap(size, other.size);
        std::swap(mapping, other.mapping);
        std::swap(mappingSize, other.mappingSize);
    }
    return *this;
}

bool TexelBlock::Allocate(uint64_t bytes)
{
    Free();
    if (bytes == 0)
        return true;
    if (bytes > std::numeric_limits<size_t>::max() / 2)
        return false;
#if defined(__linux__)
    if (bytes >= HUGE_PAGE)
    {
        // Anonymous pages arrive zeroed. Aligned to huge pages and marked for them, a fresh
        // block costs one fault per 2 MiB instead of one per 4 KiB.
        const size_t length = (static_cast<size_t>(bytes) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        const size_t total = length + HUGE_PAGE;
        void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        const uintptr_t aligned =
            (reinterpret_cast<uintptr_t>(p) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        mapping = p;
        mappingSize = total;
        data = reinterpret_cast<uint8_t*>(aligned);
        size = static_cast<size_t>(bytes);
        return true;
    }
#endif
    data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (data == nullptr)
        return false;
    size = static_cast<size_t>(bytes);
    return true;
}

void TexelBlock::Free()
{
#if defined(__linux__)
    if (mapping != nullptr)
        munmap(mapping, mappingSize);
    else
#endif
        std::free(data);
    data = nullptr;
    size = 0;
    mapping = nullptr;
    mappingSize = 0;
}

void FillTexelBlock(const uint8_t* samples, const TexelLayout& layout, uint8_t* texels,
                    uint32_t histogram[256], TexelKernel kernel)
{
    const RowFunction row = ChooseRow(kernel);
    const size_t slice = size_t(layout.width) * layout.height;
    HistogramCounter counter(layout.SampleCount());
    for (uint32_t z = 0; z < layout.depth; ++z)
    {
        const uint8_t* current = samples + slice * z;
        const uint8_t* previous = z > 0 ? current - slice : current;
        const uint8_t* next = z + 1 < layout.depth ? current + slice : current;
        FillSlice(previous, current, next, layout, z, texels, row, &counter);
    }
    counter.Total(histogram);
}

bool TexelKernelAvailable(TexelKernel kernel)
{
    return kernel == TexelKernel::Fastest || ResolveKernel(kernel) == kernel;
}

void EncodeNormals(const int16_t* differences, size_t count, uint8_t* encoded, TexelKernel kernel)
{
    switch (ResolveKernel(kernel))
    {
#if defined(HALCOSA_AVX2_KERNEL)
        case TexelKernel::Avx512: Avx512Normals(differences, count, encoded); return;
        case TexelKernel::Avx2: Avx2Normals(differences, count, encoded); return;
#endif
        default: break;
    }
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t texel[4];
        WriteTexel(texel, 0, differences[3 * i], differences[3 * i + 1], differences[3 * i + 2]);
        std::memcpy(encoded + 3 * i, texel + 1, 3);
    }
}

bool FillTexelBlockFromStream(std::istream& in, const TexelLayout& layout, uint8_t* texels,
                              uint32_t histogram[256], TexelKernel kernel)
{
    const RowFunction row = ChooseRow(kernel);
    const size_t slice = size_t(layout.width) * layout.height;
    // Slices z - 1, z and z + 1 in turn; slot z % 3 holds slice z.
    std::unique_ptr<uint8_t[]> ring(new (std::nothrow) uint8_t[3 * slice]);
    if (!ring)
        return false;
    uint8_t* slots[3] = {ring.get(), ring.get() + slice, ring.get() + 2 * slice};
    HistogramCounter counter(layout.SampleCount());
    ReadSlice(in, slots[0], slice);
    if (layout.depth > 1)
        ReadSlice(in, slots[1], slice);
    for (uint32_t z = 0; z < layout.depth; ++z)
    {
        const uint8_t* current = slots[z % 3];
        const uint8_t* previous = z > 0 ? slots[(z - 1) % 3] : current;
        const uint8_t* next = z + 1 < layout.depth ? slots[(z + 1) % 3] : current;
        FillSlice(previous, current, next, layout, z, texels, row, &counter);
        // Slice z - 1 is no longer needed: its slot takes slice z + 2.
        if (z + 2 < layout.depth)
            ReadSlice(in, slots[(z + 2) % 3], slice);
    }
    counter.Total(histogram);
    return true;
}

RawVolumeStatus ReadRawVolume(const std::string& path, const TexelLayout& layout, TexelBlock* block,
                              uint32_t histogram[256], TexelKernel kernel)
{
    if (IsDirectory(path))
        return RawVolumeStatus::CannotOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return RawVolumeStatus::CannotOpen;
    TexelBlock fresh;
    if (!fresh.Allocate(layout.BlockBytes()))
        return RawVolumeStatus::OutOfMemory;
    uint32_t counts[256];
    if (!FillTexelBlockFromStream(in, layout, fresh.Data(), counts, kernel))
        return RawVolumeStatus::OutOfMemory;
    *block = std::move(fresh);
    std::memcpy(histogram, counts, sizeof counts);
    return RawVolumeStatus::Ok;
}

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
    const TexelLayout layout = MakeTexelLayout(rawWidth, rawHeight, rawDepth);
    const GLsizei side = static_cast<GLsizei>(layout.side);
    const std::string tooLarge = "The graphics driver cannot hold a volume texture of " +
                                 Dimensions(layout.side, layout.side, layout.side) +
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
    switch (ReadRawVolume(path, layout, &block, counts))
    {
        case RawVolumeStatus::Ok: break;
        case RawVolumeStatus::CannotOpen:
            ShowError("The Volume Texture could not be opened: " + ToWx(path));
            return false;
        case RawVolumeStatus::OutOfMemory:
            ShowError(ToWx("Not enough memory for a volume texture of " +
                           Dimensions(layout.side, layout.side, layout.side) + " texels (" +
                           std::to_string(layout.BlockBytes()) + " bytes): " + reportName));
            return false;
    }

    // Errors left over from elsewhere must not be taken for a failed upload.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    // The new texture is made before the old one goes, so a refused upload changes nothing.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_3D, texture);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, side, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 block.Data());
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_3D, 0);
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
    return true;
}

void VolumeTexture::Bind(int unit)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    if (unit < 0 || unit >= units || boundUnit != -1)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_3D, textureName);
    boundUnit = unit;
}

void VolumeTexture::Unbind()
{
    if (boundUnit == -1)
        return;
    glActiveTexture(GL_TEXTURE0 + boundUnit);
    glBindTexture(GL_TEXTURE_3D, 0);
    boundUnit = -1;
}

int VolumeTexture::GetHistogram(unsigned int* destination, int count) const
{
    const int copied = std::max(0, std::min(count, 256));
    for (int i = 0; i < copied; ++i)
        destination[i] = histogram[i];
    return 256 - copied;
}
