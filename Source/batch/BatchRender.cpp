// Drawing one frame of a data set into a PNG file without any window ("--render").
#include "BatchRender.h"

#include <cstdio>

#include "BatchMovie.h"
#include "BatchScene.h"
#include "BatchStatus.h"
#include "EglContext.h"
#include "HalcosaRenderer.h"
#include "PngFile.h"
#include "TransferFile.h"

namespace
{

// The transfer function as the interactive panel hands it over: the grey ramp a new panel starts
// with, then the scene's channels or the file's. False, with the message printed, when the file
// cannot be read.
bool GiveTransferFunction(const RenderOptions& options, const Scene& scene,
                          HalcosaRenderer* renderer)
{
    PrintStatus(renderer->StageClassification(Classification()));
    PrintStatus(renderer->SetTransferFunction(Scene::GreyRampChannels()));
    TransferState state;
    if (!options.scene.empty() && !(options.overrides & OVERRIDE_PLOT))
        state = TransferState{scene.transfer, scene.classification};
    else if (!options.plot.empty())
    {
        std::string message;
        if (!ReadTransferFunctionFile(options.plot, &state, &message))
        {
            std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
            return false;
        }
    }
    else
        return true;
    // As the plot notifies: the classification first, then the channels.
    PrintStatus(renderer->StageClassification(state.classification));
    PrintStatus(renderer->SetTransferFunction(state.channels));
    return true;
}

// Loads the data set into the renderer, gives it the options' settings and draws the picture or
// the movie; the exit status.
int Render(HalcosaRenderer* renderer, const RenderOptions& options, const Scene& scene)
{
    if (!GiveTransferFunction(options, scene, renderer))
        return 1;
    // The path as the bytes it is: a name that is not UTF-8 reaches the open call unchanged.
    const std::string& path = options.dataSet;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = path.substr(0, path.size() - name.size());
    VolumeInfo info{};
    if (!PrintStatus(renderer->LoadDataSet(name, folder, &info)))
        return 1;
    // What the reading had to change is said, as the window says it under the size.
    if (!info.note.empty())
        std::fprintf(stderr, "HalcosaRendering: note: %s\n", info.note.c_str());

    const int maxSide = renderer->Capabilities().maxImageSide;
    if (options.width > maxSide || options.height > maxSide)
    {
        std::fprintf(stderr,
                     "HalcosaRendering: --size %dx%d: the graphics driver draws at most %d "
                     "pixels a side\n",
                     options.width, options.height, maxSide);
        return 2;
    }

    const RenderSettings& given = options.settings;
    RenderSettings settings = renderer->Settings();
    settings.useTexture = true;
    settings.drawOutline = given.drawOutline;
    // A switch given either way ("--x", "--no-x") is the command line's.
    for (const SettingRow* row : options.switched)
        CopySetting(*row, given, &settings);
    settings.planes = given.planes;
    settings.light = given.light;
    settings.smoothGradients = given.smoothGradients;
    settings.shadows = given.shadows;
    settings.softShadows = given.softShadows;
    settings.shadowQuality = given.shadowQuality;
    settings.showOrientation = given.showOrientation;
    settings.showScaleBar = given.showScaleBar;
    settings.background = given.background;
    if (!PrintStatus(renderer->SetSettings(settings)))
        return 1;
    // Framed on the data set as the view frames it after a load, then turned from there.
    Camera camera =
        FrameBox(renderer->Parts().camera, renderer->Parts().volume.Box(),
                 static_cast<float>(options.width) / static_cast<float>(options.height));
    TurnCamera(&camera, options.azimuth, options.elevation, options.zoom);
    renderer->SetCamera(camera);
    if (!options.scene.empty())
        ApplyBatchScene(scene, options, renderer);
    if (options.movie)
        return WriteBatchMovie(renderer, options);

    std::vector<uint8_t> rgb;
    const Status drawn = renderer->DrawImage(options.width, options.height, 1.0f, &rgb);
    if (!drawn)
    {
        std::fprintf(stderr, "HalcosaRendering: could not draw the image: %s\n",
                     drawn.message.c_str());
        return 1;
    }
    PrintStatus(drawn);
    std::string message;
    if (!WriteRgbPng(options.output, options.width, options.height, rgb, &message))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunBatchRender(const RenderOptions& given)
{
    // A scene stands for the data set and the settings the command line did not give after it.
    RenderOptions options = given;
    Scene scene;
    if (!given.scene.empty() && !ReadBatchScene(given, &options, &scene))
        return 1;
    EglContext context;
    std::string error;
    if (!context.Create(options.width, options.height, &error))
    {
        std::fprintf(stderr, "HalcosaRendering: %s cannot draw: %s\n",
                     options.movie ? "--movie" : "--render", error.c_str());
        return 1;
    }
    HalcosaRenderer renderer(context, options.width, options.height);
    if (!PrintStatus(renderer.StartStatus()))
        return 1;
    return Render(&renderer, options, scene);
}
