// The light's strengths and shininess in the settings box.
#include "LightControls.h"

#include <cmath>

#include <wx/stattext.h>

#include "ControlIds.h"
#include "ErrorMessage.h"
#include "HalcosaRenderer.h"
#include "SettingsTable.h"

namespace
{

// The reference must be to a light that outlives the pointer; field must lie in 0 to FIELD_COUNT -
// 1.
float* FieldValue(LightSettings& light, int field)
{
    // Same order as the Field enum: index 3, SHININESS, gives &light.shininess.
    float* const values[LightControls::FIELD_COUNT] = {&light.ambient, &light.diffuse,
                                                       &light.specular, &light.shininess};
    return values[field];
}

}  // namespace

LightControls::LightControls(wxWindow* frame_)
    : frame(frame_)
{
}

void LightControls::Build(wxSizer* sizer, const LightSettings& light)
{
    // FIELD_COUNT is the number of columns, so the labels added first fill the top row and the
    // text fields the row below.
    wxFlexGridSizer* grid = new wxFlexGridSizer(FIELD_COUNT, 0, 4);
    const SettingRow* rows[FIELD_COUNT] = {};
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        // Each of these ids needs a row in the settings table, as its label is read at once.
        rows[i] = FindSettingByControl(ID_LIGHT_FIELD_FIRST + i);
        grid->Add(new wxStaticText(frame, wxID_ANY, rows[i]->label), 0, wxALIGN_CENTER, 0);
    }
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        fields[i] =
            new wxTextCtrl(frame, ID_LIGHT_FIELD_FIRST + i, wxEmptyString, wxDefaultPosition,
                           wxSize(56, -1), 0, wxDefaultValidator, rows[i]->label);
        fields[i]->SetToolTip(rows[i]->tooltip);
        grid->Add(fields[i], 0, 0, 0);
    }
    Show(light);
    sizer->Add(grid, 0, wxALIGN_CENTER | wxTOP, 4);
}

void LightControls::Show(const LightSettings& light)
{
    // A copy, since FieldValue needs a light it may write to.
    LightSettings shown = light;
    // %g keeps six significant digits, so the float 0.1, as a double 0.100000001..., shows as
    // "0.1".
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (fields[i])
            // ChangeValue: showing a value is no edit, so it sends no text event.
            fields[i]->ChangeValue(wxString::Format("%g", double(*FieldValue(shown, i))));
}

LightSettings LightControls::FromFields(LightSettings light) const
{
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        double value = 0.0;
        if (fields[i] && fields[i]->GetValue().ToDouble(&value) && std::isfinite(value))
            *FieldValue(light, i) = static_cast<float>(value);
    }
    return light;
}
