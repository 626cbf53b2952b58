// The 3D view's overlay: the orientation marker, the scale bar and the linked cursor's lines.
#include "OverlayPainter.h"

#include <algorithm>

#include <GL/glew.h>

#include "OffscreenText.h"
#include "ViewOverlay.h"

namespace
{

// The marker's centre and radius and the corners' margins, in window pixels.
const float MARKER_CENTRE = 56.0f;
const float MARKER_RADIUS = 30.0f;
const int SCALE_MARGIN = 20;
// Colours of the ends in front and behind; the letters behind fade as much.
const float FRONT_GREY = 0.95f;
const float BACK_GREY = 0.55f;
// Half the length of each cursor line, in cube units (the cube spans 2), and its colour: that
// of the slice views' cursor.
const float CURSOR_HALF_LENGTH = 0.12f;
const float CURSOR_RGB[3] = {1.0f, 0.86f, 0.0f};

}  // namespace

// ---------------------------------------------------------------------------
// Overlay
// ---------------------------------------------------------------------------

void OverlayPainter::SetDataSet(const VolumeInfo& info)
{
    patientAxes = info.patientAxes;
    const double sides[3] = {info.width * info.spacing[0], info.height * info.spacing[1],
                             info.depth * info.spacing[2]};
    const double longest = *std::max_element(sides, sides + 3);
    millimetresPerUnit = longest > 0.0 ? longest / 2.0 : 0.0;
}

const OverlayPainter::TextImage& OverlayPainter::Text(const std::string& text)
{
    auto found = texts.find(text);
    if (found != texts.end())
        return found->second;
    TextImage& image = texts[text];
    if (textDrawer)
        textDrawer(text, &image.width, &image.height, &image.rgba);
    else
        DrawTextOffscreen(text, OVERLAY_FONT, &image.width, &image.height, &image.rgba);
    return image;
}

void OverlayPainter::DrawText(const std::string& text, float x, float y, float alpha, bool centred)
{
    const TextImage& image = Text(text);
    if (image.width == 0)
        return;
    if (centred)
    {
        x -= image.width / 2.0f;
        y -= image.height / 2.0f;
    }
    // The colour scale fades the ink; glWindowPos places it even where the raster position
    // would fall outside the view.
    glPixelTransferf(GL_ALPHA_SCALE, alpha);
    glWindowPos2i(static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f));
    glDrawPixels(image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
}

void OverlayPainter::DrawMarker(const float modelview[16])
{
    const OrientationMarker marker = PlaceOrientationMarker(
        modelview, PATIENT_AXIS_LETTERS, MARKER_CENTRE, MARKER_CENTRE, MARKER_RADIUS);
    // The ends behind first, so that those in front cross over them.
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (const bool front : {false, true})
        for (int end = 0; end < 6; ++end)
            if (marker.endFront[end] == front)
            {
                const float grey = front ? FRONT_GREY : BACK_GREY;
                glColor4f(grey, grey, grey, 1.0f);
                glVertex2f(MARKER_CENTRE, MARKER_CENTRE);
                glVertex2f(marker.endX[end], marker.endY[end]);
            }
    glEnd();
    for (const MarkerLetter& letter : marker.letters)
        DrawText(std::string(1, letter.letter), letter.x, letter.y, letter.front ? 1.0f : BACK_GREY,
                 true);
}

void OverlayPainter::DrawScaleBar(const float modelview[16], const float projection[16], int width,
                                  int height)
{
    const double pixelsPerUnit = PixelsPerCubeUnit(modelview, projection, width, height);
    const ScaleBar bar = ChooseScaleBar(pixelsPerUnit / millimetresPerUnit, width / 4);
    if (bar.pixels == 0)
        return;
    // Measured at the volume's centre: under perspective, nearer parts look larger.
    const float right = static_cast<float>(width - SCALE_MARGIN);
    const float left = right - static_cast<float>(bar.pixels);
    const float y = static_cast<float>(SCALE_MARGIN);
    glLineWidth(2.0f);
    glColor4f(FRONT_GREY, FRONT_GREY, FRONT_GREY, 1.0f);
    glBegin(GL_LINES);
    glVertex2f(left, y);
    glVertex2f(right, y);
    for (const float x : {left, right})
    {
        glVertex2f(x, y - 4.0f);
        glVertex2f(x, y + 4.0f);
    }
    glEnd();
    const std::string label = ScaleBarText(bar.millimetres);
    DrawText(label, (left + right) / 2.0f, y + 6.0f + Text(label).height / 2.0f, 1.0f, true);
}

void OverlayPainter::Draw(int width, int height)
{
    const bool marker = showOrientation && patientAxes;
    const bool bar = showScaleBar && millimetresPerUnit > 0.0;
    const bool cursorLines = showCursor && hasCursor;
    if ((!marker && !bar && !cursorLines) || width <= 0 || height <= 0)
        return;
    float modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);

    // Backup GL state.
    GLint program = 0, activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT |
                 GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    // Set up: window pixels, no program, no texture, blended over the frame.
    glUseProgram(0);
    for (int unit = 0; unit < 4; ++unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (cursorLines)
        DrawCursor();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (marker)
        DrawMarker(modelview);
    if (bar)
        DrawScaleBar(modelview, projection, width, height);

    // Restore modified GL state.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glUseProgram(static_cast<GLuint>(program));
}

void OverlayPainter::DrawCursor() const
{
    glLineWidth(2.0f);
    glColor4f(CURSOR_RGB[0], CURSOR_RGB[1], CURSOR_RGB[2], 1.0f);
    glBegin(GL_LINES);
    const float p[3] = {cursor.x, cursor.y, cursor.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        float a[3] = {p[0], p[1], p[2]};
        float b[3] = {p[0], p[1], p[2]};
        a[axis] -= CURSOR_HALF_LENGTH;
        b[axis] += CURSOR_HALF_LENGTH;
        glVertex3fv(a);
        glVertex3fv(b);
    }
    glEnd();
}
