// The 3D view's overlay: the orientation marker in the lower left corner, the scale bar in the
// lower right and the linked cursor, drawn over a finished frame.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MathCommon.h"
#include "VolumeDescription.h"

// The overlay's font as a Pango description: the toolkit's bold 10-point Swiss font.
constexpr const char* OVERLAY_FONT = "Sans Bold 10";

// Draws the UTF-8 text in OVERLAY_FONT as DrawTextOffscreen does (white, alpha the ink, rows
// bottom first); false, 0 x 0, when it draws nothing.
using OverlayTextDrawer = std::function<bool(const std::string& text, int* width, int* height,
                                             std::vector<unsigned char>* rgba)>;

class OverlayPainter
{
public:
    // The marker shows only for data whose display axes are the patient's; the scale bar for
    // any data set (".vt" data count 1 mm per sample).
    void SetShowOrientation(bool show) { showOrientation = show; }
    void SetShowScaleBar(bool show) { showScaleBar = show; }
    bool GetShowOrientation() const { return showOrientation; }
    bool GetShowScaleBar() const { return showScaleBar; }
    // Takes what the overlay needs of a newly loaded data set: its axes and its size in
    // millimetres.
    void SetDataSet(const VolumeInfo& info);
    // Who draws the texts: DrawTextOffscreen unless set (the window gives the toolkit's own
    // drawing, the same pixels). Texts already drawn are kept.
    void SetTextDrawer(OverlayTextDrawer drawer) { textDrawer = std::move(drawer); }

    // The linked cursor: three short lines along the cube's axes through a point of the cube,
    // drawn over the frame in the volume's own coordinates. Shown once a
    // point is set and while the switch is on (on unless set).
    void SetCursor(const Point3& point)
    {
        cursor = point;
        hasCursor = true;
    }
    void ClearCursor() { hasCursor = false; }
    void SetShowCursor(bool show) { showCursor = show; }
    bool GetShowCursor() const { return showCursor; }
    bool HasCursor() const { return hasCursor; }
    const Point3& GetCursor() const { return cursor; }

    // Draws over the current frame of a width x height viewport, with the modelview and
    // projection that the volume was drawn with still loaded. Saves and restores every state
    // it changes (attributes, matrices, the current program).
    void Draw(int width, int height);

private:
    // Text rendered once, kept as RGBA rows bottom first: white, alpha the ink.
    struct TextImage
    {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgba;
    };
    const TextImage& Text(const std::string& text);
    // Draws the text with its lower left corner at window pixel (x, y), y up, faded by alpha.
    void DrawText(const std::string& text, float x, float y, float alpha, bool centred);
    void DrawMarker(const float modelview[16]);
    void DrawScaleBar(const float modelview[16], const float projection[16], int width, int height);
    // With the modelview and projection the volume was drawn with.
    void DrawCursor() const;

    bool showOrientation = false;
    bool showScaleBar = false;
    bool showCursor = true;
    bool hasCursor = false;
    Point3 cursor;
    bool patientAxes = false;
    // Millimetres per unit of the cube's coordinates: the longest side spans 2 units.
    double millimetresPerUnit = 0.0;
    std::map<std::string, TextImage> texts;
    OverlayTextDrawer textDrawer;
};
