// An OpenGL context of its own, without any window or display: EGL on the surfaceless or the
// device platform (Mesa's software rasteriser where there is no GPU).
#pragma once

#include <string>

#include "RenderContext.h"

// An OpenGL compatibility context (2.0 or later, as the window's) bound to no surface: it has no
// default framebuffer, so everything is drawn into framebuffer objects. Needs no X server and no
// DISPLAY. Not copyable: it owns the EGL display's use and the context.
class EglContext final : public RenderContext
{
public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Finds a platform (EGL_MESA_platform_surfaceless, else the first device of
    // EGL_EXT_platform_device), makes the context and makes it current. False with the cause in
    // *error when EGL, both platforms or an OpenGL context are missing; nothing is kept then.
    // The library is opened at run time, so a machine without it gets that message too.
    bool Create(std::string* error);
    // The platform the context was made on ("surfaceless" or "device"), empty before Create.
    const std::string& Platform() const { return platform; }

    void MakeCurrent() override;
    void Present() override {}
    void GetBufferSize(int* width, int* height) const override;
    void PinSize(int, int) override {}

private:
    void Release();

    void* library = nullptr;
    void* display = nullptr;
    void* context = nullptr;
    std::string platform;
};
