// The transfer-function plot: the window that shows and edits the four channels.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "MathCommon.h"
#include "TransferFunction.h"
#include "TransferPlotChangeListner.h"

class wxDC;
class wxMouseEvent;
class wxPaintEvent;

// The mouse tools of the plot. Move and Add hold a press or drag beyond the plot area to its
// nearest point, so the editor makes only values in 0..1; loaded files may hold any.
enum PointMode
{
    Move = 0,
    Add = 1,
    Remove = 2
};

// The Add tool stops adding at this many points in a channel; nothing else limits the count.
const int MAX_PLOT_POINTS = 64;

// The 550 x 168 window in which the user edits the four channels. The plot area, 510 x 128
// pixels, sits at window offset (20, 20); in plot-area coordinates data value d lies at x = 2d
// and value v at y = 128(1 - v), y growing downwards.
class TransferFunctionPlot : public wxWindow
{
public:
    static constexpr int WIDTH = 550;
    static constexpr int HEIGHT = 168;
    static constexpr int MARGIN = 20;
    static constexpr int AREA_WIDTH = 510;
    static constexpr int AREA_HEIGHT = 128;
    static constexpr int HISTOGRAM_WIDTH = 508;
    static constexpr int HISTOGRAM_HEIGHT = 126;

    explicit TransferFunctionPlot(wxWindow* parent);
    ~TransferFunctionPlot() override;

    // Stores the listener (null allowed, not owned) and notifies it at once.
    void SetListener(TransferPlotChangeListner* newListener);
    // Hands the four channels to the listener's OnTransferPlotChanged when one is set.
    void NotifyListener();
    // Renders the histogram image from 256 counts (index = data value) and repaints.
    // Bins 0 and 255 are ignored; the tallest of bins 1..254 fills the height.
    void SetHistogram(const unsigned int* counts);
    // What the data values 0..255 stand for. Mapped: the loaded data's values minimum..maximum
    // were mapped linearly onto 0..255, and the "Data Value" readout and the axis labels show
    // the original values (rounded for integer data); otherwise they show the data value
    // itself. Repaints.
    void SetDataRange(bool mapped, double minimum, double maximum, bool integer);
    // The readout's text for data value d under the current range.
    wxString DataValueText(int dataValue) const;
    // While set, mouse edits repaint without notifying the listener.
    void SetDeferUpdates(bool defer);
    void SetDrawAll(bool draw);
    void SetShowHistogram(bool show);
    void SelectRed();
    void SelectGreen();
    void SelectBlue();
    void SelectAlpha();
    // Move, Add or Remove.
    void SetPointMode(int mode);

    // Every channel back to (0, 0.0), (255, 1.0); repaints and notifies.
    void Reset();
    // Writes the four channels to the file whole or not at all (WriteFileAtomically: a
    // temporary file beside it, renamed over it once written and synced). On failure one error
    // box names the file and the cause, and an existing file stays as it was.
    void SavePlot(const char* fileName);
    // Replaces the four channels from the file, repaints and notifies; on failure shows one
    // error box and changes nothing. Only a regular file is read (a named pipe or a device is
    // refused without waiting).
    void LoadPlot(const char* fileName);
    // The point lines "<dataValue> <value>" of one channel, without its header.
    static void WriteChannel(std::ostream& out, const std::vector<PlotPoint>& points);
    // Appends up to count points read as "<integer> <float>" tokens (the integer's low 8 bits
    // become the data value); true when all count points were read, false at the first
    // failed read, the points before it staying appended.
    static bool ReadChannel(std::istream& in, std::vector<PlotPoint>& points, int count);

    // Replaces the background from a BMP file and repaints; true when it was read. Without a
    // readable file the plot draws on plain black, and no box is shown. The constructor loads
    // grid.bmp from the resource folder this way.
    bool LoadGridBitmap(const wxString& path);

    // Draws the whole view (what a repaint shows) onto the device context.
    void Draw(wxDC& dc) const;

    // Plot-area geometry, needing no window.
    static int DataValueToX(int dataValue);
    // Truncated toward zero; values far outside 0..1 are held within the 16-bit drawing range.
    static int ValueToY(float value);
    static void ToPlotArea(const PlotPoint& point, int& x, int& y);
    // dataValue = low 8 bits of x / 2, value = 1 - y / 128 (not clamped).
    static void FromPlotArea(int x, int y, PlotPoint& point);
    // Index of the first point whose marker centre lies within 4 pixels of (x, y) on both
    // axes, -1 for none.
    static int HitTest(int x, int y, const std::vector<PlotPoint>& points);

    // State, read by the panel and by tests.
    const std::vector<PlotPoint>& GetRedPoints() const { return redPoints; }
    const std::vector<PlotPoint>& GetGreenPoints() const { return greenPoints; }
    const std::vector<PlotPoint>& GetBluePoints() const { return bluePoints; }
    const std::vector<PlotPoint>& GetAlphaPoints() const { return alphaPoints; }
    const std::vector<PlotPoint>& GetActiveChannel() const { return *activeChannel; }
    // 0 red, 1 green, 2 blue, 3 alpha.
    int GetActiveChannelIndex() const;
    const Color& GetActiveColor() const { return activeColor; }
    bool GetDeferUpdates() const { return deferUpdates; }
    bool GetShowHistogram() const { return showHistogram; }
    bool GetDrawAll() const { return drawAll; }
    int GetDataValueReadout() const { return dataValueReadout; }
    float GetValueReadout() const { return valueReadout; }
    int GetPointMode() const { return pointMode; }
    int GetSelectedPoint() const { return selectedPoint; }
    const wxBitmap& GetGridBitmap() const { return gridBitmap; }
    const wxBitmap& GetHistogramBitmap() const { return histogramBitmap; }
    TransferPlotChangeListner* GetListener() const { return listener; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

    void PickPoint(int x, int y);
    void AddPoint(int x, int y);
    void RemovePoint(int x, int y);
    void SelectChannel(std::vector<PlotPoint>& channel, const Color& color);

    void DrawValueAxis(wxDC& dc) const;
    static void DrawLines(wxDC& dc, const std::vector<PlotPoint>& points, const Color& color);
    static void DrawMarkers(wxDC& dc, const std::vector<PlotPoint>& points, const Color& color);

    std::vector<PlotPoint> redPoints;
    std::vector<PlotPoint> greenPoints;
    std::vector<PlotPoint> bluePoints;
    std::vector<PlotPoint> alphaPoints;
    bool deferUpdates;
    bool showHistogram;
    bool drawAll;
    int dataValueReadout;
    float valueReadout;
    int pointMode;
    int selectedPoint;
    std::vector<PlotPoint>* activeChannel;
    Color activeColor;
    wxBitmap gridBitmap;
    wxBitmap histogramBitmap;
    TransferPlotChangeListner* listener;
    bool rangeMapped = false;
    bool rangeInteger = true;
    double rangeMinimum = 0.0;
    double rangeMaximum = 255.0;

    wxDECLARE_EVENT_TABLE();
};
