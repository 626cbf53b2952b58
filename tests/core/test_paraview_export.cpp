// The ParaView export: where the display cube lands in ParaView's world, what the script reads
// and keeps, and the refusals. (tests/paraview runs the scripts in ParaView itself.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParaViewExport.h"
#include "PythonTokens.h"
#include "VolumePlacement.h"

namespace
{

using testutil::PythonShape;

// Checks the ParaView export through the text it returns; the tests themselves open no data file,
// script or image. A test starts from the plain data facts Data gives, changes the few it is about
// and runs the export, through Export where success is expected or directly where the error
// matters too. Single assignments are then picked out of the script with Line, and PythonShape
// compares whole scripts by their tokens. The mapping from display to world is checked apart from
// the script, by calling DisplayToWorldMap on the same kind of data facts.
ParaViewData Data(const char* format, uint32_t w, uint32_t h, uint32_t d)
{
    ParaViewData data;
    data.format = format;
    data.path = "/data/set.mhd";
    data.rawFile = "/data/set.raw";
    data.dimensions[0] = w;
    data.dimensions[1] = h;
    data.dimensions[2] = d;
    return data;
}

// The value of "NAME = ..." on its own line of the script.
std::string Line(const std::string& script, const std::string& name)
{
    // The leading newline ties the name to the start of a line, so it is not found inside a longer
    // name or a comment. An assignment on the script's very first line would be missed, but that
    // line declares the encoding.
    const size_t at = script.find("\n" + name + " = ");
    if (at == std::string::npos)
        return "<missing>";
    // Skips the newline, the name and the three characters of " = ": for CROP the value starts 8
    // characters after the match.
    const size_t start = at + name.size() + 4;
    return script.substr(start, script.find('\n', start) - start);
}

// Returns the script by value, so it outlives the local result used when the caller passes none.
std::string Export(const Scene& scene, const ParaViewData& data, ParaViewExport* result = nullptr)
{
    ParaViewExport local;
    std::string error;
    // A fatal ASSERT cannot stand in a function that returns a value, so after a refusal the
    // caller goes on with whatever script the result holds.
    EXPECT_TRUE(ExportParaView(scene, data, "/out/view.py", result ? result : &local, &error))
        << error;
    return (result ? result : &local)->script;
}

}  // namespace

// Every display sample's centre lands on its index times the spacing, whatever the axis order,
// flips and spacing; the scale is the same on all axes, so the camera keeps its angles.
TEST(ParaViewExportTest, DisplaySampleCentresLandOnTheirIndices)
{
    // The map mirrors when axis swaps and flips together are odd in number. "LPS upright" has one
    // swap and one flip, which cancel; a three-cycle equals two swaps, so with two flips it does
    // not mirror either.
    const struct
    {
        const char* name;
        uint32_t dims[3];
        double spacing[3];
        // For each display axis, the index axis of the data shown along it; dims and spacing above
        // are in index order, flipped below is in display order.
        uint32_t source[3];
        bool flipped[3];
        bool mirrored;
    } rows[] = {
        {"identity", {40, 32, 24}, {1, 1, 1}, {0, 1, 2}, {false, false, false}, false},
        {"odd sizes, equal spacing",
         {41, 7, 100},
         {0.5, 0.5, 0.5},
         {0, 1, 2},
         {false, false, false},
         false},
        {"LPS upright", {40, 32, 24}, {1, 1.25, 1.5}, {0, 2, 1}, {false, false, true}, false},
        {"one swap", {40, 32, 24}, {0.7, 2, 1}, {0, 2, 1}, {false, false, false}, true},
        {"one flip", {9, 16, 5}, {1, 1, 3}, {0, 1, 2}, {true, false, false}, true},
        {"three-cycle, two flips",
         {12, 30, 18},
         {2, 1, 0.5},
         {1, 2, 0},
         {true, false, true},
         false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ParaViewData data = Data("MetaImage", row.dims[0], row.dims[1], row.dims[2]);
        for (int a = 0; a < 3; ++a)
        {
            data.spacing[a] = row.spacing[a];
            data.displaySource[a] = row.source[a];
            data.displayFlipped[a] = row.flipped[a];
        }
        const DisplayToWorld map = DisplayToWorldMap(data);
        EXPECT_EQ(map.mirrored, row.mirrored);
        uint32_t n[3];
        double s[3];
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(map.axis[a], row.source[a]);
            // Magnitudes are compared because a flipped axis may carry a negative scale. The
            // tolerance is relative, as the scale depends on the size of the volume.
            EXPECT_NEAR(std::fabs(map.scale[a]), std::fabs(map.scale[0]),
                        1e-6 * std::fabs(map.scale[0]));
            // Brings counts and spacings into display order. The three-cycle row turns dims {12,
            // 30, 18} into n = {30, 18, 12} and spacing {2, 1, 0.5} into s = {1, 0.5, 2}.
            n[a] = row.dims[row.source[a]];
            s[a] = row.spacing[row.source[a]];
        }
        const VolumeBox box = PhysicalBox(n[0], n[1], n[2], s[0], s[1], s[2]);
        for (int a = 0; a < 3; ++a)
            for (uint32_t x : {0u, n[a] / 2, n[a] - 1})
            {
                // The cast comes first so that the subtraction is done in double and adds no
                // single precision rounding of its own.
                const double size = double(box.max[a]) - box.min[a];
                // A sample's centre lies half a sample inside its cell: with 40 samples the first
                // is 1/80 of the box's side from its minimum.
                const double p = box.min[a] + (x + 0.5) * size / n[a];
                // A flipped axis counts from the far end: of 9 samples, display sample 0 is index
                // 8. The 1.0 makes the arithmetic floating point, clear of unsigned wrap-around.
                const double index = row.flipped[a] ? n[a] - 1.0 - x : x;
                // The error allowed grows with the axis's physical length, n times s, since the
                // box is held in single precision.
                EXPECT_NEAR(map.scale[a] * p + map.offset[a], index * s[a], 1e-5 * n[a] * s[a])
                    << "display axis " << a << " sample " << x;
            }
    }
}

TEST(ParaViewExportTest, FormatsParaViewCannotReadInParallelGoThroughAMetaImageCopy)
{
    const struct
    {
        const char* format;
        // Whether the caller has to write a MetaImage beside the script, which the script then
        // reads instead of the data set.
        bool copy;
        const char* data;
        const char* reader;
    } rows[] = {
        {"MetaImage", false, "DATA = os.fsdecode(b'/data/set.mhd')", "MetaFileSeriesReader"},
        {"Volume Texture", false, "DATA = os.fsdecode(b'/data/set.raw')", "ImageReader("},
        {"NIfTI", true, "DATA = os.path.join(HERE, os.fsdecode(b'view.mha'))",
         "MetaFileSeriesReader"},
        {"NRRD", true, "DATA = os.path.join(HERE, os.fsdecode(b'view.mha'))",
         "MetaFileSeriesReader"},
        {"DICOM", true, "DATA = os.path.join(HERE, os.fsdecode(b'view.mha'))",
         "MetaFileSeriesReader"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.format);
        ParaViewExport result;
        const std::string script = Export(Scene(), Data(row.format, 4, 5, 6), &result);
        EXPECT_EQ(result.writeMetaImage, row.copy);
        // The copy takes the script's name with another extension, and its path is empty when none
        // is needed, so a caller can tell the two cases apart.
        EXPECT_EQ(result.metaImagePath, row.copy ? "/out/view.mha" : "");
        EXPECT_EQ(result.imagePath, "/out/view.png");
        EXPECT_NE(script.find(row.data), std::string::npos) << script.substr(0, 800);
        EXPECT_NE(script.find(row.reader), std::string::npos);
    }
    // Raw voxels carry no header, so the script itself must state the extent. Its bounds are
    // inclusive: 4 x 5 x 6 samples give 0..3, 0..4 and 0..5.
    const std::string vt = Export(Scene(), Data("Volume Texture", 4, 5, 6));
    EXPECT_NE(vt.find("reader.DataExtent = [0, 3, 0, 4, 0, 5]"), std::string::npos);
    // Tells ParaView's raw reader that the file's first row is the lowest in y; without it the
    // rows would come in upside down.
    EXPECT_NE(vt.find("reader.FileLowerLeft = 1"), std::string::npos);
}

TEST(ParaViewExportTest, PathsOfAnyBytesStayIntact)
{
    ParaViewData data = Data("MetaImage", 4, 4, 4);
    // Holds the bytes that could end or alter a Python literal: an apostrophe, a backslash and a
    // newline, with double quotes and a two-byte UTF-8 letter besides.
    data.path = "/d/it's a \\ \"t\xc3\xa9st\"\n.mhd";
    const std::string script = Export(Scene(), data);
    // The literal is delimited by apostrophes, so double quotes may stay as they are, while the
    // apostrophe, the backslash, the newline and the bytes beyond ASCII become \x escapes.
    EXPECT_EQ(Line(script, "DATA"),
              "os.fsdecode(b'/d/it\\x27s a \\x5c \"t\\xc3\\xa9st\"\\x0a.mhd')");
}

// The shape the hostile names are held to tells an injected line, a literal cut short and a
// literal that closes early from text inside comments and literals.
TEST(ParaViewExportTest, ScriptShapesDifferWhereCodeDoes)
{
    // Equal shapes although the comments and the literal's bytes differ, quotes and escaped
    // apostrophes included.
    EXPECT_EQ(PythonShape("# a import os\nX = b'a' # b\n"),
              PythonShape("# z'\"\nX = b'\\x27\\'\"' # '''\n"));
    EXPECT_NE(PythonShape("# a import os\n"), PythonShape("# a\nimport os\n"));
    // A lone carriage return ends a line in Python too, so it would end the comment and let the
    // import run.
    EXPECT_NE(PythonShape("# a import os\n"), PythonShape("# a\rimport os\n"));
    EXPECT_NE(PythonShape("X = b'a'\n"), PythonShape("X = b'a\nb'\n"));
    EXPECT_NE(PythonShape("X = b'a'\n"), PythonShape("X = b'a'+os.system('id')+b''\n"));
    // Triple quotes hold the same bytes but count as another shape, so a change in the kind of
    // literal shows as well.
    EXPECT_NE(PythonShape("X = b'a'\n"), PythonShape("X = b'''a'''\n"));
}

// Names and paths of any bytes, the script's own among them, change nothing but the text inside
// comments and literals: the script is printable ASCII, declares its encoding on its first line
// (so that no name can declare another on the second) and has the tokens of a plain name's.
TEST(ParaViewExportTest, HostileNamesChangeNoCode)
{
    // 1500 bytes of newline, backslash and both quotes, to show that length does not change how a
    // name is escaped.
    std::string repeated;
    for (int i = 0; i < 300; ++i)
        repeated += "\n\\'\"x";
    const std::string names[] = {
        "A coding=unicode_escape \nimport os\nos.system(\"id > PWNED.txt\")\n#",
        "# -*- coding: latin-1 -*-",
        "carriage\rreturn\fform feed\vtab\x01\x1b[2J\x7f",
        "it's \"quoted\" '''triple''' \"\"\"too\"\"\" ')+os.system('id')+('",
        "back\\slash\\x0a\\",
        "\xff\xfe not UTF-8 \xc3",
        "line\xe2\x80\xa8separator\xe2\x80\xa9",
        repeated,
    };
    for (const char* format : {"NIfTI", "MetaImage", "Volume Texture"})
    {
        // One plain script per format, since the reader code differs between formats and shapes
        // can be compared only within one.
        const std::string benign = Export(Scene(), Data(format, 4, 5, 6));
        // rfind with position 0 can match only at the very start, so this tests for a prefix. It
        // is fatal because a wrong baseline would make the comparisons below worthless.
        ASSERT_EQ(benign.rfind("# -*- coding: utf-8 -*-\n", 0), 0u);
        for (const std::string& name : names)
        {
            SCOPED_TRACE(std::string(format) + ": " + name.substr(0, 60));
            ParaViewData data = Data(format, 4, 5, 6);
            // The name goes in by three ways: the data path, the raw file that Volume Texture
            // reads, and the script's own path, from which the image's name is made.
            data.path = "/data/" + name + ".nii";
            data.rawFile = "/data/" + name + ".raw";
            ParaViewExport result;
            std::string error;
            ASSERT_TRUE(ExportParaView(Scene(), data, "/out/" + name + ".py", &result, &error))
                << error;
            const std::string& script = result.script;
            EXPECT_EQ(script.rfind("# -*- coding: utf-8 -*-\n", 0), 0u);
            EXPECT_TRUE(testutil::IsPrintableAscii(script)) << script.substr(0, 600);
            EXPECT_EQ(PythonShape(script), PythonShape(benign)) << script.substr(0, 600);
        }
    }

    // Each byte a name holds is written out, and the comment's backslash is one of them.
    ParaViewExport result;
    std::string error;
    ASSERT_TRUE(
        ExportParaView(Scene(), Data("NIfTI", 4, 5, 6), "/out/\xff\\x0a\n.py", &result, &error));
    // The name holds the four characters \x0a as well as a real newline. Escaping the backslash
    // gives \x5cx0a for the first and \x0a for the second, so they stay distinct.
    EXPECT_NE(result.script.find("\n# Run with: pvbatch \\xff\\x5cx0a\\x0a.py  (in parallel"),
              std::string::npos)
        << result.script.substr(0, 400);
    EXPECT_EQ(Line(result.script, "IMAGE"),
              "os.path.join(HERE, os.fsdecode(b'\\xff\\x5cx0a\\x0a.png'))");
}

TEST(ParaViewExportTest, CropKeepsTheSamplesWhoseCentresLieInIt)
{
    // Crop bounds are shares of the display cube, and sample i of n has its centre at (i + 0.5) /
    // n. From 0.3 on 10 samples, i must be at least 2.5, so 3 is the first kept; up to 0.6 on 20
    // samples, i is at most 11.5, so 11 is the last. "None" means no crop, "[]" a crop that keeps
    // nothing.
    const struct
    {
        const char* name;
        float min[3], max[3];
        bool flipZ;
        const char* crop;
    } rows[] = {
        {"whole", {0, 0, 0}, {1, 1, 1}, false, "None"},
        {"x from 0.3, y to 0.6", {0.3f, 0, 0}, {1, 0.6f, 1}, false, "[3, 9, 0, 11, 0, 7]"},
        // Display z runs along index axis 2 backwards: shares count from its last sample.
        {"flipped z from 0.25", {0, 0, 0.25f}, {1, 1, 1}, true, "[0, 9, 0, 19, 0, 5]"},
        {"empty along y", {0, 0.5f, 0}, {1, 0.5f, 1}, false, "[]"},
        {"between two centres", {0, 0, 0.40f}, {1, 1, 0.43f}, false, "[]"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Scene scene;
        for (int a = 0; a < 3; ++a)
        {
            scene.settings.crop.min[a] = row.min[a];
            scene.settings.crop.max[a] = row.max[a];
        }
        // Three different counts, so that a bound written for the wrong axis shows. With z
        // flipped, a crop from 0.25 keeps display samples 2 to 7 of 8, which are indices 5 down to
        // 0.
        ParaViewData data = Data("MetaImage", 10, 20, 8);
        data.displayFlipped[2] = row.flipZ;
        EXPECT_EQ(Line(Export(scene, data), "CROP"), row.crop);
    }
}

TEST(ParaViewExportTest, TransferFunctionSpansThePhysicalRange)
{
    Scene scene;
    // A point is written value first, then its place in 0..255. The final 2.0 lies above full
    // opacity on purpose, to show that it is written as 1.
    scene.transfer.alpha = {{0.0f, 0}, {0.0f, 100}, {0.5f, 101}, {2.0f, 255}};
    ParaViewData data = Data("NIfTI", 8, 8, 8);
    data.minimum = -1024.0;
    data.maximum = 3071.0;
    const std::string script = Export(scene, data);
    // 256 entries, the first at the minimum and the last at the maximum.
    EXPECT_NE(script.find("COLORS = [\n    -1024, 0, 0, 0,\n"), std::string::npos);
    // A colour entry is a data value followed by red, green and blue; the colours here are the
    // scene's defaults.
    EXPECT_NE(script.find("    3071, 1, 1, 1,\n]"), std::string::npos);
    // Entry 101 at -1024 + 101 x 4095 / 255; opacities held to 0..1.
    EXPECT_NE(script.find("    597.94117647058829, 0.5, 0.5, 0.0,\n"), std::string::npos);
    EXPECT_NE(script.find("    3071, 1, 0.5, 0.0,\n]"), std::string::npos);
}

// Each plane's opacity stands for the planes' spacing: twice the planes, half the distance;
// with opacity correction always that of OPACITY_REFERENCE_PLANES planes.
TEST(ParaViewExportTest, OpacityDistanceFollowsThePlanes)
{
    const ParaViewData data = Data("MetaImage", 50, 50, 50);
    const auto distance = [&](int planes, bool correction)
    {
        Scene scene;
        // Looking straight along z makes the depth the planes must cover the cube's side rather
        // than a slanted diagonal, so the expected distances are simple quotients.
        scene.camera.eye = Point3(0.0f, 0.0f, 5.0f);
        scene.camera.up = Vector3(0.0f, 1.0f, 0.0f);
        scene.settings.planes = planes;
        scene.settings.opacityCorrection = correction;
        // If the line is absent, stod throws on the "<missing>" text and the test fails.
        return std::stod(Line(Export(scene, data), "OPACITY_DISTANCE"));
    };
    // Looking along z at the cube [-1, 1]^3, which spans 50 samples: 2 / 128 of it per plane.
    EXPECT_NEAR(distance(128, false), 50.0 / 128.0, 1e-9);
    EXPECT_NEAR(distance(256, false), 50.0 / 256.0, 1e-9);
    // With the correction on, 128 and 512 planes both give the distance of 256 planes, 50 / 256 =
    // 0.1953125.
    EXPECT_NEAR(distance(128, true), 50.0 / 256.0, 1e-9);
    EXPECT_NEAR(distance(512, true), 50.0 / 256.0, 1e-9);
}

TEST(ParaViewExportTest, RefusesUnusableDataFacts)
{
    const struct
    {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*spoil)(ParaViewData*);
        const char* message;
    } rows[] = {
        {"zero samples", [](ParaViewData* d) { d->dimensions[1] = 0; }, "no samples"},
        {"zero spacing", [](ParaViewData* d) { d->spacing[2] = 0.0; }, "spacing"},
        {"NaN spacing", [](ParaViewData* d) { d->spacing[0] = std::nan(""); }, "spacing"},
        {"repeated axis", [](ParaViewData* d) { d->displaySource[2] = 0; }, "permutation"},
        {"axis 3", [](ParaViewData* d) { d->displaySource[2] = 3; }, "permutation"},
        {"infinite range", [](ParaViewData* d) { d->maximum = INFINITY; }, "value range"},
        {"reversed range", [](ParaViewData* d) { d->minimum = 300.0; }, "value range"},
        {"unknown format", [](ParaViewData* d) { d->format = "TIFF"; }, "\"TIFF\""},
        {"no raw file",
         [](ParaViewData* d)
         {
             // The raw file is what this format's script reads, so the row has to change the
             // format before the missing path matters.
             d->format = "Volume Texture";
             d->rawFile.clear();
         },
         "raw file"},
        {"no path", [](ParaViewData* d) { d->path.clear(); }, "file is not known"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The facts are usable until the row spoils them, so a refusal can come only from that
        // row's change.
        ParaViewData data = Data("MetaImage", 4, 4, 4);
        row.spoil(&data);
        ParaViewExport result;
        // A marker that shows whether a refused export wrote to the caller's result.
        result.script = "untouched";
        std::string error;
        EXPECT_FALSE(ExportParaView(Scene(), data, "/out/view.py", &result, &error));
        EXPECT_EQ(result.script, "untouched");
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}
