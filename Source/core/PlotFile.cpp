// The ".plot" transfer-function file: reading and writing the four channels as text.
#include "PlotFile.h"

#include <locale>
#include <sstream>
#include <string>

#include "FileAccess.h"
#include "TextInput.h"

namespace
{

// The count in the header must equal the point lines that follow, because ReadPlotChannels
// consumes exactly that many points before it looks for the next header.
void WriteSection(std::ostream& out, char tag, const std::vector<PlotPoint>& points)
{
    out << tag << ' ' << points.size() << '\n';
    WritePlotChannel(out, points);
}

}  // namespace

bool ReadPlotChannels(std::istream& in, std::vector<PlotPoint>& red, std::vector<PlotPoint>& green,
                      std::vector<PlotPoint>& blue, std::vector<PlotPoint>& alpha)
{
    // Sections are gathered here and swapped into the outputs only once all four have passed,
    // which is how a failed read leaves the caller's channels as they were.
    std::vector<PlotPoint> channels[4];
    std::string line;
    bool first = true;
    size_t blank = 0;
    for (;;)
    {
        const LineStatus status = ReadLine(in, &line);
        if (status == LineStatus::End)
            break;
        if (status == LineStatus::TooLong)
            return false;
        if (first)
            StripByteOrderMark(&line);
        first = false;
        if (line.empty() || line[0] == '\n' || line[0] == '\r')
        {
            // ReadPlotChannel stops right after a section's last value, so the rest of that line
            // arrives here as a blank one and counts toward the limit.
            if (++blank > MAX_SKIPPED_LINES)
                return false;
            continue;
        }
        blank = 0;

        // Only the tag and count are taken from this line; anything after them is dropped, so the
        // points must start on the next line. As the tag is a single char, "r256" parses like "r
        // 256".
        std::istringstream header(line);
        header.imbue(std::locale::classic());
        char tag = 0;
        int count = 0;
        // A count of 0 gets past this test but fails below, where the channel is still empty.
        if (!(header >> tag >> count) || count < 0)
            return false;

        int index = -1;
        switch (tag)
        {
            case 'r': index = 0; break;
            case 'g': index = 1; break;
            case 'b': index = 2; break;
            case 'a': index = 3; break;
            default: return false;
        }

        // A repeated section replaces the earlier one. The count is not trusted for
        // allocation: points are appended as they are actually read.
        std::vector<PlotPoint>& channel = channels[index];
        channel.clear();
        const bool complete = ReadPlotChannel(in, channel, count);
        if (channel.empty() || !complete || !IsUsableChannel(channel))
            return false;
    }
    // A missing section leaves its channel empty.
    for (const std::vector<PlotPoint>& channel : channels)
        if (channel.empty())
            return false;

    red.swap(channels[0]);
    green.swap(channels[1]);
    blue.swap(channels[2]);
    alpha.swap(channels[3]);
    return true;
}

void WritePlotChannels(std::ostream& out, const std::vector<PlotPoint>& red,
                       const std::vector<PlotPoint>& green, const std::vector<PlotPoint>& blue,
                       const std::vector<PlotPoint>& alpha)
{
    WriteSection(out, 'r', red);
    WriteSection(out, 'g', green);
    WriteSection(out, 'b', blue);
    WriteSection(out, 'a', alpha);
}

void WritePlotChannel(std::ostream& out, const std::vector<PlotPoint>& points)
{
    // Without the cast to int the stream would write the uint8_t as a character, not as digits.
    for (const PlotPoint& point : points)
        out << static_cast<int>(point.dataValue) << " " << point.value << "\n";
}

bool ReadPlotChannel(std::istream& in, std::vector<PlotPoint>& points, int count)
{
    for (int i = 0; i < count; ++i)
    {
        int dataValue = 0;
        float value = 0.0f;
        if (!(in >> dataValue >> value))
            return false;
        // Out-of-range integers wrap: 256 becomes 0 and -1 becomes 255. A wrapped value that
        // breaks the ascending order is then refused by IsUsableChannel in ReadPlotChannels.
        points.push_back(PlotPoint{value, static_cast<uint8_t>(dataValue & 0xFF)});
    }
    return true;
}

bool ReadPlotFile(const std::string& path, TransferChannels* channels, std::string* message)
{
    RegularFileStream file;
    if (!OpenTextFile(path, &file, message))
        return false;
    // Parsed into locals, so *channels is assigned only after the whole file has been accepted.
    std::vector<PlotPoint> red, green, blue, alpha;
    if (!ReadPlotChannels(file, red, green, blue, alpha))
    {
        *message = "The plot file '" + path + "' is improperly formatted.";
        return false;
    }
    *channels =
        TransferChannels{std::move(red), std::move(green), std::move(blue), std::move(alpha)};
    return true;
}
