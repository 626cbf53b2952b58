// The main window's settings controls: the resolution list, the drawing switches, the colours,
// the light, the planes and the crop sliders, made from the settings table, and the settings
// value they show and hand to the view.
#pragma once

#include <functional>

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ColorBox.h"
#include "ControlIds.h"
#include "LightControls.h"
#include "MathCommon.h"
#include "RenderSettings.h"
#include "SettingsChange.h"
#include "SettingsTable.h"
#include "VolumePlacement.h"

class HalcosaRenderer;
class wxScrollEvent;
class wxUpdateUIEvent;

// A light direction field's text as a number: the whole text must be a finite number, anything
// else (letters, "nan", "inf", an empty field) counts as 0.
double ParseLightComponent(const wxString& text);

// The settings the window starts with: RenderSettings' defaults with one plane (until the first
// data set, see ShowFirstDataSet), the orientation marker shown and "High Precision" as the
// renderer has it (off where the driver has no offscreen buffer).
RenderSettings WindowStartSettings(HalcosaRenderer& renderer);

// The controls are children of the window given as the frame (the main window's scrolled
// settings column) and their events are bound on its top-level window. Every control's handler
// changes the settings value and calls Apply; so do restoring settings, opening a scene and
// "Reset Settings". The resolution list changes the frame itself (SetResolutionListener).
class SettingsPanel : private ColorBoxListner
{
public:
    // Binds the handlers on frame; the controls come with the Build calls. renderer outlives
    // the panel's use.
    SettingsPanel(wxWindow* frame, HalcosaRenderer* renderer);
    virtual ~SettingsPanel() = default;
    SettingsPanel(const SettingsPanel&) = delete;
    SettingsPanel& operator=(const SettingsPanel&) = delete;

    // Adds the resolution list, switches, swatches, light fields and planes slider to the
    // settings box.
    void BuildSettings(wxStaticBoxSizer* settingsSizer);
    // The "Crop" section: per axis a slider for each end of the part drawn, in percent of the
    // data set's size, and "Reset".
    void BuildCropSection(wxSizer* column);

    // The swatches in the order of the box: background, cube, outline, plane, light.
    static constexpr int COLOR_COUNT = 5;
    ColorBox* GetColorBox(int index) const { return colorBoxes[index]; }
    wxTextCtrl* GetLightXText() const { return lightXText; }
    wxTextCtrl* GetLightYText() const { return lightYText; }
    wxTextCtrl* GetLightZText() const { return lightZText; }
    const Vector3& GetLightDirection() const { return current.light.direction; }
    LightControls& GetLightControls() { return lightControls; }

    // The settings the controls show and the view draws with.
    const RenderSettings& Current() const { return current; }
    // Shows `wanted` in the controls and hands what differs from Current() to the view
    // (ApplyRenderSettings; `told` even when it is the same), then tells the change listener.
    // "High Precision" stays as it is where the driver has no offscreen buffer. The overlays and
    // the planes may have been given to the view directly (the View menu's items): where
    // `wanted` leaves them as Current() had them, they stay as the view has them.
    void Apply(const RenderSettings& wanted, const SettingRow* told = nullptr);
    // Told every change, after the view has it (the main window follows "Real-Time").
    void SetChangeListener(std::function<void(const RenderSettings&)> listener)
    {
        changeListener = std::move(listener);
    }
    // Told the resolution list's entry whenever it is chosen or set.
    void SetResolutionListener(std::function<void(int index)> listener)
    {
        resolutionListener = std::move(listener);
    }
    // Which settings can take effect now (the controls are greyed out by it).
    FeatureAvailability Availability() const;

    // One setting changed, as its control's user would change it.
    void ApplyCheckBox(int id, bool value);
    void ApplyPlanes(int planes);
    void ApplyColor(ColorBox* box, const Color& color);
    void ApplyLightDirection(const Vector3& direction);
    // The light's strengths, shininess and following the view, and the smoothing, set as the
    // user would set them (the direction stays the box's).
    void ApplyLight(const LightSettings& light, bool smoothGradients);
    // Sets the sliders to the range and hands it to the view, even when it is the same (the
    // crop box's outline shows again).
    void ApplyCropRange(const CropRange& crop);
    // Selects the resolution list's entry and tells the resolution listener, when it is
    // another one.
    void ApplyResolution(int index);
    // The first load of a data set shows it: "Use Texture" ticked and 256 planes, when the
    // box is unticked and "Planes" still 1.
    void ShowFirstDataSet();

private:
    ColorBox* AddSwatch(wxGridSizer* grid, const char* label, wxWindowID id, const Color& color,
                        const char* tooltip);
    // The controls set to `current` where it differs from `before`, and greyed out where their
    // setting cannot take effect.
    void ShowSettings(const RenderSettings& before);
    void ShowLightDirection();
    void ShowCrop();
    void ShowCropOf(const CropRange& crop);
    void UpdateAvailability();

    void OnPlanesScroll(wxScrollEvent& event);
    void OnSwitch(wxCommandEvent& event);
    void OnShadowQuality(wxCommandEvent& event);
    void OnResolution(wxCommandEvent& event);
    void OnUpdatePreIntegration(wxUpdateUIEvent& event);
    // A crop slider moved: an end moved past the other end takes that one along.
    void OnCropSlider(wxCommandEvent& event);
    void OnResetCrop(wxCommandEvent& event);
    void OnSetLight(wxCommandEvent& event);
    void OnResetLight(wxCommandEvent& event);
    void OnLightField(wxCommandEvent& event);
    void OnColorChanged(const ColorBox* box, const Color& color) override;

    wxWindow* frame;
    HalcosaRenderer* renderer;
    RenderSettings current;
    std::function<void(const RenderSettings&)> changeListener;
    std::function<void(int index)> resolutionListener;
    ColorBox* colorBoxes[COLOR_COUNT] = {};
    wxTextCtrl* lightXText = nullptr;
    wxTextCtrl* lightYText = nullptr;
    wxTextCtrl* lightZText = nullptr;
    LightControls lightControls;
    // While a light field's own text is taken: the field keeps it as typed.
    bool editingLightField = false;
};
