// The ".htf" transfer-function file: reading, writing and the messages of a failed read.
#include "TransferFile.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "FileAccess.h"
#include "PlotFile.h"
#include "TextInput.h"

namespace
{

// Reads and writes transfer functions as text: a header line, then curve sections of a count and
// that many points, and widgets of one line each. Lines come from one reader that skips blanks and
// comments, and each is parsed by its own stream, so a number missing from a line cannot be taken
// from the next. Parsed data gathers in locals and is handed over at the end; the first failure
// returns a status and line for the user's message. The functions that take a path pick the format
// by the name's ending. These names stand in the order of the curves array, the optional gradient
// last.
const char* const CURVE_NAMES[5] = {"red", "green", "blue", "alpha", "gradient"};

// Leaves the version at its default; the one caller that reports a version sets it afterwards.
TransferFileReport Fail(TransferFileStatus status, int line, const std::string& word = "")
{
    TransferFileReport report;
    report.status = status;
    report.line = line;
    report.word = word;
    return report;
}

// The first character that is not white space decides: "  # note" is skipped, while "red 2 # note"
// is not and later fails as a count with something after it. Counting '\r' as white space lets
// files with "\r\n" line ends through.
bool Blank(const std::string& line)
{
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c == '#';
    return true;
}

// The stream of one line, in the classic locale.
std::istringstream LineStream(const std::string& line)
{
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    return in;
}

// Nothing but white space left.
bool AtEnd(std::istringstream& in)
{
    // Takes a word off the stream if there is one, so this has to be the last check of a line.
    std::string rest;
    return !(in >> rest);
}

bool Within(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Reads lines, skipping blank and comment lines; false at the end. A line too long, or too
// many skipped lines in a row, sets *failed.
bool NextLine(std::istream& in, std::string* line, int* number, bool* first, bool* failed)
{
    // Local to the call, so the cap applies to one unbroken run of skipped lines and starts afresh
    // after each line returned.
    size_t skipped = 0;
    for (;;)
    {
        // The end of the input leaves *failed alone, which is how callers tell it from the two
        // failures below.
        const LineStatus status = ReadLine(in, line);
        if (status == LineStatus::End)
            return false;
        // Skipped lines are counted too, so messages give the line number an editor shows; the end
        // of the file adds nothing.
        ++*number;
        if (status == LineStatus::TooLong)
        {
            *failed = true;
            return false;
        }
        // The mark is dropped before the blank test, as it would otherwise hide a '#' or an empty
        // first line. The flag falls after the first line read, even a skipped one.
        if (*first)
            StripByteOrderMark(line);
        *first = false;
        if (!Blank(*line))
            return true;
        // 4096 skipped lines in a row still pass; the next one fails.
        if (++skipped > MAX_SKIPPED_LINES)
        {
            *failed = true;
            return false;
        }
    }
}

// On failure *w may hold some of the values, so the caller has to discard it.
bool ReadWidget(std::istringstream& in, ClassWidget* w)
{
    // Nine numbers in the order WriteTransferFile puts them; a tenth item on the line makes the
    // widget bad.
    if (!(in >> w->valueMin >> w->valueMax >> w->gradientMin >> w->gradientMax >> w->red >>
          w->green >> w->blue >> w->opacity >> w->softness) ||
        !AtEnd(in))
        return false;
    // Each minimum is checked before it serves as the lower bound of its maximum, so 40 to 40
    // passes and 40 to 30 does not.
    return Within(w->valueMin, 0.0f, 255.0f) && Within(w->valueMax, w->valueMin, 255.0f) &&
           Within(w->gradientMin, 0.0f, 255.0f) && Within(w->gradientMax, w->gradientMin, 255.0f) &&
           Within(w->red, 0.0f, 1.0f) && Within(w->green, 0.0f, 1.0f) &&
           Within(w->blue, 0.0f, 1.0f) && Within(w->opacity, 0.0f, 1.0f) &&
           Within(w->softness, 0.0f, 1.0f);
}

void WriteCurve(std::ostream& out, const char* name, const std::vector<PlotPoint>& points)
{
    // The reader takes exactly this many point lines, so the count must match the loop below.
    out << name << ' ' << points.size() << '\n';
    // The data value comes first on the line, though it is the second member of PlotPoint. The int
    // cast makes it a number: as a character type, 65 would come out as 'A'.
    for (const PlotPoint& p : points)
        out << int(p.dataValue) << ' ' << p.value << '\n';
}

}  // namespace

// Checks the header, gathers curves and widgets section by section in any order, then requires the
// four channels. *state is written only after the last check, so a failed read leaves it
// untouched.
TransferFileReport ReadTransferFile(std::istream& in, TransferState* state)
{
    std::string line;
    int number = 0;
    bool first = true;
    bool failed = false;
    // An empty file, or one of only comments, ends here as not a transfer function file.
    if (!NextLine(in, &line, &number, &first, &failed))
        return Fail(failed ? TransferFileStatus::LineTooLong : TransferFileStatus::NotTransferFile,
                    number);
    {
        std::istringstream header = LineStream(line);
        std::string magic;
        // Wide and signed, so that an odd version such as -1 or 5000000000 is still read and can
        // be named in the message.
        long long version = 0;
        if (!(header >> magic >> version) || magic != TRANSFER_FILE_MAGIC || !AtEnd(header))
            return Fail(TransferFileStatus::NotTransferFile, number);
        if (version != TRANSFER_FILE_VERSION)
        {
            TransferFileReport report = Fail(TransferFileStatus::VersionUnsupported, number);
            report.version = version;
            return report;
        }
    }

    std::vector<PlotPoint> curves[5];
    bool seen[5] = {false, false, false, false, false};
    std::vector<ClassWidget> widgets;
    // Stops both at the end of the file and on a failed line; the test of failed after the loop
    // tells them apart.
    while (NextLine(in, &line, &number, &first, &failed))
    {
        std::istringstream section = LineStream(line);
        std::string word;
        section >> word;
        // A widget is complete on its own line, so it may stand between curves but not among the
        // points of one.
        if (word == "widget")
        {
            ClassWidget widget;
            if (!ReadWidget(section, &widget))
                return Fail(TransferFileStatus::BadWidget, number, word);
            // Tested before the push, so the list stays within the limit; a malformed widget
            // beyond it is reported as malformed.
            if (widgets.size() >= size_t(MAX_TRANSFER_FILE_WIDGETS))
                return Fail(TransferFileStatus::TooManyWidgets, number, word);
            widgets.push_back(widget);
            continue;
        }
        int index = -1;
        for (int c = 0; c < 5; ++c)
            if (word == CURVE_NAMES[c])
                index = c;
        if (index < 0)
            return Fail(TransferFileStatus::UnknownSection, number, word);
        // Signed, so that "-1" is seen as negative and refused; an unsigned read would wrap it to
        // a huge count.
        long long count = 0;
        if (!(section >> count) || count < 0 || count > std::numeric_limits<int>::max() ||
            !AtEnd(section))
            return Fail(TransferFileStatus::BadCount, number, word);
        const int start = number;
        std::vector<PlotPoint>& curve = curves[index];
        // A section that appears twice replaces its earlier points; the last one counts.
        curve.clear();
        seen[index] = true;
        // No memory is reserved from the count, so a huge number in a short file ends as a bad
        // point when the lines run out.
        for (long long i = 0; i < count; ++i)
        {
            // Blank and comment lines among the points are skipped and do not count towards the
            // total.
            if (!NextLine(in, &line, &number, &first, &failed))
                return Fail(failed ? TransferFileStatus::LineTooLong : TransferFileStatus::BadPoint,
                            number, word);
            std::istringstream point = LineStream(line);
            // Read as an int, so that 300 is refused by the range test; the cast to a byte alone
            // would turn it into 44.
            int dataValue = 0;
            float value = 0.0f;
            if (!(point >> dataValue >> value) || !AtEnd(point) || dataValue < 0 ||
                dataValue > 255 || !std::isfinite(value))
                return Fail(TransferFileStatus::BadPoint, number, word);
            curve.push_back(PlotPoint{value, uint8_t(dataValue)});
        }
        if (!IsUsableChannel(curve))
            return Fail(TransferFileStatus::UnusableCurve, start, word);
    }
    if (failed)
        return Fail(TransferFileStatus::LineTooLong, number);
    // Only the first four are required. The line is 0 because the message for a missing channel
    // gives none.
    for (int c = 0; c < 4; ++c)
        if (!seen[c])
            return Fail(TransferFileStatus::MissingChannel, 0, CURVE_NAMES[c]);

    state->channels.red.swap(curves[0]);
    state->channels.green.swap(curves[1]);
    state->channels.blue.swap(curves[2]);
    state->channels.alpha.swap(curves[3]);
    // A file without a gradient section gets the curve of a neutral classification, not an empty
    // one.
    state->classification.gradient = seen[4] ? curves[4] : Classification().gradient;
    state->classification.widgets.swap(widgets);
    return TransferFileReport();
}

void WriteTransferFile(std::ostream& out, const TransferState& state)
{
    // The stream keeps this locale afterwards; only the precision is put back at the end.
    out.imbue(std::locale::classic());
    // Nine significant digits, enough for any finite float to read back as the same value: 0.1f is
    // written as 0.100000001.
    const std::streamsize precision = out.precision(std::numeric_limits<float>::max_digits10);
    out << TRANSFER_FILE_MAGIC << ' ' << TRANSFER_FILE_VERSION << '\n';
    WriteCurve(out, CURVE_NAMES[0], state.channels.red);
    WriteCurve(out, CURVE_NAMES[1], state.channels.green);
    WriteCurve(out, CURVE_NAMES[2], state.channels.blue);
    WriteCurve(out, CURVE_NAMES[3], state.channels.alpha);
    WriteCurve(out, CURVE_NAMES[4], state.classification.gradient);
    // A heading for people who open the file; as it starts with '#', the reader skips it.
    if (!state.classification.widgets.empty())
        out << "# widget valueMin valueMax gradientMin gradientMax red green blue opacity "
               "softness\n";
    // The order has to match ReadWidget, which knows the numbers by position alone.
    for (const ClassWidget& w : state.classification.widgets)
        out << "widget " << w.valueMin << ' ' << w.valueMax << ' ' << w.gradientMin << ' '
            << w.gradientMax << ' ' << w.red << ' ' << w.green << ' ' << w.blue << ' '
            << w.opacity << ' ' << w.softness << '\n';
    out.precision(precision);
}

std::string TransferFileMessage(const TransferFileReport& report, const std::string& name)
{
    const std::string file = "the transfer function file '" + name + "'";
    const std::string at = "Line " + std::to_string(report.line) + " of " + file;
    switch (report.status)
    {
        case TransferFileStatus::Ok: return std::string();
        case TransferFileStatus::NotTransferFile:
            return "The file '" + name + "' is not a transfer function file: its first line is "
                   "not \"" + TRANSFER_FILE_MAGIC + " " + std::to_string(TRANSFER_FILE_VERSION) +
                   "\".";
        case TransferFileStatus::VersionUnsupported:
            return "The transfer function file '" + name + "' has version " +
                   std::to_string(report.version) +
                   ", which this program cannot read (it reads version " +
                   std::to_string(TRANSFER_FILE_VERSION) + ").";
        case TransferFileStatus::LineTooLong:
            // Names both causes, because NextLine reports them through the same flag.
            return at + " is too long, or follows too many blank lines.";
        case TransferFileStatus::UnknownSection:
            return at + " starts with '" + report.word +
                   "', which is none of red, green, blue, alpha, gradient and widget.";
        case TransferFileStatus::BadCount:
            return at + " does not give the number of points of '" + report.word + "'.";
        case TransferFileStatus::BadPoint:
            return at + " is not a point of '" + report.word +
                   "': a data value from 0 to 255 and a value.";
        case TransferFileStatus::UnusableCurve:
            return "The curve '" + report.word + "' at line " + std::to_string(report.line) +
                   " of " + file + " does not run from 0 to 255 without going back.";
        case TransferFileStatus::MissingChannel:
            return "The transfer function file '" + name + "' has no '" + report.word +
                   "' curve.";
        case TransferFileStatus::BadWidget:
            return at + " is not a widget: it needs a value range and a magnitude range within 0 "
                        "to 255 (each minimum at most its maximum), then red, green, blue, "
                        "opacity and softness within 0 to 1.";
        case TransferFileStatus::TooManyWidgets:
            return at + " is a widget beyond the " + std::to_string(MAX_TRANSFER_FILE_WIDGETS) +
                   " a file may have.";
    }
    // Reached only by a status that has no case above.
    return std::string();
}

bool HasTransferFileExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Cut at the last slash, so that a dot in a directory does not count: "a.htf/data" has no
    // extension.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // Wants a dot and three characters after a name: "x.htf" has length 5 and its dot at 1, which
    // leaves 4. A bare ".htf" is a name without an extension.
    if (dot == std::string::npos || dot == 0 || name.size() - dot != 4)
        return false;
    std::string extension = name.substr(dot + 1);
    // Folds ASCII letters by hand, so "HTF" matches whatever the locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension == "htf";
}

bool ReadTransferFunctionFile(const std::string& path, TransferState* state, std::string* message)
{
    if (!HasTransferFileExtension(path))
    {
        TransferChannels channels;
        if (!ReadPlotFile(path, &channels, message))
            return false;
        // A ".plot" file is a whole transfer function by value alone.
        *state = TransferState{std::move(channels), Classification()};
        return true;
    }
    RegularFileStream file;
    if (!OpenTextFile(path, &file, message))
        return false;
    // Read aside first, so that *state keeps its old content when the file turns out bad.
    TransferState read;
    const TransferFileReport report = ReadTransferFile(file, &read);
    if (report.status != TransferFileStatus::Ok)
    {
        *message = TransferFileMessage(report, path);
        return false;
    }
    *state = std::move(read);
    return true;
}

bool ReadPresetFile(const std::string& path, const DataValueScale& range,
                    const std::vector<unsigned int>& counts, TransferState* state,
                    std::string* message)
{
    TransferChannels* channels = &state->channels;
    // Set before the file is opened, so the classification is neutral even when the call goes on
    // to return false.
    state->classification = Classification();
    RegularFileStream file;
    std::string reason;
    if (file.Open(path, &reason) != FileOpenStatus::Ok)
    {
        *message = "Could not open the file '" + path + "'";
        return false;
    }
    file.imbue(std::locale::classic());
    const std::string plotEnding = ".plot";
    // The length test keeps the subtraction from wrapping on a short path. The comparison is
    // case-sensitive, so "a.PLOT" is read as a preset.
    if (path.size() >= plotEnding.size() &&
        path.compare(path.size() - plotEnding.size(), plotEnding.size(), plotEnding) == 0)
    {
        if (ReadPlotChannels(file, channels->red, channels->green, channels->blue, channels->alpha))
            return true;
        *message = "The plot file '" + path + "' is improperly formatted.";
        return false;
    }
    PresetDefinition preset;
    // PlacePreset gets the counts as a bare pointer, without their number, so the size is checked
    // here, before any of the preset is read.
    if (counts.size() != 256 || !ReadPresetDefinition(file, &preset))
    {
        *message = "The preset file '" + path + "' is improperly formatted.";
        return false;
    }
    *channels = PlacePreset(preset, range, counts.data());
    // A preset without a gradient curve keeps the neutral one set at the start.
    if (!preset.gradient.empty())
        state->classification.gradient = preset.gradient;
    return true;
}
