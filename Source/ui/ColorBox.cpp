// A colour swatch: a panel showing one colour, changed with the colour chooser on double-click.
#include "ColorBox.h"

#include <wx/cmndata.h>
#include <wx/colordlg.h>

#include "WxColour.h"

wxBEGIN_EVENT_TABLE(ColorBox, wxPanel)
    EVT_LEFT_DCLICK(ColorBox::OnLeftDoubleClick)
wxEND_EVENT_TABLE()

ColorBox::ColorBox(wxWindow* parent, wxWindowID id, const Color& color)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(50, 15), wxSUNKEN_BORDER, "panel"),
      colour(color)
{
    SetBackgroundColour(ToColour(colour));
}

ColorBox::~ColorBox() = default;

void ColorBox::SetListener(ColorBoxListner* listener_)
{
    listener = listener_;
}

const Color& ColorBox::GetColor() const
{
    return colour;
}

void ColorBox::SetColor(const Color& color)
{
    colour = color;
    SetBackgroundColour(ToColour(colour));
    Refresh(true);
}

void ColorBox::OnLeftDoubleClick(wxMouseEvent&)
{
    wxColourData data;
    data.SetColour(ToColour(colour));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK)
        return;

    const wxColour chosen = dialog.GetColourData().GetColour();
    SetBackgroundColour(chosen);
    FromColour(chosen, colour);
    // The colour is updated before the listener is told, so it reads the new one.
    if (listener)
        listener->OnColorChanged(this, colour);
    Refresh(true);
}
