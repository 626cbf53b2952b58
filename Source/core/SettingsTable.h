// Every setting of the 3D view described once: its label and tooltip in the settings box, its
// keys in the remembered settings and in scene files, its command-line option and usage text,
// its range and default, and where RenderSettings holds it. The settings box, the remembered
// settings, scene files, the batch options and the usage text are all made from these rows.
#pragma once

#include <string>
#include <vector>

#include "RenderSettings.h"

// How a setting is held and written.
enum class SettingType
{
    Switch,      // bool; a check box; 0 or 1 in the settings, true or false in a scene
    Count,       // int within [low, high]; a slider
    Strength,    // float within [low, high]; a text field
    Colour,      // Color (alpha not stored); a swatch; "r,g,b" / [r, g, b] each 0..1
    Direction,   // Vector3 of length 1 (within 0.001); "x,y,z" / [x, y, z]
    Quality,     // ShadowQuality; a choice "Half" / "Full", "half" / "full" in files and options
    Crop,        // CropRange; the crop sliders; the scene's own "crop" section
    Resolution,  // the view's size, the Resolution list; no field of RenderSettings
};

struct SettingRow
{
    const char* name;  // unique, for messages and tests
    SettingType type;
    // The settings box's control: its label, tooltip and id (see ControlIds.h), and its place
    // among the items of the box's grid of switches and swatches, counted from 0 (a swatch's
    // label and box are one item; a place no row takes is an empty cell; -1: elsewhere or
    // none).
    const char* label;
    const char* tooltip;
    int controlId;
    int gridCell;
    // The key in the remembered settings ("/View/Planes"), and in a scene file's "rendering"
    // section ("planes"); null when not stored there.
    const char* settingsKey;
    const char* sceneKey;
    // The batch command line: the option that sets it (a switch's turns it on, a value's takes
    // one), the one that turns a switch off, and the option's lines of the usage text, placed
    // by usageOrder among the command line's other options (see CommandLineUsage).
    const char* option;
    const char* offOption;
    int usageOrder;
    const char* usage;
    // The range of a Count or Strength.
    double low, high;
    // The control and the remembered settings show the switch the other way ("Detach Camera"
    // for planes that follow the camera).
    bool inverted;
    // What a change of it makes the renderer redo (RenderWork bits, see RenderWork.h), as
    // far as it goes alone: WorkForChange adds what depends on other settings.
    unsigned work;
    // Where RenderSettings holds it, of the type's C++ type; null for Resolution.
    void* (*field)(RenderSettings&);
};

// The rows, in the order of a scene file's "rendering" section first.
const std::vector<SettingRow>& SettingsTable();
// The row of that name or control id; null when there is none.
const SettingRow* FindSetting(const char* name);
const SettingRow* FindSettingByControl(int controlId);

// The field of a row, of its type (Switch bool, Count int, Strength float, Colour Color,
// Direction Vector3, Quality ShadowQuality, Crop CropRange).
template <class T>
T& SettingField(const SettingRow& row, RenderSettings& settings)
{
    return *static_cast<T*>(row.field(settings));
}
template <class T>
const T& SettingField(const SettingRow& row, const RenderSettings& settings)
{
    return *static_cast<const T*>(row.field(const_cast<RenderSettings&>(settings)));
}

// Whether the row's field is the same in both (exact, NaN differing); true for Resolution.
bool SameSetting(const SettingRow& row, const RenderSettings& a, const RenderSettings& b);
// Copies the row's field from one value to another.
void CopySetting(const SettingRow& row, const RenderSettings& from, RenderSettings* to);
// A switch as its control and the remembered settings show it (see SettingRow::inverted).
bool SwitchShown(const SettingRow& row, const RenderSettings& settings);
void SetSwitchShown(const SettingRow& row, bool shown, RenderSettings* settings);

// The remembered settings' text of a row's value, and reading it back: a switch 0 or 1, a count
// a whole number, a strength a number ("%.17g", read in the C locale), a colour and a direction
// as SettingsText writes them, a quality "half" or "full". Reading checks the text whole and
// the range (a strength out of range is brought into it, as the settings box does); false, and
// *settings untouched, for a text that does not read.
std::string FormatRemembered(const SettingRow& row, const RenderSettings& settings);
bool ParseRemembered(const SettingRow& row, const std::string& text, RenderSettings* settings);
