// Drawing one frame of a data set into a PNG file without showing a window ("--render").
#include "BatchRender.h"

#include <cstdio>

#include <dlfcn.h>

#include <X11/Xlib.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "BatchMovie.h"
#include "BatchScene.h"
#include "HalcosaRenderer.h"
#include "ImageFile.h"
#include "TransferFunctionWidget.h"

namespace
{

// Makes the X windows of a toolkit window and of its parents without mapping them. GTK's own
// function, found at run time in the toolkit that wxWidgets has loaded (its headers are not a
// build dependency). False when it is not there.
bool RealizeWithoutShowing(wxWindow* window)
{
    using Realize = void (*)(GtkWidget*);
    const auto realize = reinterpret_cast<Realize>(dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
    if (!realize)
        return false;
    // The window itself, then its client area, into which children are put: GTK realises a
    // child as it is added to a realised parent.
    realize(window->m_widget);
    if (window->m_wxwindow)
        realize(window->m_wxwindow);
    return true;
}

// Prints the message of every box the program opens on standard error and answers it without
// showing it; counts them.
class BoxesToStandardError : public wxModalDialogHook
{
public:
    BoxesToStandardError() { Register(); }
    ~BoxesToStandardError() override { Unregister(); }
    int Count() const { return count; }

protected:
    int Enter(wxDialog* dialog) override
    {
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            text = box->GetMessage();
        std::fprintf(stderr, "HalcosaRendering: %s\n", text.utf8_str().data());
        ++count;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    int count = 0;
};

}  // namespace

int RunBatchRender(const RenderOptions& given)
{
    // A scene stands for the data set and the settings the command line did not give after it.
    RenderOptions options = given;
    Scene scene;
    if (!given.scene.empty() && !ReadBatchScene(given, &options, &scene))
        return 1;
    BoxesToStandardError boxes;
    // The canvas needs an X window for its context: realising the frame makes the windows of
    // it and its children without mapping them, so nothing appears on the screen.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "HalcosaRendering", wxDefaultPosition,
                                 wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame");
    // Children added to a realised window are realised with it.
    if (!RealizeWithoutShowing(frame))
    {
        std::fprintf(stderr, "HalcosaRendering: the toolkit cannot make a window offscreen\n");
        frame->Destroy();
        return 1;
    }
    HalcosaRenderer* renderer = new HalcosaRenderer(frame, options.width, options.height);
    TransferFunctionWidget* panel = new TransferFunctionWidget(frame);
    // A frame that is never shown never lays out its children: its canvas's X window keeps the
    // toolkit's first size. Given the image's size, the canvas draws into a buffer of that size
    // (the driver takes the new size at the next buffer swap), exactly as the view does.
    Display* display = static_cast<Display*>(wxGetDisplay());
    if (display && renderer->GetXWindow())
    {
        XResizeWindow(display, renderer->GetXWindow(), static_cast<unsigned>(options.width),
                      static_cast<unsigned>(options.height));
        XSync(display, False);
        renderer->SwapBuffers();
        renderer->SetCurrent(*renderer->GetContext());
    }
    int status = 0;
    const auto finish = [&](int code)
    {
        frame->Destroy();
        return code;
    };
    // The default grey ramp, then the file's channels, as the interactive panel hands them over.
    panel->SetListener(renderer);
    if (!options.scene.empty() && !(options.overrides & OVERRIDE_PLOT))
        panel->GetPlot()->SetState(TransferState{scene.transfer, scene.classification});
    else if (!options.plot.empty())
    {
        panel->GetPlot()->LoadPlot(options.plot.c_str());
        if (boxes.Count() > 0)
            return finish(1);
    }

    // The path as the bytes it is: a name that is not UTF-8 reaches the open call unchanged.
    const std::string& path = options.dataSet;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = path.substr(0, path.size() - name.size());
    VolumeInfo info{};
    if (!renderer->LoadDataSet(name, folder, &info))
        return finish(1);
    // What the reading had to change is said, as the window says it under the size.
    if (!info.note.empty())
        std::fprintf(stderr, "HalcosaRendering: note: %s\n", info.note.c_str());

    const int maxSide = renderer->GetMaxImageSide();
    if (options.width > maxSide || options.height > maxSide)
    {
        std::fprintf(stderr,
                     "HalcosaRendering: --size %dx%d: the graphics driver draws at most %d "
                     "pixels a side\n",
                     options.width, options.height, maxSide);
        return finish(2);
    }

    renderer->SetUseTexture(true);
    renderer->SetDrawOutline(options.outline);
    renderer->SetNumberOfPlanes(options.planes);
    renderer->SetLight(options.light);
    if (!renderer->SetSmoothGradients(options.smoothGradients))
        return finish(1);
    renderer->SetShowOrientation(options.orientation);
    renderer->SetShowScaleBar(options.scaleBar);
    renderer->SetBackgroundColor(Color(options.background[0] / 255.0f,
                                       options.background[1] / 255.0f,
                                       options.background[2] / 255.0f));
    // Framed on the data set as the view frames it after a load, then turned from there.
    Camera camera =
        FrameBox(renderer->GetCamera(), renderer->GetVolumeTexture().Box(),
                 static_cast<float>(options.width) / static_cast<float>(options.height));
    TurnCamera(&camera, options.azimuth, options.elevation, options.zoom);
    renderer->SetCamera(camera);
    if (!options.scene.empty())
        ApplyBatchScene(scene, options, renderer);
    if (options.movie)
        return finish(WriteBatchMovie(renderer, options));

    std::vector<uint8_t> rgb;
    wxString error;
    if (!renderer->DrawImage(options.width, options.height, 1.0f, &rgb, &error))
    {
        std::fprintf(stderr, "HalcosaRendering: could not draw the image: %s\n",
                     error.utf8_str().data());
        return finish(1);
    }
    std::string message;
    if (!WritePngFile(options.output, options.width, options.height, rgb, &message))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
        status = 1;
    }
    return finish(status);
}
