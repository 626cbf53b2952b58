// The three slice views of a data set in display order: which samples a view's pixels show and
// in which orientation, the letters at its sides, the robust grey window, distances, and the
// first visible point along a ray.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The display frame of a loaded data set: x = the patient's Left, y = Superior, z = Anterior
// (a ".vt" data set's own x, y, z). Samples are stored x fastest, then y, then z.
enum class SliceAxis
{
    Axial,    // a plane of constant y, seen from above, anterior up, the patient's left on the left
    Coronal,  // constant z, seen from the front, superior up, the patient's left on the right
    Sagittal,  // constant x, seen from the patient's left, superior up, anterior on the left
};

// How one view lays a slice out. Pixel (column, row), row 0 at the top, shows the sample whose
// display coordinate along columnAxis is column (or count - 1 - column when columnsFlipped)
// and along rowAxis is row (or count - 1 - row when rowsFlipped); the slice number is the
// coordinate along sliceAxis.
struct SliceFrame
{
    SliceAxis view = SliceAxis::Axial;
    uint32_t sliceAxis = 1;
    uint32_t columnAxis = 0;
    uint32_t rowAxis = 2;
    bool columnsFlipped = true;
    bool rowsFlipped = true;
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint32_t slices = 0;
    // Millimetres a pixel covers across and down: drawn at this aspect, non-square voxels
    // keep their true proportions.
    double columnSpacing = 1.0;
    double rowSpacing = 1.0;
    // The letters of the sides, in the order left, right, top, bottom ("R", "L", "S", ...).
    std::array<const char*, 4> sideLetters = {"L", "R", "A", "P"};
};

// The frame of a view of a data set of dims samples (display x, y, z) and spacing millimetres
// between samples. A spacing that is not a positive finite number counts as 1.
SliceFrame MakeSliceFrame(SliceAxis view, const std::array<uint32_t, 3>& dims,
                          const std::array<double, 3>& spacing);

// The display coordinates of the sample at pixel (column, row) of slice `slice`; every
// argument must lie inside the frame.
std::array<uint32_t, 3> SampleAtPixel(const SliceFrame& frame, uint32_t slice, uint32_t column,
                                      uint32_t row);

// Where a sample (display coordinates inside the data set) shows in a view: slice, column, row.
std::array<uint32_t, 3> PixelOfSample(const SliceFrame& frame,
                                      const std::array<uint32_t, 3>& sample);

// Copies slice `slice` of samples (dims[0] x dims[1] x dims[2] values of T, x fastest) into out,
// columns x rows values, row 0 first. A slice outside the frame leaves out empty.
template <typename T>
void ExtractSlice(const SliceFrame& frame, uint32_t slice, const T* samples,
                  const std::array<uint32_t, 3>& dims, std::vector<T>& out);

// A grey window over data values: level at its centre, width from black to white (> 0).
struct GreyWindow
{
    double level = 127.5;
    double width = 255.0;
};

// The grey of a data value through the window, 0 to 255 (values beyond the window clamped).
uint8_t GreyOf(const GreyWindow& window, double value);

// The window from the lowLevel to the highLevel share of the values a histogram counts:
// counts[i] values lie in the bin [minimum + i d, minimum + (i + 1) d), d = (maximum -
// minimum) / bins, the two ends taken at bin edges. An empty histogram, or one whose share
// spans nothing, gives the whole range (and width 1 when the range is one value).
GreyWindow RobustWindow(const uint32_t* counts, size_t bins, double minimum, double maximum,
                        double lowShare = 0.01, double highShare = 0.99);

// The distance in millimetres between the centres of two samples (display coordinates).
double SampleDistance(const std::array<uint32_t, 3>& a, const std::array<uint32_t, 3>& b,
                      const std::array<double, 3>& spacing);

// The samples along the straight line between the centres of two samples, one per step of at
// most one sample along every axis, both ends included: the values of a profile.
std::vector<std::array<uint32_t, 3>> SamplesAlongLine(const std::array<uint32_t, 3>& a,
                                                      const std::array<uint32_t, 3>& b);

// The first visible point along a ray through a data set of 8-bit samples in display order:
// starting at `origin` (in sample coordinates, sample (x, y, z) centred at x + 0.5, ...) and
// going along `direction` (any length but 0) in steps of `step` samples, the sample nearest to
// each point of the ray inside the data set is classified by `opacity` (an opacity per value
// for one step, as a drawn slice composites it) and composited front to back; the point where
// the accumulated opacity first reaches `threshold` gives the sample returned. No sample when
// the ray leaves the data set first, misses it, or the step is not a positive number.
std::optional<std::array<uint32_t, 3>>
FirstVisibleSample(const uint8_t* samples, const std::array<uint32_t, 3>& dims,
                   const std::array<double, 3>& origin, const std::array<double, 3>& direction,
                   double step, const float opacity[256], double threshold = 0.5);
// The same within the part [lower, upper] of the data set (sample coordinates, held to [0,
// dims]): a cropped view shows nothing outside it.
std::optional<std::array<uint32_t, 3>>
FirstVisibleSampleWithin(const uint8_t* samples, const std::array<uint32_t, 3>& dims,
                         const std::array<double, 3>& lower, const std::array<double, 3>& upper,
                         const std::array<double, 3>& origin,
                         const std::array<double, 3>& direction, double step,
                         const float opacity[256], double threshold = 0.5);

// Where a slice lies in a view of width x height pixels: scaled as large as fits with the
// pixels at their physical aspect, centred. A sample's pixel covers [left + column x
// pixelWidth, ... + pixelWidth) across and the same down from top. Nothing fits (pixel sizes
// 0) for an empty frame or view.
struct SliceFit
{
    double left = 0.0;
    double top = 0.0;
    double pixelWidth = 0.0;
    double pixelHeight = 0.0;
};
SliceFit FitSlice(const SliceFrame& frame, int width, int height);

// The slice pixel under view point (x, y); false outside the slice.
bool PixelAtPoint(const SliceFrame& frame, const SliceFit& fit, double x, double y,
                  uint32_t& column, uint32_t& row);
