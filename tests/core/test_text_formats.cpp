// The ".vt" and ".plot" readers on hostile text: endless lines and endless runs of short lines
// end at once with the format's own refusal, a byte-order mark is skipped, and a data file
// name with a NUL or another control character is refused; the data set's size and range labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "PlotFile.h"
#include "TextInput.h"
#include "VolumeDescription.h"

namespace
{

// A stream that never ends: `prefix`, then `pattern` repeated for ever. Counts the bytes it
// handed out, in chunks of 1 KiB.
class EndlessBuffer : public std::streambuf
{
public:
    // The first chunk is the prefix followed by whole patterns, at least 1024 bytes of them. The
    // pattern must not be empty, or the loop would never end.
    EndlessBuffer(const std::string& prefix, const std::string& pattern)
        : text(prefix)
    {
        while (text.size() < prefix.size() + CHUNK)
            text += pattern;
        // Later chunks hold the patterns without the prefix. Cutting them to a multiple of the
        // pattern's length makes consecutive chunks join without a break: a pattern of 3 bytes
        // would give chunks of 1023.
        repeat = text.substr(prefix.size());
        repeat.resize(CHUNK - CHUNK % pattern.size());
    }

    // Counts what was offered in whole chunks, not what the reader consumed, so it can exceed the
    // bytes read by up to a chunk.
    size_t HandedOut() const { return handedOut; }

protected:
    // The stream calls this when its current chunk is used up. It never returns end of file, so a
    // reader without a limit of its own would hang the test.
    int_type underflow() override
    {
        if (first)
        {
            first = false;
            current = text;
        }
        else
        {
            current = repeat;
        }
        handedOut += current.size();
        // The read pointers point into `current`, so they must be set again after each assignment,
        // which may move or overwrite its characters.
        setg(&current[0], &current[0], &current[0] + current.size());
        // The conversion keeps a byte of 0xFF from looking like end of file. The character is
        // returned but not consumed, as underflow requires.
        return traits_type::to_int_type(current[0]);
    }

private:
    static constexpr size_t CHUNK = 1024;
    std::string text;
    std::string repeat;
    std::string current;
    bool first = true;
    size_t handedOut = 0;
};

// The UTF-8 form of U+FEFF, three bytes.
const std::string BOM = "\xEF\xBB\xBF";

std::string Repeat(const std::string& part, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += part;
    return text;
}

VolumeDescriptionStatus Parse(const std::string& text, VolumeDescription* description)
{
    std::istringstream in(text);
    return ParseVolumeDescription(in, description);
}

// The points are thrown away; these tests ask just whether the whole file is accepted.
bool ReadPlot(std::istream& in)
{
    std::vector<PlotPoint> r, g, b, a;
    return ReadPlotChannels(in, r, g, b, a);
}

}  // namespace

TEST(TextInput, ReadLineIsGetlineWithACap)
{
    // Covers a CR before the newline, an empty line, and a last line without a newline.
    std::istringstream in("a\r\n\nlast");
    // The old content shows that a call replaces the string and does not append to it.
    std::string line = "old";
    EXPECT_EQ(ReadLine(in, &line), LineStatus::Line);
    EXPECT_EQ(line, "a\r");
    EXPECT_EQ(ReadLine(in, &line), LineStatus::Line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(ReadLine(in, &line), LineStatus::Line);
    EXPECT_EQ(line, "last");
    // As with getline, a last line without a newline sets eof but not fail, so a loop that tests
    // the stream still handles that line. The next call is the one that fails.
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(ReadLine(in, &line), LineStatus::End);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(in.fail());

    // Exactly at the cap is a line; one byte more is refused having read no further.
    std::istringstream capped("12345\n123456\nnext\n");
    // The newline does not count towards the cap: five characters and a newline pass with a cap of
    // 5.
    EXPECT_EQ(ReadLine(capped, &line, 5), LineStatus::Line);
    EXPECT_EQ(line, "12345");
    EXPECT_EQ(ReadLine(capped, &line, 5), LineStatus::TooLong);
    EXPECT_TRUE(capped.fail());
    // The refusal has set failbit, and get() would fail until it is cleared. Exactly the six
    // characters of "123456" are gone, so the newline comes next.
    capped.clear();
    EXPECT_EQ(capped.get(), '\n');
}

// Each row names the status of the line at which the reader has to give up. The bound on the bytes
// handed out shows that it stopped at its cap, not merely at some point.
TEST(VolumeDescriptionReader, EndlessInputEndsAtOnceWithTheMessageOfTheLineBeingRead)
{
    const struct
    {
        const char* name;
        std::string prefix;
        std::string pattern;
        VolumeDescriptionStatus status;
        // Made up of the complete lines before the endless one, plus the cap and the one byte that
        // reveals the excess. "1\n4 4 4 1\n" is 10 bytes, hence 10 + MAX_HEADER_LINE_BYTES + 1;
        // the short comment lines count 2 bytes each.
        size_t limit;  // bytes it may take at most
    } rows[] = {
        {"one endless version line", "", "1", VolumeDescriptionStatus::VersionUnreadable,
         MAX_HEADER_LINE_BYTES + 1},
        {"endless NUL bytes, as /dev/zero gives", "", std::string(1, '\0'),
         VolumeDescriptionStatus::VersionUnreadable, MAX_HEADER_LINE_BYTES + 1},
        {"one endless comment line", "# ", "comment ", VolumeDescriptionStatus::VersionUnreadable,
         MAX_HEADER_LINE_BYTES + 1},
        {"endless short comment lines", "", "#\n", VolumeDescriptionStatus::VersionUnreadable,
         2 * (MAX_SKIPPED_LINES + 2)},
        {"endless size line", "1\n", "4 ", VolumeDescriptionStatus::SizeUnreadable,
         2 + MAX_HEADER_LINE_BYTES + 1},
        {"endless data line", "1\n4 4 4 1\n", "RAW ", VolumeDescriptionStatus::TypeUnreadable,
         10 + MAX_HEADER_LINE_BYTES + 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The istream merely borrows the buffer, so the buffer is declared first and outlives it.
        EndlessBuffer buffer(row.prefix, row.pattern);
        std::istream in(&buffer);
        VolumeDescription description;
        const VolumeDescriptionStatus status = ParseVolumeDescription(in, &description);
        EXPECT_EQ(status, row.status);
        // Chunks of 1 KiB: at most one more than needed.
        EXPECT_LE(buffer.HandedOut(), row.limit + 1024);
        const std::string message = VolumeDescriptionMessage(status, description, "t.vt");
        // ": t.vt" is six characters long. The refusal has to end with the file's name, whichever
        // line caused it.
        EXPECT_EQ(message.substr(message.size() - 6), ": t.vt");
    }
}

TEST(VolumeDescriptionReader, ByteOrderMarkCapsAndDataFileNames)
{
    const std::string body = "1\n4 4 4 1\nRAW good.raw\n";
    // Exactly as long as the cap: the digit and MAX_HEADER_LINE_BYTES - 1 spaces. One more space
    // in the row below tips it over, so the two rows hold the limit from both sides.
    const std::string longLine = "1" + std::string(MAX_HEADER_LINE_BYTES - 1, ' ');
    // The mark is skipped once, at the very start; a second one, or one on a later line, makes
    // that line unreadable. The UTF-8 name is split into two literals because the "de" after \xA4
    // would otherwise be read as more hexadecimal digits.
    const struct
    {
        const char* name;
        std::string text;
        VolumeDescriptionStatus status;
        std::string message;
    } rows[] = {
        {"byte-order mark", BOM + body, VolumeDescriptionStatus::Ok, ""},
        {"byte-order mark before a comment", BOM + "# made by hand\n" + body,
         VolumeDescriptionStatus::Ok, ""},
        {"byte-order mark on the second line", "1\n" + BOM + "4 4 4 1\nRAW good.raw\n",
         VolumeDescriptionStatus::SizeUnreadable, "Size data could not be read: t.vt"},
        {"two byte-order marks", BOM + BOM + body, VolumeDescriptionStatus::VersionUnreadable,
         "Version number could not be read: t.vt"},
        {"version line at the cap", longLine + "\n4 4 4 1\nRAW good.raw\n",
         VolumeDescriptionStatus::Ok, ""},
        {"version line one byte past the cap", longLine + " \n4 4 4 1\nRAW good.raw\n",
         VolumeDescriptionStatus::VersionUnreadable, "Version number could not be read: t.vt"},
        {"as many comment lines as allowed", Repeat("#\n", MAX_SKIPPED_LINES) + body,
         VolumeDescriptionStatus::Ok, ""},
        {"one comment line too many", Repeat("#\n", MAX_SKIPPED_LINES + 1) + body,
         VolumeDescriptionStatus::VersionUnreadable, "Version number could not be read: t.vt"},
        {"NUL inside the name", "1\n4 4 4 1\nRAW good.raw" + std::string(1, '\0') + "junk\n",
         VolumeDescriptionStatus::NameHasNul, "The data file name contains a NUL character: t.vt"},
        {"NUL ending the name", "1\n4 4 4 1\nRAW good.raw" + std::string(1, '\0') + "\n",
         VolumeDescriptionStatus::NameHasNul, "The data file name contains a NUL character: t.vt"},
        {"escape sequence in the name", "1\n4 4 4 1\nRAW \x1B[2Jgood.raw\n",
         VolumeDescriptionStatus::NameHasControlCharacter,
         "The data file name contains a control character (0x1B): t.vt"},
        {"DEL in the name", "1\n4 4 4 1\nRAW good\x7F.raw\n",
         VolumeDescriptionStatus::NameHasControlCharacter,
         "The data file name contains a control character (0x7F): t.vt"},
        {"UTF-8 name",
         "1\n4 4 4 1\nRAW sch\xC3\xA4"
         "del.raw\n",
         VolumeDescriptionStatus::Ok, ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        VolumeDescription description;
        const VolumeDescriptionStatus status = Parse(row.text, &description);
        EXPECT_EQ(status, row.status);
        // The description goes in along with the status because the control character's code, such
        // as 0x1B, is not part of the status.
        EXPECT_EQ(VolumeDescriptionMessage(status, description, "t.vt"), row.message);
        if (status == VolumeDescriptionStatus::Ok)
        {
            // Shows that the sizes were really parsed after a mark, a full-length line or skipped
            // comments, and not just that no error was reported.
            EXPECT_EQ(description.width, 4u);
        }
    }
}

// The range text depends on the flags: a rescaled series with a stored type reads "uint16 stored,
// rescaled -1024 to 2525", while values that are not rescaled read "int16, -1000 to 1300".
TEST(VolumeLabels, SizeInTheFilesAxisOrderAndRangeWithStoredTypeAndRescaleApart)
{
    struct Row
    {
        const char* name;
        // The same three sides in two orders. The DICOM row is 128 x 40 x 128 on display but must
        // be labelled 128x128x40, the order of its file. The .vt row has no file sizes, and its
        // label comes from the display sizes.
        std::array<uint32_t, 3> display, file;
        bool mapped, integer, rescaled;
        const char* type;
        const char* stored;
        // Whole numbers are printed without decimals and others with them, as in "-1.5 to 2.25".
        double minimum, maximum;
        const char* size;
        const char* range;
    } rows[] = {
        {".vt bytes",
         {64, 32, 16},
         {0, 0, 0},
         false,
         true,
         false,
         "uint8",
         "",
         0,
         255,
         "64x32x16",
         ""},
        {"DICOM series, slices along display y",
         {128, 40, 128},
         {128, 128, 40},
         true,
         true,
         true,
         "uint16",
         "uint16",
         -1024,
         2525,
         "128x128x40",
         "uint16 stored, rescaled -1024 to 2525"},
        {"NIfTI rescaled while read",
         {181, 181, 217},
         {181, 217, 181},
         true,
         false,
         true,
         "float32",
         "",
         -1.5,
         2.25,
         "181x217x181",
         "float32 rescaled, -1.5 to 2.25"},
        {"plain int16",
         {24, 28, 20},
         {24, 20, 28},
         true,
         true,
         false,
         "int16",
         "",
         -1000,
         1300,
         "24x20x28",
         "int16, -1000 to 1300"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new object for each row, so no field carries over from the row before.
        VolumeInfo info;
        info.width = row.display[0];
        info.height = row.display[1];
        info.depth = row.display[2];
        std::copy(row.file.begin(), row.file.end(), info.fileSize);
        info.mapped = row.mapped;
        info.integer = row.integer;
        info.rescaled = row.rescaled;
        info.typeName = row.type;
        info.storedType = row.stored;
        info.minimum = row.minimum;
        info.maximum = row.maximum;
        EXPECT_EQ(VolumeSizeText(info), row.size);
        EXPECT_EQ(VolumeRangeText(info), row.range);
    }
}

// Blank lines are skipped, so they need a cap on their number just as a header line needs one on
// its length. The last row shows that having read a complete section does not lift that cap.
TEST(PlotReader, EndlessInputIsRefusedAtOnce)
{
    const struct
    {
        const char* name;
        std::string prefix;
        std::string pattern;
        size_t limit;
    } rows[] = {
        {"one endless header line", "r ", "2", MAX_HEADER_LINE_BYTES + 1},
        {"endless NUL bytes, as /dev/zero gives", "", std::string(1, '\0'),
         MAX_HEADER_LINE_BYTES + 1},
        {"endless blank lines", "", "\n", MAX_SKIPPED_LINES + 1},
        {"endless blank CR LF lines", "", "\r\n", 2 * (MAX_SKIPPED_LINES + 1)},
        {"endless blank lines after a section", "r 2\n0 0\n255 1\n", "\n",
         16 + MAX_SKIPPED_LINES + 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EndlessBuffer buffer(row.prefix, row.pattern);
        std::istream in(&buffer);
        // The result alone would not show an early stop, so the bytes handed out are checked as
        // well, with one chunk of 1024 allowed on top.
        EXPECT_FALSE(ReadPlot(in));
        EXPECT_LE(buffer.HandedOut(), row.limit + 1024);
    }
}

TEST(PlotReader, ByteOrderMarkAndLineCap)
{
    // The three sections that follow "r", each with points at 0 and 255. Rows that write their own
    // "r" section append this to get a complete file.
    const std::string rest = "g 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n";
    const struct
    {
        const char* name;
        std::string text;
        // The header rows pad "r 2", three bytes long, with spaces: MAX_HEADER_LINE_BYTES - 3 of
        // them reach the cap exactly and are accepted, one more is refused.
        bool accepted;
    } rows[] = {
        {"byte-order mark", BOM + testutil::DEFAULT_PLOT_FILE, true},
        {"byte-order mark before a blank line", BOM + "\n" + testutil::DEFAULT_PLOT_FILE, true},
        {"byte-order mark on a later header", "r 2\n0 0\n255 1\n" + BOM + rest, false},
        {"header at the cap",
         "r 2" + std::string(MAX_HEADER_LINE_BYTES - 3, ' ') + "\n0 0\n255 1\n" + rest, true},
        {"header one byte past the cap",
         "r 2" + std::string(MAX_HEADER_LINE_BYTES - 2, ' ') + "\n0 0\n255 1\n" + rest, false},
        {"as many blank lines as allowed",
         std::string(MAX_SKIPPED_LINES, '\n') + testutil::DEFAULT_PLOT_FILE, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.text);
        EXPECT_EQ(ReadPlot(in), row.accepted);
    }
}
