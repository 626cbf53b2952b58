// "--export-paraview": the scene of a batch render, handed to ParaView.
#include "ParaViewBatch.h"

#include <cstdio>
#include <string>

#include "BatchScene.h"
#include "Classification.h"
#include "ParaViewFiles.h"
#include "TransferFile.h"

namespace
{

void PrintError(const std::string& message)
{
    std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
}

// The transfer function of a ".plot" or ".htf" file, with the messages the window's panel
// gives. ParaView takes colour and opacity by value alone: a classification by gradient
// magnitude is left out, and said so.
bool ReadTransferFunction(const std::string& path, TransferChannels* channels)
{
    TransferState state;
    std::string message;
    if (!ReadTransferFunctionFile(path, &state, &message))
    {
        PrintError(message);
        return false;
    }
    if (!IsNeutral(state.classification))
        PrintError("note: the script draws the transfer function by value alone: ParaView takes "
                   "no gradient curve and no two-dimensional widgets");
    *channels = std::move(state.channels);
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
    const bool plotGiven =
        !options.plot.empty() && (!fromScene || (options.overrides & OVERRIDE_PLOT));
    if (plotGiven && !ReadTransferFunction(options.plot, &scene.transfer))
        return 1;
    if (fromScene && !plotGiven && !IsNeutral(scene.classification))
        PrintError("note: the script draws the scene's transfer function by value alone: "
                   "ParaView takes no gradient curve and no two-dimensional widgets");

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

    scene.dataSet = options.dataSet;
    scene.width = options.width;
    scene.height = options.height;
    scene.settings.planes = options.settings.planes;
    if (!fromScene || (options.overrides & OVERRIDE_BACKGROUND))
        scene.settings.background = options.settings.background;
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
