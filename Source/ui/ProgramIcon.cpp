// The program's icon, drawn.
#include "ProgramIcon.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

// All coordinates are whole-number fractions of side, so the picture scales with it. At 64 the
// front square runs from (8, 20) to (44, 56) and the back one is shifted by (12, -12).
wxIcon ProgramIcon(int side)
{
    wxBitmap bitmap(side, side, 24);
    {
        // The inner block ends the DC's hold on the bitmap before the icon is copied from it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        // A box seen a little from above and to the side: front square, back square offset.
        const int s = side;
        const wxPoint front[4] = {{s * 2 / 16, s * 5 / 16},
                                  {s * 11 / 16, s * 5 / 16},
                                  {s * 11 / 16, s * 14 / 16},
                                  {s * 2 / 16, s * 14 / 16}};
        const wxPoint offset(s * 3 / 16, -s * 3 / 16);
        // Slicing planes from back to front, lighter towards the front.
        dc.SetPen(*wxTRANSPARENT_PEN);
        for (int i = 0; i < 4; ++i)
        {
            const int grey = 70 + 40 * i;
            dc.SetBrush(wxBrush(wxColour(grey, grey, grey)));
            // At side 64 the shift goes from (11, -11) for the back plane to (2, -2) for the front
            // one.
            const wxPoint shift(offset.x * (3 - i) / 4 + s / 32, offset.y * (3 - i) / 4 - s / 32);
            wxPoint plane[4];
            for (int k = 0; k < 4; ++k)
                plane[k] = front[k] + shift +
                           wxPoint(k == 1 || k == 2 ? -s / 16 : s / 16, k >= 2 ? -s / 16 : s / 16);
            dc.DrawPolygon(4, plane);
        }
        // Below 32 the division gives 0, so the width is held at 1.
        dc.SetPen(wxPen(wxColour(40, 90, 255), std::max(1, side / 32)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        for (int k = 0; k < 4; ++k)
        {
            dc.DrawLine(front[k], front[(k + 1) % 4]);
            dc.DrawLine(front[k] + offset, front[(k + 1) % 4] + offset);
            dc.DrawLine(front[k], front[k] + offset);
        }
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}
