// A colour swatch: a panel showing one colour, changed with the colour chooser on double-click.
#pragma once

#include <wx/panel.h>

#include "ColorBoxListner.h"
#include "MathCommon.h"

class ColorBox : public wxPanel
{
public:
    // 50 x 15 pixels, sunken border; shows the colour's 8-bit conversion (alpha 255).
    ColorBox(wxWindow* parent, wxWindowID id, const Color& color);
    ~ColorBox() override;

    // Replaces any earlier listener; null means no notification.
    void SetListener(ColorBoxListner* listener);
    const Color& GetColor() const;
    // Shows a new colour without telling the listener.
    void SetColor(const Color& color);

private:
    void OnLeftDoubleClick(wxMouseEvent& event);

    Color colour;
    ColorBoxListner* listener = nullptr;

    wxDECLARE_EVENT_TABLE();
};
