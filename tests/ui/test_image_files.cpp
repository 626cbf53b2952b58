// Volume image files in the program: the same head in several orientations and formats gives
// the same picture, spacing shapes the box, the labels show type and range, refusals change
// nothing, and files open through the real dialog, the command line and a drop.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "itkImage.h"
#include "itkImageFileWriter.h"
#include "itkRGBPixel.h"

#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "PlotFile.h"
#include "TransferFunctionWidget.h"

namespace
{

using Image3 = itk::Image<short, 3>;

// A head-like marker volume in ITK's physical frame (LPS, identity direction), 24 x 20 x 28
// samples of -1000 (air) with a block of 400 whose left, front and top parts differ, so that a
// flip or swap of any axis shows.
const std::array<unsigned, 3> BASE = {24, 20, 28};

short BaseValue(unsigned l, unsigned p, unsigned s)
{
    if (l < 4 || l >= 20 || p < 4 || p >= 16 || s < 4 || s >= 24)
        return -1000;
    short value = 400;
    if (l >= 14)  // patient left: brighter
        value += 300;
    if (p < 7)  // anterior (front): a stripe of bone
        value += 600;
    if (s >= 20)  // top: darker
        value -= 300;
    return value;
}

// One way of storing the head: index axis a runs along physical axis axis[a] (0 = L, 1 = P,
// 2 = S), towards its positive end when sign[a] is +1.
struct Storage
{
    const char* name;
    std::array<unsigned, 3> axis;
    std::array<int, 3> sign;
    const char* extension;
};

Image3::Pointer StoredHead(const Storage& storage, const std::array<double, 3>& spacing)
{
    Image3::SizeType size;
    for (int a = 0; a < 3; ++a)
        size[a] = BASE[storage.axis[a]];
    Image3::Pointer image = Image3::New();
    image->SetRegions(size);
    image->Allocate();
    Image3::DirectionType direction;
    direction.Fill(0.0);
    Image3::SpacingType itkSpacing;
    for (int a = 0; a < 3; ++a)
    {
        direction[storage.axis[a]][a] = storage.sign[a];
        itkSpacing[a] = spacing[storage.axis[a]];
    }
    image->SetDirection(direction);
    image->SetSpacing(itkSpacing);
    for (unsigned k = 0; k < size[2]; ++k)
        for (unsigned j = 0; j < size[1]; ++j)
            for (unsigned i = 0; i < size[0]; ++i)
            {
                const unsigned index[3] = {i, j, k};
                unsigned physical[3] = {0, 0, 0};
                for (int a = 0; a < 3; ++a)
                {
                    const unsigned n = BASE[storage.axis[a]];
                    physical[storage.axis[a]] = storage.sign[a] > 0 ? index[a] : n - 1 - index[a];
                }
                image->SetPixel({{i, j, k}}, BaseValue(physical[0], physical[1], physical[2]));
            }
    return image;
}

template <typename ImageType>
void Write(typename ImageType::Pointer image, const std::string& path)
{
    auto writer = itk::ImageFileWriter<ImageType>::New();
    writer->SetInput(image);
    writer->SetFileName(path);
    writer->Update();
}

class ImageFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        harness::Pump(200);
        harness::Settle(window->GetRenderer(), window->GetRenderer()->GetContext());
        folder = harness::TempDir() + "/";
    }

    void TearDown() override
    {
        window->Destroy();
        harness::Pump(50);
    }

    RendererCanvas* Renderer() const { return window->GetRenderer(); }
    std::string Label(wxStaticText* text) const { return text->GetLabel().ToStdString(); }

    // The canvas after a full textured frame.
    harness::Pixels Picture()
    {
        harness::Set(Renderer()->Renderer(), &RenderSettings::useTexture, true);
        harness::Set(Renderer()->Renderer(), &RenderSettings::planes, 96);
        // A full frame: right after a transfer-function change, frames with fewer planes
        // would make the picture depend on timing.
        harness::Set(Renderer()->Renderer(), &RenderSettings::fastInteraction, false);
        Renderer()->Draw();
        harness::MakeCurrent(Renderer());
        return harness::ReadFrontBuffer(Renderer()->Renderer().Parts().canvasWidth,
                                        Renderer()->Renderer().Parts().canvasHeight);
    }

    MainWindow* window = nullptr;
    std::string folder;
};

}  // namespace

TEST_F(ImageFiles, EveryOrientationAndFormatShowsTheSamePicture)
{
    const Storage storages[] = {
        {"LPS", {0, 1, 2}, {+1, +1, +1}, ".nii"},
        {"RAS as a scanner writes it", {0, 1, 2}, {-1, -1, +1}, ".nii.gz"},
        {"axial slices stored top down", {0, 1, 2}, {+1, +1, -1}, ".nrrd"},
        {"sagittal: P, S, L", {1, 2, 0}, {+1, +1, +1}, ".mha"},
        {"coronal: L, S, A", {0, 2, 1}, {+1, -1, -1}, ".nhdr"},
    };
    harness::Pixels first;
    for (const Storage& storage : storages)
    {
        SCOPED_TRACE(storage.name);
        const std::string path = folder + "head" + storage.extension;
        Write<Image3>(StoredHead(storage, {1.0, 1.0, 1.0}), path);
        harness::ModalRecorder boxes;
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(path));
        EXPECT_TRUE(boxes.Records().empty());
        // The file's own size in its own axis order, whatever the display order.
        const std::string size = std::to_string(BASE[storage.axis[0]]) + "x" +
                                 std::to_string(BASE[storage.axis[1]]) + "x" +
                                 std::to_string(BASE[storage.axis[2]]);
        EXPECT_EQ(Label(window->GetFiles()->GetDataSetSizeText()), size);
        EXPECT_EQ(Label(window->GetFiles()->GetDataSetTypeText()), "int16, -1000 to 1300");
        // Seen from one camera: each load frames the box it read, and the formats keep the
        // spacing at different precisions.
        Renderer()->Renderer().SetCamera(StartCamera());
        const harness::Pixels picture = Picture();
        if (first.rgba.empty())
        {
            first = picture;
            size_t lit = 0;
            for (size_t i = 0; i < picture.rgba.size(); i += 4)
                lit += picture.rgba[i] > 20 || picture.rgba[i + 1] > 20 || picture.rgba[i + 2] > 20;
            EXPECT_GT(lit, 2000u) << "the head is drawn";
            continue;
        }
        size_t differing = 0;
        for (size_t i = 0; i < picture.rgba.size(); ++i)
            differing += picture.rgba[i] != first.rgba[i];
        EXPECT_EQ(differing, 0u) << "bytes that differ from the first picture";
    }
}

TEST_F(ImageFiles, SpacingShapesTheBoxAndEqualSpacingIsTheCentredPlacement)
{
    const Storage lps = {"LPS", {0, 1, 2}, {+1, +1, +1}, ".mha"};
    const struct
    {
        std::array<double, 3> spacing;  // L, P, S
        VolumeBox box;                  // display x, y, z
    } cases[] = {
        // 24 x 20 x 28 samples, equal spacing: as a ".vt" data set of 24 x 28 x 20.
        {{2.0, 2.0, 2.0}, CentredBox(24, 28, 20)},
        // Physical 24 x 40 x 14 mm: the longest side (P, display z) spans the cube.
        {{1.0, 2.0, 0.5}, {{-0.6f, -0.35f, -1.0f}, {0.6f, 0.35f, 1.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spacing[0] + c.spacing[1] + c.spacing[2]);
        Write<Image3>(StoredHead(lps, c.spacing), folder + "spaced.mha");
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "spaced.mha"));
        const VolumeBox& box = Renderer()->Renderer().Parts().volume.Box();
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(box.min[axis], c.box.min[axis], 1e-6f) << axis;
            EXPECT_NEAR(box.max[axis], c.box.max[axis], 1e-6f) << axis;
        }
    }
}

TEST_F(ImageFiles, RefusalsShowOneBoxAndChangeNothing)
{
    const Storage lps = {"LPS", {0, 1, 2}, {+1, +1, +1}, ".nii"};
    Write<Image3>(StoredHead(lps, {1.0, 1.0, 1.0}), folder + "good.nii");
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "good.nii"));

    using Rgb = itk::Image<itk::RGBPixel<unsigned char>, 3>;
    Rgb::Pointer colour = Rgb::New();
    colour->SetRegions(Rgb::SizeType{{4, 4, 4}});
    colour->Allocate(true);
    Write<Rgb>(colour, folder + "colour.mha");
    using Image2 = itk::Image<short, 2>;
    Image2::Pointer flat = Image2::New();
    flat->SetRegions(Image2::SizeType{{8, 8}});
    flat->Allocate(true);
    Write<Image2>(flat, folder + "flat.nrrd");
    const std::string whole = harness::ReadFile(folder + "good.nii");
    harness::WriteFile(folder + "cut.nii", whole.substr(0, whole.size() / 2));
    harness::WriteFile(folder + "text.nii", "not an image at all\n");

    const struct
    {
        const char* file;
        const char* says;
    } cases[] = {
        {"colour.mha", "components"},   {"flat.nrrd", "2D"},
        {"cut.nii", "cut.nii"},         {"text.nii", "text.nii"},
        {"missing.nii", "missing.nii"},
    };
    const std::string size = Label(window->GetFiles()->GetDataSetSizeText());
    const std::string type = Label(window->GetFiles()->GetDataSetTypeText());
    const GLuint texture = Renderer()->Renderer().Parts().volume.TextureName();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        harness::ModalRecorder boxes;
        EXPECT_FALSE(window->GetFiles()->LoadDataSetFile(folder + c.file));
        const std::vector<std::string> messages = boxes.ErrorMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
        EXPECT_EQ(Label(window->GetFiles()->GetDataSetNameText()), "good.nii");
        EXPECT_EQ(Label(window->GetFiles()->GetDataSetSizeText()), size);
        EXPECT_EQ(Label(window->GetFiles()->GetDataSetTypeText()), type);
        EXPECT_EQ(Renderer()->Renderer().Parts().volume.TextureName(), texture);
    }
}

TEST_F(ImageFiles, FourDimensionalFileShowsItsFirstVolumeAndSaysSo)
{
    using Image4 = itk::Image<float, 4>;
    Image4::Pointer series = Image4::New();
    series->SetRegions(Image4::SizeType{{6, 5, 4, 3}});
    series->Allocate();
    for (unsigned t = 0; t < 3; ++t)
        for (unsigned k = 0; k < 4; ++k)
            for (unsigned j = 0; j < 5; ++j)
                for (unsigned i = 0; i < 6; ++i)
                    series->SetPixel({{i, j, k, t}}, float(i + j + k) + 100.0f * t);
    Write<Image4>(series, folder + "series.nii");
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "series.nii"));
    EXPECT_EQ(Label(window->GetFiles()->GetDataSetNoteText()), "first of 3 volumes shown");
    EXPECT_EQ(Label(window->GetFiles()->GetDataSetTypeText()), "float32, 0 to 12")
        << "the first volume only";
}

TEST_F(ImageFiles, RealDialogDropAndCommandLineOpenTheFiles)
{
    const std::string data = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/ct_head.nii.gz";
    const std::string plot = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/ct_head.plot";
    ASSERT_EQ(access(data.c_str(), R_OK), 0) << "the build makes the sample";

    // The "Load..." dialog, answered with real input; its filter lists every format first.
    harness::FileDialogAnswer answer;
    answer.title = "Load Data Set";
    answer.path = data;
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    const harness::FileDialogResult result = harness::DriveFileDialog(
        answer, [this] { harness::PressButton(window, ID_LOAD_DATA_SET); });
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_TRUE(result.wildcard.StartsWith("All volume files|*.vt;*.nii;*.nii.gz;"));
    EXPECT_TRUE(result.wildcard.EndsWith("|All files (*)|*"));
    EXPECT_TRUE(boxes.ErrorMessages().empty());
    EXPECT_EQ(Label(window->GetFiles()->GetDataSetNameText()), "ct_head.nii.gz");
    EXPECT_EQ(Label(window->GetFiles()->GetDataSetSizeText()),
              "192x192x160");  // the file's axis order
    EXPECT_EQ(Label(window->GetFiles()->GetDataSetTypeText()).rfind("int16, ", 0), 0u);

    // A ".plot" dropped on the transfer-function panel loads into the editor.
    TransferFunctionPlot* editor = window->GetTransferFunctionWidget()->GetPlot();
    const std::vector<PlotPoint> before = editor->GetDocument().GetChannels().alpha;
    wxFileDropTarget* target =
        dynamic_cast<wxFileDropTarget*>(window->GetTransferFunctionWidget()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString dropped;
    dropped.Add(plot);
    EXPECT_TRUE(target->OnDropFiles(10, 10, dropped));
    harness::Pump(100);
    std::istringstream file(harness::ReadFile(plot));
    TransferChannels expected;
    ASSERT_TRUE(
        ReadPlotChannels(file, expected.red, expected.green, expected.blue, expected.alpha));
    EXPECT_NE(editor->GetDocument().GetChannels().alpha, before);
    EXPECT_EQ(editor->GetDocument().GetChannels().alpha, expected.alpha);

    // The command line, in a process of its own on this display.
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        setenv("HALCOSA_NO_RESTART", "1", 1);
        execl(HALCOSA_EXECUTABLE, HALCOSA_EXECUTABLE, "--verbose", data.c_str(), plot.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string printed;
    char buffer[256];
    ssize_t got = 0;
    // The program runs until it is told to stop: read its first line, then end it. A program
    // that prints nothing within a minute has failed to load.
    pollfd wait = {output[0], POLLIN, 0};
    while (printed.find('\n') == std::string::npos && poll(&wait, 1, 60000) == 1 &&
           (got = read(output[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, size_t(got));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    close(output[0]);
    EXPECT_EQ(printed.substr(0, printed.find('\n')),
              "loaded ct_head.nii.gz: 192x192x160, int16, -1012 to 1524");
}
