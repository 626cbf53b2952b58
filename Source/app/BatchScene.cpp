// A scene file standing for the data set and settings of a batch render ("--scene FILE").
#include "BatchScene.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "FileAccess.h"
#include "HalcosaRenderer.h"

// Merges a scene file with command-line options in two steps, with override bits and switches
// deciding which side wins. The first step runs before the image size is used: it copies the given
// options, parses the scene and fills in the data set, size, planes, gradients and shadows that
// were not overridden. The second step pushes the remaining scene values into a live renderer. It
// has to follow the caller's own settings and camera framing, because its calls replace them.
bool ReadBatchScene(const RenderOptions& given, RenderOptions* options, Scene* scene)
{
    *options = given;
    RegularFileStream file;
    std::string reason;
    if (file.Open(given.scene, &reason) != FileOpenStatus::Ok)
    {
        std::fprintf(stderr, "HalcosaRendering: could not open the scene '%s'%s%s\n",
                     given.scene.c_str(), reason.empty() ? "" : ": ", reason.c_str());
        return false;
    }
    // Stream-buffer iterators keep whitespace and line ends as they are. The extra parentheses
    // stop this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::string error;
    if (!ParseScene(text, given.scene, scene, &error))
    {
        std::fprintf(stderr, "HalcosaRendering: the scene '%s' could not be read: %s\n",
                     given.scene.c_str(), error.c_str());
        return false;
    }
    if (!(given.overrides & OVERRIDE_DATA_SET))
        options->dataSet = scene->dataSet;
    RenderSettings& settings = options->settings;
    // These switches are joined by OR, so either side can turn one on, but a false on the command
    // line leaves a scene's true in force.
    settings.smoothGradients = given.settings.smoothGradients || scene->settings.smoothGradients;
    settings.shadows = given.settings.shadows || scene->settings.shadows;
    settings.softShadows = given.settings.softShadows || scene->settings.softShadows;
    // A quality value alone cannot show whether it was typed or is a default, hence the separate
    // flag.
    if (!given.shadowQualityGiven)
        settings.shadowQuality = scene->settings.shadowQuality;
    if (!(given.overrides & OVERRIDE_PLANES))
        settings.planes = scene->settings.planes;
    // One bit covers both sides, so width and height always come from the same source.
    if (!(given.overrides & OVERRIDE_SIZE))
    {
        options->width = scene->width;
        options->height = scene->height;
    }
    return true;
}

void ApplyBatchScene(const Scene& scene, const RenderOptions& options, HalcosaRenderer* renderer)
{
    const RenderSettings& settings = scene.settings;
    const RenderSettings& given = options.settings;
    renderer->SetUseTexture(settings.useTexture);
    renderer->SetHighPrecision(settings.highPrecision);
    renderer->SetPreIntegration(settings.preIntegration);
    // A switch given either way anywhere wins over the scene.
    RenderSettings switched = settings;
    for (const SettingRow* row : options.switched)
        CopySetting(*row, given, &switched);
    renderer->SetJitter(switched.jitter);
    renderer->SetOpacityCorrection(settings.opacityCorrection);
    renderer->SetFastInteraction(settings.fastInteraction);
    renderer->SetDrawPlanes(settings.drawPlanes);
    renderer->SetDrawOutline(settings.drawOutline);
    renderer->SetDrawFaces(settings.drawFaces);
    renderer->SetCubeColor(settings.faces);
    renderer->SetOutlineColor(settings.outline);
    renderer->SetPlaneColor(settings.planeColor);
    renderer->SetLightColor(settings.lightColor);
    // The scene's light; a light direction or strength given after the scene, and a switch
    // given anywhere, win.
    LightSettings light = renderer->GetLight();
    // Starting from the renderer's current light keeps any field not assigned here.
    light.direction =
        options.overrides & OVERRIDE_LIGHT ? given.light.direction : settings.light.direction;
    light.followsView = settings.light.followsView || given.light.followsView;
    light.ambient = settings.light.ambient;
    light.diffuse = settings.light.diffuse;
    light.specular =
        options.overrides & OVERRIDE_SPECULAR ? given.light.specular : settings.light.specular;
    light.shininess = settings.light.shininess;
    renderer->SetLight(light);
    renderer->SetCropRange(settings.crop);
    // The scene's own colour, not rounded to the bytes of "--background".
    if (!(options.overrides & OVERRIDE_BACKGROUND))
        renderer->SetBackgroundColor(settings.background);
    // The scene's camera exactly as the window restores it: a turn by nothing would still
    // rebuild its axes.
    Camera camera = RestoreCamera(scene.camera);
    // A part that was not given gets its neutral value: with only a zoom of 2, the call is a turn
    // by 0 and 0 with zoom 2.
    if (options.overrides & (OVERRIDE_TURN | OVERRIDE_ZOOM))
        TurnCamera(&camera, options.overrides & OVERRIDE_TURN ? options.azimuth : 0.0,
                   options.overrides & OVERRIDE_TURN ? options.elevation : 0.0,
                   options.overrides & OVERRIDE_ZOOM ? options.zoom : 1.0);
    renderer->SetCamera(camera);
}
