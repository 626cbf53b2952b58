// A scene file standing for the data set and settings of a batch render ("--scene FILE").
#pragma once

#include "RenderOptions.h"
#include "SceneFile.h"

class HalcosaRenderer;

// Reads given.scene and puts its data set, planes and size into *options (a copy
// of given), except what the command line gave after "--scene" (given.overrides). False, with
// the message printed on standard error, when the scene cannot be read.
bool ReadBatchScene(const RenderOptions& given, RenderOptions* options, Scene* scene);

// Gives the renderer, its data set loaded, the rest of the scene: the switches, colours
// (the background unless the command line gave one after the scene), light, crop and camera, then
// turns and zooms that camera as far as the command line said after "--scene". The transfer
// function and what ReadBatchScene took are not touched here.
void ApplyBatchScene(const Scene& scene, const RenderOptions& options, HalcosaRenderer* renderer);
