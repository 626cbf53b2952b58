// The vector and scalar kernels that turn rows of 8-bit samples into texels (value and encoded
// gradient normal) and count them into the histogram.
#include "TexelKernels.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HALCOSA_AVX2_KERNEL 1
#endif

namespace
{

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

}  // namespace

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
