// The load pipeline without a display: its messages, its halving decisions from given driver
// limits, a cancel in each stage of both routes, real files (a short raw file, files that
// cannot be read) and the data set the one read of a file fills, with the slabs going into
// memory instead of a texture.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Downsample.h"
#include "GradientMagnitude.h"
#include "LoadPipeline.h"
#include "LoadedDataSet.h"
#include "TexelBlock.h"

namespace
{

// mkdtemp writes the final name into its argument, hence the writable copy with its own
// terminating zero. The result ends in a slash because callers append file names directly; it is
// empty on failure, which each test asserts against before writing.
std::string TempFolder()
{
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/halcosa-load-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made != nullptr ? std::string(made) + "/" : std::string();
}

// Binary mode and a whole string keep zero bytes and line ends as given. The stream closes on
// return, so the file is complete before a load opens it.
void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

// Samples with structure (gradients everywhere), x fastest.
std::string Samples(uint32_t w, uint32_t h, uint32_t d)
{
    std::string samples;
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                samples.push_back(char((x * 7 + y * 13 + z * 29 + x * y) & 0xFF));
    // The x * y term makes the step along x differ from row to row, and the mask wraps the sum
    // into a byte. Sample (1, 2, 0) is 7 + 26 + 2 = 35.
    return samples;
}

// Writes the description and the raw file it names, side by side. The length of `raw` is not
// checked against w x h x d, which lets a test write a file that is too short or too long.
void WriteVt(const std::string& folder, const std::string& name, uint32_t w, uint32_t h, uint32_t d,
             const std::string& raw)
{
    WriteFile(folder + name + ".vt", "1\n" + std::to_string(w) + " " + std::to_string(h) + " " +
                                         std::to_string(d) + " 1\nRAW " + name + ".raw\n");
    WriteFile(folder + name + ".raw", raw);
}

// The samples as int16 in a NRRD file written by hand.
void WriteNrrd(const std::string& path, uint32_t w, uint32_t h, uint32_t d)
{
    const std::string bytes = Samples(w, h, d);
    std::string data;
    for (char s : bytes)
    {
        // Goes through uint8_t because char may be signed, which would turn bytes from 128 up into
        // negative numbers. The values then run from -1000 for byte 0 to 1550 for byte 255, so
        // they need 16 bits and include negative ones.
        const int16_t value = int16_t(int(uint8_t(s)) * 10 - 1000);
        data.append(reinterpret_cast<const char*>(&value), 2);
    }
    WriteFile(path, "NRRD0004\ntype: short\ndimension: 3\nsizes: " + std::to_string(w) + " " +
                        std::to_string(h) + " " + std::to_string(d) +
                        "\nencoding: raw\nendian: little\n\n" + data);
}

// The texture in memory: what Begin made, each slab where the layout has it.
struct MemoryUpload final : SlabUpload
{
    // Makes Begin fail before it touches anything, as a driver that will not take the size.
    bool refuse = false;
    // Lets Begin and every slab succeed and makes Finish fail, so a load has to cope with a
    // refusal that comes last.
    bool failUpload = false;
    TexelLayout layout;
    std::vector<uint8_t> texels;
    bool held = false;  // a texture is there
    int slabs = 0;

    bool Begin(const TexelLayout& l) override
    {
        if (refuse)
            return false;
        layout = l;
        // The filler is not zero, so a texel that no slab covers stands out against the reference
        // block, even where zeros are expected.
        texels.assign(l.BlockBytes(), 0xEE);
        held = true;
        return true;
    }
    void Upload(uint32_t zBegin, uint32_t zEnd, const uint8_t* slab) override
    {
        // A texel is 4 bytes and slices follow each other without gaps. With 10 x 8 texels a slice
        // is 320 bytes, so the slab from 2 up to but not including 5 is 960 bytes copied to offset
        // 640. Begin must have run, since it sets the layout and the size of the block.
        const size_t slice = size_t(4) * layout.sizeX * layout.sizeY;
        std::memcpy(texels.data() + slice * zBegin, slab, slice * (zEnd - zBegin));
        ++slabs;
    }
    bool Finish() override
    {
        // The texture is dropped before the failure is reported, so `held` is already false when
        // the caller sees it.
        if (failUpload)
            Abandon();
        return !failUpload;
    }
    // Calling it again after a failed Finish changes nothing more.
    void Abandon() override
    {
        held = false;
        texels.clear();
    }
};

// Says "stop" at its `stopAt`-th report of a stage at or after `stage`.
struct StoppingProgress final : LoadProgress
{
    // The earliest stage whose reports count toward stopAt; reports of earlier stages are answered
    // with "go on".
    LoadStage stage = LoadStage::Reading;
    int stopAt = 3;
    int seen = 0;
    std::vector<LoadStage> stages;

    bool Update(LoadStage reported, double done) override
    {
        EXPECT_GE(done, 0.0);
        EXPECT_LE(done, 1.0);
        // Repeated reports of one stage are kept as a single entry, so back() is the stage
        // reported last.
        if (stages.empty() || stages.back() != reported)
            stages.push_back(reported);
        // Compares the enumerators' numbers, so it relies on LoadStage listing the stages in the
        // order a load goes through them.
        if (int(reported) >= int(stage))
            ++seen;
        // With stopAt 3 the first two counted reports return true and the third false. Since
        // `seen` never falls, every later report returns false too.
        return seen < stopAt;
    }
};

// The texel block FillTexelBlock gives for the samples: what the slabs must add up to.
std::vector<uint8_t> Reference(const std::string& samples, uint32_t w, uint32_t h, uint32_t d,
                               uint32_t histogram[256])
{
    // `samples` must hold all w * h * d bytes. Callers may pass an uninitialised histogram, so
    // this depends on FillTexelBlock setting all 256 counts.
    const TexelLayout layout = MakeTightLayout(w, h, d);
    std::vector<uint8_t> block(layout.BlockBytes(), 0);
    FillTexelBlock(reinterpret_cast<const uint8_t*>(samples.data()), layout, block.data(),
                   histogram);
    return block;
}

}  // namespace

TEST(LoadPipeline, EveryStatusHasItsMessage)
{
    // These facts are shared by every row, so a message has to pick the ones that belong to its
    // status. The texture size gives the byte count in the out-of-memory row: 300 * 200 * 100
    // texels of 4 bytes are 24000000.
    LoadReport base;
    base.name = "head.vt";
    base.path = "/data/head.raw";
    base.size = {300, 200, 100};
    struct Row
    {
        LoadStatus status;
        const char* reason;
        std::string message;
    } rows[] = {
        {LoadStatus::Ok, "", ""},
        {LoadStatus::Cancelled, "", ""},
        {LoadStatus::DescriptionCannotOpen, "",
         "The Volume Texture Description file could not be opened: head.vt"},
        {LoadStatus::DescriptionNotRegularFile, "a named pipe",
         "The Volume Texture Description file is not a regular file (it is a named pipe): "
         "head.vt"},
        {LoadStatus::DescriptionInvalid, "", "The number of components must be 1 or 2: head.vt"},
        {LoadStatus::ImageUnreadable, "has 3 components per voxel",
         "head.vt has 3 components per voxel"},
        {LoadStatus::BeyondLimits, "",
         "The volume data of 70000 x 70000 x 2 x 1 bytes does not fit in 32 bits: head.vt"},
        {LoadStatus::RawCannotOpen, "No such file or directory",
         "The Volume Texture could not be opened: /data/head.raw"},
        {LoadStatus::RawNotRegularFile, "a character device",
         "The Volume Texture is not a regular file (it is a character device): /data/head.raw"},
        {LoadStatus::TooLarge, "",
         "The graphics driver cannot hold a volume texture of 300 x 200 x 100 texels: head.vt"},
        {LoadStatus::OutOfMemory, "",
         "Not enough memory for a volume texture of 300 x 200 x 100 texels (24000000 bytes): "
         "head.vt"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(int(row.status));
        // A fresh copy for each row, so nothing set for one status reaches the next.
        LoadReport report = base;
        report.status = row.status;
        report.reason = row.reason;
        // Both detail statuses are set for every row, though only the DescriptionInvalid and
        // BeyondLimits messages speak of them; the other messages must not be swayed by them.
        report.descriptionStatus = VolumeDescriptionStatus::BadComponents;
        report.limitStatus = VolumeLimitStatus::SizeTooLarge;
        // 70000 * 70000 * 2 is 9800000000, more than the 4294967296 values that 32 bits can tell
        // apart.
        const uint32_t dimensions[4] = {70000, 70000, 2, 1};
        std::copy(dimensions, dimensions + 4, report.dimensions);
        EXPECT_EQ(LoadMessage(report), row.message);
    }
}

TEST(LoadPipeline, HalvingsFollowTheGivenLimits)
{
    // Each row limits the same 300 x 200 x 100 volume in its own way. The smaller of the driver's
    // side and the testing side counts: with 128 and 1000, 150 is still too long and 75 fits. The
    // memory row allows 3000000 bytes, exactly 150 * 100 * 50 * 4, so a texture that just fills
    // the limit is accepted. A driver side of 0 does not mean "no limit": the sides go down to 1,
    // which takes nine halvings when rounding up (300, 150, 75, 38, 19, 10, 5, 3, 2, 1).
    struct Row
    {
        const char* what;
        uint64_t maxSide;
        uint32_t sideLimit;
        uint64_t maxBytes;
        uint32_t proxyMaxSide;  // the driver's proxy takes sides up to this (0: any)
        uint32_t halvings;
        std::array<uint32_t, 3> shown;
        // False when no size was taken; the plan then still reports the 32 halvings it tried and
        // sides of 1.
        bool accepted;
    } rows[] = {
        {"fits", 2048, 0, 0, 0, 0, {300, 200, 100}, true},
        {"driver side", 256, 0, 0, 0, 1, {150, 100, 50}, true},
        {"testing side below the driver's", 2048, 80, 0, 0, 2, {75, 50, 25}, true},
        {"testing side above the driver's", 128, 1000, 0, 0, 2, {75, 50, 25}, true},
        {"memory", 2048, 0, 300 * 200 * 100 * 4 / 8, 0, 1, {150, 100, 50}, true},
        {"proxy refuses", 2048, 0, 0, 100, 2, {75, 50, 25}, true},
        {"no side from the driver", 0, 0, 0, 0, 9, {1, 1, 1}, true},
        {"proxy refuses everything", 2048, 0, 0, 1u << 31, 32, {1, 1, 1}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        LoadOptions options;
        options.limits.maxSide = row.maxSide;
        options.limits.maxBytes = row.maxBytes;
        options.sideLimit = row.sideLimit;
        // This value is a marker for a proxy that refuses every size. Taken as a real side limit
        // it would accept all of them.
        if (row.proxyMaxSide == (1u << 31))
            options.limits.accepts = [](uint32_t, uint32_t, uint32_t) { return false; };
        else if (row.proxyMaxSide != 0)
            options.limits.accepts = [&](uint32_t x, uint32_t y, uint32_t z) {
                // `row` is captured by reference, which holds because `options` ends with this
                // pass of the loop.
                return std::max({x, y, z}) <= row.proxyMaxSide;
            };
        const TexturePlan plan = PlanTexture(300, 200, 100, options);
        EXPECT_EQ(plan.halvings, row.halvings);
        EXPECT_EQ(plan.shown, row.shown);
        EXPECT_EQ(plan.accepted, row.accepted);
        EXPECT_EQ(plan.layout.sizeX, row.shown[0]);
        EXPECT_EQ(plan.layout.sizeZ, row.shown[2]);
    }
}

TEST(LoadPipeline, CancelInEachStageLeavesNothing)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    // The two files send the same size through both routes, raw bytes and an image file.
    WriteVt(folder, "set", 40, 30, 20, Samples(40, 30, 20));
    WriteNrrd(folder + "set.nrrd", 40, 30, 20);
    for (const char* name : {"set.vt", "set.nrrd"})
        for (LoadStage stage : {LoadStage::Reading, LoadStage::Downsampling, LoadStage::Filling,
                                LoadStage::Uploading})
        {
            SCOPED_TRACE(std::string(name) + " stage " + std::to_string(int(stage)));
            LoadOptions options;
            options.limits.maxSide = 2048;
            // Forces 40 to 20 to 10, two halvings, so that the downsampling stage has work to do
            // and can be cancelled.
            options.sideLimit = 16;
            // A load this small could leave the stage before the third report, and the stop would
            // then fall in a later one. Holding it there makes the last reported stage the one
            // under test.
            options.heldStage = int(stage);
            StoppingProgress progress;
            progress.stage = stage;
            MemoryUpload upload;
            LoadedVolume loaded;
            VolumeInfo info;
            // A width no file here has, so a cancelled load that wrote to the info would be
            // noticed.
            info.width = 99;
            const LoadReport report =
                LoadDataSet(name, folder, options, &progress, upload, &loaded, &info);
            EXPECT_EQ(report.status, LoadStatus::Cancelled);
            EXPECT_EQ(LoadMessage(report), "");
            EXPECT_EQ(progress.stages.back(), stage);
            EXPECT_FALSE(upload.held);
            EXPECT_EQ(info.width, 99u);

            // Unheld, the load goes through.
            options.heldStage = -1;
            // The limit is far beyond the number of reports a load makes, so this progress records
            // the stages without stopping anything. The upload and the loaded volume are the ones
            // the cancelled load used, which shows that they can be used again.
            StoppingProgress patient;
            patient.stopAt = 1 << 30;
            EXPECT_EQ(LoadDataSet(name, folder, options, &patient, upload, &loaded, &info).status,
                      LoadStatus::Ok);
            EXPECT_TRUE(upload.held);
            EXPECT_EQ(info.halvings, 2u);
            // The info keeps the size in the file, while the layout has that of the halved
            // texture: 40 / 4 = 10.
            EXPECT_EQ(info.width, 40u);
            EXPECT_EQ(loaded.layout.sizeX, 10u);
            // Work done within one report's wait reports nothing; each slab's upload does.
            ASSERT_FALSE(patient.stages.empty());
            EXPECT_EQ(patient.stages.back(), LoadStage::Uploading);
        }
}

TEST(LoadPipeline, ShortRawFileLoadsWithTheRestAsZero)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    // 315 samples, 63 to a slice, so a file of 100 bytes ends 37 samples into the second slice.
    const uint32_t w = 9, h = 7, d = 5;
    const std::string full = Samples(w, h, d);
    struct Row
    {
        const char* what;
        size_t bytes;
    } rows[] = {{"whole", full.size()},
                {"part of a slice", 100},
                {"empty", 0},
                {"longer", full.size() + 10}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string raw = full.substr(0, std::min(row.bytes, full.size()));
        // Changes the string only in the "longer" row, where it adds ten bytes that are not zero;
        // they must not show up in the texture or the counts.
        raw.resize(row.bytes, '\x7F');
        WriteVt(folder, "short", w, h, d, raw);
        // The progress is optional, and a load with a null one must give the same result.
        for (bool withProgress : {false, true})
        {
            StoppingProgress patient;
            patient.stopAt = 1 << 30;
            MemoryUpload upload;
            LoadedVolume loaded;
            VolumeInfo info;
            const LoadReport report =
                LoadDataSet("short.vt", folder, LoadOptions(), withProgress ? &patient : nullptr,
                            upload, &loaded, &info);
            ASSERT_EQ(report.status, LoadStatus::Ok);
            // Bytes past the described volume are not counted: the file of 325 bytes reports 315.
            EXPECT_EQ(info.bytesRead, std::min<size_t>(row.bytes, full.size()));
            EXPECT_EQ(info.size, w * h * d);
            EXPECT_EQ(info.halvings, 0u);
            // What the volume should hold: for the file of 100 bytes, those bytes and 215 zeros.
            std::string padded = raw.substr(0, std::min(raw.size(), full.size()));
            padded.resize(full.size(), '\0');
            uint32_t histogram[256];
            // Reference also fills `histogram`, so this check has to come before the one that
            // compares the counts.
            EXPECT_TRUE(upload.texels == Reference(padded, w, h, d, histogram));
            EXPECT_TRUE(std::equal(histogram, histogram + 256, loaded.counts));
            const VolumeBox box = CentredBox(w, h, d);
            EXPECT_EQ(loaded.box.max[0], box.max[0]);
            EXPECT_EQ(loaded.width, w);
        }
    }
}

TEST(LoadPipeline, FailuresNameTheirCause)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    // The descriptions with a zero side and with 3 components name this raw file as well, so their
    // failure cannot come from a file that is not there.
    WriteVt(folder, "ok", 8, 8, 8, Samples(8, 8, 8));
    WriteFile(folder + "missing.vt", "1\n8 8 8 1\nRAW nothing.raw\n");
    WriteFile(folder + "pipe.vt", "1\n8 8 8 1\nRAW pipe.raw\n");
    // Opening a pipe for reading normally waits for a writer, and there is none here. The load has
    // to recognise the pipe without such a wait, or the test would hang.
    ASSERT_EQ(mkfifo((folder + "pipe.raw").c_str(), 0600), 0);
    WriteFile(folder + "zero.vt", "1\n8 0 8 1\nRAW ok.raw\n");
    WriteFile(folder + "bad.vt", "1\n8 8 8 3\nRAW ok.raw\n");
    // The header breaks off before the dimension and the sizes.
    WriteFile(folder + "broken.nrrd", "NRRD0004\ntype: short\n");
    struct Row
    {
        const char* name;
        bool refuse;      // the upload's Begin fails
        bool failUpload;  // the upload's Finish fails
        LoadStatus status;
        std::string message;
    } rows[] = {
        {"absent.vt", false, false, LoadStatus::DescriptionCannotOpen,
         "The Volume Texture Description file could not be opened: absent.vt"},
        {"missing.vt", false, false, LoadStatus::RawCannotOpen,
         "The Volume Texture could not be opened: " + folder + "nothing.raw"},
        {"pipe.vt", false, false, LoadStatus::RawNotRegularFile,
         "The Volume Texture is not a regular file (it is a named pipe): " + folder + "pipe.raw"},
        {"zero.vt", false, false, LoadStatus::BeyondLimits,
         "The volume size 8 x 0 x 8 has a dimension of 0: zero.vt"},
        {"bad.vt", false, false, LoadStatus::DescriptionInvalid,
         "The number of components must be 1 or 2: bad.vt"},
        {"ok.vt", true, false, LoadStatus::TooLarge,
         "The graphics driver cannot hold a volume texture of 8 x 8 x 8 texels: ok.vt"},
        {"ok.vt", false, true, LoadStatus::TooLarge,
         "The graphics driver cannot hold a volume texture of 8 x 8 x 8 texels: ok.vt"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MemoryUpload upload;
        upload.refuse = row.refuse;
        upload.failUpload = row.failUpload;
        LoadedVolume loaded;
        VolumeInfo info;
        info.width = 99;
        const LoadReport report =
            LoadDataSet(row.name, folder, LoadOptions(), nullptr, upload, &loaded, &info);
        EXPECT_EQ(report.status, row.status);
        EXPECT_EQ(LoadMessage(report), row.message);
        // Holds in different ways: with `refuse` no texture was ever made, with `failUpload`
        // Finish gave it up, and the other rows fail over their files.
        EXPECT_FALSE(upload.held);
        EXPECT_EQ(info.width, 99u);
    }
    // An image file the reader refuses: its sentence follows the name.
    MemoryUpload upload;
    LoadedVolume loaded;
    const LoadReport report =
        LoadDataSet("broken.nrrd", folder, LoadOptions(), nullptr, upload, &loaded, nullptr);
    EXPECT_EQ(report.status, LoadStatus::ImageUnreadable);
    // The wording is the reader's own, so the test checks how the sentence is put together and
    // that there is one.
    EXPECT_EQ(LoadMessage(report), "broken.nrrd " + report.reason);
    EXPECT_FALSE(report.reason.empty());
}

TEST(LoadPipeline, RawReaderStopsWhenCancelledAndTellsItsShare)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    // 163840 samples of one byte each.
    const std::string samples = Samples(64, 64, 40);
    WriteFile(folder + "data.raw", samples);
    struct Row
    {
        const char* what;
        bool cancelled;
        // The number of samples asked for, which may be more than the file has.
        uint64_t count;
        RawVolumeStatus status;
        uint64_t bytesRead;
        // The part of `count` that came from the file: 163840 of 327680 is 0.5. In the cancelled
        // row it is the starting value, as nothing was told.
        double share;
    } rows[] = {
        {"whole", false, samples.size(), RawVolumeStatus::Ok, samples.size(), 1.0},
        {"more than the file has", false, samples.size() * 2, RawVolumeStatus::Ok, samples.size(),
         0.5},
        {"cancelled before the first read", true, samples.size(), RawVolumeStatus::Cancelled, 0,
         -1.0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TexelBlock block;
        // A small size of its own, so that a cancelled read that resized the block would be seen.
        ASSERT_TRUE(block.Allocate(3));
        const std::atomic<bool> cancel{row.cancelled};
        std::atomic<double> share{-1.0};
        RawVolumeReport report;
        EXPECT_EQ(ReadRawSamples(folder + "data.raw", row.count, &block, &report, &cancel, &share),
                  row.status);
        // Exact comparison works because 1.0, 0.5 and -1.0 have exact binary forms.
        EXPECT_EQ(share.load(), row.share);
        if (row.status != RawVolumeStatus::Ok)
        {
            EXPECT_EQ(block.Size(), 3u) << "the block stays as it was";
            continue;
        }
        EXPECT_EQ(report.bytesRead, row.bytesRead);
        // An ASSERT, because the checks below read `count` bytes from the block and would run past
        // its end if it were smaller.
        ASSERT_EQ(block.Size(), row.count);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.Data()), samples.size()),
                  samples);
        // The samples beyond the file's end must be zero: all 163840 of them in the second row,
        // and an empty range in the first.
        EXPECT_EQ(std::count(block.Data() + samples.size(), block.Data() + row.count, 0),
                  std::ptrdiff_t(row.count - samples.size()));
    }
}

// The gradient magnitudes come from the values before they become bytes: a ramp of 7 units a
// sample over a range of 441 has 4.05 grey levels at every sample inside, where the bytes step
// by 4 or 5 and would give two magnitudes. Both routes give one magnitude per texel, counted
// jointly with the texel's value.
TEST(LoadPipeline, MagnitudesComeFromTheOriginalValues)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const uint32_t w = 64, h = 4, d = 4;
    std::string data;
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                // Runs from 0 to 441 along x and is constant along y and z, so only x adds to the
                // gradient.
                const int16_t value = int16_t(7 * x);
                data.append(reinterpret_cast<const char*>(&value), 2);
            }
    WriteFile(folder + "ramp.nrrd", "NRRD0004\ntype: short\ndimension: 3\nsizes: 64 4 4\n"
                                    "encoding: raw\nendian: little\n\n" + data);
    // The second file takes the raw route. Its magnitudes have no simple formula, so only the sums
    // are checked for it.
    WriteVt(folder, "bytes", w, h, d, Samples(w, h, d));
    for (const char* name : {"ramp.nrrd", "bytes.vt"})
    {
        SCOPED_TRACE(name);
        MemoryUpload upload;
        LoadedVolume loaded;
        ASSERT_EQ(LoadDataSet(name, folder, LoadOptions(), nullptr, upload, &loaded, nullptr).status,
                  LoadStatus::Ok);
        const GradientMagnitudes& m = loaded.magnitudes;
        ASSERT_EQ(m.bytes.size(), size_t(w) * h * d);
        uint64_t total = 0;
        // The joint table has 256 bins of value for each bin of magnitude, so bin / 256 is the
        // magnitude. No joint count can exceed its magnitude's total, and all of them together
        // count each of the 1024 texels once.
        for (int bin = 0; bin < 256 * 256; ++bin)
        {
            total += m.joint[bin];
            EXPECT_LE(m.joint[bin], m.histogram[bin / 256]);
        }
        EXPECT_EQ(total, m.bytes.size());
        if (std::string(name) != "ramp.nrrd")
            continue;
        // The display's x axis may run either way; the ramp is along it either way.
        EXPECT_NEAR(m.robustMaximum, 7.0 * 255.0 / 441.0, 0.125) << "to an eighth below";
        // x runs fastest, so i % w is the column. The inner columns share the largest magnitude
        // and get 255; the two end columns have half of it, 127.5, hence 128 give or take 1.
        for (uint32_t i = 0; i < m.bytes.size(); ++i)
        {
            const uint32_t x = i % w;
            if (x == 0 || x == w - 1)
                EXPECT_NEAR(m.bytes[i], 128, 1) << i << ": half the difference at the ends";
            else
                EXPECT_EQ(m.bytes[i], 255) << i;
        }
    }
}

// With a data set to fill, the one read of the file gives the texture and the data set: the
// texture is the one a load without it makes, and the data set's samples those a read of the
// file alone gives, at full size however often the texture was halved.
TEST(LoadPipeline, TheDataSetComesFromTheOneReadOfTheFile)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    // A side limit of 8 takes 20 to 10 to 5, the two halvings the rows expect; 0 leaves the size
    // as it is.
    const uint32_t w = 20, h = 12, d = 9;
    WriteVt(folder, "bytes", w, h, d, Samples(w, h, d));
    WriteNrrd(folder + "short.nrrd", w, h, d);
    struct Row
    {
        const char* name;
        uint32_t sideLimit;
        uint32_t halvings;
    } const rows[] = {
        {"bytes.vt", 0, 0},
        {"bytes.vt", 8, 2},
        {"short.nrrd", 0, 0},
        {"short.nrrd", 8, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " side limit " + std::to_string(row.sideLimit));
        LoadOptions options;
        options.sideLimit = row.sideLimit;
        // The load without a data set, which gives the texture and counts to compare with.
        MemoryUpload plain;
        LoadedVolume plainLoaded;
        ASSERT_EQ(LoadDataSet(row.name, folder, options, nullptr, plain, &plainLoaded, nullptr)
                      .status,
                  LoadStatus::Ok);

        // The counter runs on across loads, so only the difference means something. It is taken
        // after the plain load and compared before ReadDataSet below, as both of these read the
        // file too.
        const uint64_t readsBefore = DataFileReads();
        MemoryUpload upload;
        LoadedVolume loaded;
        VolumeInfo info;
        LoadedDataSet set;
        ASSERT_EQ(LoadDataSet(row.name, folder, options, nullptr, upload, &loaded, &info, &set)
                      .status,
                  LoadStatus::Ok);
        EXPECT_EQ(DataFileReads() - readsBefore, 1u);
        EXPECT_EQ(upload.texels, plain.texels);
        EXPECT_TRUE(std::equal(loaded.counts, loaded.counts + 256, plainLoaded.counts));

        EXPECT_EQ(set.name, row.name);
        EXPECT_EQ(set.folder, folder);
        // The data set records how often the texture was halved, although its own samples are not.
        EXPECT_EQ(set.info.halvings, row.halvings);
        EXPECT_EQ(set.info.width, info.width);
        EXPECT_EQ(set.info.typeName, info.typeName);
        EXPECT_EQ(set.info.minimum, info.minimum);
        EXPECT_EQ(set.texture.sizeX, loaded.layout.sizeX);
        EXPECT_EQ(set.texture.sizeZ, loaded.layout.sizeZ);
        EXPECT_EQ(set.box.max[0], loaded.box.max[0]);
        EXPECT_TRUE(std::equal(loaded.counts, loaded.counts + 256, set.histogram));
        EXPECT_TRUE(std::equal(loaded.magnitudes.histogram, loaded.magnitudes.histogram + 256,
                               set.gradientHistogram));
        EXPECT_EQ(set.gradientJoint, loaded.magnitudes.joint);
        EXPECT_EQ(set.gradientMaximum, loaded.magnitudes.robustMaximum);

        LoadedDataSet alone;
        std::string error;
        ASSERT_TRUE(ReadDataSet(folder + row.name, 0, &alone, &error)) << error;
        // The sides are taken from the separate read and only their product is compared with the
        // file's, 20 * 12 * 9 = 2160, so the check does not depend on the order of the axes.
        const std::array<uint32_t, 3> dims = alone.samples.Dims();
        ASSERT_EQ(set.samples.Dims(), dims);
        EXPECT_EQ(uint64_t(dims[0]) * dims[1] * dims[2], uint64_t(w) * h * d);
        // The first sample that differs ends the test, with its position, instead of up to 2160
        // messages.
        for (uint32_t z = 0; z < dims[2]; ++z)
            for (uint32_t y = 0; y < dims[1]; ++y)
                for (uint32_t x = 0; x < dims[0]; ++x)
                    ASSERT_EQ(set.samples.Value({x, y, z}), alone.samples.Value({x, y, z}))
                        << x << ", " << y << ", " << z;
    }

    // A load that fails leaves the data set as it was.
    LoadedDataSet set;
    // The name is a marker: together with the still empty samples it shows that the failed load
    // wrote nothing into the set.
    set.name = "kept";
    MemoryUpload upload;
    LoadedVolume loaded;
    EXPECT_NE(LoadDataSet("none.vt", folder, LoadOptions(), nullptr, upload, &loaded, nullptr, &set)
                  .status,
              LoadStatus::Ok);
    EXPECT_EQ(set.name, "kept");
    EXPECT_TRUE(set.samples.Empty());
}
