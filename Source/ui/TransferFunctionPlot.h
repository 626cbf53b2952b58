// The transfer-function plot: the window that shows a transfer-function document's curves and
// turns the mouse into edits of them.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "DataPresets.h"
#include "MathCommon.h"
#include "PlotArea.h"
#include "TransferDocument.h"

class wxDC;
class wxMouseEvent;
class wxPaintEvent;

// The mouse tools of the plot. Move and Add hold a press or drag beyond the plot area to its
// nearest point, so the editor makes only values in 0..1; loaded files may hold any. Whatever the
// tool, a double-click on empty plot space adds a point there (as Add does) and a right-click on
// a point removes it (as Remove does; the two ends stay).
enum PointMode
{
    Move = 0,
    Add = 1,
    Remove = 2
};

// The Add tool stops adding at this many points in a channel; nothing else limits the count.
const int MAX_PLOT_POINTS = 64;

// How the plot shows the curves and what the left button does.
struct PlotOptions
{
    // The four channels drawn as lines behind the active curve.
    bool drawAll = false;
    bool showHistogram = false;
    // Bars of height log(1 + count) (HistogramBarHeight).
    bool logScale = false;
    // Move, Add or Remove.
    int pointMode = PointMode::Move;
};

// The readout above the plot: a data value and the active curve's value there.
struct PlotReadout
{
    int dataValue = 0;
    float value = 0.0f;
    // The index of the active curve's point that the readout shows, -1 for the curve.
    int point = -1;
};

// The 550 x 168 window that shows a document's curves (TransferDocument) and edits them with
// the mouse. The plot area, 510 x 128 pixels, sits at window offset (20, 20) (PlotArea.h gives
// its geometry). The plot draws the document as it is after every change notice; its point
// edits go to the document, which records them for undo and tells every view.
class TransferFunctionPlot : public wxWindow
{
public:
    static constexpr int WIDTH = 550;
    static constexpr int HEIGHT = 168;
    static constexpr int MARGIN = 20;
    static constexpr int AREA_WIDTH = PLOT_AREA_WIDTH;
    static constexpr int AREA_HEIGHT = PLOT_AREA_HEIGHT;
    static constexpr int HISTOGRAM_WIDTH = 508;
    static constexpr int HISTOGRAM_HEIGHT = PLOT_HISTOGRAM_HEIGHT;

    // The view of `document`, which must outlive the plot. Shows the alpha channel, the Move
    // tool and grid.bmp from the resource folder as its background.
    TransferFunctionPlot(wxWindow* parent, TransferDocument& document);
    ~TransferFunctionPlot() override;

    TransferDocument& GetDocument() const { return document; }

    // Keeps 256 counts (index = data value), renders the histogram image from them and
    // repaints. Bins 0 and 255 are ignored; the tallest of bins 1..254 fills the height.
    void SetHistogram(const unsigned int* counts);
    // Keeps the 256 counts of the gradient magnitudes, shown while the gradient curve is active.
    void SetGradientHistogram(const unsigned int* counts);
    // What the data values 0..255 stand for. Mapped: the loaded data's values minimum..maximum
    // were mapped linearly onto 0..255, and the "Data Value" readout and the axis labels show
    // the original values (rounded for integer data); otherwise they show the data value
    // itself. Repaints.
    void SetDataRange(bool mapped, double minimum, double maximum, bool integer);
    // The range as SetDataRange gave it, and the 256 counts of SetHistogram (all 0 at first).
    DataValueScale GetDataValueScale() const;
    const std::vector<unsigned int>& GetHistogramCounts() const { return histogramCounts; }
    // The readout's text for data value d under the current range.
    wxString DataValueText(int dataValue) const;

    // The options, each repainting (the log scale re-renders the histogram image).
    void SetDrawAll(bool draw);
    void SetShowHistogram(bool show);
    void SetLogScale(bool logScale);
    void SetPointMode(int mode);
    const PlotOptions& GetOptions() const { return options; }

    // The curve shown and edited (TransferCurve: the four channels, then the gradient curve,
    // the opacity factor by gradient magnitude; while it is active the histogram shows the
    // magnitudes' counts and the readout "Gradient"). Ends a point drag.
    void SelectCurve(int curve);
    int GetActiveCurve() const { return activeCurve; }
    const std::vector<PlotPoint>& GetActiveChannel() const { return document.Curve(activeCurve); }
    const Color& GetActiveColor() const { return activeColor; }
    // The readout follows the pointer over the window (a press, a drag or mere motion; outside
    // the plot area the nearest place in it): the point under the pointer when there is one,
    // else the curve at the pointer's data value (ChannelValueAt). Every change of the curves
    // (an edit, Undo and Redo, Reset, a load) and a change of curve read the value anew, so it
    // never shows what the curve no longer holds. At the start: data value 0.
    const PlotReadout& GetReadout() const { return readout; }
    // The point of the active curve being dragged with the Move tool, -1 for none.
    int GetSelectedPoint() const;

    // Replaces the background from a BMP file and repaints; true when it was read. Without a
    // readable file the plot draws on plain black, and no box is shown.
    bool LoadGridBitmap(const wxString& path);
    const wxBitmap& GetGridBitmap() const { return gridBitmap; }
    const wxBitmap& GetHistogramBitmap() const { return histogramBitmap; }
    // Draws the whole view (what a repaint shows) onto the device context.
    void Draw(wxDC& dc) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnDocumentChanged(const TransferChange& change);

    void AddPoint(int x, int y);
    void RemovePoint(int x, int y);
    // The readout at plot-area position (x, y), held to the area: the point of the active curve
    // found there (the one being dragged first), else the curve at the data value.
    void ReadOutAt(int x, int y);
    // Reads the value anew after a change: the readout's point while it is still one of the
    // active curve, else the curve at the readout's data value. Repaints when the text changes.
    void UpdateReadout();
    void RenderHistogram();
    bool IsGradientActive() const { return activeCurve == GRADIENT_CURVE; }
    void DrawValueAxis(wxDC& dc) const;

    TransferDocument& document;
    int subscription = 0;
    // Set while the plot's own edit is told back to it.
    bool editing = false;
    PlotOptions options;
    PlotReadout readout;
    // The data value the readout last showed, to repaint only when its text changes.
    int shownDataValue = 0;
    int activeCurve = ALPHA_CURVE;
    Color activeColor;
    wxBitmap gridBitmap;
    wxBitmap histogramBitmap;
    std::vector<unsigned int> gradientCounts;
    wxBitmap gradientHistogramBitmap;
    std::vector<unsigned int> histogramCounts;
    bool rangeMapped = false;
    bool rangeInteger = true;
    double rangeMinimum = 0.0;
    double rangeMaximum = 255.0;

    wxDECLARE_EVENT_TABLE();
};
