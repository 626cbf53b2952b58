// The ".plot" transfer-function file: four sections, one per channel, as plain text.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "TransferFunction.h"

// ".plot" files, without any file or window: four sections "<tag> <count>" followed by count
// lines "<dataValue> <value>", tags r, g, b, a. The reader accepts any section order, repeated
// sections (the last wins), blank lines, CR LF line ends, a count right after the tag and a
// UTF-8 byte-order mark before the first line. A header line longer than MAX_HEADER_LINE_BYTES,
// or more than MAX_SKIPPED_LINES blank lines in a row, fail the read at once.
// It succeeds only when all four channels were read and each is usable: at least one point,
// first at data value 0, last at 255, data values never decreasing. On failure the four
// output channels are left untouched.
bool ReadPlotChannels(std::istream& in, std::vector<PlotPoint>& red, std::vector<PlotPoint>& green,
                      std::vector<PlotPoint>& blue, std::vector<PlotPoint>& alpha);
// Opens and reads the ".plot" file at path into *channels (as ReadPlotChannels, with the
// period as decimal separator whatever the locale). False with the user's message in *message
// when the file cannot be opened, is not a regular file or is improperly formatted; *channels is
// then untouched.
bool ReadPlotFile(const std::string& path, TransferChannels* channels, std::string* message);
void WritePlotChannels(std::ostream& out, const std::vector<PlotPoint>& red,
                       const std::vector<PlotPoint>& green, const std::vector<PlotPoint>& blue,
                       const std::vector<PlotPoint>& alpha);

// The point lines "<dataValue> <value>" of one channel, without its header.
void WritePlotChannel(std::ostream& out, const std::vector<PlotPoint>& points);
// Appends up to count points read as "<integer> <float>" tokens (the integer's low 8 bits
// become the data value); true when all count points were read, false at the first failed
// read, the points before it staying appended.
bool ReadPlotChannel(std::istream& in, std::vector<PlotPoint>& points, int count);
