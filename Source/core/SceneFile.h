// The scene file: a data set with its transfer function, camera, crop, rendering settings and
// image size, as one versioned JSON text; needing no window.
#pragma once

#include <string>

#include "Camera.h"
#include "Classification.h"
#include "MathCommon.h"
#include "RenderSettings.h"
#include "TransferFunction.h"

// The "format" and "version" a scene file carries; ParseScene refuses any other.
constexpr const char* SCENE_FORMAT = "halcosa-scene";
constexpr int SCENE_VERSION = 1;

// What restores a Camera: Camera::LookAt(eye, target, up) and SetMinDistance(minDistance).
// The stored up is the camera's own, perpendicular to the line of sight, so LookAt rebuilds the
// same axes (to the last bit of float rounding of the normalisations).
struct SceneCamera
{
    Point3 eye = Point3(0.0f, 1.0f, 5.0f);
    Point3 target = Point3(0.0f, 0.0f, 0.0f);
    Vector3 up = Vector3(0.0f, 1.0f, 0.0f);
    float minDistance = 1.0f;  // finite, not negative
    // The camera's own right and line of sight, when the scene holds them ("right" and
    // "forward"): RestoreCamera then gives the saved camera back to the last bit. Checked to be
    // unit, perpendicular to each other and to up, and forward along target - eye (each within
    // 0.001); false for a scene without them, restored by LookAt.
    bool exactAxes = false;
    Vector3 right = Vector3(1.0f, 0.0f, 0.0f);
    Vector3 forward = Vector3(0.0f, 0.0f, -1.0f);
};

SceneCamera SceneCameraOf(const Camera& camera);
Camera RestoreCamera(const SceneCamera& camera);

// The settings a scene holds are those of RenderSettings with a scene key in the settings
// table (SettingRow::sceneKey): the "rendering" section and the "crop". The others (Real-Time,
// Detach Camera, the overlays...) are not stored: ParseScene gives their defaults, and
// CopySceneSettings leaves them as they were.
using SceneSettings = RenderSettings;

// Copies the settings a scene holds from one value to another, the others staying.
void CopySceneSettings(const RenderSettings& from, RenderSettings* to);

// One view of one data set.
struct Scene
{
    // The data set's file. WriteScene stores it relative to the scene file's folder when it
    // lies in that folder or below it, as given otherwise (made absolute first when relative);
    // ParseScene hands back a path resolved against the scene file's folder.
    std::string dataSet;
    // The four channels as a ".plot" holds them (each usable: IsUsableChannel). The default is
    // the grey ramp: every channel from 0 at data value 0 to 1 at 255.
    TransferChannels transfer = GreyRampChannels();
    // The gradient curve and the widgets (each curve usable, widgets in the ranges a ".htf"
    // file allows). Stored only when not the default, so older scenes read the same.
    Classification classification;
    SceneCamera camera;
    // Its crop (settings.crop) has each bound within [0, 1], min <= max.
    SceneSettings settings;
    int width = 640;  // MIN_IMAGE_SIDE..MAX_IMAGE_SIDE
    int height = 480;

    static TransferChannels GreyRampChannels();
};

// The scene as JSON text for a scene file at `scenePath` (which need not exist yet; a relative
// path counts from the working folder). Numbers are written so that they read back exactly.
// False, with one sentence for the user in *error (when not null), when the scene does not pass
// the checks ParseScene makes, so that nothing is written that could not be opened again.
bool WriteScene(const Scene& scene, const std::string& scenePath, std::string* text,
                std::string* error = nullptr);

// Reads the text of the scene file at `scenePath`. Checks every field: "format" and "version"
// must be SCENE_FORMAT and SCENE_VERSION, "dataSet" a non-empty string; every other key may be
// missing (it keeps Scene's default) but when present must have its type and lie in its range.
// Unknown keys are ignored. False on the first mistake, with one sentence naming the key in
// *error, and *scene untouched; never throws.
bool ParseScene(const std::string& text, const std::string& scenePath, Scene* scene,
                std::string* error);
