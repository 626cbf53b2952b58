// A slice view into a PNG: the samples of one slice, grey, at square pixels.
#include "SliceRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LoadedDataSet.h"
#include "Downsample.h"
#include "PngFile.h"

namespace
{

// Turns one slice of a data set into a grey picture in a single pass: the data set is read, a
// frame is derived from the chosen axis, the dimensions and the spacing, and the slice's samples
// are filled into a buffer. Each output pixel then looks up one sample and passes it through the
// grey window. Reading, the slice number and writing are each checked in turn, and a failure
// returns 1 before the later steps run.
const char* ViewName(SliceAxis axis)
{
    switch (axis)
    {
        case SliceAxis::Axial: return "axial";
        case SliceAxis::Coronal: return "coronal";
        case SliceAxis::Sagittal: return "sagittal";
    }
    return "";
}

}  // namespace

int RunSliceRender(const RenderOptions& options)
{
    LoadedDataSet dataSet;
    std::string error;
    if (!ReadDataSet(options.dataSet, LoadMemoryBudget(), &dataSet, &error))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n", error.c_str());
        return 1;
    }
    const SliceSource& source = dataSet.samples;
    const SliceFrame frame = MakeSliceFrame(options.sliceAxis, source.Dims(), source.Spacing());
    // A negative number selects the middle slice: 10 slices give 5, a single slice gives 0. The
    // number stays 64 bits wide until it has passed the check below, so narrowing it cannot fold a
    // huge number into range.
    const int64_t slice = options.sliceNumber < 0 ? frame.slices / 2 : options.sliceNumber;
    if (slice >= frame.slices)
    {
        std::fprintf(stderr,
                     "HalcosaRendering: --slice %s:%lld: the data set has %u %s slices, "
                     "numbered 0 to %u\n",
                     ViewName(options.sliceAxis), static_cast<long long>(slice), frame.slices,
                     ViewName(options.sliceAxis), frame.slices - 1);
        return 1;
    }
    std::vector<float> values;
    source.FillSlice(frame, static_cast<uint32_t>(slice), values);
    const GreyWindow window = options.windowGiven ? options.window : source.DefaultWindow();

    // One pixel a sample where the two spacings agree; otherwise square pixels of the smaller
    // spacing, each showing the sample whose cell holds its centre.
    const double pixel = std::min(frame.columnSpacing, frame.rowSpacing);
    const bool square = frame.columnSpacing == frame.rowSpacing;
    // With 100 columns at spacing 0.5 and 40 rows at 2.0, pixel is 0.5, so the picture is 100 wide
    // and 160 high.
    const uint32_t width =
        square ? frame.columns
               : std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(
                                           frame.columns * frame.columnSpacing / pixel)));
    const uint32_t height =
        square ? frame.rows
               : std::max<uint32_t>(
                     1, static_cast<uint32_t>(std::lround(frame.rows * frame.rowSpacing / pixel)));
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
    {
        // The pixel's centre is scaled to a row: with 40 rows over 160 pixels, y = 3 gives 0.875,
        // row 0, and y = 4 gives 1.125, row 1.
        const uint32_t row = std::min<uint32_t>(
            frame.rows - 1, static_cast<uint32_t>((y + 0.5) * frame.rows / height));
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t column = std::min<uint32_t>(
                frame.columns - 1, static_cast<uint32_t>((x + 0.5) * frame.columns / width));
            grey[x + static_cast<size_t>(width) * y] =
                GreyOf(window, values[column + static_cast<size_t>(frame.columns) * row]);
        }
    }
    if (!WriteGreyPng(options.output, grey.data(), width, height, &error))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
