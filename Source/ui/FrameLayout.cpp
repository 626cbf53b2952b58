// The main window's layout and size: what the view area shows, the frame fitted to the view the
// Resolution list chooses, the view following the frame when its user resizes it, and the frame
// kept on the screen.
#include "FrameLayout.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/menu.h>

#include "RendererCanvas.h"
#include "SettingsText.h"
#include "SlicePanel.h"
#include "TransferFunctionWidget.h"
#include "WindowSlices.h"

namespace
{

// The view's margin on each side and the transfer-function panel's below it (see the frame's
// sizers).
constexpr int VIEW_MARGIN = 5;
constexpr int PANEL_MARGIN = 5;

// The client area of the screen the window is on (the first screen when it is on none).
wxRect ScreenArea(const wxWindow* window)
{
    int index = wxDisplay::GetFromWindow(window);
    if (index == wxNOT_FOUND)
        index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

}  // namespace

FrameLayout::FrameLayout(wxFrame* frame_)
    : frame(frame_)
{
}

void FrameLayout::SetViews(RendererCanvas* renderer_, WindowSlices* slices_,
                           wxScrolledWindow* sidePanel_, TransferFunctionWidget* widget,
                           wxMenu* viewMenu_)
{
    renderer = renderer_;
    slices = slices_;
    slicePanel = slices->GetPanel();
    sidePanel = sidePanel_;
    transferFunctionWidget = widget;
    viewMenu = viewMenu_;
}

void FrameLayout::FitFrameToView(const wxSize& view)
{
    fitting = true;
    fittedRoom = RoomForView(view);
    SizeViews(fittedRoom, true);
    // The settings column whole while the frame is fitted; afterwards it may shrink and scroll.
    const wxSize column = sidePanel->GetSizer()->CalcMin();
    sidePanel->SetMinSize(column);
    sidePanel->SetVirtualSize(column);
    frame->SetMinSize(wxDefaultSize);
    frame->Fit();
    const wxSize panel = transferFunctionWidget ? transferFunctionWidget->GetBestSize() : wxSize();
    sidePanel->SetMinSize(wxSize(column.x, MIN_VIEW_SIZE.y));
    frame->SetMinClientSize(wxSize(std::max(MIN_VIEW_SIZE.x + 2 * VIEW_MARGIN, panel.x) + column.x,
                                   MIN_VIEW_SIZE.y + 2 * VIEW_MARGIN + panel.y + PANEL_MARGIN));
    // Never larger than the screen's client area.
    const wxRect area = ScreenArea(frame);
    const wxSize wanted = frame->GetSize();
    const wxSize size(std::min(wanted.x, area.width), std::min(wanted.y, area.height));
    if (size != wanted)
        frame->SetSize(size);
    frame->Layout();
    fittedSize = frame->GetSize();
    fittedView = renderer->GetSize();
    fitting = false;
    if (size != wanted)
        ViewFollowsFrame();
    KeepFrameOnScreen();
    frame->Refresh(true);
}

void FrameLayout::ViewFollowsFrame()
{
    const wxSize client = frame->GetClientSize();
    const int panelHeight = transferFunctionWidget ? transferFunctionWidget->GetSize().y : 0;
    const int w = client.x - sidePanel->GetMinSize().x - 2 * VIEW_MARGIN;
    const int h = client.y - 2 * VIEW_MARGIN - panelHeight - PANEL_MARGIN;
    const wxSize view(std::max(w, MIN_VIEW_SIZE.x), std::max(h, MIN_VIEW_SIZE.y));
    if (layout != WindowLayout::ThreeDOnly)
        SizeViews(view);
    else if (view != renderer->GetSize() || view.x != renderer->Renderer().Parts().canvasWidth ||
             view.y != renderer->Renderer().Parts().canvasHeight)
        renderer->Renderer().Resize(view.x, view.y);
    frame->Layout();
}

void FrameLayout::FrameSized()
{
    if (!sidePanel || !renderer)
        return;
    // The frame's own fitting lays out once it is done; a size that is not the fitted one
    // comes from the user (or the window manager), and the view takes the room.
    if (fitting)
        return;
    // Back at the fitted size, the view is the one chosen for it again.
    if (frame->GetSize() == fittedSize)
    {
        if (layout != WindowLayout::ThreeDOnly)
            SizeViews(fittedRoom);
        else if (renderer->GetSize() != fittedView)
            renderer->Renderer().Resize(fittedView.x, fittedView.y);
        frame->Layout();
        return;
    }
    ViewFollowsFrame();
}

namespace
{

const wxSize RESOLUTION_SIZES[] = {wxSize(320, 240), wxSize(640, 480), wxSize(800, 600),
                                   wxSize(1024, 768)};

}  // namespace

void FrameLayout::ResolutionChosen(int index)
{
    FitFrameToView(index >= 0 && index < 4 ? RESOLUTION_SIZES[index] : renderer->GetSize());
}

wxSize FrameLayout::ResolutionSize() const
{
    const auto* list = dynamic_cast<wxComboBox*>(frame->FindWindow(ID_RESOLUTION));
    const int index = list ? list->GetSelection() : -1;
    return index >= 0 && index < 4 ? RESOLUTION_SIZES[index] : fittedView;
}

void FrameLayout::SetLayout(WindowLayout chosen)
{
    layout = chosen;
    viewMenu->Check(ID_LAYOUT_FIRST + static_cast<int>(layout), true);
    slices->ShowLayout(layout);
    FitFrameToView(ResolutionSize());
    if (ShowsThreeD())
        renderer->SetFocus();
}

wxSize FrameLayout::RoomForView(const wxSize& view) const
{
    // Beside the 3D view, the slice views' square is as high as the view.
    if (layout == WindowLayout::ThreeDAndSlices)
        return wxSize(view.x + VIEW_MARGIN + view.y, view.y);
    return view;
}

void FrameLayout::SizeViews(const wxSize& room, bool always)
{
    wxSize view = room;
    wxSize slicesRoom;
    switch (layout)
    {
        case WindowLayout::ThreeDOnly: break;
        case WindowLayout::ThreeDAndSlices:
        {
            const int side = std::max(std::min(room.y, (room.x - VIEW_MARGIN) / 2), 0);
            slicesRoom = wxSize(side, room.y);
            view = wxSize(std::max(room.x - side - VIEW_MARGIN, MIN_VIEW_SIZE.x), room.y);
            break;
        }
        default: slicesRoom = room; break;
    }
    // A slice view alone: the 3D view stays, one pixel large without its margin, as a hidden
    // canvas could not take its context for the loads and transfer functions that need it.
    const bool threeD = ShowsThreeD();
    // Its pictures are then of the size the Resolution gives it.
    const wxSize picture = threeD ? wxSize(0, 0) : ResolutionSize();
    renderer->Renderer().SetPictureSize(picture.x, picture.y);
    if (!threeD)
        view = wxSize(1, 1);
    if (wxSizerItem* item = renderer->GetContainingSizer()->GetItem(renderer))
        item->SetBorder(threeD ? VIEW_MARGIN : 0);
    if (always || view != renderer->GetSize() ||
        view.x != renderer->Renderer().Parts().canvasWidth ||
        view.y != renderer->Renderer().Parts().canvasHeight)
        renderer->Renderer().Resize(view.x, view.y);
    slicePanel->Show(layout != WindowLayout::ThreeDOnly);
    if (layout != WindowLayout::ThreeDOnly)
    {
        slicePanel->SetMinSize(slicesRoom);
        slicePanel->SetSize(slicesRoom);
        slicePanel->Layout();
    }
}

void FrameLayout::KeepFrameOnScreen()
{
    const wxRect area = ScreenArea(frame);
    const wxRect rect = frame->GetRect();
    const FrameRect placed = KeepOnScreen({rect.x, rect.y, rect.width, rect.height},
                                          {area.x, area.y, area.width, area.height});
    if (placed.x != rect.x || placed.y != rect.y)
        frame->Move(placed.x, placed.y);
}
