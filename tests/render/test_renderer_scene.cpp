// The renderer canvas's scene: the first frame, clearing and swapping, on-demand and quick
// frames, the projection, and the keys, wheel and drags that move the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "Camera.h"
#include "Harness.h"
#include "RendererCanvas.h"

namespace
{

// The start-up size of the canvas, 4:3. The cube's centre is expected at half of each, (320, 240),
// and the projection helper falls back on this size.
const int WIDTH = 640;
const int HEIGHT = 480;

using harness::ScreenPoint;

// The size must be that of the picture being checked. After a resize the new width and height have
// to be passed, or the pixel is worked out for a 640 by 480 picture.
ScreenPoint Project(const Camera& camera, const Point3& p, int w = WIDTH, int h = HEIGHT)
{
    return harness::ProjectToWindow(camera, p, w, h);
}

bool IsBlack(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// The plane colour 0.5 grey at alpha 0.5 blended over black: 0.25 of full, 63 or 64.
bool IsSliceGrey(const uint8_t* p)
{
    // 0.5 * 0.5 * 255 is 63.75, which may be stored rounded down or up. The channels must also be
    // equal, so a pixel tinted by an edge or a face does not pass for the slice.
    return p[0] == p[1] && p[1] == p[2] && p[0] >= 63 && p[0] <= 64;
}

// An exact match works because the outline is drawn opaque. A face blended at alpha 0.2 stays far
// below 255 in blue, so it is not mistaken for an edge.
bool IsOutlineBlue(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
}

// A one-pixel line may land one pixel off the computed position.
bool BlueNear(const harness::Pixels& pixels, ScreenPoint at)
{
    // Searches the three by three block around the computed pixel. The bounds are tested before
    // the pixel is fetched, since a point at the border has neighbours outside the picture.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int x = at.x + dx, y = at.y + dy;
            if (x >= 0 && y >= 0 && x < pixels.width && y < pixels.height &&
                IsOutlineBlue(pixels.At(x, y)))
                return true;
        }
    return false;
}

std::string Describe(const uint8_t* p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ")";
}

// The float comparison allows only a few units in the last place. A reference camera must
// therefore get the same calls with the same arguments in the same order as the renderer's camera.
void ExpectVectorEq(const Vector3& actual, const Vector3& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

void ExpectPointEq(const Point3& actual, const Point3& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

// Returns its answer instead of asserting, because most callers need to know that a view did turn.
// The tolerance is absolute, which suits direction vectors of about unit length.
bool SameVector(const Vector3& a, const Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f &&
           std::fabs(a.z - b.z) < 1e-6f;
}

// The camera as the canvas sets it up: the initial view with minimum distance 1.
Camera ReferenceCamera()
{
    // The navigation tests apply the expected Yaw, Pitch and Zoom calls to this camera and compare
    // it with the renderer's. A different minimum distance would make the two part as soon as a
    // zoom reached the limit.
    Camera camera;
    camera.SetMinDistance(1.0f);
    return camera;
}

}  // namespace

// A fresh canvas in a frame of its own for every test, so each starts from the start-up state.
class RendererScene : public ::testing::Test
{
protected:
    // The frame is the canvas's parent and deletes it along with itself, so the tests never delete
    // the renderer on their own.
    wxFrame* frame = nullptr;
    RendererCanvas* renderer = nullptr;

    void SetUp() override
    {
        // The extra 40 by 60 pixels leave room for the window's borders and title, so that the
        // canvas is not cut off at its edges and its outer pixels can be read.
        frame = new wxFrame(nullptr, wxID_ANY, "Renderer scene", wxPoint(0, 0),
                            wxSize(WIDTH + 40, HEIGHT + 60));
        // The front buffer of a window that is not on screen has no defined content, so the frame
        // must be visible before any picture is read.
        frame->Show(true);
        renderer = new RendererCanvas(frame, WIDTH, HEIGHT);
        // Laid out by a sizer, as in the main window: the canvas keeps the size it pins.
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 0 and no expand flag keep the sizer from stretching the canvas to the larger
        // frame.
        sizer->Add(renderer, 0, 0, 0);
        frame->SetSizer(sizer);
        frame->Layout();
        harness::Settle(renderer, renderer->GetContext());
    }

    void TearDown() override
    {
        // Hidden at once so that the next test's window is not covered while this one waits
        // for deletion.
        frame->Hide();
        // Destroy only queues a top-level window for deletion. The events pumped afterwards give
        // wxWidgets the chance to carry it out before the next test opens its own frame.
        frame->Destroy();
        harness::Pump(20);
    }

    void MakeCurrent() { harness::MakeCurrent(renderer); }

    harness::Pixels Screen()
    {
        MakeCurrent();
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }

    // One full frame in real-time or on-demand mode, leaving nothing to redraw.
    void DrawFull()
    {
        // The name holds only if no quick frame is due. On demand with settle time left, or with
        // the button held and fast interaction off, Draw makes a quick frame, the request stays
        // and the assertion fails. A failed ASSERT leaves just this helper, so the calling test
        // goes on.
        renderer->Draw();
        ASSERT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    }

    void SendKey(int keyCode)
    {
        // The event goes straight to the canvas's handlers and has been dealt with when the call
        // returns. No event loop, keyboard focus or window manager is involved, which is why the
        // caller can check the camera at once.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = keyCode;
        event.SetEventObject(renderer);
        renderer->GetEventHandler()->ProcessEvent(event);
    }

    void SendMouse(wxEventType type, int x, int y, bool leftDown, int wheelRotation = 0,
                   int wheelDelta = 120)
    {
        wxMouseEvent event(type);
        // The button state is separate from the event type: a motion counts as a drag only if the
        // event also says that the left button is down. The wheel values matter to wheel events
        // alone.
        event.m_x = x;
        event.m_y = y;
        event.SetLeftDown(leftDown);
        event.m_wheelRotation = wheelRotation;
        event.m_wheelDelta = wheelDelta;
        event.SetEventObject(renderer);
        renderer->GetEventHandler()->ProcessEvent(event);
    }

    // The corners of the current slice polygon (one plane), in cube space.
    std::vector<Point3> SliceCorners() const
    {
        // All the slice vertices are taken as one polygon, which is right only while the cube has
        // a single plane. With more planes the corners of several polygons would be mixed and
        // their average would mean nothing.
        std::vector<Point3> corners;
        const Cube& cube = renderer->Renderer().Parts().cube;
        for (int i = 0; i < cube.GetSliceVertexCount(); ++i)
        {
            const float* p = cube.GetSliceVertices()[i].position;
            corners.emplace_back(p[0], p[1], p[2]);
        }
        return corners;
    }

    // Points well inside the slice polygon, towards each corner from its centre.
    std::vector<ScreenPoint> InsideSlice() const
    {
        // The centre is the average of the corners, and each further point lies 80 percent of the
        // way from it to a corner. A hexagon gives seven points, all far enough from the rim to
        // escape rounding and the blue edges. With no corners the result is the single projected
        // origin.
        const std::vector<Point3> corners = SliceCorners();
        Point3 centre;
        for (const Point3& c : corners)
            centre = centre + Vector3(c.x, c.y, c.z) / static_cast<float>(corners.size());
        std::vector<ScreenPoint> points{Project(renderer->Renderer().Parts().camera, centre)};
        for (const Point3& c : corners)
            points.push_back(
                Project(renderer->Renderer().Parts().camera, centre + (c - centre) * 0.8f));
        return points;
    }

    // Midpoints of the twelve edges.
    std::vector<ScreenPoint> EdgeMidpoints() const
    {
        // The middle of an edge is far from the corners, where other edges meet and could supply
        // the blue pixel instead.
        std::vector<ScreenPoint> points;
        for (const LineSegment& edge : renderer->Renderer().Parts().cube.GetFrame().edges)
            points.push_back(Project(renderer->Renderer().Parts().camera,
                                     edge.start + (edge.end - edge.start) * 0.5f));
        return points;
    }

    void ExpectSliceDrawn(const harness::Pixels& pixels, bool drawn, const std::string& what)
    {
        // A missing slice must leave pure black, not just something other than grey. That makes
        // the check valid only with a black background and the faces off. The points are not
        // clipped, so the whole slice has to lie inside the picture.
        for (const ScreenPoint& at : InsideSlice())
        {
            const uint8_t* p = pixels.At(at.x, at.y);
            if (drawn)
                EXPECT_TRUE(IsSliceGrey(p))
                    << what << ": slice at " << at.x << "," << at.y << " is " << Describe(p);
            else
                EXPECT_TRUE(IsBlack(p))
                    << what << ": no slice at " << at.x << "," << at.y << " but " << Describe(p);
        }
    }

    void ExpectOutlineDrawn(const harness::Pixels& pixels, bool drawn, const std::string& what)
    {
        // The check for a missing outline is as broad as the one for a present one: no blue may
        // appear within a pixel of any midpoint.
        for (const ScreenPoint& at : EdgeMidpoints())
            EXPECT_EQ(BlueNear(pixels, at), drawn)
                << what << ": edge midpoint " << at.x << "," << at.y;
    }
};

// ---------------------------------------------------------------------------
// The first frame
// ---------------------------------------------------------------------------

TEST_F(RendererScene, FirstFrameIsBlackWithBlueEdgesAndOneGreySliceFacingTheCamera)
{
    // A new canvas already has a redraw pending and runs in real-time mode, so the first Draw
    // gives a full frame without any setter being called.
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().onDemand);
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 1);
    DrawFull();
    const harness::Pixels pixels = Screen();

    for (const ScreenPoint& at : {ScreenPoint{0, 0}, ScreenPoint{WIDTH - 1, HEIGHT - 1},
                                  ScreenPoint{WIDTH / 2, 20}, ScreenPoint{20, HEIGHT / 2}})
        EXPECT_TRUE(IsBlack(pixels.At(at.x, at.y))) << "background at " << at.x << "," << at.y;

    ExpectOutlineDrawn(pixels, true, "first frame");

    // One slice through the middle, perpendicular to the line of sight.
    const Camera& camera = renderer->Renderer().Parts().camera;
    // The planes are turned to the camera while a frame is drawn, so the direction is compared
    // only after DrawFull.
    ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), camera.GetViewDirection(),
                   "slicing direction");
    const std::vector<Point3> corners = SliceCorners();
    // Fewer than three corners make no polygon, and the loops below would then check little or
    // nothing.
    ASSERT_GE(corners.size(), 3u);
    Point3 centre;
    for (const Point3& c : corners)
    {
        // A point on a plane through the origin has a zero dot product with the plane's normal,
        // here the line of sight. A single plane has to sit in the middle of the volume, not at
        // its near or far end.
        EXPECT_NEAR(Dot(c, camera.GetViewDirection()), 0.0f, 1e-5f)
            << "corner off the middle plane";
        centre = centre + Vector3(c.x, c.y, c.z) / static_cast<float>(corners.size());
    }
    // The cube is symmetric about the origin, so a plane through it cuts the edges in opposite
    // pairs and the corners average out to the origin.
    EXPECT_NEAR(Length(centre - Point3()), 0.0f, 1e-5f);
    ExpectSliceDrawn(pixels, true, "first frame");
    const ScreenPoint middle = Project(camera, Point3(0, 0, 0));
    EXPECT_EQ(middle.x, WIDTH / 2);
    EXPECT_EQ(middle.y, HEIGHT / 2);
    EXPECT_TRUE(IsSliceGrey(pixels.At(WIDTH / 2, HEIGHT / 2)));

    // Beyond the slice's corners, away from the edges: nothing of the slice.
    for (const Point3& c : corners)
    {
        // Twelve percent past a corner is outside the slice but still near it, so a polygon drawn
        // slightly too large would be caught.
        const ScreenPoint outside = Project(camera, centre + (c - centre) * 1.12f);
        EXPECT_FALSE(IsSliceGrey(pixels.At(outside.x, outside.y)))
            << "beyond corner " << outside.x << "," << outside.y;
    }

    // No faces: inside the front face, below the slice, stays black; with the faces on, the
    // same pixel turns blue (front and bottom faces at alpha 0.2 overlap there).
    const ScreenPoint onFace = Project(camera, Point3(0.0f, -0.9f, 1.0f));
    EXPECT_TRUE(IsBlack(pixels.At(onFace.x, onFace.y))) << Describe(pixels.At(onFace.x, onFace.y));
    harness::Set(renderer->Renderer(), &RenderSettings::drawFaces, true);
    DrawFull();
    const harness::Pixels withFaces = Screen();
    const uint8_t* face = withFaces.At(onFace.x, onFace.y);
    EXPECT_EQ(face[0], 0);
    EXPECT_EQ(face[1], 0);
    // 1 - 0.8 * 0.8 is 0.36, and 0.36 * 255 is 91.8. A single face would give 51, so the value
    // also shows that both were blended.
    EXPECT_NEAR(face[2], 92, 2) << "two faces of alpha 0.2: 1 - 0.8^2 of full blue";
}

TEST_F(RendererScene, BackgroundAlphaIsAlwaysZero)
{
    const Color colours[] = {Color(0.2f, 0.4f, 0.6f), Color(1, 1, 1, 1), Color(1, 0, 0, 0.5f),
                             Color(0, 0, 0, 0), Color(0, 1, 0, 0.75f)};
    for (const Color& c : colours)
    {
        // Uses up any earlier request, so that the flag checked next can only come from the new
        // background.
        DrawFull();
        harness::Set(renderer->Renderer(), &RenderSettings::background, c);
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
        // The frame sets the clear colour it uses.
        DrawFull();
        // The clear colour is read from OpenGL itself, after the frame has set it. The red, green
        // and blue must arrive as given, while alphas of 1, 0.5 and 0.75 must all end as 0.
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[0], c.r);
        EXPECT_FLOAT_EQ(clear[1], c.g);
        EXPECT_FLOAT_EQ(clear[2], c.b);
        EXPECT_EQ(clear[3], 0.0f) << "colour alpha " << c.a;
    }

    harness::Set(renderer->Renderer(), &RenderSettings::background, Color(0.2f, 0.4f, 0.6f));
    DrawFull();
    const harness::Pixels pixels = Screen();
    const uint8_t* corner = pixels.At(2, 2);
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. One step either way allows for rounding in the
    // frame buffer.
    EXPECT_NEAR(corner[0], 51, 1);
    EXPECT_NEAR(corner[1], 102, 1);
    EXPECT_NEAR(corner[2], 153, 1);
}

// ---------------------------------------------------------------------------
// Frames: on demand, quick and full
// ---------------------------------------------------------------------------

TEST_F(RendererScene, OnDemandPassWithNothingChangedNeitherClearsNorSwaps)
{
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed)
        << "SetOnlyOnChange leaves the request alone";
    DrawFull();
    const unsigned swaps = renderer->Renderer().Figures().swaps;

    // Another draw into the back buffer would show if the pass swapped.
    glClearColor(1, 0, 0, 0);
    // The back buffer is now red, and red also stays behind as OpenGL's clear colour. The first
    // shows up if an idle pass swaps, the second if the next real frame clears without setting its
    // own colour.
    glClear(GL_COLOR_BUFFER_BIT);
    for (int pass = 0; pass < 3; ++pass)
    {
        // The view is still loaded as the model-view matrix on every pass.
        glMatrixMode(GL_MODELVIEW);
        // The matrix is reset before each pass. Otherwise the view loaded by an earlier frame
        // would still be there and the comparison would succeed even if this pass loaded nothing.
        glLoadIdentity();
        renderer->Draw();
        GLfloat modelView[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        float expected[16];
        renderer->Renderer().Parts().camera.GetViewMatrix().ToColumnMajor(expected);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(modelView[i], expected[i]) << "pass " << pass << " element " << i;
    }
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps);
    // The first pixel of the read is a corner of the picture, which would be red had any of the
    // three passes swapped.
    EXPECT_TRUE(IsBlack(Screen().rgba.data())) << "still the last full frame";

    // A setter asks for a frame again: exactly one.
    harness::Set(renderer->Renderer(), &RenderSettings::drawOutline, true);
    renderer->Draw();
    renderer->Draw();
    // The first of the two passes uses up the request and the second finds nothing to do, so the
    // count rises by one.
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + 1);
    const harness::Pixels pixels = Screen();
    EXPECT_EQ(pixels.At(2, 2)[0], 0) << "the frame clears in its own background colour";

    // Real-time mode draws every pass, changed or not.
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, true);
    renderer->Draw();
    renderer->Draw();
    // Three in all: the single on-demand frame above and one for each of the two real-time passes.
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + 3);
}

TEST_F(RendererScene, SettleTimeCountsDownByTheFrameTimeAndNeverBelowZero)
{
    // Quick frames are what a moving view shows in on-demand mode with fast interaction off.
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    // Each quick frame takes its frame time off a start of 0.5. With 0.2 that gives 0.3, 0.1 and
    // then 0 instead of -0.1; with 0.125 it takes four frames to reach 0. At 0.7 the first frame
    // already uses up more than there is, yet it is still a quick one.
    const struct
    {
        float frameTime;
        std::vector<float> settleAfterEachQuickFrame;
    } rows[] = {
        {0.2f, {0.3f, 0.1f, 0.0f}},
        {0.125f, {0.375f, 0.25f, 0.125f, 0.0f}},
        {0.5f, {0.0f}},
        {0.7f, {0.0f}},
    };
    for (const auto& row : rows)
    {
        const std::string what = "frame time " + std::to_string(row.frameTime);
        const std::vector<float>& expected = row.settleAfterEachQuickFrame;

        // A key press in real-time mode sets the settle time, which nothing counts down there.
        harness::Set(renderer->Renderer(), &RenderSettings::realTime, true);
        renderer->Renderer().SetFrameTime(row.frameTime);
        const unsigned quickBefore = renderer->Renderer().Figures().quickFrames;
        SendKey('D');
        EXPECT_EQ(renderer->Renderer().Parts().framePolicy.State().settleTime, 0.5f) << what;
        // Two real-time frames, both full although settle time is left. Had either counted down,
        // the value checked next would be below 0.5.
        DrawFull();
        DrawFull();
        EXPECT_EQ(renderer->Renderer().Parts().framePolicy.State().settleTime, 0.5f) << what;
        EXPECT_EQ(renderer->Renderer().Figures().quickFrames, quickBefore) << what;

        // Switching to on-demand with a redraw pending: quick frames while the time lasts.
        harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
        // The faces are already off, so this is done for the request it leaves behind. Without
        // one, the on-demand passes below would draw nothing.
        harness::Set(renderer->Renderer(), &RenderSettings::drawFaces, false);
        const unsigned quick = renderer->Renderer().Figures().quickFrames;
        const unsigned swaps = renderer->Renderer().Figures().swaps;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            renderer->Draw();
            EXPECT_EQ(renderer->Renderer().Figures().quickFrames, quick + i + 1)
                << what << ", pass " << i;
            EXPECT_FLOAT_EQ(renderer->Renderer().Parts().framePolicy.State().settleTime,
                            expected[i])
                << what << ", pass " << i;
            EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed)
                << what << ": a quick frame keeps the request";
        }
        // The first pass that finds it at 0 draws the full frame; then nothing.
        renderer->Draw();
        // No further quick frame: the pass that starts with a settle time of 0 draws in full and
        // clears the request.
        EXPECT_EQ(renderer->Renderer().Figures().quickFrames, quick + expected.size()) << what;
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed) << what;
        renderer->Draw();
        // Quick frames swap as well. For a frame time of 0.2 that makes three quick swaps and one
        // full one, four in all, and the last pass adds none.
        EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + expected.size() + 1) << what;
    }
}

TEST_F(RendererScene, ResizeKeepsTheVerticalFieldOfViewAndWidensTheHorizontal)
{
    // The shapes cover 4:3, square and 3:1. The last entry must remain 640 by 480, because the
    // picture checks after the loop read and project at that size.
    const struct
    {
        int w, h;
    } sizes[] = {{1024, 768}, {320, 240}, {800, 600}, {500, 500}, {900, 300}, {640, 480}};
    for (const auto& size : sizes)
    {
        const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
        DrawFull();
        renderer->Renderer().Resize(size.w, size.h);
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << what;
        EXPECT_EQ(renderer->Renderer().Parts().canvasWidth, size.w) << what;
        EXPECT_EQ(renderer->Renderer().Parts().canvasHeight, size.h) << what;
        // The size is also pinned as minimum and maximum, so a sizer laying out the window later
        // cannot change it behind the renderer's back.
        EXPECT_EQ(renderer->GetSize(), wxSize(size.w, size.h)) << what;
        EXPECT_EQ(renderer->GetMinSize(), wxSize(size.w, size.h)) << what;
        EXPECT_EQ(renderer->GetMaxSize(), wxSize(size.w, size.h)) << what;

        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0) << what;
        EXPECT_EQ(viewport[1], 0) << what;
        EXPECT_EQ(viewport[2], size.w) << what;
        EXPECT_EQ(viewport[3], size.h) << what;

        // Column-major: [0] = 2n/(r-l), [5] = 2n/(t-b), near 1 and far 100.
        GLfloat projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // For 900 by 300 the aspect is 3 and element 0 becomes 2/3; for 500 by 500 both scales are
        // 2. Only the horizontal scale depends on the shape of the canvas.
        const float aspect = static_cast<float>(size.w) / static_cast<float>(size.h);
        EXPECT_FLOAT_EQ(projection[5], 2.0f) << what << ": half-height 0.5 at distance 1";
        EXPECT_FLOAT_EQ(projection[0], 2.0f / aspect)
            << what << ": half-width aspect/2 at distance 1";
        // The depth terms follow from near 1 and far 100: -(100 + 1) / (100 - 1) and -2 * 100 * 1
        // / (100 - 1). The -1 in element 11 and the 0 in element 15 make the divisor the distance
        // in front of the eye.
        EXPECT_FLOAT_EQ(projection[10], -101.0f / 99.0f) << what;
        EXPECT_FLOAT_EQ(projection[14], -200.0f / 99.0f) << what;
        EXPECT_FLOAT_EQ(projection[11], -1.0f) << what;
        EXPECT_EQ(projection[15], 0.0f) << what;
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // Resize leaves the projection matrix selected, so whatever loads a view afterwards has to
        // select the model-view matrix first.
        EXPECT_EQ(mode, GL_PROJECTION) << what;
    }

    // Back at 640 x 480 the picture is the start-up picture again.
    harness::Settle(renderer, renderer->GetContext());
    DrawFull();
    const harness::Pixels pixels = Screen();
    ExpectSliceDrawn(pixels, true, "after resizing back");
    ExpectOutlineDrawn(pixels, true, "after resizing back");
}

TEST_F(RendererScene, ResizedCanvasDrawsTheCubeAtTheSameHeight)
{
    // 4:3 either way: the slice keeps its share of the picture's height.
    const Point3 top(0, 1, -0.2f), bottom(0, -1, 0.2f);
    // The two points mirror each other through the origin and mark the slice's upper and lower
    // rim. They are projected at the small size here, to compare their share of the height with
    // the large picture later.
    const ScreenPoint smallTop = Project(renderer->Renderer().Parts().camera, top);
    const ScreenPoint smallBottom = Project(renderer->Renderer().Parts().camera, bottom);
    renderer->Renderer().Resize(1024, 768);
    // The frame has to grow too. A canvas of 1024 by 768 in the old frame would be cut off, and
    // the pixels outside it could not be read reliably.
    frame->SetClientSize(1024 + 20, 768 + 20);
    harness::Settle(renderer, renderer->GetContext());
    DrawFull();
    MakeCurrent();
    const harness::Pixels big = harness::ReadFrontBuffer(1024, 768);
    const ScreenPoint bigMiddle =
        Project(renderer->Renderer().Parts().camera, Point3(0, 0, 0), 1024, 768);
    EXPECT_EQ(bigMiddle.x, 512);
    EXPECT_TRUE(IsSliceGrey(big.At(512, 384)));
    const ScreenPoint bigTop = Project(renderer->Renderer().Parts().camera, top, 1024, 768);
    const ScreenPoint bigBottom = Project(renderer->Renderer().Parts().camera, bottom, 1024, 768);
    // Both heights are divided by the height of their own picture, since the pixel counts differ.
    // The tolerance covers the rounding of the projected points to whole pixels.
    EXPECT_NEAR((bigBottom.y - bigTop.y) / 768.0, (smallBottom.y - smallTop.y) / 480.0, 0.01);
    // Window y grows downwards, so four pixels below the upper rim is inside the slice and four
    // above is outside. At the lower rim the signs are the other way round.
    EXPECT_TRUE(IsSliceGrey(big.At(512, bigTop.y + 4)));
    EXPECT_FALSE(IsSliceGrey(big.At(512, bigTop.y - 4)));
    EXPECT_TRUE(IsSliceGrey(big.At(512, bigBottom.y - 4)));
    EXPECT_FALSE(IsSliceGrey(big.At(512, bigBottom.y + 4)));
    EXPECT_TRUE(IsBlack(big.At(1020, 764)));
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

TEST_F(RendererScene, NavigationKeysTurnAndZoomTheCameraAsItsTableSays)
{
    // One event is a thirtieth of a second's worth, whatever the frame time.
    const float dt = MAX_INPUT_TIME_STEP;
    // Each row pairs a key with the camera call it stands for and says whether the line of sight
    // should change. At a thirtieth of a second a turn is 5 / 30, about 0.167, and a zoom 25 / 30,
    // about 0.833.
    const struct
    {
        int key;
        void (*call)(Camera&, float dt);
        bool turns;
    } rows[] = {
        {'A', [](Camera& c, float t) { c.Yaw(-5.0f * t); }, true},
        {'D', [](Camera& c, float t) { c.Yaw(5.0f * t); }, true},
        {'W', [](Camera& c, float t) { c.Pitch(-5.0f * t); }, true},
        {'S', [](Camera& c, float t) { c.Pitch(5.0f * t); }, true},
        {'Z', [](Camera& c, float t) { c.Zoom(25.0f * t); }, false},
        {'X', [](Camera& c, float t) { c.Zoom(-25.0f * t); }, false},
    };
    Camera reference = ReferenceCamera();
    for (const auto& row : rows)
    {
        const std::string what = std::string("key ") + static_cast<char>(row.key);
        DrawFull();
        EXPECT_FALSE(renderer->Renderer().Parts().viewChanged);
        // Deliberately unlike the thirtieth of a second used for the reference, so a camera moved
        // by the frame time would end up elsewhere.
        renderer->Renderer().SetFrameTime(0.01f);
        const Camera before = renderer->Renderer().Parts().camera;
        SendKey(row.key);
        row.call(reference, dt);
        ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), reference.GetPosition(),
                      what);
        ExpectVectorEq(renderer->Renderer().Parts().camera.GetForward(), reference.GetForward(),
                       what);
        ExpectVectorEq(renderer->Renderer().Parts().camera.GetUp(), reference.GetUp(), what);
        EXPECT_EQ(renderer->Renderer().Parts().framePolicy.State().settleTime, 0.5f) << what;
        // The zoom keys Z and X set this flag as well, although they leave the line of sight
        // alone. The wheel does not.
        EXPECT_TRUE(renderer->Renderer().Parts().viewChanged) << what;
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << what;
        // The turn shows in the slicing at the next full frame.
        DrawFull();
        ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), reference.GetForward(),
                       what + ", planes");
        // A zoom moves the eye along the line of sight, so the forward vector must come out the
        // same as before the key.
        EXPECT_EQ(
            !SameVector(renderer->Renderer().Parts().camera.GetForward(), before.GetForward()),
            row.turns)
            << what;
        // Taking over the renderer's camera keeps small rounding differences from adding up over
        // the rows.
        reference = renderer->Renderer().Parts().camera;
    }

    // Zooming in stops at the minimum distance 1 from the target.
    renderer->Renderer().SetFrameTime(1.0f);
    // Ten presses ask for a zoom of about 8.3 in total, enough to run into the limit. The long
    // frame time set above does not enlarge the steps.
    for (int press = 0; press < 10; ++press)
        SendKey('Z');
    const Point3 eye = renderer->Renderer().Parts().camera.GetPosition();
    EXPECT_NEAR(Length(Vector3(eye.x, eye.y, eye.z)), 1.0f, 1e-5f);
}

TEST_F(RendererScene, OtherKeysChangeNothingAndRequestNoRedraw)
{
    // Key-down events carry letters in upper case, so the lower-case codes match no binding. The
    // arrow keys, the space bar and the escape key are checked as keys that a viewer might be
    // expected to use but that do nothing here.
    const int keys[] = {'Q',        'E',       'a',         'd',    'z',      ' ',
                        '0',        WXK_LEFT,  WXK_RIGHT,   WXK_UP, WXK_DOWN, WXK_ESCAPE,
                        WXK_RETURN, WXK_SHIFT, WXK_NUMPAD4, WXK_F1};
    renderer->Renderer().SetFrameTime(0.05f);
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    DrawFull();
    const Camera before = renderer->Renderer().Parts().camera;
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    for (int key : keys)
    {
        SendKey(key);
        ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), before.GetPosition(),
                      "key " + std::to_string(key));
        ExpectVectorEq(renderer->Renderer().Parts().camera.GetForward(), before.GetForward(),
                       "key " + std::to_string(key));
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed) << "key " << key;
        EXPECT_FALSE(renderer->Renderer().Parts().viewChanged) << "key " << key;
        EXPECT_EQ(renderer->Renderer().Parts().framePolicy.State().settleTime, 0.0f)
            << "key " << key;
        // On demand, this pass would swap if the key had left a request, and the swap count after
        // the loop would show it.
        renderer->Draw();
    }
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps);
}

TEST_F(RendererScene, WheelZoomsByItsStepsWithoutRebuildingThePlanes)
{
    const float dt = MAX_INPUT_TIME_STEP;
    // The zoom follows rotation over delta, not the number of events: 240 / 120 counts as two
    // steps, 60 / 120 as half a step of about 0.417, and 1 / 3 as a third. Negative rotations move
    // the eye away.
    const struct
    {
        int rotation;
        int delta;
    } rows[] = {{120, 120}, {-120, 120}, {240, 120}, {-360, 120}, {60, 120}, {1, 3}};
    Camera reference = ReferenceCamera();
    renderer->Renderer().SetFrameTime(0.025f);
    DrawFull();
    // Taken once before the loop. The planes must still face this way after every wheel event and
    // its full frame.
    const Vector3 planes = renderer->Renderer().Parts().cube.GetViewDirection();
    for (const auto& row : rows)
    {
        const std::string what =
            "rotation " + std::to_string(row.rotation) + " / " + std::to_string(row.delta);
        SendMouse(wxEVT_MOUSEWHEEL, 10, 10, false, row.rotation, row.delta);
        // Both numbers are converted before dividing, since 60 / 120 in whole numbers would be 0
        // and the half step would be lost.
        reference.Zoom(dt * (static_cast<float>(row.rotation) / static_cast<float>(row.delta)) *
                       25.0f);
        ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), reference.GetPosition(),
                      what);
        EXPECT_EQ(renderer->Renderer().Parts().framePolicy.State().settleTime, 0.5f) << what;
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << what;
        EXPECT_FALSE(renderer->Renderer().Parts().viewChanged)
            << what << ": a zoom does not turn the view";
        DrawFull();
        ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), planes, what);
    }
    // A wheel event without a delta carries no amount and is ignored.
    const Point3 eye = renderer->Renderer().Parts().camera.GetPosition();
    // Dividing by this delta would give infinity, and the eye could never be brought back from
    // there. The finite check below also covers a position that is not a number, on the z axis.
    SendMouse(wxEVT_MOUSEWHEEL, 10, 10, false, 120, 0);
    ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), eye, "zero delta");
    EXPECT_TRUE(std::isfinite(eye.z));
}

TEST_F(RendererScene, LeftDragPitchesThenYawsByThePixelsMoved)
{
    const float dt = MAX_INPUT_TIME_STEP;
    renderer->Renderer().SetFrameTime(0.02f);
    DrawFull();
    Camera reference = ReferenceCamera();

    // The press records where the drag starts, so the first motion is measured from (100, 200) and
    // not from an older position.
    SendMouse(wxEVT_LEFT_DOWN, 100, 200, true);
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().buttonDown);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed)
        << "a press moves nothing (no quick frames to start)";
    EXPECT_FALSE(renderer->Renderer().Parts().viewChanged) << "a press alone does not turn";
    DrawFull();

    // Only the difference from the previous position counts. The first step goes 10 right and 5
    // up, a yaw of -10 * dt / 2, about -0.167, and a pitch of 5 * dt / 2, about 0.083. The last
    // step repeats its position: the camera stays where it is, but the event still marks the view
    // as changed.
    const struct
    {
        int x, y;
    } steps[] = {{110, 195}, {130, 195}, {130, 230}, {90, 150}, {90, 150}};
    int lastX = 100, lastY = 200;
    for (const auto& step : steps)
    {
        const std::string what = "drag to " + std::to_string(step.x) + "," + std::to_string(step.y);
        SendMouse(wxEVT_MOTION, step.x, step.y, true);
        // Pitch comes before yaw. Rotations about different axes do not commute, so swapping the
        // two would leave the reference camera in a different pose after a diagonal step.
        reference.Pitch(static_cast<float>(lastY - step.y) * dt * 0.5f);
        reference.Yaw(static_cast<float>(lastX - step.x) * dt * 0.5f);
        lastX = step.x;
        lastY = step.y;
        ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), reference.GetPosition(),
                      what);
        ExpectVectorEq(renderer->Renderer().Parts().camera.GetUp(), reference.GetUp(), what);
        EXPECT_TRUE(renderer->Renderer().Parts().viewChanged) << what;
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << what;
        // A full frame after each step clears both flags, so the next step has to set them itself.
        DrawFull();
        ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), reference.GetForward(),
                       what + ", planes");
    }
    // Dragging right and down lifted the eye and turned it: a negative yaw, a negative pitch.
    SendMouse(wxEVT_LEFT_UP, 90, 150, false);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().buttonDown);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed)
        << "the last step drew what the drag left";
    // With fast interaction off, press and release start and end the quick frames.
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    SendMouse(wxEVT_LEFT_DOWN, 90, 150, true);
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    // Real-time mode is still on, so this is a full frame even with the button held. It clears the
    // flag, which lets the release below be seen setting it again.
    DrawFull();
    SendMouse(wxEVT_LEFT_UP, 90, 150, false);
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    DrawFull();

    // Moving without the button does nothing.
    const Camera before = renderer->Renderer().Parts().camera;
    // The jump of more than 200 pixels would turn the camera visibly if the handler went by the
    // motion alone and not by the button.
    SendMouse(wxEVT_MOTION, 300, 300, false);
    ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), before.GetPosition(),
                  "motion without button");
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    EXPECT_FALSE(renderer->Renderer().Parts().viewChanged);
}

TEST_F(RendererScene, KeyTurnRebuildsThePlanesAtTheNextFullFrameNotInQuickFrames)
{
    // Quick frames are what a moving view shows in on-demand mode with fast interaction off.
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    // 0.5 / 0.125 is exactly 4, and these values have no rounding error in binary, so the number
    // of quick frames can be checked for equality below.
    renderer->Renderer().SetFrameTime(0.125f);
    DrawFull();
    const Vector3 before = renderer->Renderer().Parts().cube.GetViewDirection();
    SendKey('D');
    const Vector3 turned = renderer->Renderer().Parts().camera.GetViewDirection();
    // If the key had not turned the camera, old and new directions would be equal and the checks
    // that follow could not tell whether the planes had moved.
    ASSERT_FALSE(SameVector(before, turned));
    int quickFrames = 0;
    while (renderer->Renderer().Parts().framePolicy.State().settleTime > 0.0f)
    {
        renderer->Draw();
        ++quickFrames;
        ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), before,
                       "quick frame " + std::to_string(quickFrames));
        // Ends the test if the settle time is not counted down, instead of looping for ever.
        ASSERT_LT(quickFrames, 10);
    }
    EXPECT_EQ(quickFrames, 4);
    renderer->Draw();
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    // The direction reached with the key press waits through the quick frames and is used in the
    // first full one, which also clears the pending turn.
    ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), turned, "full frame");
    EXPECT_FALSE(renderer->Renderer().Parts().viewChanged);
}

TEST_F(RendererScene, HeldLeftButtonDrawsQuickFramesWithoutPlanesUntilRelease)
{
    // Quick frames are what a moving view shows in on-demand mode with fast interaction off.
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    // No key has been pressed, so there is no settle time here. The quick frames below come from
    // the held button alone and would go on for as long as it is held.
    renderer->Renderer().SetFrameTime(0.016666666f);
    DrawFull();
    ExpectSliceDrawn(Screen(), true, "before the press");

    SendMouse(wxEVT_LEFT_DOWN, 320, 240, true);
    const unsigned quick = renderer->Renderer().Figures().quickFrames;
    for (int pass = 1; pass <= 4; ++pass)
    {
        renderer->Draw();
        EXPECT_EQ(renderer->Renderer().Figures().quickFrames, quick + pass);
        // The request survives each quick frame. It is what makes the first pass after the release
        // draw the full picture.
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
        const harness::Pixels pixels = Screen();
        ExpectSliceDrawn(pixels, false, "held, pass " + std::to_string(pass));
        ExpectOutlineDrawn(pixels, true, "held, pass " + std::to_string(pass));
    }

    SendMouse(wxEVT_LEFT_UP, 320, 240, false);
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    renderer->Draw();
    // A press without movement leaves no settle time behind, so the very first pass after the
    // release is a full frame and the quick count stays at four.
    EXPECT_EQ(renderer->Renderer().Figures().quickFrames, quick + 4);
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + 1);
    const harness::Pixels released = Screen();
    ExpectSliceDrawn(released, true, "after the release");
    ExpectOutlineDrawn(released, true, "after the release");
    renderer->Draw();
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + 1) << "one full frame, then idle";
}

TEST_F(RendererScene, QuickFramesDrawTheEdgesEvenWithTheOutlineOffAndTheFacesWhenOn)
{
    // Quick frames are what a moving view shows in on-demand mode with fast interaction off.
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    harness::Set(renderer->Renderer(), &RenderSettings::drawOutline, false);
    // A key's 0.5 seconds last for exactly two quick frames at this frame time: the first shows
    // the edges, the second the faces. The check for a settle time of 0 further down relies on
    // this.
    renderer->Renderer().SetFrameTime(0.25f);
    DrawFull();
    harness::Pixels pixels = Screen();
    ExpectOutlineDrawn(pixels, false, "full frame, outline off");
    ExpectSliceDrawn(pixels, true, "full frame, outline off");

    SendKey('A');
    renderer->Draw();
    pixels = Screen();
    ExpectOutlineDrawn(pixels, true, "quick frame, outline off");
    ExpectSliceDrawn(pixels, false, "quick frame");

    // Faces switched on show in quick frames too.
    harness::Set(renderer->Renderer(), &RenderSettings::drawFaces, true);
    renderer->Draw();
    pixels = Screen();
    const ScreenPoint middle = Project(renderer->Renderer().Parts().camera, Point3(0, 0, 0));
    const uint8_t* p = pixels.At(middle.x, middle.y);
    // One face of alpha 0.2 over black gives a blue of 51 and two give 92, so anything above 40
    // means that at least one was drawn. Red stays at 0 because no grey slice is mixed in.
    EXPECT_EQ(p[0], 0);
    EXPECT_GT(p[2], 40) << "faces in the quick frame: " << Describe(p);
    EXPECT_EQ(renderer->Renderer().Parts().framePolicy.State().settleTime, 0.0f);

    // The full frame that follows drops the edges again.
    harness::Set(renderer->Renderer(), &RenderSettings::drawFaces, false);
    // The settle time is used up and the setter left a request, so this pass is the full frame.
    // Only full frames respect the outline setting.
    renderer->Draw();
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    pixels = Screen();
    ExpectOutlineDrawn(pixels, false, "full frame after the quick ones");
    ExpectSliceDrawn(pixels, true, "full frame after the quick ones");
}

TEST_F(RendererScene, DetachedPlanesKeepTheirDirectionUntilReattached)
{
    // Quick frames are what a moving view shows in on-demand mode with fast interaction off.
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    renderer->Renderer().SetFrameTime(0.1f);
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    DrawFull();
    const Vector3 start = renderer->Renderer().Parts().cube.GetViewDirection();

    // Toggling asks for no redraw.
    harness::Change(renderer->Renderer(),
                    [](RenderSettings& s) { s.planesFollowCamera = !s.planesFollowCamera; });
    EXPECT_FALSE(renderer->Renderer().Settings().planesFollowCamera);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    // A pass right after the toggle must not swap, which shows the missing request in what is
    // drawn as well as in the flag.
    renderer->Draw();
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps);

    // Turned while detached: full frames keep the planes, and the turn stays pending.
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, true);
    // Turned by key and by drag, so both ways of moving the camera are covered. Real-time mode is
    // on, because on demand the key's settle time would turn the frames below into quick ones,
    // which leave the planes alone in any case.
    SendKey('D');
    SendMouse(wxEVT_LEFT_DOWN, 100, 100, true);
    SendMouse(wxEVT_MOTION, 140, 120, true);
    SendMouse(wxEVT_LEFT_UP, 140, 120, false);
    const Vector3 turned = renderer->Renderer().Parts().camera.GetViewDirection();
    ASSERT_FALSE(SameVector(start, turned));
    DrawFull();
    DrawFull();
    ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), start, "detached");
    // A full frame normally clears this flag. It has to outlast both frames here, since it is what
    // later tells the planes to catch up with the camera.
    EXPECT_TRUE(renderer->Renderer().Parts().viewChanged);

    // The slice keeps its place in the volume: seen from the turned camera it is no longer
    // square to the view, and its corners project where the old polygon's corners do.
    const harness::Pixels pixels = Screen();
    ExpectSliceDrawn(pixels, true, "detached, turned view");

    // Re-attached: no redraw by itself; the next full frame turns the planes.
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    harness::Change(renderer->Renderer(),
                    [](RenderSettings& s) { s.planesFollowCamera = !s.planesFollowCamera; });
    EXPECT_TRUE(renderer->Renderer().Settings().planesFollowCamera);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    // Nothing was asked for, so this pass draws nothing and the planes keep their old direction
    // even though they are attached again.
    renderer->Draw();
    ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), start,
                   "re-attached, nothing drawn yet");
    harness::Set(renderer->Renderer(), &RenderSettings::drawPlanes, true);  // any change
    // The key left 0.5 s of quick frames, which real-time mode did not count down; they do
    // not turn the planes, the full frame after them does.
    for (int pass = 0;
         pass < 10 && renderer->Renderer().Parts().framePolicy.State().settleTime > 0.0f; ++pass)
    {
        // At 0.1 a pass the half second is gone after about five passes. The limit of ten keeps
        // the loop finite if the countdown stops.
        renderer->Draw();
        ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), start,
                       "re-attached, quick frame");
    }
    renderer->Draw();
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    ExpectVectorEq(renderer->Renderer().Parts().cube.GetViewDirection(), turned,
                   "re-attached, next full frame");
    EXPECT_FALSE(renderer->Renderer().Parts().viewChanged);
}

TEST_F(RendererScene, SettersRequestARedrawAndKeepTheCubeAlphas)
{
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    // The names only label failures. Several rows give the value already in effect, such as the
    // outline on, the faces off or a resize to the same size, and must ask for a redraw all the
    // same.
    const struct
    {
        const char* name;
        void (*apply)(RendererCanvas*);
    } rows[] = {
        {"SetCubeColor", [](RendererCanvas* r)
         { harness::Set(r->Renderer(), &RenderSettings::faces, Color(1, 0, 0, 1)); }},
        {"SetOutlineColor", [](RendererCanvas* r)
         { harness::Set(r->Renderer(), &RenderSettings::outline, Color(0, 1, 0, 0.3f)); }},
        {"SetPlaneColor", [](RendererCanvas* r)
         { harness::Set(r->Renderer(), &RenderSettings::planeColor, Color(1, 1, 0, 1)); }},
        {"SetNumberOfPlanes",
         [](RendererCanvas* r) { harness::Set(r->Renderer(), &RenderSettings::planes, 7); }},
        {"SetDrawFaces",
         [](RendererCanvas* r) { harness::Set(r->Renderer(), &RenderSettings::drawFaces, false); }},
        {"SetDrawOutline", [](RendererCanvas* r)
         { harness::Set(r->Renderer(), &RenderSettings::drawOutline, true); }},
        {"SetDrawPlanes",
         [](RendererCanvas* r) { harness::Set(r->Renderer(), &RenderSettings::drawPlanes, true); }},
        {"SetUseTexture", [](RendererCanvas* r)
         { harness::Set(r->Renderer(), &RenderSettings::useTexture, false); }},
        {"SetLightColor", [](RendererCanvas* r)
         { harness::Set(r->Renderer(), &RenderSettings::lightColor, WHITE); }},
        {"SetLightDirection",
         [](RendererCanvas* r)
         {
             // The direction is one field inside the light, so it is changed through a function on
             // the whole settings, and the name of the setting is passed along to say which one
             // was told.
             harness::Change(
                 r->Renderer(), [&](RenderSettings& s) { s.light.direction = Vector3(0, 0, 1); },
                 "lightDirection");
         }},
        {"SetBackgroundColor", [](RendererCanvas* r)
         { harness::Set(r->Renderer(), &RenderSettings::background, BLACK); }},
        {"Resize", [](RendererCanvas* r) { r->Renderer().Resize(WIDTH, HEIGHT); }},
    };
    for (const auto& row : rows)
    {
        // Clears the request of the previous row. Without it the first row would be enough to make
        // all the others pass.
        DrawFull();
        row.apply(renderer);
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << row.name;
    }
    const Cube& cube = renderer->Renderer().Parts().cube;
    EXPECT_EQ(cube.GetFaceColor().r, 1.0f);
    // The cube takes the colour and keeps its own alpha: faces given 1 stay at 0.2, the outline
    // given 0.3 stays at 1, and the planes given 1 stay at 0.5.
    EXPECT_EQ(cube.GetFaceColor().a, 0.2f);
    EXPECT_EQ(cube.GetOutlineColor().g, 1.0f);
    EXPECT_EQ(cube.GetOutlineColor().a, 1.0f);
    EXPECT_EQ(cube.GetPlaneColor().g, 1.0f);
    EXPECT_EQ(cube.GetPlaneColor().a, 0.5f);
    EXPECT_EQ(cube.GetNumberOfPlanes(), 7);

    // Neither the frame time nor the mode ask for a frame.
    DrawFull();
    renderer->Renderer().SetFrameTime(0.3f);
    // The mode is switched there and back with no pass in between, so a request from either switch
    // would still be pending at the check.
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, true);
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
}

// ---------------------------------------------------------------------------
// Real input through the X server
// ---------------------------------------------------------------------------

TEST_F(RendererScene, RealMouseDragAndKeyThroughTheXServer)
{
    const float dt = MAX_INPUT_TIME_STEP;
    renderer->Renderer().SetFrameTime(0.02f);
    frame->Raise();
    // Events through the X server arrive later, unlike those sent directly to the handlers. Every
    // action in this test is followed by a pump, so that its effect is there before the next check
    // or action.
    harness::Pump(100);
    DrawFull();
    // The X server works in screen coordinates, so positions inside the canvas have to be offset
    // by its place on the screen.
    const wxPoint origin = renderer->GetScreenPosition();
    Camera reference = ReferenceCamera();

    // The pointer is put in place before the press, so the drag starts at (200, 300) of the
    // canvas.
    harness::xinput::MoveTo(origin.x + 200, origin.y + 300);
    harness::Pump(100);
    harness::xinput::Press(1);
    harness::Pump(100);
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().buttonDown);
    harness::xinput::MoveTo(origin.x + 230, origin.y + 280);
    harness::Pump(100);
    harness::xinput::Release(1);
    harness::Pump(100);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().buttonDown);
    // The pointer went 30 right and 20 up. As one step that is a pitch of 20 * dt / 2, about
    // 0.333, followed by a yaw of -30 * dt / 2, which is -0.5.
    reference.Pitch(static_cast<float>(300 - 280) * dt * 0.5f);
    reference.Yaw(static_cast<float>(200 - 230) * dt * 0.5f);
    ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), reference.GetPosition(),
                  "real drag");
    EXPECT_TRUE(renderer->Renderer().Parts().viewChanged);

    // The press gave the canvas the keyboard focus: a real key turns the camera.
    harness::xinput::Key("d");
    harness::Pump(100);
    // The plain d key arrives as the key-down code 'D', so the camera turns by the same 5 / 30 as
    // with an event sent directly.
    reference.Yaw(5.0f * dt);
    ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), reference.GetPosition(),
                  "real key d");
    harness::xinput::Key("q");
    harness::Pump(100);
    ExpectPointEq(renderer->Renderer().Parts().camera.GetPosition(), reference.GetPosition(),
                  "real key q");

    // A drag released outside the window still ends: the press grabbed the pointer, so quick
    // frames do not go on for ever in on-demand mode.
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    harness::xinput::MoveTo(origin.x + 300, origin.y + 200);
    harness::Pump(100);
    harness::xinput::Press(1);
    harness::Pump(100);
    // Without a registered press, the release check below would succeed without testing anything.
    ASSERT_TRUE(renderer->Renderer().Parts().framePolicy.State().buttonDown);
    // Far outside the frame, which is opened at the screen's corner and is only a little larger
    // than the canvas.
    harness::xinput::MoveTo(1400, 1000);
    harness::Pump(100);
    harness::xinput::Release(1);
    harness::Pump(100);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().buttonDown)
        << "release outside the window";
    // What is left of the key's settle time, then the full frame.
    renderer->Renderer().SetFrameTime(0.25f);
    // The key left 0.5 seconds, which at 0.25 a pass makes two quick frames and then the full one.
    // Four passes are therefore enough, and a button still thought to be held would leave the
    // request standing after them.
    for (int pass = 0; pass < 4 && renderer->Renderer().Parts().framePolicy.State().changed; ++pass)
        renderer->Draw();
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed)
        << "a full frame after the release";
    harness::xinput::MoveTo(0, 0);
    harness::Pump(50);
}
