// An OpenGL context of its own, without any window or display: EGL on the surfaceless or the
// device platform (Mesa's software rasteriser where there is no GPU).
#pragma once

#include <string>

#include "RenderContext.h"

// An OpenGL compatibility context (2.0 or later, as the window's) with a pbuffer for its default
// framebuffer: 8 bits for each of red, green, blue and alpha with a depth buffer, the format of
// the window's canvas, so that frames blended there come out as in the window. Needs no X server
// and no DISPLAY. Not copyable: it owns the EGL display's use, the surface and the context.
class EglContext final : public RenderContext
{
public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Finds a platform (EGL_MESA_platform_surfaceless, else the first device of
    // EGL_EXT_platform_device), makes the context with a width x height pbuffer and makes them
    // current. Where the platform has no such pbuffer the context goes without a surface
    // (EGL_KHR_surfaceless_context): every frame is then drawn into framebuffer objects. False
    // with the cause in *error when EGL, both platforms or an OpenGL context are missing;
    // nothing is kept then. The library is opened at run time, so a machine without it gets
    // that message too.
    bool Create(int width, int height, std::string* error);
    // The platform the context was made on ("surfaceless" or "device"), empty before Create.
    const std::string& Platform() const { return platform; }
    // Whether the context has its pbuffer.
    bool HasBuffer() const { return surface != nullptr; }

    void MakeCurrent() override;
    void Present() override {}
    void GetBufferSize(int* width, int* height) const override;
    void PinSize(int, int) override {}

private:
    void Release();

    void* library = nullptr;
    void* display = nullptr;
    void* context = nullptr;
    void* surface = nullptr;
    int bufferWidth = 0;
    int bufferHeight = 0;
    std::string platform;
};
