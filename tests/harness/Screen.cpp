// What the X server shows, read back, and real clicks on it.
#include "Screen.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Harness.h"

namespace harness
{

wxImage GrabScreen(const wxRect& rect)
{
    wxImage image(rect.width, rect.height);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return image;
    // Waits until the server has handled this connection's requests before the pixels are read.
    XSync(display, False);
    // The coordinates are the root window's, so rect must lie wholly on the screen; the server
    // answers a rectangle beyond it with a BadMatch error.
    XImage* x = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                          rect.height, AllPlanes, ZPixmap);
    if (x)
    {
        for (int row = 0; row < rect.height; ++row)
            for (int column = 0; column < rect.width; ++column)
            {
                const unsigned long p = XGetPixel(x, column, row);
                // The shifts are fixed and only the masks come from the image, so this expects 8
                // bits per channel with blue lowest: 0x336699 gives 0x33, 0x66, 0x99.
                image.SetRGB(column, row, (p & x->red_mask) >> 16, (p & x->green_mask) >> 8,
                             p & x->blue_mask);
            }
        XDestroyImage(x);
    }
    XCloseDisplay(display);
    return image;
}

wxPoint ScreenCentre(wxWindow* window)
{
    const wxSize size = window->GetSize();
    return window->GetScreenPosition() + wxPoint(size.x / 2, size.y / 2);
}

namespace
{

template <typename Match>
int StepsTo(wxWindow* frame, Match match)
{
    auto* window = dynamic_cast<wxFrame*>(frame);
    if (!window || !window->GetMenuBar() || window->GetMenuBar()->GetMenuCount() == 0)
        return -1;
    int steps = 0;
    for (const wxMenuItem* item : window->GetMenuBar()->GetMenu(0)->GetMenuItems())
    {
        if (match(item))
            return steps;
        // Down passes over separators, so they add no step: in Open, separator, Quit, the item
        // Quit is 1 step away.
        if (!item->IsSeparator())
            ++steps;
    }
    return -1;
}

}  // namespace

int FileMenuSteps(wxWindow* frame, int id)
{
    return StepsTo(frame, [id](const wxMenuItem* item) { return item->GetId() == id; });
}

int FileMenuSteps(wxWindow* frame, const wxString& label)
{
    return StepsTo(frame,
                   [&label](const wxMenuItem* item) { return item->GetItemLabelText() == label; });
}

void TypeFileMenuChoice(int steps)
{
    xinput::Key("alt+f");
    // The menu has to be open before the first Down arrives, or the press would go to the window
    // instead.
    Pump(200);
    for (int i = 0; i < steps; ++i)
    {
        xinput::Key("Down");
        Pump(60);
    }
    xinput::Key("Return");
}

void ClickAt(const wxPoint& at)
{
    xinput::MoveTo(at.x, at.y);
    Pump(50);
    xinput::Click();
    Pump(50);
}

}  // namespace harness
