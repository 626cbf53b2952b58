// The main window's settings controls: the resolution list, the drawing switches, the colours,
// the light direction, the planes and the crop sliders, and what each does to the view.
#pragma once

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ColorBox.h"
#include "ControlIds.h"
#include "LightControls.h"
#include "MathCommon.h"
#include "VolumePlacement.h"

class HalcosaRenderer;
class wxScrollEvent;

// A light direction field's text as a number: the whole text must be a finite number, anything
// else (letters, "nan", "inf", an empty field) counts as 0.
double ParseLightComponent(const wxString& text);

// The controls are children of the window given as the frame (the main window's scrolled
// settings column) and their events are bound on its top-level window. "Real-Time" and the
// resolution list change the frame itself: the frame handles ID_REAL_TIME and ID_RESOLUTION.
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
    const Vector3& GetLightDirection() const { return lightDirection; }
    LightControls& GetLightControls() { return lightControls; }

    // Settings, each applied as the control's user would change it.
    void ApplyCheckBox(int id, bool value);
    void ApplyPlanes(int planes);
    void ApplyResolution(int index);
    void ApplyColor(ColorBox* box, const Color& color);
    void ApplyLightDirection(const Vector3& direction);
    // Sets the sliders to the range and hands it to the view.
    void ApplyCropRange(const CropRange& crop);
    // Selects "Shadow Quality" (0 half, 1 full) as its user would.
    void ApplyShadowQuality(int index);
    // The first load of a data set shows it: "Use Texture" ticked and 256 planes, when the
    // box is unticked and "Planes" still 1.
    void ShowFirstDataSet();

private:
    ColorBox* AddSwatch(wxGridSizer* grid, const char* label, wxWindowID id, const Color& color,
                        const char* tooltip);
    void ShowLightDirection();

    void OnPlanesScroll(wxScrollEvent& event);
    void OnDrawCube(wxCommandEvent& event);
    void OnDrawOutline(wxCommandEvent& event);
    void OnDrawPlanes(wxCommandEvent& event);
    void OnUseTexture(wxCommandEvent& event);
    void OnDetachCamera(wxCommandEvent& event);
    void OnOpacityCorrection(wxCommandEvent& event);
    void OnFastInteraction(wxCommandEvent& event);
    void OnHighPrecision(wxCommandEvent& event);
    void OnPreIntegration(wxCommandEvent& event);
    void OnJitter(wxCommandEvent& event);
    void OnShadows(wxCommandEvent& event);
    void OnSoftShadows(wxCommandEvent& event);
    void OnShadowQuality(wxCommandEvent& event);
    // Greys out what cannot be used now: the shadows' settings while "Shadows" is unticked,
    // "Shadows" itself where the driver cannot draw them or the planes are detached.
    void UpdateShadowControls();
    // A crop slider moved: an end moved past the other end takes that one along.
    void OnCropSlider(wxCommandEvent& event);
    void OnResetCrop(wxCommandEvent& event);
    void OnSetLight(wxCommandEvent& event);
    void OnResetLight(wxCommandEvent& event);
    void OnColorChanged(const ColorBox* box, const Color& color) override;

    wxWindow* frame;
    HalcosaRenderer* renderer;
    ColorBox* backgroundColorBox = nullptr;
    ColorBox* cubeColorBox = nullptr;
    ColorBox* outlineColorBox = nullptr;
    ColorBox* planeColorBox = nullptr;
    ColorBox* lightColorBox = nullptr;
    ColorBox* colorBoxes[COLOR_COUNT] = {};
    wxTextCtrl* lightXText = nullptr;
    wxTextCtrl* lightYText = nullptr;
    wxTextCtrl* lightZText = nullptr;
    Vector3 lightDirection{0.0f, 0.0f, 1.0f};
    LightControls lightControls;
};
