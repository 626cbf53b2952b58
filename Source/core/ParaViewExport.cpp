// A scene handed to ParaView: the display-to-world map and the pvbatch script.
#include "ParaViewExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "TransferFunction.h"
#include "VolumePlacement.h"

namespace
{

namespace fs = std::filesystem;

// Turns a scene and the facts of its data set into the text of a Python script that draws the same
// view in ParaView. ExportParaView rejects unusable facts first, since later steps index arrays by
// the display axes. It then samples the transfer function, carries the camera through
// DisplayToWorldMap, turns plane spacing into an opacity distance and the crop into sample
// indices. The small text helpers quote these values for Python, and the script is joined in one
// string: constants first, then the pipeline that uses them. The caller's result is assigned at
// the very end, so a failed export leaves it unchanged.
constexpr double PI = 3.14159265358979323846;

// The program's vertical view angle in degrees: its frustum is 1 high at distance 1
// (Matrix4::SetPerspective).
const double VIEW_ANGLE_DEGREES = 2.0 * std::atan(0.5) * 180.0 / PI;

// Seventeen significant digits let Python read back exactly the same double. The longest such
// text, sign and exponent included, is 24 characters, so the buffer has room. Whole numbers come
// out without a point: 256.0 gives 256.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Gives a Python list literal such as [1, 0.5, 2]; a count of 0 gives [].
std::string List(const double* values, size_t count)
{
    std::string text = "[";
    for (size_t i = 0; i < count; ++i)
        text += (i ? ", " : "") + Number(values[i]);
    return text + "]";
}

// The first line: the script's own encoding, so that no later line is read as a declaration
// of another one (Python looks for one on the first two lines).
const char* const CODING_LINE = "# -*- coding: utf-8 -*-\n";

// Text as printable ASCII: every byte outside 0x20..0x7E, the backslash and those in `also`
// written as \xNN, so that the text says which bytes it stands for and cannot end a line.
std::string Escaped(const std::string& text, const char* also = "")
{
    std::string out;
    for (unsigned char c : text)
    {
        if (c >= 0x20 && c < 0x7F && c != '\\' && !std::strchr(also, c))
            out += static_cast<char>(c);
        else
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

// A Python expression for a path of any bytes: a bytes literal decoded as the file system does.
std::string PythonPath(const std::string& path)
{
    return "os.fsdecode(b'" + Escaped(path, "'") + "')";
}

// A Python string literal for a file name (escaped like a path).
std::string PythonName(const std::string& name)
{
    return PythonPath(name);
}

// Text for a comment line: a name or path of any bytes, escaped.
std::string CommentText(const std::string& text)
{
    return Escaped(text);
}

// Three entries within 0..2 and without a repeat must name all three axes: {2, 0, 1} passes, {0,
// 0, 2} fails at the second entry.
bool IsPermutation(const uint32_t source[3])
{
    bool seen[3] = {false, false, false};
    for (int a = 0; a < 3; ++a)
    {
        // The range test comes first and keeps the index into seen within bounds.
        if (source[a] > 2 || seen[source[a]])
            return false;
        seen[source[a]] = true;
    }
    return true;
}

// Stops at the first unusable fact and puts one sentence about it in *error; *error is not touched
// when all checks pass.
bool CheckData(const ParaViewData& data, std::string* error)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (data.dimensions[axis] < 1)
        {
            *error = "The data set has no samples along one of its axes.";
            return false;
        }
        // Written as a negated comparison so that NaN is refused too.
        if (!(data.spacing[axis] > 0.0) || !std::isfinite(data.spacing[axis]))
        {
            *error = "The data set's spacing is not a positive number on every axis.";
            return false;
        }
    }
    // DisplayToWorldMap and CroppedSamples use these entries as array indices and rely on each
    // index axis being filled once.
    if (!IsPermutation(data.displaySource))
    {
        *error = "The data set's display axes are not a permutation of its index axes.";
        return false;
    }
    // Equal ends pass: a data set of one value is allowed, and ExportParaView gives it a width of
    // 1.
    if (!std::isfinite(data.minimum) || !std::isfinite(data.maximum) || data.maximum < data.minimum)
    {
        *error = "The data set's value range is not a finite range.";
        return false;
    }
    static const char* const formats[] = {"Volume Texture", "MetaImage", "NIfTI", "NRRD", "DICOM"};
    // ExportParaView compares against the same spellings to choose the reader and the MetaImage
    // copy, so a format added here needs a choice there too.
    if (std::find(std::begin(formats), std::end(formats), data.format) == std::end(formats))
    {
        *error = "ParaView export does not know the format \"" + data.format + "\".";
        return false;
    }
    if (data.format == "Volume Texture" && data.rawFile.empty())
    {
        *error = "The data set's raw file is not known.";
        return false;
    }
    if (data.path.empty())
    {
        *error = "The data set's file is not known.";
        return false;
    }
    return true;
}

// The samples (first, last) along each index axis whose centres lie in the crop box, or false
// when the crop keeps none.
bool CroppedSamples(const CropRange& crop, const ParaViewData& data, long voi[6])
{
    const CropRange valid = ValidCropRange(crop);
    for (int a = 0; a < 3; ++a)
    {
        const uint32_t axis = data.displaySource[a];
        const double n = data.dimensions[axis];
        // An empty, reversed or NaN range along one axis is enough to keep nothing.
        if (!(valid.min[a] < valid.max[a]))
            return false;
        // Display sample x has its centre at share (x + 0.5) / n of the box.
        long first = static_cast<long>(std::ceil(valid.min[a] * n - 0.5));
        // With n = 10 and a crop of 0.25 to 0.75, first is ceil(2.0) = 2 and last is floor(7.0) =
        // 7; a centre exactly on the crop's edge is kept.
        long last = static_cast<long>(std::floor(valid.max[a] * n - 0.5));
        first = std::max(first, 0L);
        last = std::min(last, static_cast<long>(n) - 1);
        // A thin crop can fall between two centres: with n = 10, 0.26 to 0.34 gives first 3 and
        // last 2, so no sample is kept.
        if (first > last)
            return false;
        if (data.displayFlipped[a])
        {
            // Flipping reverses the order, so the old last gives the new first: with n = 10,
            // display samples 0..3 are indices 6..9. The new first waits in its own variable
            // because the next line still needs the old one.
            const long flippedFirst = static_cast<long>(n) - 1 - last;
            last = static_cast<long>(n) - 1 - first;
            first = flippedFirst;
        }
        // The crop is given per display axis but stored per index axis, as the first and last
        // pairs that ParaView's VOI expects.
        voi[2 * axis] = first;
        voi[2 * axis + 1] = last;
    }
    return true;
}

}  // namespace

VolumeBox DisplayBox(const ParaViewData& data)
{
    const uint32_t* source = data.displaySource;
    return PhysicalBox(data.dimensions[source[0]], data.dimensions[source[1]],
                       data.dimensions[source[2]], data.spacing[source[0]],
                       data.spacing[source[1]], data.spacing[source[2]]);
}

DisplayToWorld DisplayToWorldMap(const ParaViewData& data)
{
    DisplayToWorld map;
    uint32_t n[3];
    double spacing[3];
    for (int a = 0; a < 3; ++a)
    {
        map.axis[a] = data.displaySource[a];
        n[a] = data.dimensions[map.axis[a]];
        spacing[a] = data.spacing[map.axis[a]];
    }
    const VolumeBox box = DisplayBox(data);
    int flips = 0;
    for (int a = 0; a < 3; ++a)
    {
        // Display sample x (centre at integer x) lies at cube p = min + (x + 0.5) (max - min) / n;
        // index i = x, or n - 1 - x when flipped; world = origin + i x spacing.
        const double size = static_cast<double>(box.max[a]) - box.min[a];
        const double step = spacing[a] * n[a] / size;
        if (data.displayFlipped[a])
        {
            map.scale[a] = -step;
            map.offset[a] = spacing[a] * (n[a] - 0.5) + step * box.min[a];
            ++flips;
        }
        else
        {
            map.scale[a] = step;
            map.offset[a] = -step * box.min[a] - 0.5 * spacing[a];
        }
    }
    // A permutation that swaps one pair is odd; a 3-cycle is even.
    int swaps = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (map.axis[a] > map.axis[b])
                ++swaps;
    map.mirrored = (flips + swaps) % 2 == 1;
    return map;
}

bool ExportParaView(const Scene& scene, const ParaViewData& data, const std::string& scriptPath,
                    ParaViewExport* result, std::string* error)
{
    if (!CheckData(data, error))
        return false;
    float table[TRANSFER_TABLE_SIZE * 4];
    if (!BuildTransferTable(scene.transfer.red, scene.transfer.green, scene.transfer.blue,
                            scene.transfer.alpha, table))
    {
        *error = "The scene's transfer function cannot be sampled.";
        return false;
    }

    const fs::path script(scriptPath);
    const std::string stem = script.stem().string();
    ParaViewExport out;
    out.imagePath = (script.parent_path() / (stem + ".png")).string();
    out.writeMetaImage = data.format == "NIfTI" || data.format == "NRRD" || data.format == "DICOM";
    if (out.writeMetaImage)
        out.metaImagePath = (script.parent_path() / (stem + ".mha")).string();

    const DisplayToWorld map = DisplayToWorldMap(data);
    const SceneCamera& camera = scene.camera;
    const double eye[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
    const double target[3] = {camera.target.x, camera.target.y, camera.target.z};
    // LookAt makes the stored up perpendicular to the line of sight; RestoreCamera gives it.
    const Camera restored = RestoreCamera(camera);
    const double up[3] = {restored.GetUp().x, restored.GetUp().y, restored.GetUp().z};
    const Vector3 forward = restored.GetForward();
    // Eye, target (less the origin) and up in ParaView's world.
    double eyeWorld[3], targetWorld[3], upWorld[3];
    for (int a = 0; a < 3; ++a)
    {
        const uint32_t axis = map.axis[a];
        eyeWorld[axis] = map.scale[a] * eye[a] + map.offset[a];
        targetWorld[axis] = map.scale[a] * target[a] + map.offset[a];
        upWorld[axis] = map.scale[a] * up[a];
    }

    // The planes lie 2 h / count apart along the line of sight, h the distance from the cube's
    // centre to its farthest corner; each plane's opacity stands for that thickness.
    const double halfDepth =
        std::fabs(double(forward.x)) + std::fabs(double(forward.y)) + std::fabs(double(forward.z));
    const int opacityPlanes =
        scene.settings.opacityCorrection ? OPACITY_REFERENCE_PLANES : scene.settings.planes;
    const double unitDistance =
        2.0 * halfDepth / std::max(opacityPlanes, 1) * std::fabs(map.scale[0]);

    // Table entry b sits at the physical value min + b (max - min) / 255; a range of one value
    // maps every sample to entry 0, so any positive width does.
    const double width = data.maximum > data.minimum ? data.maximum - data.minimum : 1.0;
    std::string colours, opacities;
    for (int b = 0; b < TRANSFER_TABLE_SIZE; ++b)
    {
        const double value =
            b == TRANSFER_TABLE_SIZE - 1 ? data.minimum + width : data.minimum + b * width / 255.0;
        const float* entry = table + 4 * b;
        const double clamped[4] = {
            std::clamp(double(entry[0]), 0.0, 1.0), std::clamp(double(entry[1]), 0.0, 1.0),
            std::clamp(double(entry[2]), 0.0, 1.0), std::clamp(double(entry[3]), 0.0, 1.0)};
        colours += "    " + Number(value) + ", " + Number(clamped[0]) + ", " + Number(clamped[1]) +
                   ", " + Number(clamped[2]) + ",\n";
        opacities += "    " + Number(value) + ", " + Number(clamped[3]) + ", 0.5, 0.0,\n";
    }

    long voi[6] = {0, 0, 0, 0, 0, 0};
    const bool cropKeepsSome = CroppedSamples(scene.settings.crop, data, voi);
    const bool cropWhole = ValidCropRange(scene.settings.crop).IsWhole();

    const double background[3] = {scene.settings.background.r, scene.settings.background.g,
                                  scene.settings.background.b};
    const double dims[3] = {double(data.dimensions[0]), double(data.dimensions[1]),
                            double(data.dimensions[2])};

    std::string s = CODING_LINE;
    s += "# The view of a Halcosa Rendering scene, drawn by ParaView 5.11.\n";
    const std::string name = CommentText(script.filename().string());
    s += "# Run with: pvbatch " + name + "  (in parallel: mpiexec -n 2 pvbatch " + name + ")\n";
    s += "# It saves " + CommentText(stem) + ".png beside itself.\n";
    s += "import os\n\nfrom paraview.simple import *\n\n";
    s += "HERE = os.path.dirname(os.path.abspath(__file__))\n";
    s += "IMAGE = os.path.join(HERE, " + PythonName(stem + ".png") + ")\n";
    if (out.writeMetaImage)
        s += "# A MetaImage copy of " + CommentText(data.path) + " (" + data.format +
             ", which ParaView cannot read in parallel).\n"
             "DATA = os.path.join(HERE, " +
             PythonName(stem + ".mha") + ")\n";
    else if (data.format == "Volume Texture")
        s += "DATA = " + PythonPath(data.rawFile) + "\n";
    else
        s += "DATA = " + PythonPath(data.path) + "\n";
    s += "WIDTH, HEIGHT = " + std::to_string(scene.width) + ", " + std::to_string(scene.height) +
         "\n";
    s += "BACKGROUND = " + List(background, 3) + "\n";
    s += "# Samples along the file's index axes.\n";
    s += "DIMENSIONS = " + List(dims, 3) + "\n";
    s += "# The camera in world coordinates less the data's origin (world = origin + index x "
         "spacing).\n";
    s += "EYE = " + List(eyeWorld, 3) + "\n";
    s += "TARGET = " + List(targetWorld, 3) + "\n";
    s += "UP = " + List(upWorld, 3) + "\n";
    s += "VIEW_ANGLE = " + Number(VIEW_ANGLE_DEGREES) + "\n";
    s += "# The program shows the index axes mirrored: ParaView draws the mirror image, which is "
         "turned back after saving.\n";
    s += std::string("MIRRORED = ") + (map.mirrored ? "True" : "False") + "\n";
    s += "# The samples the crop keeps (first and last index per axis); None for all of them.\n";
    if (!cropKeepsSome)
        s += "CROP = []\n";
    else if (cropWhole)
        s += "CROP = None\n";
    else
    {
        s += "CROP = [";
        for (int i = 0; i < 6; ++i)
            s += (i ? ", " : "") + std::to_string(voi[i]);
        s += "]\n";
    }
    s += "# The transfer function over the physical values: value, red, green, blue.\n";
    s += "COLORS = [\n" + colours + "]\n";
    s += "# Value, opacity, midpoint, sharpness; opacities per OPACITY_DISTANCE world units.\n";
    s += "OPACITIES = [\n" + opacities + "]\n";
    s += "OPACITY_DISTANCE = " + Number(unitDistance) + "\n\n";

    if (data.format == "Volume Texture")
    {
        s += "reader = ImageReader(FileNames=[DATA])\n"
             "reader.DataScalarType = 'unsigned char'\n"
             "reader.DataByteOrder = 'LittleEndian'\n"
             "reader.FileDimensionality = 3\n"
             "reader.FileLowerLeft = 1\n"
             "reader.DataOrigin = [0.0, 0.0, 0.0]\n"
             "reader.DataSpacing = " +
             List(data.spacing, 3) +
             "\n"
             "reader.DataExtent = [0, " +
             std::to_string(data.dimensions[0] - 1) + ", 0, " +
             std::to_string(data.dimensions[1] - 1) + ", 0, " +
             std::to_string(data.dimensions[2] - 1) + "]\n";
    }
    else
        s += "reader = MetaFileSeriesReader(FileNames=[DATA])\n";
    s += R"(reader.UpdatePipeline()
array = reader.PointData.keys()[0]
bounds = reader.GetDataInformation().GetBounds()
origin = [bounds[0], bounds[2], bounds[4]]

source = reader
if CROP:
    source = ExtractSubset(Input=reader, VOI=CROP)

view = CreateRenderView()
view.ViewSize = [WIDTH, HEIGHT]
view.OrientationAxesVisibility = 0
view.UseColorPaletteForBackground = 0
view.Background = BACKGROUND

display = Show(source, view)
display.SetRepresentationType('Volume')
ColorBy(display, ('POINTS', array))
colors = GetColorTransferFunction(array)
colors.AutomaticRescaleRangeMode = 'Never'
colors.ColorSpace = 'RGB'
colors.RGBPoints = COLORS
colors.ScalarRangeInitialized = 1
opacities = GetOpacityTransferFunction(array)
opacities.Points = OPACITIES
opacities.ScalarRangeInitialized = 1
display.ScalarOpacityUnitDistance = OPACITY_DISTANCE
display.InterpolationType = 'Linear'
display.Shade = 0
display.Visibility = 0 if CROP == [] else 1

# The first render resets the camera to the data's bounds: render once, then place it.
Render(view)
view.CameraPosition = [o + e for o, e in zip(origin, EYE)]
view.CameraFocalPoint = [o + t for o, t in zip(origin, TARGET)]
view.CameraViewUp = UP
view.CameraViewAngle = VIEW_ANGLE
view.CameraParallelProjection = 0
Render(view)
SaveScreenshot(IMAGE, view, ImageResolution=[WIDTH, HEIGHT], TransparentBackground=0)

if MIRRORED:
    from vtkmodules.vtkIOImage import vtkPNGReader, vtkPNGWriter
    from vtkmodules.vtkImagingCore import vtkImageFlip
    png = vtkPNGReader()
    png.SetFileName(IMAGE)
    flip = vtkImageFlip()
    flip.SetFilteredAxis(0)
    flip.SetInputConnection(png.GetOutputPort())
    writer = vtkPNGWriter()
    writer.SetFileName(IMAGE)
    writer.SetInputConnection(flip.GetOutputPort())
    flip.Update()
    writer.Write()
)";
    out.script = std::move(s);
    *result = std::move(out);
    return true;
}
