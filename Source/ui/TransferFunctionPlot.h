// The transfer-function plot: the window that shows and edits the four channels.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "DataPresets.h"
#include "MathCommon.h"
#include "TransferFunction.h"
#include "TransferHistory.h"
#include "TransferPlotChangeListner.h"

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
    // Keeps 256 counts (index = data value), renders the histogram image from them and
    // repaints. Bins 0 and 255 are ignored; the tallest of bins 1..254 fills the height.
    void SetHistogram(const unsigned int* counts);
    // Bars of height log(1 + count) instead of count, the tallest again filling the height, so
    // that bins far smaller than the tallest stay visible. Re-renders the image and repaints.
    void SetLogScale(bool logScale);
    // The height in pixels (0..HISTOGRAM_HEIGHT) of a bar of `count` when the tallest bar has
    // `maxCount`, linear or on the log scale; 0 when maxCount is 0.
    static int HistogramBarHeight(unsigned int count, unsigned int maxCount, bool logScale);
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
    // The text for data value d under a range as SetDataRange takes it.
    static wxString FormatDataValue(int dataValue, bool mapped, double minimum, double maximum,
                                    bool integer);
    // While set, mouse edits repaint without notifying the listener.
    void SetDeferUpdates(bool defer);
    void SetDrawAll(bool draw);
    void SetShowHistogram(bool show);
    void SelectRed();
    void SelectGreen();
    void SelectBlue();
    void SelectAlpha();
    // The gradient curve: the opacity factor by gradient magnitude (x is the magnitude 0..255,
    // 255 the data set's robust maximum), edited as the channels are. While it is the active
    // curve the histogram shows the magnitudes' counts and the readout "Gradient".
    void SelectGradient();
    bool IsGradientActive() const { return activeChannel == &classification.gradient; }
    // Keeps the 256 counts of the gradient magnitudes, shown while the gradient curve is active.
    void SetGradientHistogram(const unsigned int* counts);
    // Move, Add or Remove.
    void SetPointMode(int mode);

    // Every channel back to (0, 0.0), (255, 1.0); repaints and notifies.
    void Reset();

    // The four channels as they are now.
    TransferChannels GetChannels() const;
    // The gradient curve and the widgets as they are now, and with the channels.
    const Classification& GetClassification() const { return classification; }
    TransferState GetState() const { return TransferState{GetChannels(), classification}; }
    // Replaces channels and classification (the curves usable, see IsUsableChannel) as a load
    // does: an undoable change, repainted and notified.
    void SetState(TransferState state);
    // The widgets from the two-dimensional editor: handed to the listener at once; recorded in
    // the history when `final` (the end of a drag, an added or deleted widget), from the widgets
    // before the first of the calls that led to it.
    void SetWidgets(std::vector<ClassWidget> widgets, bool final);
    // Undo and redo of the changes to the channels: a drag with the Move tool (press to
    // release, recorded once and only when it moved a point), a point added or removed,
    // Reset and a loaded file, each when it changed something. The last
    // TransferHistory::DEFAULT_LIMIT changes are kept; a new change drops what could be redone.
    // Undo and Redo end a drag in progress, replace the channels, repaint and notify as Reset
    // does; false (and nothing done) when there is nothing to undo or redo.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return history.CanUndo(); }
    bool CanRedo() const { return history.CanRedo(); }
    const TransferHistory& GetHistory() const { return history; }
    // Called after every change of the channels that the history sees (edits, Reset, loads,
    // undo and redo), once per drag; empty for none.
    void SetChangeCallback(std::function<void()> callback) { changeCallback = std::move(callback); }
    // A name ending in ".htf" (any case) is the transfer-function file of the channels, the
    // gradient curve and the widgets (TransferFile.h); any other is a ".plot" file of the four
    // channels alone, and loading one sets the gradient curve to 1 and removes the widgets.
    // Writes the four channels to the file whole or not at all (WriteFileAtomically: a
    // temporary file beside it, renamed over it once written and synced). On failure one error
    // box names the file and the cause, and an existing file stays as it was.
    void SavePlot(const char* fileName);
    // Replaces the four channels from the file, repaints and notifies; on failure shows one
    // error box and changes nothing. Only a regular file is read (a named pipe or a device is
    // refused without waiting). True when the file was loaded.
    bool LoadPlot(const char* fileName);
    // Replaces the four channels (each usable, see IsUsableChannel) as a load does: an undoable
    // change, repainted and notified. The classification stays.
    void SetChannels(TransferChannels channels);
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
    // Left edge of the "Data Value" readout whose text is textWidth pixels wide: at x = 447
    // while it fits there, else moved left so that it ends at the plot area's right edge
    // (window x = MARGIN + AREA_WIDTH), never left of the window.
    static int DataValueReadoutX(int textWidth);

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
    // 0 red, 1 green, 2 blue, 3 alpha, 4 the gradient curve.
    int GetActiveChannelIndex() const;
    const Color& GetActiveColor() const { return activeColor; }
    bool GetDeferUpdates() const { return deferUpdates; }
    bool GetShowHistogram() const { return showHistogram; }
    bool GetLogScale() const { return logScale; }
    bool GetDrawAll() const { return drawAll; }
    // The readout above the plot: a data value and the active channel's value there. It follows
    // the pointer over the window (a press, a drag or mere motion; outside the plot area the
    // nearest place in it): the point under the pointer when there is one, else the curve at
    // the pointer's data value (ChannelValueAt). Every change of the channels (an edit, Undo and
    // Redo, Reset, a load) and a change of channel read the value anew, so it never shows what
    // the curve no longer holds. At the start: data value 0.
    int GetDataValueReadout() const { return dataValueReadout; }
    float GetValueReadout() const { return valueReadout; }
    // The index of the active channel's point that the readout shows, -1 for the curve.
    int GetReadoutPoint() const { return readoutPoint; }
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
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

    void PickPoint(int x, int y);
    void AddPoint(int x, int y);
    void RemovePoint(int x, int y);
    // The readout at plot-area position (x, y), held to the area: the point of the active channel
    // found there (the one being dragged first), else the curve at the data value.
    void ReadOutAt(int x, int y);
    // Reads the value anew after a change: the readout's point while it is still one of the
    // active channel, else the curve at the readout's data value. Repaints when the text changes.
    void UpdateReadout();
    void SelectChannel(std::vector<PlotPoint>& channel, const Color& color);
    // Records the change from `before` to the channels now; tells the callback when it was one.
    void Commit(const TransferState& before);
    // Commits a drag in progress and lets go of its point.
    void EndDrag();
    void RenderHistogram();
    bool Restore(bool undo);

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
    int readoutPoint = -1;
    // The data value the readout last showed, to repaint only when its text changes.
    int shownDataValue = 0;
    int pointMode;
    int selectedPoint;
    std::vector<PlotPoint>* activeChannel;
    Color activeColor;
    wxBitmap gridBitmap;
    wxBitmap histogramBitmap;
    TransferPlotChangeListner* listener;
    TransferHistory history;
    // The channels at the press that picked a point, while a drag is under way.
    TransferState dragStart;
    // The widgets before the first of a run of SetWidgets calls not yet final.
    std::vector<ClassWidget> widgetsStart;
    bool widgetsChanging = false;
    Classification classification;
    std::vector<unsigned int> gradientCounts;
    wxBitmap gradientHistogramBitmap;
    bool dragging = false;
    std::function<void()> changeCallback;
    std::vector<unsigned int> histogramCounts;
    bool logScale = false;
    bool rangeMapped = false;
    bool rangeInteger = true;
    double rangeMinimum = 0.0;
    double rangeMaximum = 255.0;

    wxDECLARE_EVENT_TABLE();
};
