// "--export-paraview": the scene of a batch render, handed to ParaView.
#include "ParaViewBatch.h"

#include <cstdio>
#include <locale>
#include <string>

#include "BatchScene.h"
#include "FileAccess.h"
#include "ParaViewFiles.h"
#include "PlotFile.h"

namespace
{

// Exports a data set and its view settings for ParaView without creating a renderer. A Scene
// object gathers everything: it starts from defaults or a scene file, then receives the transfer
// channels, data set, size, background and camera that the options decide. The volume is read
// before the camera is set, because framing without a scene needs its box. Failures print one
// message on standard error and return 1, while success prints a summary on standard output.
void PrintError(const std::string& message)
{
    std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
}

// The channels of a ".plot" file, with the messages the window's panel gives.
bool ReadPlot(const std::string& path, TransferChannels* channels)
{
    RegularFileStream file;
    std::string reason;
    switch (file.Open(path, &reason))
    {
        case FileOpenStatus::Ok: break;
        case FileOpenStatus::CannotOpen:
        case FileOpenStatus::Folder:
            PrintError("Could not open the file '" + path + "'");
            return false;
        case FileOpenStatus::NotRegularFile:
            PrintError("The file '" + path + "' is not a regular file (it is " + reason + ").");
            return false;
    }
    // Numbers are read with a decimal point whatever locale the program runs in.
    file.imbue(std::locale::classic());
    // Reading into a local leaves the caller's channels untouched when the file turns out to be
    // malformed.
    TransferChannels read;
    if (!ReadPlotChannels(file, read.red, read.green, read.blue, read.alpha))
    {
        PrintError("The plot file '" + path + "' is improperly formatted.");
        return false;
    }
    *channels = std::move(read);
    return true;
}

}  // namespace

int RunParaViewExport(const RenderOptions& given)
{
    RenderOptions options = given;
    Scene scene;
    const bool fromScene = !given.scene.empty();
    if (fromScene && !ReadBatchScene(given, &options, &scene))
        return 1;
    // Without a scene any named plot is read; with one, the plot replaces the scene's channels
    // only when its override bit is set.
    if (!options.plot.empty() && (!fromScene || (options.overrides & OVERRIDE_PLOT)) &&
        !ReadPlot(options.plot, &scene.transfer))
        return 1;

    ParaViewData data;
    ScalarVolume volume;
    std::string error;
    if (!ReadParaViewData(options.dataSet, &data, &volume, &error))
    {
        PrintError(error);
        return 1;
    }
    if (!volume.note.empty())
        PrintError("note: " + volume.note);

    // The writer is given the scene and not the options, so the merged values are copied back into
    // it.
    scene.dataSet = options.dataSet;
    scene.width = options.width;
    scene.height = options.height;
    scene.settings.planes = options.planes;
    // Bytes become fractions, so 51 gives 0.2 and 255 gives 1.0. A scene background that is not
    // overridden keeps its full precision.
    if (!fromScene || (options.overrides & OVERRIDE_BACKGROUND))
        scene.settings.background =
            Color(options.background[0] / 255.0f, options.background[1] / 255.0f,
                  options.background[2] / 255.0f);
    if (!fromScene)
    {
        // Framed on the data set as a load frames it, then turned from there (as --render).
        Camera camera =
            FrameBox(StartCamera(), DisplayBox(data),
                     static_cast<float>(options.width) / static_cast<float>(options.height));
        TurnCamera(&camera, options.azimuth, options.elevation, options.zoom);
        scene.camera = SceneCameraOf(camera);
    }
    else if (options.overrides & (OVERRIDE_TURN | OVERRIDE_ZOOM))
    {
        // With neither a turn nor a zoom this branch is skipped, and the stored camera is exported
        // as it was read.
        Camera camera = RestoreCamera(scene.camera);
        TurnCamera(&camera, options.overrides & OVERRIDE_TURN ? options.azimuth : 0.0,
                   options.overrides & OVERRIDE_TURN ? options.elevation : 0.0,
                   options.overrides & OVERRIDE_ZOOM ? options.zoom : 1.0);
        scene.camera = SceneCameraOf(camera);
    }

    ParaViewExportReport report;
    if (!WriteParaViewFiles(scene, data, volume, options.output, &report, &error))
    {
        PrintError(error);
        return 1;
    }
    std::fputs(ParaViewExportSummary(report).c_str(), stdout);
    return 0;
}
