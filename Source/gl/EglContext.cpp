// An OpenGL context of its own, without any window or display (EGL).
#include "EglContext.h"

#include <cstdio>
#include <vector>

#include <dlfcn.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace
{

// The EGL calls used, looked up in the library opened at run time.
struct EglCalls
{
    // The only pointer looked up with dlsym; the others are then fetched through it. They stay
    // null until FindCalls has run.
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    // This and queryDevices belong to extensions, so either may stay null after a successful
    // FindCalls; Create tests each before calling it.
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
    PFNEGLQUERYDEVICESEXTPROC queryDevices = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLBINDAPIPROC bindAPI = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbufferSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETERRORPROC getError = nullptr;
};

// The target's own type decides the cast, so nothing checks that the name and the member belong
// together: a mismatched pair compiles and fails only when called. Needs egl.getProcAddress set.
template <typename Function>
void Find(const EglCalls& egl, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(egl.getProcAddress(name));
}

// Fills the table, and returns false when a call that Create or Release cannot do without is
// missing. The two extension calls are left out of that test, since their absence only rules out
// platforms.
bool FindCalls(void* library, EglCalls* egl)
{
    egl->getProcAddress =
        reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(library, "eglGetProcAddress"));
    if (!egl->getProcAddress)
        return false;
    Find(*egl, "eglQueryString", &egl->queryString);
    Find(*egl, "eglGetPlatformDisplayEXT", &egl->getPlatformDisplay);
    Find(*egl, "eglQueryDevicesEXT", &egl->queryDevices);
    Find(*egl, "eglInitialize", &egl->initialize);
    Find(*egl, "eglTerminate", &egl->terminate);
    Find(*egl, "eglBindAPI", &egl->bindAPI);
    Find(*egl, "eglChooseConfig", &egl->chooseConfig);
    Find(*egl, "eglCreatePbufferSurface", &egl->createPbufferSurface);
    Find(*egl, "eglDestroySurface", &egl->destroySurface);
    Find(*egl, "eglCreateContext", &egl->createContext);
    Find(*egl, "eglDestroyContext", &egl->destroyContext);
    Find(*egl, "eglMakeCurrent", &egl->makeCurrent);
    Find(*egl, "eglGetError", &egl->getError);
    return egl->queryString && egl->initialize && egl->terminate && egl->bindAPI &&
           egl->chooseConfig && egl->createPbufferSurface && egl->destroySurface &&
           egl->createContext && egl->destroyContext && egl->makeCurrent && egl->getError;
}

// Whether the space-separated list has the name.
bool HasExtension(const char* list, const std::string& name)
{
    // The spaces around both list and name make only whole words match: "EGL_EXT_platform" is not
    // found in " EGL_EXT_platform_base ". A null list, which a failed query gives, becomes two
    // spaces and matches no extension name.
    const std::string all = std::string(" ") + (list ? list : "") + " ";
    return all.find(" " + name + " ") != std::string::npos;
}

// One table for the whole process, shared by the EglContext objects and filled again by each
// Create.
EglCalls& Calls()
{
    static EglCalls calls;
    return calls;
}

}  // namespace

// ---------------------------------------------------------------------------
// EglContext
// ---------------------------------------------------------------------------

EglContext::~EglContext()
{
    Release();
}

// Works in stages: library, display, pbuffer, context, make current. Each stage that fails writes
// *error, so error must not be null, and then calls Release to undo the stages before it.
bool EglContext::Create(int width, int height, std::string* error)
{
    // Lets Create be called again on an object that already holds a context.
    Release();
    library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    EglCalls& egl = Calls();
    if (!library || !FindCalls(library, &egl))
    {
        *error = "EGL is not installed (libEGL.so.1 with Mesa's libegl-mesa0), so there is no "
                 "OpenGL without a display";
        // No display is stored yet, so Release only resets the fields and calls nothing through a
        // table that may be incomplete.
        Release();
        return false;
    }
    // The client extensions say which platforms there are (EGL_NO_DISPLAY asks for them).
    const char* client = egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The extension string is tested as well as the pointer, because eglGetProcAddress may return
    // a non-null address for a function the implementation does not support.
    if (!egl.getPlatformDisplay || !HasExtension(client, "EGL_EXT_platform_base"))
    {
        *error = "EGL has no platforms to choose from (EGL_EXT_platform_base)";
        Release();
        return false;
    }
    // Kept in a local until it is initialised: the member display is set only afterwards, so
    // Release never terminates a display that failed to initialise.
    EGLDisplay found = EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (HasExtension(client, "EGL_MESA_platform_surfaceless"))
    {
        found = egl.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (found != EGL_NO_DISPLAY && egl.initialize(found, &major, &minor))
            platform = "surfaceless";
        else
            found = EGL_NO_DISPLAY;
    }
    // Reached also when the surfaceless platform is listed but would not initialise, since found
    // was reset above.
    if (found == EGL_NO_DISPLAY && egl.queryDevices &&
        HasExtension(client, "EGL_EXT_platform_device"))
    {
        EGLint count = 0;
        // The first call asks only for the number of devices; the second fills the array and sets
        // count to the number written.
        egl.queryDevices(0, nullptr, &count);
        std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count > 0 ? count : 0));
        if (count > 0 && egl.queryDevices(count, devices.data(), &count))
            for (EGLint i = 0; i < count && found == EGL_NO_DISPLAY; ++i)
            {
                found = egl.getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (found != EGL_NO_DISPLAY && egl.initialize(found, &major, &minor))
                    platform = "device";
                else
                    found = EGL_NO_DISPLAY;
            }
    }
    if (found == EGL_NO_DISPLAY)
    {
        *error = "EGL has neither the surfaceless platform (EGL_MESA_platform_surfaceless) nor a "
                 "device (EGL_EXT_platform_device) to draw on";
        Release();
        return false;
    }
    display = found;
    // Must come before createContext, which makes a context for the API bound in this thread; EGL
    // starts out with OpenGL ES bound.
    if (!egl.bindAPI(EGL_OPENGL_API))
    {
        *error = "EGL's " + platform + " platform has no desktop OpenGL";
        // The message is put together before this call because Release clears platform.
        Release();
        return false;
    }
    // The window's format: blending into 8 bits a channel rounds as it does there.
    const EGLint bufferAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    const EGLint anyAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (egl.chooseConfig(display, bufferAttributes, &config, 1, &configs) && configs > 0)
    {
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface = egl.createPbufferSurface(display, config, size);
        if (surface == EGL_NO_SURFACE)
            surface = nullptr;
    }
    const char* extensions = egl.queryString(display, EGL_EXTENSIONS);
    if (!surface)
    {
        if (!HasExtension(extensions, "EGL_KHR_surfaceless_context"))
        {
            *error = "EGL's " + platform +
                     " platform gives neither a pbuffer nor a context "
                     "without a surface";
            Release();
            return false;
        }
        // Reset so that the test below cannot see a count from the first choice. With no match
        // config stays null, which createContext accepts only where EGL allows a context without a
        // config; elsewhere it fails and is reported below.
        configs = 0;
        if (!egl.chooseConfig(display, anyAttributes, &config, 1, &configs) || configs == 0)
            config = nullptr;
    }
    else
    {
        // Set only with a pbuffer, so GetBufferSize gives 0 x 0 for a context without a surface.
        bufferWidth = width;
        bufferHeight = height;
    }
    // Without attributes the context is the compatibility profile of the newest version the
    // driver has, as the window's GLX context is.
    context = egl.createContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
    {
        // Room for "0x", eight hex digits and the end: 11 characters. The error is read before
        // Release, whose own EGL calls would replace it.
        char code[16];
        std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(egl.getError()));
        *error = "EGL could not make an OpenGL context on the " + platform + " platform (error " +
                 code + ")";
        context = nullptr;
        Release();
        return false;
    }
    // Without a pbuffer surface is null, that is EGL_NO_SURFACE for both drawing and reading,
    // which EGL_KHR_surfaceless_context permits.
    if (!egl.makeCurrent(display, surface, surface, context))
    {
        *error = "EGL could not make its OpenGL context current";
        Release();
        return false;
    }
    return true;
}

// Used by the destructor, at the start of Create and after its failures, so it must cope with any
// stage reached: context and surface are destroyed only if made. A second call finds display null
// and only resets the fields again.
void EglContext::Release()
{
    EglCalls& egl = Calls();
    if (display)
    {
        // Comes first because EGL puts off destroying a context or surface while it is current.
        // The display is terminated last, as the destroy calls need it initialised.
        egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context)
            egl.destroyContext(display, context);
        if (surface)
            egl.destroySurface(display, surface);
        egl.terminate(display);
    }
    context = nullptr;
    surface = nullptr;
    display = nullptr;
    bufferWidth = 0;
    bufferHeight = 0;
    platform.clear();
    // The library stays loaded: Mesa's driver cannot always be unloaded safely.
    library = nullptr;
}

void EglContext::MakeCurrent()
{
    // Does nothing before a successful Create or after Release. The surface is not tested, since a
    // context without one is valid here.
    if (display && context)
        Calls().makeCurrent(display, surface, surface, context);
}

void EglContext::GetBufferSize(int* width, int* height) const
{
    *width = bufferWidth;
    *height = bufferHeight;
}
