// The movie writer on real files, read back with FFmpeg's own demuxers and decoders: every
// format at even and odd sizes, the frame layouts the renderer hands over, cancelling and
// failing without leaving files, errors that name the file, and targets that are symlinks.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MovieReadBack.h"
#include "MovieWriter.h"

namespace
{

// A fresh folder for one test case, removed with its files on destruction. The destructor only
// unlinks entries and then removes the folder, so a test that makes a subfolder has to remove it
// itself.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        pattern += "/halcosa-movie-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a
        // NUL, not the string's own constant data.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        m_path = mkdtemp(buffer.data());
    }
    ~TempFolder()
    {
        // Unlinking needs write permission on the folder, and a test may have taken that away.
        chmod(m_path.c_str(), 0700);
        for (const std::string& name : Entries())
        {
            unlink((m_path + "/" + name).c_str());
        }
        rmdir(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The names come back as a sorted set, so comparisons do not depend on the order readdir
    // gives. Names that start with a dot are kept, so a hidden temporary file would show up too. A
    // folder that cannot be opened gives an empty set.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        if (DIR* folder = opendir(m_path.c_str()))
        {
            while (dirent* entry = readdir(folder))
            {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                {
                    names.insert(entry->d_name);
                }
            }
            closedir(folder);
        }
        return names;
    }

private:
    std::string m_path;
};

// A smooth picture that tells rows, columns and frames apart: red across, green down, blue by
// frame. Pixels past width x height repeat the last column and row (the H.264 padding).
std::vector<uint8_t> Pattern(int width, int height, int frame, int outWidth, int outHeight)
{
    std::vector<uint8_t> rgb(size_t(outWidth) * size_t(outHeight) * 3);
    for (int y = 0; y < outHeight; ++y)
    {
        for (int x = 0; x < outWidth; ++x)
        {
            const int sx = std::min(x, width - 1);
            const int sy = std::min(y, height - 1);
            uint8_t* p = &rgb[(size_t(y) * size_t(outWidth) + size_t(x)) * 3];
            // The divisor is at least 1, so a picture one pixel wide does not divide by zero. At
            // width 64, column 63 gives 255 and column 32 gives 32 * 255 / 63 = 129.
            p[0] = uint8_t(sx * 255 / std::max(width - 1, 1));
            p[1] = uint8_t(sy * 255 / std::max(height - 1, 1));
            // Frames 0 to 4 give 60, 100, 140, 180 and 220. A sixth frame would reach 260 and wrap
            // to 4.
            p[2] = uint8_t(60 + 40 * frame);
        }
    }
    return rgb;
}

// The frame as it is handed to the writer, without padding. The longer overload also gives the
// picture expected back when the format enlarges the frame.
std::vector<uint8_t> Pattern(int width, int height, int frame)
{
    return Pattern(width, height, frame, width, height);
}

// Reads through a symlink, as any open does. A file that cannot be opened gives an empty string,
// so compare with text that is not empty.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens, adds the frames and finishes, stopping at the first step that fails with its message in
// `error`. An early return destroys the unfinished writer, which then has to clean up as
// LeavesNothingUnlessFinished checks.
bool WritePatternMovie(const std::string& path, MovieFormat format, int width, int height,
                       int frames, std::string* error)
{
    MovieWriter writer;
    if (!writer.Open(path, format, width, height, 25, error))
    {
        return false;
    }
    for (int i = 0; i < frames; ++i)
    {
        const std::vector<uint8_t> rgb = Pattern(width, height, i);
        if (!writer.AddFrame(rgb.data(), size_t(width) * 3, false, error))
        {
            return false;
        }
    }
    return writer.Finish(error);
}

struct FormatCase
{
    MovieFormat format;
    const char* name;      // the target's name
    const char* readName;  // what the demuxer opens
    double meanTolerance;  // mean difference per channel, 0 to 255
    int mostTolerance;     // largest difference of one channel
};

// Three tests loop over this table, so a new row is also put through the unfinished and failed
// write checks. The PNG row allows no difference at all; the other rows leave room for lossy
// coding or a reduced palette.
const FormatCase kFormats[] = {
    {MovieFormat::Mp4H264, "turn.mp4", "turn.mp4", 2.0, 40},
    {MovieFormat::WebmVp9, "turn.webm", "turn.webm", 2.0, 40},
    {MovieFormat::Gif, "turn.gif", "turn.gif", 4.0, 20},
    {MovieFormat::PngSeries, "turn_%04d.png", "turn_%04d.png", 0.0, 0},
};

}  // namespace

TEST(MovieWriter, WritesEveryFrameAtItsSizeInEachFormat)
{
    constexpr int kFrames = 5;
    // One even and one odd size. The odd one makes H.264 pad to 66 x 50, while VP9 stays at 65 x
    // 49.
    const int kSizes[][2] = {{64, 48}, {65, 49}};
    for (const FormatCase& row : kFormats)
    {
        for (const auto& size : kSizes)
        {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(size[0]) + "x" +
                         std::to_string(size[1]));
            TempFolder folder;
            std::string error;
            ASSERT_TRUE(
                WritePatternMovie(folder / row.name, row.format, size[0], size[1], kFrames, &error))
                << error;
            int width = 0;
            int height = 0;
            // The expected picture is built at this size, so padded columns and rows are compared
            // as well as the original ones.
            MovieFrameSize(row.format, size[0], size[1], &width, &height);
            const Movie movie = ReadMovie(folder / row.readName);
            ASSERT_EQ(movie.error, "");
            EXPECT_EQ(movie.width, width);
            EXPECT_EQ(movie.height, height);
            ASSERT_EQ(int(movie.frames.size()), kFrames);
            for (int i = 0; i < kFrames; ++i)
            {
                // Both figures are needed: the mean shows a frame that is wrong as a whole, the
                // largest a small damaged spot. Neighbouring frames differ by 40 in blue, about 13
                // averaged over the three channels, so swapped frames exceed even the GIF's 4.0.
                double mean = 0.0;
                int most = 0;
                Compare(movie.frames[size_t(i)], Pattern(size[0], size[1], i, width, height), &mean,
                        &most);
                EXPECT_LE(mean, row.meanTolerance) << "frame " << i;
                EXPECT_LE(most, row.mostTolerance) << "frame " << i;
            }
            // The movie alone: no temporary file or folder is left beside it.
            std::set<std::string> expected;
            // Frame files are numbered from 1, so the series gives turn_0001.png to turn_0005.png.
            // For the other formats the loop runs once and inserts the target's own name.
            for (int i = 1; i <= (row.format == MovieFormat::PngSeries ? kFrames : 1); ++i)
            {
                std::string frame = row.name;
                MovieFramePath(row.name, i, &frame);
                expected.insert(row.format == MovieFormat::PngSeries ? frame : row.name);
            }
            EXPECT_EQ(folder.Entries(), expected);
        }
    }
}

TEST(MovieWriter, TakesRgbaBottomUpAndPaddedRows)
{
    const struct
    {
        int channels;
        bool bottomUp;
        size_t extraRowBytes;
    } kLayouts[] = {{3, true, 0}, {3, false, 1}, {4, false, 0}, {4, true, 8}};
    constexpr int kWidth = 7;
    constexpr int kHeight = 5;
    for (const auto& layout : kLayouts)
    {
        SCOPED_TRACE("channels " + std::to_string(layout.channels) + ", bottom up " +
                     std::to_string(layout.bottomUp) + ", row padding " +
                     std::to_string(layout.extraRowBytes));
        const std::vector<uint8_t> rgb = Pattern(kWidth, kHeight, 0);
        // Bytes from one row to the next: 7 pixels of 4 channels with 8 extra bytes make 36.
        const size_t rowBytes = size_t(kWidth * layout.channels) + layout.extraRowBytes;
        // The filler stays in the fourth channel and in the row padding. 0xEE (238) occurs nowhere
        // in this pattern, so a writer that took either for colour would fail the exact comparison
        // below.
        std::vector<uint8_t> pixels(rowBytes * kHeight, 0xEE);
        for (int y = 0; y < kHeight; ++y)
        {
            // In a bottom-up layout the top row of the picture is stored last: y = 0 goes to row 4
            // of 5.
            const int row = layout.bottomUp ? kHeight - 1 - y : y;
            for (int x = 0; x < kWidth; ++x)
            {
                std::memcpy(&pixels[size_t(row) * rowBytes + size_t(x * layout.channels)],
                            &rgb[size_t(y * kWidth + x) * 3], 3);
            }
        }
        TempFolder folder;
        MovieWriter writer;
        std::string error;
        ASSERT_TRUE(
            writer.Open(folder / "f_%d.png", MovieFormat::PngSeries, kWidth, kHeight, 10, &error))
            << error;
        MovieFrame frame;
        frame.pixels = pixels.data();
        frame.rowBytes = rowBytes;
        frame.channels = layout.channels;
        frame.bottomUp = layout.bottomUp;
        ASSERT_TRUE(writer.AddFrame(frame, &error)) << error;
        ASSERT_TRUE(writer.Finish(&error)) << error;
        const Movie movie = ReadMovie(folder / "f_%d.png");
        ASSERT_EQ(movie.frames.size(), 1u);
        EXPECT_EQ(movie.frames[0], rgb);
    }
}

// Cancel, destruction, a frame that fails and a Finish without frames each leave the folder as
// it was: an earlier file of the target's name untouched, no temporary file or folder.
TEST(MovieWriter, LeavesNothingUnlessFinished)
{
    enum class End
    {
        Cancel,
        Destroy,
        BadFrame,
        NoFrames,
    };
    const End kEnds[] = {End::Cancel, End::Destroy, End::BadFrame, End::NoFrames};
    for (const FormatCase& row : kFormats)
    {
        for (End end : kEnds)
        {
            SCOPED_TRACE(std::string(row.name) + " end " + std::to_string(int(end)));
            TempFolder folder;
            // A series has no file of the target's own name, so the earlier file takes the name of
            // its first frame, turn_0001.png. For the other formats the name is set back to the
            // target itself.
            std::string earlier = row.name;
            MovieFramePath(row.name, 1, &earlier);
            if (row.format != MovieFormat::PngSeries)
            {
                earlier = row.name;
            }
            std::ofstream(folder / earlier) << "earlier";
            std::string error;
            {
                // The inner block ends the writer's life before the folder is examined; the
                // Destroy case rests on that alone.
                MovieWriter writer;
                ASSERT_TRUE(writer.Open(folder / row.name, row.format, 32, 24, 25, &error))
                    << error;
                const int frames = end == End::NoFrames ? 0 : 2;
                for (int i = 0; i < frames; ++i)
                {
                    const std::vector<uint8_t> rgb = Pattern(32, 24, i);
                    ASSERT_TRUE(writer.AddFrame(rgb.data(), 32 * 3, false, &error)) << error;
                }
                switch (end)
                {
                    case End::Cancel:
                        writer.Cancel();
                        EXPECT_FALSE(writer.IsOpen());
                        break;
                    case End::Destroy: break;
                    case End::BadFrame:
                    {
                        // The buffer is large enough for a whole frame, so the refusal has to come
                        // from the row length: 93 bytes, where 32 RGB pixels need 96.
                        const std::vector<uint8_t> narrow(32 * 24 * 3);
                        EXPECT_FALSE(writer.AddFrame(narrow.data(), 31 * 3, false, &error));
                        EXPECT_FALSE(writer.IsOpen());
                        break;
                    }
                    case End::NoFrames:
                        EXPECT_FALSE(writer.Finish(&error));
                        EXPECT_NE(error.find("no frames"), std::string::npos) << error;
                        break;
                }
                // These two ends report an error. Position 0 means that the message begins with
                // the sentence naming the full path.
                if (end == End::BadFrame || end == End::NoFrames)
                {
                    EXPECT_EQ(error.find("The movie \"" + folder / row.name +
                                         "\" could not be written: "),
                              0u)
                        << error;
                }
            }
            EXPECT_EQ(folder.Entries(), std::set<std::string>{earlier});
            EXPECT_EQ(Contents(folder / earlier), "earlier");
        }
    }
}

TEST(MovieWriter, RefusesWhatCannotBeWritten)
{
    TempFolder folder;
    std::ofstream(folder / "plain") << "a file";
    mkdir((folder / "sub").c_str(), 0700);
    // Covers a missing parent, a parent that is a plain file, a target that is a folder, and
    // patterns with a second conversion or with a width that is not zero-padded.
    const struct
    {
        const char* name;
        MovieFormat format;
        const char* reason;
    } kCases[] = {
        {"missing/turn.mp4", MovieFormat::Mp4H264, "does not exist"},
        {"plain/turn.gif", MovieFormat::Gif, "does not exist"},
        {"missing/f_%04d.png", MovieFormat::PngSeries, "does not exist"},
        {"sub", MovieFormat::WebmVp9, "it is a folder"},
        {"f_%s%d.png", MovieFormat::PngSeries, "one number field"},
        {"f_%5d.png", MovieFormat::PngSeries, "one number field"},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.name);
        MovieWriter writer;
        std::string error;
        EXPECT_FALSE(writer.Open(folder / row.name, row.format, 16, 16, 25, &error));
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(error.find("The movie \"" + folder / row.name + "\" could not be written: "), 0u)
            << error;
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
    EXPECT_EQ(folder.Entries(), (std::set<std::string>{"plain", "sub"}));
    // TempFolder only unlinks files, so its own rmdir would fail with this subfolder still inside.
    rmdir((folder / "sub").c_str());

    // A folder without write permission (root writes anywhere, so only checked for others).
    if (geteuid() != 0)
    {
        chmod(folder.Path().c_str(), 0500);
        MovieWriter writer;
        std::string error;
        EXPECT_FALSE(writer.Open(folder / "turn.gif", MovieFormat::Gif, 16, 16, 25, &error));
        EXPECT_NE(error.find("cannot be written to (permission denied)"), std::string::npos)
            << error;
        chmod(folder.Path().c_str(), 0700);
    }
}

// Writes that fail part way (a file size limit standing in for a full disk) fail the frame or
// the Finish with the system's reason, and take the partial movie away.
TEST(MovieWriter, AFailedWriteLeavesNothing)
{
    // Noise hardly compresses: each frame is 128 * 128 * 3 = 49152 bytes, so the output passes the
    // 4096 byte limit in every format. The fixed seed repeats the same frames on each run.
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> noise(3, std::vector<uint8_t>(128 * 128 * 3));
    for (auto& frame : noise)
    {
        for (uint8_t& value : frame)
        {
            value = uint8_t(random());
        }
    }
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with EFBIG instead and the writer can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const FormatCase& row : kFormats)
    {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays, so the saved value can be put back
        // without privileges.
        limit.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        MovieWriter writer;
        std::string error;
        bool written = writer.Open(folder / row.name, row.format, 128, 128, 25, &error);
        for (size_t i = 0; written && i < noise.size(); ++i)
        {
            written = writer.AddFrame(noise[i].data(), 128 * 3, false, &error);
        }
        written = written && writer.Finish(&error);
        // The limit holds for the whole process, so it is lifted before the checks, whose own
        // output may go to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(written);
        EXPECT_EQ(error.find("The movie \"" + folder / row.name + "\" could not be written: "), 0u)
            << error;
        // Part of the system's text for EFBIG, "File too large".
        EXPECT_NE(error.find("large"), std::string::npos) << error;
        EXPECT_TRUE(folder.Entries().empty());
    }
    std::signal(SIGXFSZ, previousHandler);
}

// A symlink in the target's place is replaced by the movie; what it pointed to stays as it was.
TEST(MovieWriter, ReplacesASymlinkTargetWithoutFollowingIt)
{
    const struct
    {
        MovieFormat format;
        const char* name;
        const char* linkName;
    } kCases[] = {{MovieFormat::Gif, "turn.gif", "turn.gif"},
                  {MovieFormat::PngSeries, "f_%02d.png", "f_01.png"}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        std::ofstream(folder / "kept") << "kept";
        ASSERT_EQ(symlink((folder / "kept").c_str(), (folder / row.linkName).c_str()), 0);
        std::string error;
        ASSERT_TRUE(WritePatternMovie(folder / row.name, row.format, 16, 12, 2, &error)) << error;
        struct stat status;
        // lstat looks at the entry itself. stat would follow a link that was still there and
        // report the regular file behind it.
        ASSERT_EQ(lstat((folder / row.linkName).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(Contents(folder / "kept"), "kept");
        EXPECT_EQ(ReadMovie(folder / row.name).frames.size(), 2u);
    }
}

TEST(MovieWriter, NamesFormatsAndFrames)
{
    // The extension counts in any letter case and only in the file name: "x.mp4/turn" has none,
    // and ".mp4" is a name without an extension. Unknown rows expect Gif because that is the value
    // set before the call, which a refusal must leave alone.
    const struct
    {
        const char* path;
        bool known;
        MovieFormat format;
    } kFormatCases[] = {
        {"/a/turn.mp4", true, MovieFormat::Mp4H264}, {"turn.WebM", true, MovieFormat::WebmVp9},
        {"x.y/turn.gif", true, MovieFormat::Gif},    {"f_%04d.png", true, MovieFormat::PngSeries},
        {"turn.avi", false, MovieFormat::Gif},       {"x.mp4/turn", false, MovieFormat::Gif},
        {".mp4", false, MovieFormat::Gif},
    };
    for (const auto& row : kFormatCases)
    {
        SCOPED_TRACE(row.path);
        MovieFormat format = MovieFormat::Gif;
        EXPECT_EQ(MovieFormatFromPath(row.path, &format), row.known);
        EXPECT_EQ(format, row.format);
    }

    // A name without a number field gets "_%04d" before its extension, and a percent sign in a
    // folder name is no field. The width is a minimum, so 123 under %02d keeps its three digits.
    const struct
    {
        const char* path;
        int index;
        const char* frame;  // empty: refused
    } kFrameCases[] = {
        {"/out/turn.png", 3, "/out/turn_0003.png"},
        {"a%d.png", 12, "a12.png"},
        {"d/f_%03d.png", 7, "d/f_007.png"},
        {"f_%02d.png", 123, "f_123.png"},
        {"50%/turn.png", 1, "50%/turn_0001.png"},
        {"f_%d_%d.png", 1, ""},
        {"f_%x.png", 1, ""},
        {"f_%0d.png", 1, ""},
    };
    for (const auto& row : kFrameCases)
    {
        SCOPED_TRACE(row.path);
        // The refused rows expect an empty string, so this start value shows that a refusal clears
        // the result.
        std::string frame = "unset";
        EXPECT_EQ(MovieFramePath(row.path, row.index, &frame), *row.frame != '\0');
        EXPECT_EQ(frame, row.frame);
    }

    int width = 0;
    int height = 0;
    MovieFrameSize(MovieFormat::Mp4H264, 65, 49, &width, &height);
    // Packs both sizes into one number: 66 x 50 gives 66050.
    EXPECT_EQ(width * 1000 + height, 66050);
    MovieFrameSize(MovieFormat::WebmVp9, 65, 49, &width, &height);
    EXPECT_EQ(width * 1000 + height, 65049);
}
