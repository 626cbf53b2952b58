// Placing an item of one part of the window beside an item that another part made.
#pragma once

#include <cstddef>

#include <wx/menu.h>

// The menu that holds the item `id`, and in *position the place just after it; nullptr when the
// menu bar has no such item.
inline wxMenu* MenuAfterItem(wxMenuBar* menuBar, int id, size_t* position)
{
    wxMenu* menu = nullptr;
    menuBar->FindItem(id, &menu);
    if (!menu)
        return nullptr;
    *position = 0;
    menu->FindChildItem(id, position);
    ++*position;
    return menu;
}
