// The kinds of work a change of settings makes the renderer redo: what the settings table's
// rows and WorkForChange (SettingsChange.h) both name.
#pragma once

// What a change of settings makes the renderer redo, as bits.
enum RenderWork : unsigned
{
    WORK_NONE = 0,
    WORK_REDRAW = 1u << 0,    // draw again with the same slices and programs (colours, light...)
    WORK_RECLIP = 1u << 1,    // cut the slices again at the crop box / visible bricks
    WORK_RESLICE = 1u << 2,   // slice the cube again (planes, detach camera...)
    WORK_PROGRAMS = 1u << 3,  // pick or build other shader programs (pre-integration, shadows...)
    WORK_TABLES = 1u << 4,    // rebuild the transfer-function tables (opacity correction, pre-integration...)
    WORK_NORMALS = 1u << 5,   // recompute the normals (smooth gradients)
    WORK_TARGETS = 1u << 6,   // remake offscreen targets (high precision, shadow quality)
};
