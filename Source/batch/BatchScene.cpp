// A scene file standing for the data set and settings of a batch render ("--scene FILE").
#include "BatchScene.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "BatchStatus.h"
#include "FileAccess.h"
#include "HalcosaRenderer.h"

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
    settings.smoothGradients = given.settings.smoothGradients || scene->settings.smoothGradients;
    settings.shadows = given.settings.shadows || scene->settings.shadows;
    settings.softShadows = given.settings.softShadows || scene->settings.softShadows;
    if (!given.shadowQualityGiven)
        settings.shadowQuality = scene->settings.shadowQuality;
    if (!(given.overrides & OVERRIDE_PLANES))
        settings.planes = scene->settings.planes;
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
    RenderSettings drawn = renderer->Settings();
    drawn.useTexture = settings.useTexture;
    drawn.highPrecision = settings.highPrecision;
    drawn.preIntegration = settings.preIntegration;
    // The switches the command line gives either way ("--x", "--no-x") are the scene's, unless
    // given anywhere: then the command line's wins.
    for (const SettingRow& row : SettingsTable())
        if (row.option && row.offOption)
            CopySetting(row, settings, &drawn);
    for (const SettingRow* row : options.switched)
        CopySetting(*row, given, &drawn);
    drawn.opacityCorrection = settings.opacityCorrection;
    drawn.fastInteraction = settings.fastInteraction;
    drawn.drawPlanes = settings.drawPlanes;
    drawn.drawOutline = settings.drawOutline;
    drawn.drawFaces = settings.drawFaces;
    drawn.faces = settings.faces;
    drawn.outline = settings.outline;
    drawn.planeColor = settings.planeColor;
    drawn.lightColor = settings.lightColor;
    // The scene's light; a light direction or strength given after the scene, and a switch
    // given anywhere, win.
    LightSettings& light = drawn.light;
    light.direction =
        options.overrides & OVERRIDE_LIGHT ? given.light.direction : settings.light.direction;
    light.followsView = settings.light.followsView || given.light.followsView;
    light.ambient = settings.light.ambient;
    light.diffuse = settings.light.diffuse;
    light.specular =
        options.overrides & OVERRIDE_SPECULAR ? given.light.specular : settings.light.specular;
    light.shininess = settings.light.shininess;
    drawn.crop = settings.crop;
    // The scene's own colour, not rounded to the bytes of "--background".
    if (!(options.overrides & OVERRIDE_BACKGROUND))
        drawn.background = settings.background;
    PrintStatus(renderer->SetSettings(drawn));
    // The scene's camera exactly as the window restores it: a turn by nothing would still
    // rebuild its axes.
    Camera camera = RestoreCamera(scene.camera);
    if (options.overrides & (OVERRIDE_TURN | OVERRIDE_ZOOM))
        TurnCamera(&camera, options.overrides & OVERRIDE_TURN ? options.azimuth : 0.0,
                   options.overrides & OVERRIDE_TURN ? options.elevation : 0.0,
                   options.overrides & OVERRIDE_ZOOM ? options.zoom : 1.0);
    renderer->SetCamera(camera);
}
