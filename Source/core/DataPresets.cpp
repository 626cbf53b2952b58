// Presets placed on the loaded data: the ".preset" reader, the histogram's landmarks and the
// placement of a preset's points onto data values.
#include "DataPresets.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "TextInput.h"

namespace
{

const char CHANNEL_NAMES[4] = {'r', 'g', 'b', 'a'};
// Points a preset's channel may hold: enough for any hand-made curve, and a damaged count
// cannot make the reader reserve much.
const int MAX_PRESET_POINTS = 256;

// The next line that is not a comment or blank, false at the end.
bool NextLine(std::istream& in, std::string* line)
{
    for (size_t skipped = 0; skipped <= MAX_SKIPPED_LINES && ReadLine(in, line) == LineStatus::Line;
         ++skipped)
    {
        const size_t start = line->find_first_not_of(" \t\r");
        if (start != std::string::npos && (*line)[start] != '#')
            return true;
    }
    return false;
}

// The `count` point lines of a section, positions never decreasing, values in 0..1.
bool ReadPoints(std::istream& in, int count, std::vector<PresetPoint>* points)
{
    std::string line;
    points->clear();
    for (int i = 0; i < count; ++i)
    {
        if (!NextLine(in, &line))
            return false;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        PresetPoint point{0.0, 0.0f};
        if (!(fields >> point.position >> point.value) || !std::isfinite(point.position) ||
            !(point.value >= 0.0f && point.value <= 1.0f))
            return false;
        if (!points->empty() && point.position < points->back().position)
            return false;
        points->push_back(point);
    }
    return true;
}

bool ReadSection(std::istream& in, char name, std::vector<PresetPoint>* points)
{
    std::string line;
    if (!NextLine(in, &line))
        return false;
    std::istringstream header(line);
    header.imbue(std::locale::classic());
    char read = 0;
    int count = 0;
    if (!(header >> read >> count) || read != name || count < 1 || count > MAX_PRESET_POINTS)
        return false;
    return ReadPoints(in, count, points);
}

// The optional "gradient <count>" section after the channels: magnitudes 0..255 as whole
// numbers, a usable curve. True, leaving *gradient empty, at the end of the file.
bool ReadGradientSection(std::istream& in, std::vector<PlotPoint>* gradient)
{
    gradient->clear();
    std::string line;
    if (!NextLine(in, &line))
        return true;
    std::istringstream header(line);
    header.imbue(std::locale::classic());
    std::string word, rest;
    int count = 0;
    if (!(header >> word >> count) || word != "gradient" || count < 1 ||
        count > MAX_PRESET_POINTS || (header >> rest))
        return false;
    std::vector<PresetPoint> points;
    if (!ReadPoints(in, count, &points) || NextLine(in, &line))
        return false;
    for (const PresetPoint& point : points)
    {
        if (!(point.position >= 0.0 && point.position <= 255.0) ||
            std::floor(point.position) != point.position)
            return false;
        gradient->push_back(PlotPoint{point.value, static_cast<uint8_t>(point.position)});
    }
    if (IsUsableChannel(*gradient))
        return true;
    gradient->clear();
    return false;
}

// The channel's value at a position: linear between its points, the last of a step, the end
// values beyond the ends.
float ValueAt(const std::vector<PresetPoint>& points, double position)
{
    size_t i = points.size();
    while (i > 0 && points[i - 1].position > position)
        --i;
    if (i == 0)
        return points.front().value;
    const PresetPoint& p0 = points[i - 1];
    if (i == points.size() || p0.position == position)
        return p0.value;
    const PresetPoint& p1 = points[i];
    const double t = (position - p0.position) / (p1.position - p0.position);
    return static_cast<float>(p0.value + (p1.value - p0.value) * t);
}

// The Hounsfield units that data values 0 and 255 stand for.
void HounsfieldEnds(const DataValueScale& range, double* low, double* high)
{
    *low = range.mapped ? range.minimum : -1024.0;
    *high = range.mapped ? range.maximum : 3071.0;
}

// Histogram positions -1, 0, 1, 2, 3 and the data values they stand for.
const double ANCHOR_POSITIONS[5] = {-1.0, 0.0, 1.0, 2.0, 3.0};

void Anchors(const HistogramLandmarks& landmarks, double values[5])
{
    values[0] = 0.0;
    values[1] = landmarks.background;
    values[2] = landmarks.peak;
    values[3] = landmarks.bright;
    values[4] = 255.0;
}

// The position on the preset's scale that data value d stands for (the inverse of DataValueOf).
double PositionOf(PresetScale scale, double d, const DataValueScale& range,
                  const HistogramLandmarks& landmarks)
{
    switch (scale)
    {
        case PresetScale::DataValues: return d;
        case PresetScale::Hounsfield:
        {
            double low = 0.0, high = 0.0;
            HounsfieldEnds(range, &low, &high);
            return low + d / 255.0 * (high - low);
        }
        case PresetScale::Histogram:
        {
            double values[5];
            Anchors(landmarks, values);
            for (int k = 0; k < 4; ++k)
                if (d <= values[k + 1])
                {
                    const double span = values[k + 1] - values[k];
                    const double t = span > 0.0 ? (d - values[k]) / span : 0.0;
                    return ANCHOR_POSITIONS[k] + t;
                }
            return ANCHOR_POSITIONS[4];
        }
    }
    return d;
}

}  // namespace

bool ReadPresetDefinition(std::istream& in, PresetDefinition* definition)
{
    std::string line;
    if (!NextLine(in, &line))
        return false;
    std::istringstream fields(line);
    std::string keyword, scale, rest;
    if (!(fields >> keyword >> scale) || keyword != "scale" || (fields >> rest))
        return false;
    if (scale == "data")
        definition->scale = PresetScale::DataValues;
    else if (scale == "hounsfield")
        definition->scale = PresetScale::Hounsfield;
    else if (scale == "histogram")
        definition->scale = PresetScale::Histogram;
    else
        return false;
    for (int c = 0; c < 4; ++c)
        if (!ReadSection(in, CHANNEL_NAMES[c], &definition->channels[c]))
            return false;
    return ReadGradientSection(in, &definition->gradient);
}

HistogramLandmarks FindLandmarks(const unsigned int* counts)
{
    HistogramLandmarks landmarks;
    double total = 0.0, weighted = 0.0;
    for (int d = 0; d < 256; ++d)
    {
        total += counts[d];
        weighted += static_cast<double>(d) * counts[d];
    }
    if (total == 0.0)
    {
        landmarks.background = 64;
        return landmarks;
    }

    // Otsu's threshold: the split that makes the two classes' means lie furthest apart,
    // weighted by their sizes.
    double below = 0.0, belowWeighted = 0.0, best = -1.0;
    for (int t = 0; t < 255; ++t)
    {
        below += counts[t];
        belowWeighted += static_cast<double>(t) * counts[t];
        const double above = total - below;
        if (below == 0.0 || above == 0.0)
            continue;
        const double difference = belowWeighted / below - (weighted - belowWeighted) / above;
        const double between = below * above * difference * difference;
        if (between > best)
        {
            best = between;
            landmarks.background = t;
        }
    }
    if (best < 0.0)  // every sample at one data value
        landmarks.background = 0;
    const int background = landmarks.background;

    // The peak on counts smoothed over five bins, leaving out saturated samples at 255.
    double bestCount = 0.0;
    landmarks.peak = -1;
    for (int d = background + 1; d < 255; ++d)
    {
        double sum = 0.0;
        for (int k = std::max(background + 1, d - 2); k <= std::min(254, d + 2); ++k)
            sum += counts[k];
        if (sum > bestCount)
        {
            bestCount = sum;
            landmarks.peak = d;
        }
    }
    if (landmarks.peak < 0)
        landmarks.peak = std::min(255, background + std::max(1, (255 - background) / 2));

    double aboveBackground = 0.0;
    for (int d = background + 1; d < 256; ++d)
        aboveBackground += counts[d];
    landmarks.bright = 255;
    double running = 0.0;
    for (int d = background + 1; d < 256 && aboveBackground > 0.0; ++d)
    {
        running += counts[d];
        if (running >= 0.995 * aboveBackground)
        {
            landmarks.bright = d;
            break;
        }
    }
    landmarks.bright = std::min(255, std::max(landmarks.bright, landmarks.peak + 1));
    return landmarks;
}

double DataValueOf(PresetScale scale, double position, const DataValueScale& range,
                   const HistogramLandmarks& landmarks)
{
    double d = position;
    switch (scale)
    {
        case PresetScale::DataValues: break;
        case PresetScale::Hounsfield:
        {
            double low = 0.0, high = 0.0;
            HounsfieldEnds(range, &low, &high);
            d = high > low ? (position - low) / (high - low) * 255.0 : 0.0;
            break;
        }
        case PresetScale::Histogram:
        {
            double values[5];
            Anchors(landmarks, values);
            // The segment that holds the position; the end segments go on beyond -1 and 3.
            int k = 0;
            while (k < 3 && position > ANCHOR_POSITIONS[k + 1])
                ++k;
            d = values[k] + (position - ANCHOR_POSITIONS[k]) * (values[k + 1] - values[k]);
            break;
        }
    }
    // NaN (from an infinite range) counts as 0.
    return d > 0.0 ? std::min(d, 255.0) : 0.0;
}

TransferChannels PlacePreset(const PresetDefinition& preset, const DataValueScale& range,
                             const unsigned int* counts)
{
    const HistogramLandmarks landmarks = FindLandmarks(counts);
    // Where the mapping from positions bends: between these the channels stay straight lines.
    std::vector<int> bends;
    if (preset.scale == PresetScale::Histogram)
        bends = {landmarks.background, landmarks.peak, landmarks.bright};

    std::vector<PlotPoint>* placed[4];
    TransferChannels channels;
    placed[0] = &channels.red;
    placed[1] = &channels.green;
    placed[2] = &channels.blue;
    placed[3] = &channels.alpha;
    for (int c = 0; c < 4; ++c)
    {
        const std::vector<PresetPoint>& points = preset.channels[c];
        std::vector<PlotPoint>& out = *placed[c];
        const auto valueAtDataValue = [&](int d)
        { return ValueAt(points, PositionOf(preset.scale, d, range, landmarks)); };
        out.push_back(PlotPoint{valueAtDataValue(0), 0});
        size_t bend = 0;
        for (const PresetPoint& point : points)
        {
            const int d = static_cast<int>(
                std::lround(DataValueOf(preset.scale, point.position, range, landmarks)));
            if (d <= 0 || d >= 255)
                continue;
            for (; bend < bends.size() && bends[bend] < d; ++bend)
                if (bends[bend] > out.back().dataValue)
                    out.push_back(PlotPoint{valueAtDataValue(bends[bend]),
                                            static_cast<uint8_t>(bends[bend])});
            out.push_back(PlotPoint{point.value, static_cast<uint8_t>(d)});
        }
        for (; bend < bends.size(); ++bend)
            if (bends[bend] > out.back().dataValue && bends[bend] < 255)
                out.push_back(
                    PlotPoint{valueAtDataValue(bends[bend]), static_cast<uint8_t>(bends[bend])});
        out.push_back(PlotPoint{valueAtDataValue(255), 255});
    }
    return channels;
}
