// The two-dimensional transfer-function editor: the joint histogram's picture, the widgets drawn
// over it, their mouse and key editing and the fields of the selected one.
#include "ClassificationEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "ColorBox.h"
#include "ControlIds.h"
#include "ErrorMessage.h"
#include "PlotArea.h"

namespace
{

// Edits the widgets of a two-dimensional classification, boxes over data value and gradient
// magnitude, on top of a picture of the joint histogram. The panel works on its own copy of the
// widgets: an edit changes the copy, Changed hands the whole list to the TransferDocument, and
// OnDocumentChanged replaces the copy only when the document's list differs. A drag runs from
// PressAt through DragTo to EndDrag, with non-final changes on the way and a final one at its end.
// The selection is an index into the list, -1 for none, so whatever reorders or shortens the list
// must reset it.
const int BINS = 256;
// Height of the strip at the top of the view that ReadOutAt repaints; it has to cover the text
// that Draw puts there at y = 3.
const int READOUT_HEIGHT = 18;
const wxColour FRAME_GREY(70, 70, 70);
const wxColour NOTE_GREY(150, 150, 150);
const wxColour LABEL_GREY(110, 110, 116);

// A function rather than a global constant, because fonts need the toolkit to be started and
// globals are initialised before that.
wxFont ReadoutFont()
{
    return wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "");
}

}  // namespace

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(ClassificationEditor, wxPanel)
    EVT_BUTTON(ID_ADD_WIDGET, ClassificationEditor::OnAddButton)
    EVT_BUTTON(ID_DELETE_WIDGET, ClassificationEditor::OnDeleteButton)
    EVT_SPINCTRLDOUBLE(ID_WIDGET_OPACITY, ClassificationEditor::OnOpacity)
    EVT_SPINCTRLDOUBLE(ID_WIDGET_SOFTNESS, ClassificationEditor::OnSoftness)
wxEND_EVENT_TABLE()

ClassificationEditor::ClassificationEditor(wxWindow* parent, TransferDocument& document_)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(WIDTH, HEIGHT), wxTAB_TRAVERSAL,
              "classificationEditor"),
      document(document_)
{
    // wxWANTS_CHARS lets the view receive keys that the panel's tab navigation would otherwise
    // take.
    view = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(VIEW_WIDTH, HEIGHT),
                        wxWANTS_CHARS, "classificationView");
    // The background is not erased before a paint event, which avoids flicker; in return Draw has
    // to fill the whole view itself.
    view->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The view's own mouse, key and paint events do not travel to the panel's table.
    view->Bind(wxEVT_PAINT, &ClassificationEditor::OnPaint, this);
    view->Bind(wxEVT_LEFT_DOWN, &ClassificationEditor::OnLeftDown, this);
    view->Bind(wxEVT_LEFT_DCLICK, &ClassificationEditor::OnLeftDoubleClick, this);
    view->Bind(wxEVT_MOTION, &ClassificationEditor::OnMotion, this);
    view->Bind(wxEVT_LEFT_UP, &ClassificationEditor::OnLeftUp, this);
    view->Bind(wxEVT_RIGHT_DOWN, &ClassificationEditor::OnRightDown, this);
    view->Bind(wxEVT_MOUSE_CAPTURE_LOST, &ClassificationEditor::OnCaptureLost, this);
    view->Bind(wxEVT_KEY_DOWN, &ClassificationEditor::OnKeyDown, this);

    wxButton* addButton = new wxButton(this, ID_ADD_WIDGET, "Add Widget", wxDefaultPosition,
                                       wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
    addButton->SetToolTip("Adds a widget in the middle of the histogram (a double-click on "
                          "empty space adds one there).");
    deleteButton = new wxButton(this, ID_DELETE_WIDGET, "Delete Widget", wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
    deleteButton->SetToolTip("Deletes the selected widget (the Delete key and a right-click on "
                             "a widget do the same).");
    // The colour box reports through its listener, OnColorChanged, and so has no entry in the
    // event table. Its first grey only stands until a widget is selected.
    colourBox = new ColorBox(this, ID_WIDGET_COLOUR, Color(0.5f, 0.5f, 0.5f));
    colourBox->SetListener(this);
    colourBox->SetToolTip("The selected widget's colour: double-click to choose it.");
    opacityField =
        new wxSpinCtrlDouble(this, ID_WIDGET_OPACITY, wxEmptyString, wxDefaultPosition,
                             wxDefaultSize, wxSP_ARROW_KEYS, 0.0, 1.0, 0.5, 0.05, "opacity");
    opacityField->SetDigits(2);
    opacityField->SetToolTip("The selected widget's opacity at its centre, 0 to 1.");
    softnessField =
        new wxSpinCtrlDouble(this, ID_WIDGET_SOFTNESS, wxEmptyString, wxDefaultPosition,
                             wxDefaultSize, wxSP_ARROW_KEYS, 0.0, 1.0, 0.0, 0.05, "softEdge");
    softnessField->SetDigits(2);
    softnessField->SetToolTip("The share of the selected widget's half-width and half-height "
                              "over which its opacity falls to 0 at its edges: 0 is a hard "
                              "edge, 1 a peak at the centre.");

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(addButton, 0, 0);
    buttonRow->AddSpacer(4);
    buttonRow->Add(deleteButton, 0, 0);
    wxFlexGridSizer* fields = new wxFlexGridSizer(2, 4, 6);
    fields->Add(new wxStaticText(this, wxID_ANY, "Color"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(colourBox, 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxStaticText(this, wxID_ANY, "Opacity"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(opacityField, 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxStaticText(this, wxID_ANY, "Soft Edge"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(softnessField, 0, wxALIGN_CENTER_VERTICAL);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(buttonRow, 0, wxBOTTOM, 8);
    column->Add(fields, 0, 0);

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(view, 0, 0);
    row->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    SetSizer(row);
    // The plot's size whatever the controls ask for, so that the two views swap in one place.
    SetMinSize(wxSize(WIDTH, HEIGHT));
    SetMaxSize(wxSize(WIDTH, HEIGHT));
    SetSize(wxSize(WIDTH, HEIGHT));
    Layout();

    // A black picture, so that Draw has an image to copy before the first histogram arrives.
    histogramImage = wxImage(AREA_WIDTH, AREA_HEIGHT, true);
    // Subscribed only after the controls exist, since the callback can reach SetWidgets, which
    // uses them. The callback holds `this`, so the subscription must not outlive the panel.
    subscription = document.Subscribe([this](const TransferChange& c) { OnDocumentChanged(c); });
    // SetWidgets and not Changed: taking over the document's list is no edit to send back. It also
    // leaves nothing selected, which disables the fields.
    SetWidgets(document.GetClassification().widgets);
}

ClassificationEditor::~ClassificationEditor()
{
    document.Unsubscribe(subscription);
    // A window must not be destroyed while it holds the mouse capture. The view is a child window
    // and still exists here; the base class destroys it later.
    if (view->HasCapture())
        view->ReleaseMouse();
}

bool ClassificationEditor::SetJointHistogram(const std::vector<uint32_t>& counts)
{
    // An empty vector is accepted and means that there is no histogram; Draw then shows a note.
    // Any other size than 65536 is refused, and the previous histogram stays.
    if (!counts.empty() && counts.size() != static_cast<size_t>(BINS * BINS))
    {
        ShowError(wxString::Format("The joint histogram of data value and gradient magnitude "
                                   "has %zu counts instead of 256 x 256; it is not shown.",
                                   counts.size()));
        return false;
    }
    histogram = counts;
    // The picture is made once for each histogram, so a repaint only copies it and blends the
    // widgets in.
    RenderHistogram();
    view->Refresh();
    return true;
}

void ClassificationEditor::RenderHistogram()
{
    histogramImage = wxImage(AREA_WIDTH, AREA_HEIGHT, true);
    JointHistogramPicture(histogram, AREA_WIDTH, AREA_HEIGHT, histogramImage.GetData());
}

void ClassificationEditor::SetDataRange(bool mapped, double minimum, double maximum, bool integer)
{
    // The range changes only how bins are written in the readout and the labels. Widgets are kept
    // in bins and do not move with it.
    rangeMapped = mapped;
    rangeMinimum = minimum;
    rangeMaximum = maximum;
    rangeInteger = integer;
    view->Refresh();
}

void ClassificationEditor::SetGradientMaximum(double maximum)
{
    // NaN fails the comparison and infinity the finite test, so both become 0 like a negative
    // maximum. ReadoutText takes 0 as unknown and shows the bare bin number.
    gradientMaximum = maximum > 0.0 && std::isfinite(maximum) ? maximum : 0.0;
    view->Refresh();
}

void ClassificationEditor::SetWidgets(std::vector<ClassWidget> newWidgets)
{
    // The list is about to be replaced, so a running drag ends without a report: a final change
    // here would send the old list to the document over the new one.
    EndDrag(false);
    for (ClassWidget& widget : newWidgets)
        widget = ClampedWidget(widget);
    widgets = std::move(newWidgets);
    // An index into the old list says nothing about the new one.
    selection = -1;
    ShowSelection();
    view->Refresh();
}

void ClassificationEditor::Select(int index)
{
    // An index outside the list, including any index into an empty list, clears the selection.
    const int chosen = index >= 0 && index < static_cast<int>(widgets.size()) ? index : -1;
    // A drag belongs to the widget it started on.
    if (chosen != selection)
        EndDrag(true);
    selection = chosen;
    ShowSelection();
    view->Refresh();
}

void ClassificationEditor::ShowSelection()
{
    // Without a selection the fields are greyed out but go on showing the last widget's values.
    const bool selected = selection >= 0;
    deleteButton->Enable(selected);
    colourBox->Enable(selected);
    opacityField->Enable(selected);
    softnessField->Enable(selected);
    if (!selected)
        return;
    const ClassWidget& widget = widgets[selection];
    colourBox->SetColor(Color(widget.red, widget.green, widget.blue));
    opacityField->SetValue(widget.opacity);
    softnessField->SetValue(widget.softness);
}

// `final` is false for the steps of a drag under way and true for a completed edit. The widgets
// must be up to date before the call, as the whole list is sent.
void ClassificationEditor::Changed(bool final)
{
    view->Refresh();
    // Told back equal: the editor's own edit leaves its selection and drag as they are.
    document.SetWidgets(widgets, final);
}

void ClassificationEditor::OnDocumentChanged(const TransferChange& change)
{
    // The comparison stops the echo of the editor's own edits. Without it each step of a drag
    // would come back through SetWidgets, which ends the drag and clears the selection.
    if (change.classification && document.GetClassification().widgets != widgets)
        SetWidgets(document.GetClassification().widgets);
}

void ClassificationEditor::AddWidget()
{
    // The drag's final change goes out first, while the list does not yet hold the new widget.
    EndDrag(true);
    widgets.push_back(NewWidgetAt(BINS / 2.0, BINS / 2.0));
    // The new widget is the last in the list, so it is drawn over the others.
    Select(static_cast<int>(widgets.size()) - 1);
    Changed(true);
}

bool ClassificationEditor::DeleteSelection()
{
    if (selection < 0)
        return false;
    // No report of the drag: its widget is going, and the Changed below sends the list without it.
    EndDrag(false);
    widgets.erase(widgets.begin() + selection);
    // After the erase the old index names the following widget, or lies past the end, so it has to
    // be cleared before the list is sent.
    Select(-1);
    Changed(true);
    return true;
}

void ClassificationEditor::OnAddButton(wxCommandEvent&)
{
    AddWidget();
}

void ClassificationEditor::OnDeleteButton(wxCommandEvent&)
{
    DeleteSelection();
}

void ClassificationEditor::OnOpacity(wxSpinDoubleEvent& event)
{
    SetSelectedField(&ClassWidget::opacity, event.GetValue());
}

void ClassificationEditor::OnSoftness(wxSpinDoubleEvent& event)
{
    SetSelectedField(&ClassWidget::softness, event.GetValue());
}

// Shared by the two spin fields; the pointer to member picks which float of the selected widget is
// set.
void ClassificationEditor::SetSelectedField(float ClassWidget::*field, double value)
{
    // NaN becomes 0, as ClampedWidget keeps it.
    const float given = static_cast<float>(value);
    const float clamped = given > 0.0f ? std::min(given, 1.0f) : 0.0f;
    // Compared as floats, the type the widget stores: 0.05 as a double differs from the stored
    // 0.05f and would count as a change each time.
    if (selection < 0 || widgets[selection].*field == clamped)
        return;
    widgets[selection].*field = clamped;
    Changed(true);
}

void ClassificationEditor::OnColorChanged(const ColorBox*, const Color& color)
{
    if (selection < 0)
        return;
    ClassWidget& widget = widgets[selection];
    // Choosing the same colour again sends no change to the document.
    if (widget.red == color.r && widget.green == color.g && widget.blue == color.b)
        return;
    widget.red = color.r;
    widget.green = color.g;
    widget.blue = color.b;
    Changed(true);
}

// ---------------------------------------------------------------------------
// Mouse and keys
// ---------------------------------------------------------------------------

int ClassificationEditor::HitTest(int x, int y, int* grab) const
{
    // One axis of the grab: an edge within EDGE_GRAB of the pointer; on a widget too small to
    // leave an inside between its edge zones, only from outside, so that it can still be moved.
    auto edges = [](int p, int low, int high, int lowBit, int highBit) -> int
    {
        // On a widget of exactly 4 x EDGE_GRAB pixels each edge zone reaches EDGE_GRAB inwards,
        // which leaves 2 x EDGE_GRAB in the middle for moving it. Anything narrower counts as
        // small.
        const bool small = high - low < 4 * EDGE_GRAB;
        const bool nearLow =
            small ? p < low && p >= low - EDGE_GRAB : std::abs(p - low) <= EDGE_GRAB;
        // `high` is the first pixel past the widget, so p >= high already lies outside, while p <
        // low does so on the other side.
        const bool nearHigh =
            small ? p >= high && p <= high + EDGE_GRAB : std::abs(p - high) <= EDGE_GRAB;
        if (nearLow && nearHigh)
            return std::abs(p - low) <= std::abs(p - high) ? lowBit : highBit;
        return nearLow ? lowBit : nearHigh ? highBit : 0;
    };
    // What a press at (x, y) would grab of one widget: edge bits, GRAB_INSIDE or GRAB_NONE. Bits
    // from both axes together mean a corner, such as GRAB_LEFT | GRAB_TOP.
    auto test = [&](int index) -> int
    {
        const wxRect r = WidgetRect(widgets[index]);
        const int left = r.x, right = r.x + r.width, top = r.y, bottom = r.y + r.height;
        // Each axis is judged alone below, so without this test a pointer in line with the left
        // edge but far above the widget would grab that edge.
        if (x < left - EDGE_GRAB || x > right + EDGE_GRAB || y < top - EDGE_GRAB ||
            y > bottom + EDGE_GRAB)
            return GRAB_NONE;
        // Within the box widened by EDGE_GRAB, a place outside the widget is near an edge.
        const int near = edges(x, left, right, GRAB_LEFT, GRAB_RIGHT) |
                         edges(y, top, bottom, GRAB_TOP, GRAB_BOTTOM);
        if (near != GRAB_NONE)
            return near;
        const bool insideX = x >= left && x < right;
        const bool insideY = y >= top && y < bottom;
        return insideX && insideY ? GRAB_INSIDE : GRAB_NONE;
    };
    // The selected widget is tried first, so it can still be grabbed where others lie over it.
    if (selection >= 0)
        if ((*grab = test(selection)) != GRAB_NONE)
            return selection;
    // From last to first, because later widgets are drawn over earlier ones: the topmost under the
    // pointer wins.
    for (int i = static_cast<int>(widgets.size()) - 1; i >= 0; --i)
        if ((*grab = test(i)) != GRAB_NONE)
            return i;
    *grab = GRAB_NONE;
    return -1;
}

void ClassificationEditor::OnLeftDown(wxMouseEvent& event)
{
    PressAt(event.GetX(), event.GetY());
}

void ClassificationEditor::PressAt(int x, int y)
{
    view->SetFocus();
    // A drag whose release never arrived is closed with its own final change before the selection
    // moves.
    EndDrag(true);
    ReadOutAt(x, y);
    int grab = GRAB_NONE;
    const int hit = HitTest(x, y, &grab);
    // A press on empty space gives -1 here and so clears the selection.
    Select(hit);
    if (hit < 0)
        return;
    // The drag remembers the pointer's place in data units and the widget as it was at the press.
    // DragTo works from these two and never from the previous step.
    dragGrab = grab;
    dragValue = XToValue(x);
    dragGradient = YToGradient(y);
    dragStart = widgets[hit];
    dragChanged = false;
    // With the capture, motions and the release still reach the view when the pointer leaves it.
    if (!view->HasCapture())
        view->CaptureMouse();
}

void ClassificationEditor::OnLeftDoubleClick(wxMouseEvent& event)
{
    // The toolkit sends the second press of a double-click as this event alone: on a widget
    // it is a press like any other.
    const wxPoint at = event.GetPosition();
    int grab = GRAB_NONE;
    const wxRect area(MARGIN, MARGIN, AREA_WIDTH, AREA_HEIGHT);
    // Outside the plot area PressAt finds no widget to add either; it then only sets the focus,
    // the readout and the selection, or grabs an edge lying in the margin.
    if (HitTest(at.x, at.y, &grab) >= 0 || !area.Contains(at))
    {
        PressAt(at.x, at.y);
        return;
    }
    EndDrag(true);
    // Empty space within the area gets a new widget at the pointer. No drag begins, so moving
    // before the button is released leaves it in place.
    widgets.push_back(NewWidgetAt(XToValue(at.x), YToGradient(at.y)));
    Select(static_cast<int>(widgets.size()) - 1);
    Changed(true);
}

void ClassificationEditor::OnMotion(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    ReadOutAt(at.x, at.y);
    if (dragGrab != GRAB_NONE)
    {
        DragTo(at.x, at.y);
        return;
    }
    // The pointer's shape tells what a press there would grab.
    int grab = GRAB_NONE;
    // Only the grab matters here; which widget was hit is not used.
    HitTest(at.x, at.y, &grab);
    wxStockCursor cursor = wxCURSOR_ARROW;
    // For a corner the comparison is true when left goes with top or right with bottom, the NW-SE
    // diagonal. Right with top compares 0 with GRAB_LEFT and left with bottom GRAB_LEFT with 0, so
    // both take the other diagonal.
    if (grab == GRAB_INSIDE)
        cursor = wxCURSOR_SIZING;
    else if ((grab & (GRAB_LEFT | GRAB_RIGHT)) && (grab & (GRAB_TOP | GRAB_BOTTOM)))
        cursor = (grab & GRAB_LEFT) == ((grab & GRAB_TOP) ? GRAB_LEFT : 0) ? wxCURSOR_SIZENWSE
                                                                           : wxCURSOR_SIZENESW;
    else if (grab & (GRAB_LEFT | GRAB_RIGHT))
        cursor = wxCURSOR_SIZEWE;
    else if (grab & (GRAB_TOP | GRAB_BOTTOM))
        cursor = wxCURSOR_SIZENS;
    view->SetCursor(wxCursor(cursor));
}

void ClassificationEditor::OnLeftUp(wxMouseEvent& event)
{
    // The release after a press on empty space, or after a double-click that added a widget, has
    // no drag to finish.
    if (dragGrab == GRAB_NONE)
        return;
    // The release may come at a place no motion event reported, so the widget is brought there
    // before the drag ends.
    DragTo(event.GetX(), event.GetY());
    EndDrag(true);
}

void ClassificationEditor::OnRightDown(wxMouseEvent& event)
{
    // Ignored during a drag, which relies on the selection staying on its widget.
    if (dragGrab != GRAB_NONE)
        return;
    int grab = GRAB_NONE;
    const int hit = HitTest(event.GetX(), event.GetY(), &grab);
    if (hit < 0)
        return;
    // Set directly and not through Select, as DeleteSelection clears it again at once and the
    // fields need not show this widget first.
    selection = hit;
    DeleteSelection();
}

void ClassificationEditor::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // What the drag did stays: it ends as at a release.
    EndDrag(true);
}

void ClassificationEditor::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
        case WXK_BACK:
            if (DeleteSelection())
                return;
            break;
        default: break;
    }
    // Keys not used here travel on, among them a delete key pressed with nothing selected.
    event.Skip();
}

void ClassificationEditor::DragTo(int x, int y)
{
    if (dragGrab == GRAB_NONE || selection < 0)
        return;
    // Whole steps from where the drag began, so that the widget ends where the pointer says
    // however many motions the drag took.
    const float dv = static_cast<float>(std::round(XToValue(x) - dragValue));
    const float dg = static_cast<float>(std::round(YToGradient(y) - dragGradient));
    // A drag from value 100.4 to 103.1 gives 2.7, so dv is 3 steps applied to the widget as it was
    // at the press. Rounding therefore does not add up over many motions.
    const ClassWidget w = DraggedWidget(dragStart, dragGrab, dv, dg);
    // Motions within the same step leave the widget equal and send nothing.
    if (w == widgets[selection])
        return;
    widgets[selection] = w;
    dragChanged = true;
    Changed(false);
}

void ClassificationEditor::EndDrag(bool notify)
{
    if (dragGrab == GRAB_NONE)
        return;
    // Cleared before anything else, so that a nested call, for instance by way of Changed and the
    // document's notification, returns at once.
    dragGrab = GRAB_NONE;
    if (view->HasCapture())
        view->ReleaseMouse();
    const bool changed = dragChanged;
    dragChanged = false;
    // A press without movement reports nothing. Without `notify` only the report is dropped; the
    // widget keeps what the drag did to it.
    if (notify && changed)
        Changed(true);
}

void ClassificationEditor::ReadOutAt(int x, int y)
{
    // A pointer in the margins reads as the nearest bin at the border: left of the area is 0,
    // right of it 255.
    const int value = std::clamp(static_cast<int>(std::floor(XToValue(x))), 0, BINS - 1);
    const int gradient = std::clamp(static_cast<int>(std::floor(YToGradient(y))), 0, BINS - 1);
    if (value == readoutValue && gradient == readoutGradient)
        return;
    readoutValue = value;
    readoutGradient = gradient;
    // Only the readout strip is repainted, and only when a bin changed, which spares redrawing the
    // plot at each motion.
    view->RefreshRect(wxRect(0, 0, VIEW_WIDTH, READOUT_HEIGHT), false);
}

wxString ClassificationEditor::ReadoutText() const
{
    const wxString value = FormatDataValue(
        readoutValue, rangeMapped, rangeMinimum, rangeMaximum, rangeInteger);
    // Bin 255 stands for the maximum: with a maximum of 1000, bin 51 reads 51 * 1000 / 255 = 200.
    const wxString gradient =
        gradientMaximum > 0.0
            ? wxString::Format("%.4g", readoutGradient * gradientMaximum / (BINS - 1))
            : wxString::Format("%d", readoutGradient);
    return "Value " + value + ", Gradient " + gradient;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

double ClassificationEditor::ValueToX(double value)
{
    // Gives the left border of a bin: 0 falls on MARGIN and 256 on MARGIN + AREA_WIDTH. A bin's
    // middle is at value + 0.5.
    return MARGIN + value * AREA_WIDTH / BINS;
}

double ClassificationEditor::GradientToY(double gradient)
{
    // Pixels count downwards and gradients upwards, so gradient 0 lies at the bottom of the area.
    return MARGIN + AREA_HEIGHT - gradient * AREA_HEIGHT / BINS;
}

double ClassificationEditor::XToValue(double x)
{
    // The exact inverse of ValueToX, unrounded and unclamped: places in the margins give values
    // below 0 or above 256.
    return (x - MARGIN) * BINS / AREA_WIDTH;
}

double ClassificationEditor::YToGradient(double y)
{
    return (MARGIN + AREA_HEIGHT - y) * BINS / AREA_HEIGHT;
}

wxRect ClassificationEditor::WidgetRect(const ClassWidget& widget)
{
    const int left = static_cast<int>(std::lround(ValueToX(widget.valueMin)));
    // The maxima are inclusive bins, hence the + 1: values 10 to 19 span from the border at 10 to
    // the border at 20, ten bins. Top comes from the larger gradient because y points down.
    const int right = static_cast<int>(std::lround(ValueToX(widget.valueMax + 1.0)));
    const int top = static_cast<int>(std::lround(GradientToY(widget.gradientMax + 1.0)));
    const int bottom = static_cast<int>(std::lround(GradientToY(widget.gradientMin)));
    return wxRect(left, top, right - left, bottom - top);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void ClassificationEditor::OnPaint(wxPaintEvent&)
{
    // Created even if nothing were drawn: a paint handler needs a wxPaintDC to mark the area as
    // painted.
    wxPaintDC dc(view);
    Draw(dc);
}

void ClassificationEditor::Draw(wxDC& dc) const
{
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, VIEW_WIDTH, HEIGHT);

    // The widgets composited over the histogram in their order, each pixel taking the weight
    // at its centre.
    wxImage picture = histogramImage.Copy();
    // Copy gave the picture pixels of its own, so the blending below leaves histogramImage
    // unchanged for the next paint.
    unsigned char* rgb = picture.GetData();
    for (const ClassWidget& widget : widgets)
    {
        // Cut to the area, because the pixel offset below is only valid inside the image. A widget
        // wholly outside leaves an empty rectangle and the loops do not run.
        const wxRect r =
            WidgetRect(widget).Intersect(wxRect(MARGIN, MARGIN, AREA_WIDTH, AREA_HEIGHT));
        const float colour[3] = {widget.red * 255.0f, widget.green * 255.0f, widget.blue * 255.0f};
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
            {
                const float alpha =
                    widget.opacity * WidgetWeight(widget, XToValue(x + 0.5), YToGradient(y + 0.5));
                if (alpha <= 0.0f)
                    continue;
                // Three bytes a pixel, row by row; the margin is taken off since the image starts
                // at the area's corner.
                unsigned char* pixel = rgb + 3 * ((y - MARGIN) * AREA_WIDTH + (x - MARGIN));
                // Ordinary blending: a histogram byte of 100 under a colour of 200 at alpha 0.25
                // becomes 75 + 50 = 125.
                for (int c = 0; c < 3; ++c)
                    pixel[c] = static_cast<unsigned char>(
                        std::lround(pixel[c] * (1.0f - alpha) + colour[c] * alpha));
            }
    }
    dc.DrawBitmap(wxBitmap(picture), MARGIN, MARGIN, false);

    // Unfilled from here on, so the frame and outlines do not cover the picture.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(FRAME_GREY, 1));
    // One pixel larger on each side, so the frame lies around the area and hides none of it.
    dc.DrawRectangle(MARGIN - 1, MARGIN - 1, AREA_WIDTH + 2, AREA_HEIGHT + 2);
    for (int i = 0; i < static_cast<int>(widgets.size()); ++i)
    {
        const ClassWidget& w = widgets[i];
        const wxRect r = WidgetRect(w);
        if (i == selection)
            continue;
        dc.SetPen(wxPen(wxColour(static_cast<unsigned char>(w.red * 255.0f),
                                 static_cast<unsigned char>(w.green * 255.0f),
                                 static_cast<unsigned char>(w.blue * 255.0f)),
                        1));
        dc.DrawRectangle(r);
    }
    // The selected widget's outline on top: white, two pixels inside its rectangle.
    if (selection >= 0)
    {
        const wxRect r = WidgetRect(widgets[selection]);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(r);
        dc.DrawRectangle(wxRect(r).Deflate(1));
    }

    dc.SetFont(ReadoutFont());
    // The note depends on the histogram alone; widgets are drawn and can be edited without a data
    // set.
    if (histogram.empty())
    {
        const wxString note = "No data set loaded";
        const wxSize size = dc.GetTextExtent(note);
        dc.SetTextForeground(NOTE_GREY);
        dc.DrawText(note, MARGIN + (AREA_WIDTH - size.GetWidth()) / 2,
                    MARGIN + (AREA_HEIGHT - size.GetHeight()) / 2);
    }
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(ReadoutText(), MARGIN, 3);

    // The data values under the area, in the data's units as the plot labels them.
    dc.SetTextForeground(LABEL_GREY);
    dc.SetFont(wxFont(7, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
    // Quarter points of the scale, with 255 at the end because 256 is no bin.
    for (int d : {0, 64, 128, 192, 255})
    {
        const wxString label = FormatDataValue(d, rangeMapped, rangeMinimum,
                                                                     rangeMaximum, rangeInteger);
        const int width = dc.GetTextExtent(label).GetWidth();
        // Centred under the middle of the bin, then shifted where needed to stay within the view.
        // A label wider than the view starts at 0.
        const int x = static_cast<int>(ValueToX(d + 0.5)) - width / 2;
        dc.DrawText(label, std::max(0, std::min(VIEW_WIDTH - width, x)), MARGIN + AREA_HEIGHT + 3);
    }
}
