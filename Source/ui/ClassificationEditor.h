// The two-dimensional transfer-function editor: rectangular widgets over the joint histogram of
// data value and gradient magnitude.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/image.h>
#include <wx/panel.h>

#include "ClassWidgetEdit.h"
#include "Classification.h"
#include "ColorBoxListner.h"
#include "TransferDocument.h"

class ColorBox;
class wxButton;
class wxDC;
class wxKeyEvent;
class wxMouseEvent;
class wxSpinCtrlDouble;
class wxSpinDoubleEvent;

// A panel of the plot's size (550 x 168): on the left the view, a window of 350 x 168 whose
// area of 320 x 128 pixels at (20, 20) shows data values 0..255 from left to right and gradient
// magnitudes 0..255 from bottom to top; on the right the buttons and fields of the selected
// widget. Value and gradient are continuous in the area: the bin of data value v spans
// v..v + 1, so a widget covers valueMin..valueMax + 1 (and gradientMin..gradientMax + 1).
//
// The editor is a view of a transfer-function document's widgets: every edit goes to the document
// (TransferDocument::SetWidgets: not final while a drag is under way, final once at its release
// when it changed anything and for every widget added or deleted and every colour, opacity or
// soft edge set in the fields), and whatever else changes them (undo, redo, a file, a preset)
// shows here.
//
// Mouse and keys on the view: a click selects the topmost widget under the pointer (empty
// space selects none); dragging a widget's inside moves it, dragging within EDGE_GRAB pixels of
// an edge or a corner resizes it; a double-click on empty space adds a widget there; Delete (or
// Backspace) and a right-click on a widget delete it. Every edit keeps each widget inside
// 0..255 on both axes, at least MIN_SIZE wide and high, with min <= max.
class ClassificationEditor : public wxPanel, private ColorBoxListner
{
public:
    static constexpr int WIDTH = 550;
    static constexpr int HEIGHT = 168;
    static constexpr int VIEW_WIDTH = 350;
    static constexpr int MARGIN = 20;
    static constexpr int AREA_WIDTH = 320;
    static constexpr int AREA_HEIGHT = 128;
    // The smallest width and height of a widget (max - min), in values and magnitudes.
    static constexpr float MIN_SIZE = WIDGET_MIN_SIZE;
    // How near an edge (in pixels) a press grabs it rather than the inside.
    static constexpr int EDGE_GRAB = 3;
    // A widget added by the button or a double-click: this wide and high, centred on the
    // area's centre or on the pointer.
    static constexpr float NEW_SIZE = WIDGET_NEW_SIZE;

    // The view of `document`, which must outlive the editor.
    ClassificationEditor(wxWindow* parent, TransferDocument& document);
    ~ClassificationEditor() override;

    // The joint histogram: 256 x 256 counts, counts[gradient * 256 + value], shown log scaled
    // as grey, the largest count outside the value columns 0 and 255 white (those two columns,
    // empty space and saturation in most data, are clamped to white). Empty means no data: the
    // area shows a note. Any other size shows one error box and changes nothing (false).
    bool SetJointHistogram(const std::vector<uint32_t>& counts);
    bool HasJointHistogram() const { return !histogram.empty(); }
    // The readout's units, as TransferFunctionPlot::SetDataRange takes them. Repaints.
    void SetDataRange(bool mapped, double minimum, double maximum, bool integer);
    // The gradient magnitude that 255 stands for, in data units per voxel; 0 (the start) shows
    // the magnitudes as 0..255. Repaints.
    void SetGradientMaximum(double maximum);

    // Shows the widgets, each clamped as the editor keeps them (see ClampedWidget); selects none, ends
    // a drag without an edit, repaints; the document is not told. What a change of the
    // document's widgets from elsewhere does with them.
    void SetWidgets(std::vector<ClassWidget> widgets);
    // The widgets shown: as SetWidgets took them or as the editor's own edits made them.
    const std::vector<ClassWidget>& GetWidgets() const { return widgets; }

    // The selected widget's index, -1 for none.
    int GetSelection() const { return selection; }
    // Selects a widget (-1 or an index out of range: none) and shows its fields; a drag of
    // another widget ends there as at its release.
    void Select(int index);
    // What the "Add Widget" button does: a new widget of NEW_SIZE at the area's centre,
    // selected; final change.
    void AddWidget();
    // What the "Delete Widget" button and the Delete key do; false when none is selected.
    bool DeleteSelection();

    // The window that shows the area and takes the mouse and keys.
    wxWindow* GetView() const { return view; }
    // "Value v, Gradient g" for the place last under the pointer, in the units of
    // SetDataRange and SetGradientMaximum.
    wxString ReadoutText() const;
    // Draws the whole view onto the device context, as a repaint does.
    void Draw(wxDC& dc) const;

    // Geometry of the view, needing no window. Window x of value v (0..256) and y of
    // magnitude g (0..256); and back, not clamped.
    static double ValueToX(double value);
    static double GradientToY(double gradient);
    static double XToValue(double x);
    static double YToGradient(double y);
    // The widget's rectangle in view pixels.
    static wxRect WidgetRect(const ClassWidget& widget);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnAddButton(wxCommandEvent& event);
    void OnDeleteButton(wxCommandEvent& event);
    void OnOpacity(wxSpinDoubleEvent& event);
    void OnSoftness(wxSpinDoubleEvent& event);
    void OnColorChanged(const ColorBox* box, const Color& color) override;
    // Sets a 0..1 field of the selected widget (clamped) as a final change, when it differs.
    void SetSelectedField(float ClassWidget::*field, double value);

    // The topmost widget (the selected one first) and the part of it at view position (x, y);
    // -1 and GRAB_NONE for none.
    int HitTest(int x, int y, int* grab) const;
    // A press at view position (x, y): selects what is there and starts dragging it.
    void PressAt(int x, int y);
    void DragTo(int x, int y);
    // Ends a drag: releases the mouse and makes the final edit when it changed anything.
    void EndDrag(bool notify);
    void ReadOutAt(int x, int y);
    void ShowSelection();
    // The widgets as the editor holds them go to the document.
    void Changed(bool final);
    // Takes the document's widgets when they differ from the editor's.
    void OnDocumentChanged(const TransferChange& change);
    void RenderHistogram();

    TransferDocument& document;
    int subscription = 0;
    std::vector<ClassWidget> widgets;
    int selection = -1;

    wxWindow* view = nullptr;
    wxButton* deleteButton = nullptr;
    ColorBox* colourBox = nullptr;
    wxSpinCtrlDouble* opacityField = nullptr;
    wxSpinCtrlDouble* softnessField = nullptr;

    std::vector<uint32_t> histogram;
    // The histogram's grey picture of the area's size (black without data).
    wxImage histogramImage;

    // The drag under way: what it grabbed, where it started and the widget then.
    int dragGrab = GRAB_NONE;
    double dragValue = 0.0;
    double dragGradient = 0.0;
    ClassWidget dragStart;
    bool dragChanged = false;

    // The readout's place and units.
    int readoutValue = 0;
    int readoutGradient = 0;
    bool rangeMapped = false;
    bool rangeInteger = true;
    double rangeMinimum = 0.0;
    double rangeMaximum = 255.0;
    double gradientMaximum = 0.0;

    wxDECLARE_EVENT_TABLE();
};
