// The main window's layout and size: what the view area shows (the View menu's "Layout"), the
// frame fitted to the view the Resolution list chooses, the view following the frame when its
// user resizes it, and the frame kept on the screen.
#pragma once

#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>

#include "SettingsText.h"

class RendererCanvas;
class SlicePanel;
class TransferFunctionWidget;
class WindowSlices;

// The smallest view the frame can be made to hold, in pixels.
const wxSize MIN_VIEW_SIZE(160, 120);

class FrameLayout
{
public:
    explicit FrameLayout(wxFrame* frame);
    FrameLayout(const FrameLayout&) = delete;
    FrameLayout& operator=(const FrameLayout&) = delete;

    // The windows the layout sizes, once they exist; the View menu shows the layout's choice.
    void SetViews(RendererCanvas* renderer, WindowSlices* slices, wxScrolledWindow* sidePanel,
                  TransferFunctionWidget* widget, wxMenu* viewMenu);

    // What the view area shows. "3D Only" keeps the view at the Resolution's size; "3D +
    // Slices" puts the slice views in a square beside it, as high as the view; a slice view
    // alone takes the view's place and size. The frame is fitted again and the menu's choice
    // follows. The slice views take the loaded data set (WindowFiles::GetDataSet) the first
    // time they show it; its file is not read again.
    void SetLayout(WindowLayout layout);
    WindowLayout GetLayout() const { return layout; }
    // Whether the layout shows the 3D view.
    bool ShowsThreeD() const
    {
        return layout == WindowLayout::ThreeDOnly || layout == WindowLayout::ThreeDAndSlices;
    }
    // Sizes the frame for a view of `view` pixels with the settings column whole; where the
    // screen's client area is too small for that, the frame takes the area and the view the room
    // left in it (see ViewFollowsFrame).
    void FitFrameToView(const wxSize& view);
    // The frame's size changed: the views take the room, unless the frame is being fitted.
    void FrameSized();
    // The resolution list's entry `index` chosen (or set): the frame fitted to its size.
    void ResolutionChosen(int index);

private:
    // The view takes the room the frame's client area leaves beside the settings column and
    // above the transfer-function panel, at least MIN_VIEW_SIZE.
    void ViewFollowsFrame();
    // Moves the frame back on the screen it is on when part of it is off (see KeepOnScreen).
    void KeepFrameOnScreen();
    // Gives the renderer and the slice panel the sizes their layout takes in a room of
    // `room` pixels (inside the view's margins); the renderer is resized (and redrawn) only
    // when its size changes unless `always`.
    void SizeViews(const wxSize& room, bool always = false);
    // The view's size that the Resolution list chooses.
    wxSize ResolutionSize() const;
    // The room the layout needs around a 3D view of `view` pixels.
    wxSize RoomForView(const wxSize& view) const;

    wxFrame* frame;
    RendererCanvas* renderer = nullptr;
    WindowSlices* slices = nullptr;
    SlicePanel* slicePanel = nullptr;
    wxScrolledWindow* sidePanel = nullptr;
    TransferFunctionWidget* transferFunctionWidget = nullptr;
    wxMenu* viewMenu = nullptr;
    WindowLayout layout = WindowLayout::ThreeDOnly;
    // The frame's size as FitFrameToView left it: a size event to another size is the user's.
    wxSize fittedSize;
    // The view's size that FitFrameToView left.
    wxSize fittedView;
    // The room FitFrameToView gave the views.
    wxSize fittedRoom;
    bool fitting = false;
};
