// A colour swatch: a panel showing one colour, changed with the colour chooser on double-click.
#pragma once

#include <wx/panel.h>

#include "MathCommon.h"

class ColorBox;

// Told when a swatch's colour changed. Objects are never deleted through it.
class ColorBoxListner
{
public:
    virtual void OnColorChanged(ColorBox* box) = 0;
};

class ColorBox : public wxPanel
{
public:
    // 50 x 15 pixels, sunken border; shows the colour's 8-bit conversion (alpha 255).
    ColorBox(wxWindow* parent, wxWindowID id, const Color& color);
    ~ColorBox() override;

    // Replaces any earlier listener; null means no notification.
    void SetListener(ColorBoxListner* listener);
    const Color& GetColor() const;

    // 8-bit conversions: 255*c truncated (alpha 255), and byte/255 keeping the alpha.
    static wxColour ToColour(const Color& color);
    static void FromColour(const wxColour& colour, Color& color);

private:
    void OnLeftDoubleClick(wxMouseEvent& event);

    Color colour;
    ColorBoxListner* listener = nullptr;

    wxDECLARE_EVENT_TABLE();
};
