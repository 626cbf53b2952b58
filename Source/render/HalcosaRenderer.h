// The volume's renderer: GL state, the scene, navigation input and the textured drawing of the
// volume, into a window's canvas (RendererCanvas) or an offscreen context (batch work).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <GL/glew.h>

#include "Camera.h"
#include "Classification.h"
#include "ClassificationTables.h"
#include "ContentPass.h"
#include "Cube.h"
#include "EmptySpace.h"
#include "FrameContext.h"
#include "FramePlan.h"
#include "FramePolicy.h"
#include "FrameTarget.h"
#include "Interaction.h"
#include "Lighting.h"
#include "MathCommon.h"
#include "OverlayPainter.h"
#include "ProgramCache.h"
#include "RenderContext.h"
#include "RenderSettings.h"
#include "SettingsChange.h"
#include "SettingsTable.h"
#include "ShadowPass.h"
#include "SliceClip.h"
#include "SlicesPass.h"
#include "ShaderProgram.h"
#include "Status.h"
#include "TextureUnits.h"
#include "TransferFunction.h"
#include "TransferFunctionTexture.h"
#include "VolumeTexture.h"

// The message when the driver has no OpenGL 2.0 (the program then ends with status 1).
extern const char* const GL2_REQUIRED;

// The colour of the crop box's outline while the crop changes.
const Color CROP_OUTLINE_COLOR(1.0f, 0.85f, 0.0f);
// How long the crop box's outline shows after the last change, in seconds.
constexpr double CROP_OUTLINE_SECONDS = 1.5;

// What the frames drawn so far did, for tests, measuring and the window's figures.
struct FrameFigures
{
    // Frames cleared and swapped since construction, and of those the quick ones and the
    // interactive ones.
    unsigned swaps = 0;
    unsigned quickFrames = 0;
    unsigned interactiveFrames = 0;
    // Planes sliced for the last frame that drew planes, and its time in seconds from clearing
    // to the swap.
    int planes = 0;
    double seconds = 0.0;
    // Whether the last textured planes were composited front to back, and drawn with shadows.
    bool frontToBack = false;
    bool shadowed = false;
    // Fragments the last frame's textured planes let through to blending (while counting).
    uint64_t fragments = 0;
    // Times the planes were sliced since construction: a change of several settings, or a
    // load with its first frame, slices them once.
    unsigned sliceBuilds = 0;
};

// How the renderer paces and measures its frames, beside the settings: the window keeps the
// defaults; tests and benchmarks change them.
struct RendererTuning
{
    // Time an interactive frame aims at, in seconds (see DetailControl::SetBudget).
    double frameBudget = DetailControl::DEFAULT_BUDGET;
    // How long the crop box's outline shows after a change, in seconds.
    double cropOutlineSeconds = CROP_OUTLINE_SECONDS;
    // The fragments that the textured planes let through to blending are counted for each
    // frame (this waits for the drawing: for tests and measuring only).
    bool countingFragments = false;
};

// The renderer's GL owners and the state that decides its frames, for tests and tools.
struct RendererParts
{
    const Cube& cube;
    // The data set's texture; its Bricks() are the value ranges of its bricks, its Magnitudes()
    // the gradient magnitudes' histograms and joint histogram (of value x and magnitude y at
    // [y * 256 + x], for ClassificationEditor::SetJointHistogram), empty when unknown.
    const VolumeTexture& volume;
    const TransferFunctionTexture& transfer;
    const ClassificationTexture& classification;
    // The back-to-front program of the plain lookup.
    const ShaderProgram& program;
    // The shadows' buffers of the last shadowed frame.
    const LightBuffer& lightBuffer;
    const OverlayPainter& overlay;
    // What decides the frames: its state (a change waiting, on-demand mode, a full-quality
    // frame waiting for the end of interaction, the quick frames owed, the button, whether the
    // last frame drew the crop box's outline), and when the next pass may draw without input.
    const FramePolicy& framePolicy;
    const DetailControl& detail;
    // The box of the visible bricks (the whole cube when everything shows); textured slices
    // are cut per plane at the visible bricks that the plane meets, within it.
    const ClipBox& visibleBox;
    const std::vector<ClipBox>& visibleBricks;
    // The canvas's size and the pictures' (see SetPictureSize), in pixels.
    int canvasWidth, canvasHeight;
    int pictureWidth, pictureHeight;
    // Seconds the last frame took as the window told it (SetFrameTime).
    float frameTime;
    // The view turned since the planes were last sliced along it.
    bool viewChanged;
    // The offscreen buffer's colour format while frames are blended there (GL_RGBA16F, or
    // GL_RGBA16 where the driver has no float buffers), else 0: frames go to the window
    // directly.
    GLenum blendingFormat;
    // Frames are drawn with the two-dimensional table now.
    bool classified;
    const Camera& camera;
    // The classification beyond the data value in effect (see SetClassification).
    const Classification& classifiedBy;
    RendererTuning tuning;
};


// Needs no window: it draws with the context it is given, which it makes current before it
// draws (see RenderContext).
class HalcosaRenderer
{
public:
    // Makes the context current, initialises OpenGL, sets viewport and projection, builds the
    // cube, the camera's minimum distance and the shader program with its uniforms. The context
    // outlives the renderer. Where OpenGL 2.0 is missing nothing more is made: StartStatus
    // says so (GL2_REQUIRED) and the owner ends the program.
    HalcosaRenderer(RenderContext& context, int width, int height);
    ~HalcosaRenderer();
    HalcosaRenderer(const HalcosaRenderer&) = delete;
    HalcosaRenderer& operator=(const HalcosaRenderer&) = delete;
    // Failed when OpenGL could not be initialised or is older than 2.0; ok with a message when a
    // program of the volume did not build (the driver's log).
    const Status& StartStatus() const { return startStatus; }

    // Every setting of the view at once, the one way they change. What differs from the
    // renderer's (Settings) is taken, and what the change must redo (WorkForChange, see
    // SettingsChange.h) is done once: the clip, the offscreen targets, the tables, the normals
    // and the request for a redraw; the slices and programs follow at the next frame. The light
    // is brought into range (ClampLight), the planes into 1..MAX_PLANES, the crop made valid and
    // "High Precision" stays off where the driver has no such buffer. A crop change shows the
    // crop box's outline in CROP_OUTLINE_COLOR for the outline time and counts as input for
    // the level of detail. "Real-Time", "Fast Interaction" and "Detach Camera" alone ask for no
    // redraw (the detached or re-attached planes turn with the next frame drawn).
    // `told`, when given, is the setting of a control's own event: it takes effect as a change
    // even when its value stays (a redraw, the crop box's outline again), except those that
    // would then do nothing ("Smooth Gradients", "Real-Time") or toggle ("Detach Camera"
    // changes only when its value does).
    // Failed, the rest applied, when smooth gradients cannot be had (the memory for them; the
    // setting then stays).
    Status SetSettings(const RenderSettings& settings, const SettingRow* told = nullptr);
    // The settings in effect: as given, but clamped and brought into range as above, and the
    // colours without the cube's own alphas.
    RenderSettings Settings() const;

    // One frame, or nothing in on-demand mode when nothing changed.
    // With fast interaction on, a frame drawn within DetailControl::REFINE_DELAY of the last
    // input (a key, a drag step, a wheel step, a transfer-function change) is an interactive
    // frame: fewer planes, as many as the measured frame times allow within the frame budget,
    // with the opacities corrected from the user's plane count to those drawn. In on-demand
    // mode the input's own redraw is such a frame, and once the delay has passed one
    // full-quality frame follows. With fast interaction off, a moving view in on-demand mode
    // shows quick frames (outline and faces only) as it always did.
    // When a window over the canvas has gone, the paint handler draws the exposed canvas only
    // if no pass of the frame loop is due: in on-demand mode with nothing changed it draws the
    // full frame again (counted as a swap); in real-time mode, or while a change, the quick
    // frames of a moving view or the full frame after interaction wait, the loop's next pass
    // draws, so no frame is drawn twice. It draws nothing before the constructor has built the
    // scene nor once destruction has begun.
    // Ok with a message when a program or buffer that the frame wanted could not be built; the
    // frame is then drawn without it.
    Status Draw();
    // The canvas was exposed (a window over it has gone): the last full frame again when no
    // pass of the frame loop is due (see Draw). Nothing before the constructor has built the
    // scene nor once destruction has begun.
    Status DrawExposed();
    // Pins the canvas to w x h and rebuilds viewport and projection.
    void Resize(int w, int h);
    // Seconds the last frame took; it paces the quick frames after a move in on-demand mode
    // without fast interaction. Input steps do not depend on it: one event moves the view by
    // a thirtieth of a second's worth at any frame rate (see InputTimeStep).
    void SetFrameTime(float seconds);
    // How the frames are paced and measured, beside the settings (see RendererTuning).
    void SetTuning(const RendererTuning& tuning);

    // Loads folder + name (folder ends in a separator); on failure the cause has been shown
    // and the previous data set stays. On success the box of visible bricks follows the new
    // data set (the texture computes the bricks' value ranges as it uploads). With dataSet,
    // a success fills *dataSet from the same read of the file (see VolumeTexture::Load).
    // Failed, with the cause as the message (none when the load was cancelled), when the data
    // set could not be loaded; ok with a message when it loaded but its magnitudes or smooth
    // gradients could not be had.
    Status LoadDataSet(const std::string& name, const std::string& folder, VolumeInfo* info,
                       LoadProgress* progress = nullptr, LoadedDataSet* dataSet = nullptr);
    // Replaces the camera (for example one turned by TurnCamera) and requests a redraw.
    void SetCamera(const Camera& newCamera);
    // The camera moved by the user's navigation (see Interaction.h): input for the level of
    // detail, owing `settle` seconds of quick frames; `turned` when the view direction changed,
    // so that planes following the camera are sliced again.
    void MoveCamera(const Camera& moved, float settle, bool turned);
    // The button that drags the view went down or up: frames while it is down are interactive.
    void SetButtonDown(bool down);

    // Draws the full frame that the view shows (background, planes, faces, outline, the same
    // camera and settings) offscreen at w x h pixels and reads it back into *rgb: 3 bytes a
    // pixel, top row first. At the canvas's size it draws into the canvas's back buffer without
    // swapping it (the very pixels the view shows); at other sizes into a framebuffer object. The
    // projection is built for w x h as for a canvas of that size, so an image of the canvas's
    // aspect at k times its size is the same picture k times larger; lines are drawn lineWidth
    // pixels wide (the canvas draws them 1 wide). Leaves the canvas's framebuffer, viewport and
    // projection as they were and requests no redraw. Failed with the cause as the message when
    // the driver has no framebuffer objects, w or h is outside
    // MIN_IMAGE_SIDE..Capabilities().maxImageSide, or the target cannot be made (out of memory).
    Status DrawImage(int w, int h, float lineWidth, std::vector<uint8_t>* rgb);
    // A picture to measure others against: the textured planes as the canvas shows them (camera,
    // transfer function and light), sliced into `planes` planes (1..MAX_REFERENCE_PLANES) of the
    // whole cube, their opacities corrected from OPACITY_REFERENCE_PLANES to `planes`, each looked
    // up in the plain transfer function, and blended in 32-bit floats (GL_RGBA32F) at the
    // canvas's size. *rgb gets 3 floats a pixel, top row first, unrounded. Failed with the cause
    // as the message where the driver has no such buffer. Leaves the canvas's state as it was.
    // The offsets of the samples along the view are left out of it.
    Status DrawReferenceImage(int planes, std::vector<float>* rgb);

    // Rebuilds the transfer-function texture from the channels, the box of visible bricks with
    // it, and requests a redraw; counts as input for the level of detail. Channels that cannot
    // be sampled fail, saying why, and the previous texture stays.
    Status SetTransferFunction(const TransferChannels& channels);
    // Takes the classification as SetClassification does when it changed, but leaves building
    // its table to the SetTransferFunction that follows, so that a change builds the tables
    // once.
    Status StageClassification(const Classification& changed);
    // Classification beyond the data value (see ClassificationTables): the gradient curve's
    // factor on the opacity and the widgets over (value, magnitude). While it is not neutral
    // (see IsNeutral) and the data set has its magnitudes, every program looks the samples up
    // in the two-dimensional table (see BuildClassificationTable, opacity correction as for the
    // one-dimensional table) and the magnitudes are a second texture; pre-integration then falls
    // back to post-classification. Neutral, the textures are deleted and the frames are today's.
    // An unusable gradient curve fails, saying why, and changes nothing. Counts as input.
    Status SetClassification(const Classification& classification);

    // The linked cursor at a point of the cube, shown as three short axis lines over the
    // frame (see OverlayPainter::SetCursor); requests one redraw, never a new slicing. None:
    // no cursor (a new data set), one redraw when there was one.
    void SetCursor(const std::optional<Point3>& point);
    // The ray through the centre of window pixel (x, y), y down: from the eye, in the cube's
    // coordinates; direction not normalised.
    void ViewRay(int x, int y, Point3* origin, Vector3* direction) const;
    // Who draws the overlay's texts (see OverlayPainter::SetTextDrawer).
    void SetOverlayTextDrawer(OverlayTextDrawer drawer)
    {
        overlay.SetTextDrawer(std::move(drawer));
    }
    // The size of the 3D view's pictures (Save Image, Export Movie; see RendererParts): the
    // canvas's own, or the one given here while the canvas is not shown (a slice view alone in
    // the window); 0 x 0 goes back to the canvas's.
    void SetPictureSize(int w, int h)
    {
        pictureWidth = w;
        pictureHeight = h;
    }

    // For uploading prepared texels; the caller asks for the redraw.
    VolumeTexture& GetVolumeTexture() { return volumeTexture; }
    // What the frames drawn so far did (see FrameFigures).
    FrameFigures Figures() const;
    // The GL owners and the state that decides the frames, read-only (see RendererParts).
    RendererParts Parts() const;
    // What the driver offers (see RendererCapabilities). Makes the context current.
    RendererCapabilities Capabilities();

private:
    // The setters of the settings, each taking one of them as SetSettings describes; what
    // they make stale SetSettings redoes once.
    // Composited front to back (see FRONT_TO_BACK_OPAQUE_ALPHA) where blended offscreen;
    // earlyTermination off composites through every plane.
    void SetFrontToBack(bool value, bool earlyTermination = true);
    // Shadows: the textured planes sliced halfway between the view and the light (see
    // HalfAngle) and drawn in the order the light passes through them, each into the eye
    // buffer lit by the light that reaches it, then into the light buffer (see LightBuffer).
    void SetShadows(bool value);
    // A blur of the light buffer after each slice: soft edges and a little forward scattering.
    void SetSoftShadows(bool value);
    // The light buffer's size (see LightBufferSide).
    void SetShadowQuality(ShadowQuality quality);
    void SetShowOrientation(bool show);
    void SetShowScaleBar(bool show);
    void SetShowCursor(bool show);
    void SetCursorPoint(const Point3& point);
    void ClearCursorPoint();
    // The whole light brought into range (ClampLight); the light's colour stays.
    void SetLight(const LightSettings& settings);
    // Smooth gradients: the normals by a 3 x 3 x 3 Sobel-type operator (see GradientOperator)
    // rather than central differences, recomputed in place from the texture's values, now and
    // after each load. False when the memory for it cannot be had; the setting is unchanged.
    Status SetSmoothGradients(bool value);
    // Whether pre-integration is on (see RenderSettings): each slice stands for the slab around
    // it, looked up in the pre-integrated table (see BuildPreIntegratedTable).
    bool IsPreIntegration() const { return transferTexture.IsPreIntegration(); }
    // The crop range on the current data set's box, in cube coordinates (see CropOnBox).
    ClipBox GetCropBox() const;
    // The pacing and measuring now (see RendererTuning).
    RendererTuning Tuning() const;

    // What the drawing code calls on its context.
    void SetCurrent(RenderContext& target) { target.MakeCurrent(); }
    void SwapBuffers() { context->Present(); }

    // The largest side DrawImage accepts: the smaller of the driver's largest renderbuffer and
    // viewport; 0 without framebuffer objects. Makes the context current.
    int GetMaxImageSide();
    Status InitGL();
    // What the frame could not build, once (ok: the frame was drawn without it).
    Status TakeFrameStatus();
    // The classification's tables for the current one-dimensional table (see
    // ClassificationTables::Apply); a change of the classified state is a change of the frame.
    Status ApplyClassification();
    // Stores the classification; failed for an unusable gradient curve.
    Status AcceptClassification(const Classification& newClassification);
    void LoadViewMatrix();
    // The outline (and faces) only, while the view moves without fast interaction.
    void DrawQuickFrame();
    // The plan of a frame of the kind, for the settings and state now.
    FramePlan PlanNextFrame(FrameKind kind) const;
    // A frame of planes: every plane, or (interactive) as many as the frame budget allows.
    void DrawFrame(const FramePlan& plan);
    // What the frames show of the cube (see ContentPass).
    ContentShown Shown() const { return {drawFaces, drawOutline, drawPlanes, useTexture}; }
    // What the passes draw the frame of the plan with; the settings outlive it.
    FrameContext FrameContextOf(const FramePlan& plan, const RenderSettings& settings);
    // Recomputes the texture's normals with the operator of the setting.
    Status ApplyGradientOperator(bool smooth);
    // The cube's slicing for the plan's frame, with the bricks grown for it.
    void UpdateSlicing(const FramePlan& plan);
    // Crop and pre-integration keep their own drawing state. Whether the outline was drawn.
    bool DrawCropOutline();
    // Seconds since construction on a clock that never goes backwards.
    double Now() const;
    // Input for the level of detail now; settle > 0 owes that many seconds of quick frames.
    void NoteInput(float settle = 0.0f);
    void UpdateVisibleBox();
    void ApplyClip();
    // Whether the default framebuffer's own size is w x h (it is 0 x 0 when there is none).
    bool IsWindowSize(int w, int h) const;

    RenderContext* context;
    Camera camera;
    Cube cube;
    bool drawFaces = false;
    bool drawOutline = true;
    bool drawPlanes = true;
    bool useTexture = false;
    // Settings, input, load and the crop outline's timer: what the next pass draws.
    FramePolicy framePolicy;
    bool viewChanged = true;
    bool planesFollowCamera = true;
    bool opacityCorrection = false;
    bool emptySpaceSkipping = true;
    bool highPrecision = true;
    bool highPrecisionAvailable = false;
    // The settings as SetSettings took them last. Settings() reads the fields that the
    // renderer's parts and members hold (the cube's planes and colours, the frame policy's
    // modes, the overlay's switches, the light...) from those; the rest only from here.
    RenderSettings taken;
    CropRange cropRange;
    double cropOutlineSeconds = CROP_OUTLINE_SECONDS;
    DetailControl detail;
    // The crop box and the visible bricks that the slices are cut at.
    SliceClip clip;
    std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
    float frameTime = 0.0f;
    int width;
    int height;
    int pictureWidth = 0;
    int pictureHeight = 0;
    VolumeTexture volumeTexture;
    TransferFunctionTexture transferTexture;
    ProgramCache programs;
    Classification classification;
    ClassificationTables classificationTables;
    FrameTarget frameTarget;
    OverlayPainter overlay;
    SlicesPass slicesPass;
    ShadowPass shadowPass;
    bool frontToBack = true;
    bool earlyTermination = true;
    bool countingFragments = false;

    bool shadows = false;
    bool softShadows = false;
    ShadowQuality shadowQuality = ShadowQuality::Half;

    Color backgroundColor = BLACK;
    Color lightColor = WHITE;
    LightSettings light;
    bool smoothGradients = false;
    // How the constructor's work went, and what the frame being drawn could not build.
    Status startStatus;
    Status frameStatus;
    // Set once the constructor has built the scene, cleared when destruction starts.
    bool sceneReady = false;
    unsigned swapCount = 0;
    unsigned quickFrameCount = 0;
    unsigned interactiveFrameCount = 0;
    int lastFramePlanes = 0;
    double lastFrameSeconds = 0.0;
};
