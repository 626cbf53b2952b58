// The 256 colours of a GIF frame: median cut over the picture's own colours.
#include "MoviePalette.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{

// Reduces an RGB picture to at most 256 colours and one index per pixel. QuantizeToPalette counts
// the pixels in coarse colour bins, lists the occupied bins, and has SplitOne cut that list into
// boxes until there are 256 or none can be split. Each box's mean colour becomes a palette entry,
// and a second pass looks up every pixel's bin. Boxes are only ranges of the one shared list, so
// reordering must stay inside a box, and Measure must run again whenever a box's range changes.
constexpr int kBits = 5;
constexpr int kLevels = 1 << kBits;
constexpr int kBins = kLevels * kLevels * kLevels;

// Packs the top five bits of each channel, the first one highest: 255, 128, 8 become 31, 16, 1 and
// so bin 31 * 1024 + 16 * 32 + 1 = 32257.
int BinOf(const uint8_t* pixel)
{
    return ((pixel[0] >> (8 - kBits)) << (2 * kBits)) | ((pixel[1] >> (8 - kBits)) << kBits) |
           (pixel[2] >> (8 - kBits));
}

// Undoes BinOf for one channel: bin 32257 gives 31, 16 and 1 for channels 0, 1 and 2.
int Channel(int bin, int channel)
{
    return (bin >> ((2 - channel) * kBits)) & (kLevels - 1);
}

// The sums keep the full 8-bit values, so a mean colour is finer than the bins themselves.
struct Histogram
{
    std::vector<uint32_t> count = std::vector<uint32_t>(kBins, 0);
    std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(kBins);
};

// A box of histogram bins: [begin, end) in the shared list of occupied bins.
struct Box
{
    size_t begin = 0;
    size_t end = 0;
    uint64_t pixels = 0;
    int widest = 0;  // the channel with the largest range
    int range = 0;   // that range, in bins
};

void Measure(const std::vector<int>& bins, const Histogram& histogram, Box* box)
{
    int low[3] = {kLevels, kLevels, kLevels};
    int high[3] = {-1, -1, -1};
    box->pixels = 0;
    for (size_t i = box->begin; i < box->end; ++i)
    {
        box->pixels += histogram.count[size_t(bins[i])];
        for (int c = 0; c < 3; ++c)
        {
            low[c] = std::min(low[c], Channel(bins[i], c));
            high[c] = std::max(high[c], Channel(bins[i], c));
        }
    }
    // An empty box keeps range -1, since its high less low is -33; a single bin gives 0. Equal
    // ranges go to the earlier channel.
    box->range = -1;
    for (int c = 0; c < 3; ++c)
    {
        if (high[c] - low[c] > box->range)
        {
            box->range = high[c] - low[c];
            box->widest = c;
        }
    }
}

// Splits the box with the most pixels times range at its pixel median along its widest channel;
// false once no box holds two bins.
bool SplitOne(std::vector<int>& bins, const Histogram& histogram, std::vector<Box>& boxes)
{
    Box* best = nullptr;
    double bestScore = 0.0;
    for (Box& box : boxes)
    {
        // 1000 pixels over a range of 3 score 3000 and go before 400 pixels over a range of 7,
        // which score 2800.
        const double score = double(box.pixels) * box.range;
        if (box.end - box.begin > 1 && box.range > 0 && score > bestScore)
        {
            best = &box;
            bestScore = score;
        }
    }
    if (best == nullptr)
    {
        return false;
    }
    const int channel = best->widest;
    // Sorts only this box's stretch, so the ranges of the other boxes stay valid.
    std::sort(bins.begin() + long(best->begin), bins.begin() + long(best->end),
              [channel](int a, int b) { return Channel(a, channel) < Channel(b, channel); });
    // The first bin past half the pixels starts the second box; both keep at least one bin.
    uint64_t seen = 0;
    size_t cut = best->begin + 1;
    // Stopping before the last bin leaves one for the second box. Counts 10, 70, 20 cut after the
    // second bin, as 80 passes half of 100; counts 10, 20, 70 also cut there, because the loop
    // ends.
    for (size_t i = best->begin; i + 1 < best->end; ++i)
    {
        seen += histogram.count[size_t(bins[i])];
        cut = i + 1;
        if (seen * 2 >= best->pixels)
        {
            break;
        }
    }
    Box second;
    second.begin = cut;
    second.end = best->end;
    best->end = cut;
    Measure(bins, histogram, best);
    Measure(bins, histogram, &second);
    // Must come after the last use of best, because push_back may move the boxes it points into.
    boxes.push_back(second);
    return true;
}

}  // namespace

void QuantizeToPalette(const uint8_t* rgb, int width, int height, uint8_t* indices, int indexStride,
                       uint32_t palette[256])
{
    Histogram histogram;
    const size_t pixelCount = size_t(width) * size_t(height);
    for (size_t i = 0; i < pixelCount; ++i)
    {
        const uint8_t* pixel = rgb + 3 * i;
        const size_t bin = size_t(BinOf(pixel));
        ++histogram.count[bin];
        for (int c = 0; c < 3; ++c)
        {
            histogram.sum[bin][size_t(c)] += pixel[c];
        }
    }
    std::vector<int> bins;
    for (int bin = 0; bin < kBins; ++bin)
    {
        if (histogram.count[size_t(bin)] != 0)
        {
            bins.push_back(bin);
        }
    }
    std::vector<Box> boxes(1);
    boxes[0].end = bins.size();
    Measure(bins, histogram, &boxes[0]);
    while (boxes.size() < 256 && SplitOne(bins, histogram, boxes))
    {
    }

    std::vector<uint8_t> indexOfBin(kBins, 0);
    // Entries beyond the last box stay opaque black.
    std::fill(palette, palette + 256, 0xFF000000u);
    for (size_t b = 0; b < boxes.size(); ++b)
    {
        uint64_t sum[3] = {0, 0, 0};
        for (size_t i = boxes[b].begin; i < boxes[b].end; ++i)
        {
            const size_t bin = size_t(bins[i]);
            // Fits a byte, as there are at most 256 boxes.
            indexOfBin[bin] = uint8_t(b);
            for (int c = 0; c < 3; ++c)
            {
                sum[c] += histogram.sum[bin][size_t(c)];
            }
        }
        // Keeps the division valid for a picture without pixels, whose single box is empty.
        const uint64_t n = std::max<uint64_t>(boxes[b].pixels, 1);
        uint32_t colour = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
        {
            // Adding n / 2 rounds to nearest: a sum of 301 over 2 pixels gives 151. The first
            // channel lands in bits 16 to 23.
            colour |= uint32_t((sum[c] + n / 2) / n) << ((2 - c) * 8);
        }
        palette[b] = colour;
    }
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = rgb + size_t(y) * size_t(width) * 3;
        // Source rows are packed, while output rows lie indexStride bytes apart; bytes past width
        // are left alone.
        uint8_t* out = indices + size_t(y) * size_t(indexStride);
        for (int x = 0; x < width; ++x)
        {
            out[x] = indexOfBin[size_t(BinOf(row + 3 * x))];
        }
    }
}
