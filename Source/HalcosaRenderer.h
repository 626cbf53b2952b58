// The OpenGL canvas of the main window: context, GL state, the scene, navigation input and the
// textured drawing of the volume.
#pragma once

#include <memory>

#include <GL/glew.h>
#include <wx/glcanvas.h>

#include "Camera.h"
#include "Cube.h"
#include "MathCommon.h"
#include "ShaderProgram.h"
#include "TransferFunctionTexture.h"
#include "TransferPlotChangeListner.h"
#include "VolumeTexture.h"

// The two shader sources of the volume, one line each.
extern const char* const VERTEX_SOURCE;
extern const char* const FRAGMENT_SOURCE;

namespace detail
{
// Holds the canvas's one GL context. As a base class it outlives the members of the canvas,
// whose GL objects are deleted while the context is still current.
class GLContextOwner
{
protected:
    std::unique_ptr<wxGLContext> context;
};
}  // namespace detail

class HalcosaRenderer : public wxGLCanvas,
                        public TransferPlotChangeListner,
                        private detail::GLContextOwner
{
public:
    // Shows itself, makes its context current, initialises OpenGL (ending the process with
    // status 1 when OpenGL 2.0 is missing), sets viewport and projection, builds the cube, the
    // camera's minimum distance and the shader program with its uniforms.
    HalcosaRenderer(wxWindow* parent, int width, int height);
    ~HalcosaRenderer() override;

    // One frame, or nothing in on-demand mode when nothing changed.
    // When a window over the canvas has gone, the paint handler draws the exposed canvas only
    // if no pass of the frame loop is due: in on-demand mode with nothing changed it draws the
    // full frame again (counted as a swap); in real-time mode, or while a change or the quick
    // frames of a moving view wait, the loop's next pass draws, so no frame is drawn twice. It
    // draws nothing before the constructor has built the scene nor once destruction has begun.
    void Draw();
    // Pins the canvas to w x h and rebuilds viewport and projection.
    void Resize(int w, int h);
    // Seconds; the time step of camera input.
    void SetFrameTime(float seconds);
    // The clear colour's alpha is always 0. Stored; used by the next frame.
    void SetBackgroundColor(const Color& color);
    void SetOnlyOnChange(bool value);

    // Settings of the main window. Colours keep the cube's own alphas.
    void SetCubeColor(const Color& color);
    void SetOutlineColor(const Color& color);
    void SetPlaneColor(const Color& color);
    // Clamped to 1..MAX_PLANES; rebuilds the planes.
    void SetNumberOfPlanes(int n);
    void SetDrawFaces(bool value);
    void SetDrawOutline(bool value);
    void SetDrawPlanes(bool value);
    // Requests no redraw: the change shows with the next change of anything else.
    void TogglePlanesFollowCamera();

    void SetUseTexture(bool value);
    // Stored; the textured drawing hands it to the shader.
    void SetLightColor(const Color& color);
    // Passed to the shader unchanged, in the volume's own coordinates, when the volume is drawn.
    void SetLightDirection(const Vector3& direction);
    // Loads folder + name (folder ends in a separator); on failure the cause has been shown
    // and the previous data set stays.
    bool LoadDataSet(const std::string& name, const std::string& folder, VolumeInfo* info,
                     LoadProgress* progress = nullptr);
    // Copies min(count, 256) bins; returns 256 minus the number copied.
    int GetHistogram(unsigned int* destination, int count) const;

    // Rebuilds the transfer-function texture from the channels and requests a redraw; channels
    // that cannot be sampled are reported and the previous texture stays.
    void OnTransferPlotChanged(const TransferChannels& channels) override;

    // Read-only state, for the main window and tests.
    const Camera& GetCamera() const { return camera; }
    const Cube& GetCube() const { return cube; }
    const VolumeTexture& GetVolumeTexture() const { return volumeTexture; }
    // For uploading prepared texels; the caller asks for the redraw.
    VolumeTexture& GetVolumeTexture() { return volumeTexture; }
    const TransferFunctionTexture& GetTransferTexture() const { return transferTexture; }
    const ShaderProgram& GetShaderProgram() const { return shaderProgram; }
    const Color& GetBackgroundColor() const { return backgroundColor; }
    const Color& GetLightColor() const { return lightColor; }
    const Vector3& GetLightDirection() const { return lightDirection; }
    bool IsDrawFaces() const { return drawFaces; }
    bool IsDrawOutline() const { return drawOutline; }
    bool IsDrawPlanes() const { return drawPlanes; }
    bool IsUseTexture() const { return useTexture; }
    bool NeedsRedraw() const { return needsRedraw; }
    bool IsViewChanged() const { return viewChanged; }
    bool IsOnlyOnChange() const { return onlyOnChange; }
    bool IsPlanesFollowCamera() const { return planesFollowCamera; }
    float GetSettleTime() const { return settleTime; }
    bool IsLeftButtonDown() const { return leftButtonDown; }
    float GetFrameTime() const { return frameTime; }
    int GetCanvasWidth() const { return width; }
    int GetCanvasHeight() const { return height; }
    wxGLContext* GetContext() const { return context.get(); }
    // Frames cleared and swapped since construction, and of those the quick ones.
    unsigned GetSwapCount() const { return swapCount; }
    unsigned GetQuickFrameCount() const { return quickFrameCount; }

private:
    void InitGL();
    void LoadViewMatrix();
    void BeginFrame();
    void DrawFullFrame();
    void DrawQuickContent();
    void DrawFullContent();
    void DrawTexturedPlanes();

    void OnPaint(wxPaintEvent& event);

    void OnKeyDown(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);

    Camera camera;
    Cube cube;
    bool drawFaces = false;
    bool drawOutline = true;
    bool drawPlanes = true;
    bool useTexture = false;
    bool needsRedraw = true;
    // A data set load is running (its progress lets paint events through).
    bool loading = false;
    bool viewChanged = true;
    bool onlyOnChange = false;
    bool planesFollowCamera = true;
    float settleTime = 0.0f;
    bool leftButtonDown = false;
    int lastX = 0;
    int lastY = 0;
    float frameTime = 0.0f;
    int width;
    int height;
    VolumeTexture volumeTexture;
    TransferFunctionTexture transferTexture;
    ShaderProgram shaderProgram;

    Color backgroundColor = BLACK;
    Color lightColor = WHITE;
    Vector3 lightDirection = Vector3(0.0f, 0.0f, 1.0f);
    // Set once the constructor has built the scene, cleared when destruction starts.
    bool sceneReady = false;
    unsigned swapCount = 0;
    unsigned quickFrameCount = 0;

    wxDECLARE_EVENT_TABLE();
};
