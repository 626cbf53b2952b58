// The main window's files: the File menu, loading data sets and transfer functions, saving the
// view as an image, and the recent data sets.
#include "WindowFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <dlfcn.h>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "ClassificationEditor.h"
#include "ControlIds.h"
#include "Downsample.h"
#include "ErrorMessage.h"
#include "FileAccess.h"
#include "ImageFile.h"
#include "ImageReaderClient.h"
#include "LoadProgressDialog.h"
#include "LoadedDataSet.h"
#include "RecentDataSets.h"
#include "RendererCanvas.h"
#include "Resources.h"
#include "SettingsPanel.h"
#include "TexelBlock.h"
#include "TransferFunctionWidget.h"

namespace
{

wxStaticText* NewLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            "staticText");
}

bool HasPlotExtension(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt().Lower();
    return extension == "plot" || extension == "htf";
}

}  // namespace

const char* const DATA_SET_WILDCARD =
    "All volume files|*.vt;*.nii;*.nii.gz;*.hdr;*.nrrd;*.nhdr;*.mhd;*.mha;*.dcm|"
    "NIfTI (*.nii, *.nii.gz, *.hdr)|*.nii;*.nii.gz;*.hdr|"
    "NRRD (*.nrrd, *.nhdr)|*.nrrd;*.nhdr|"
    "MetaImage (*.mhd, *.mha)|*.mhd;*.mha|"
    "DICOM (*.dcm)|*.dcm|"
    "Volume Texture File (*.vt)|*.vt|"
    "All files (*)|*";

namespace
{

// The image file dialog with a size list beside the file chooser (its extra control).
class ImageFileDialog : public wxFileDialog
{
public:
    ImageFileDialog(wxWindow* parent, const wxString& folder, const wxString& name,
                    const wxArrayString& labels_)
        : wxFileDialog(parent, "Save Image", folder, name, "PNG image (*.png)|*.png",
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                       "filedlg"),
          labels(labels_)
    {
        SetExtraControlCreator(&ImageFileDialog::CreateSizeChoice);
    }

    // The chosen entry of the size list (0 when it was never made).
    int GetSizeSelection() const
    {
        wxWindow* extra = GetExtraControl();
        auto* choice = extra ? dynamic_cast<wxChoice*>(extra->FindWindow(ID_IMAGE_SIZE)) : nullptr;
        return choice && choice->GetSelection() >= 0 ? choice->GetSelection() : 0;
    }

private:
    // The toolkit calls this with the dialog as parent while it builds the dialog.
    static wxWindow* CreateSizeChoice(wxWindow* parent)
    {
        auto* dialog = dynamic_cast<ImageFileDialog*>(parent);
        wxPanel* panel = new wxPanel(parent, wxID_ANY);
        wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(panel, wxID_ANY, "Size:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 5);
        wxChoice* choice = new wxChoice(panel, ID_IMAGE_SIZE, wxDefaultPosition, wxDefaultSize,
                                        dialog ? dialog->labels : wxArrayString());
        choice->SetSelection(0);
        choice->SetToolTip("The image's size: the view's or a multiple of it (the same picture, "
                           "larger).");
        row->Add(choice, 0, 0, 0);
        panel->SetSizerAndFit(row);
        return panel;
    }

    wxArrayString labels;
};

// Where a save goes: the chosen path with ".png" added when it has no extension. The dialog
// asked about replacing what was typed; a file that only the added extension hits is asked
// about here: Yes replaces it, No saves nothing (the empty path).
wxString ImagePath(wxWindow* parent, const wxString& chosen)
{
    const std::string typed(chosen.fn_str());
    const std::string withExtension = WithDefaultExtension(typed, "png");
    const wxString path(withExtension.c_str(), *wxConvFileName);
    if (withExtension == typed || !wxFileName::Exists(path))
        return path;
    const int answer = wxMessageBox("The file '" + path + "' exists. Replace it?", "Save Image",
                                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent);
    return answer == wxYES ? path : wxString();
}

}  // namespace

wxString ImageNameFor(const wxString& dataSet)
{
    if (dataSet.empty())
        return "image.png";
    wxString name = wxFileName(dataSet).GetFullName();
    // The data set's whole extension goes, ".nii.gz" too.
    const int dot = name.Find('.');
    if (dot > 0)
        name = name.Left(static_cast<size_t>(dot));
    return name + ".png";
}

wxString DicomSeriesLabel(const DicomSeriesEntry& series)
{
    wxString label = series.description.empty() ? wxString("(no description)")
                                                 : wxString::FromUTF8(series.description.c_str());
    if (!series.modality.empty())
        label += " (" + wxString::FromUTF8(series.modality.c_str()) + ")";
    return label + wxString::Format(", %u x %u x %u, %u file%s", series.width, series.height,
                                    series.depth, series.files, series.files == 1 ? "" : "s");
}

bool LooksLikeDicomName(const char* name)
{
    // No extension, or a UID as name: digits and dots only ("1.2.840.113619.2.55.3.1").
    if (std::strchr(name, '.') == nullptr)
        return *name != '\0';
    for (const char* c = name; *c != '\0'; ++c)
        if (*c != '.' && !std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    return std::isdigit(static_cast<unsigned char>(*name)) != 0;
}

namespace
{

// GTK's file filters and the rule added to them, found at run time in the toolkit that
// wxWidgets has loaded (its headers are not a build dependency). The layouts are GTK 3's.
struct FilterInfo
{
    int contains;  // GtkFileFilterFlags
    const char* filename;
    const char* uri;
    const char* displayName;
    const char* mimeType;
};
constexpr int GTK_FILE_FILTER_DISPLAY_NAME = 1 << 2;
struct FilterList
{
    void* data;
    FilterList* next;
};

int AcceptDicomName(const FilterInfo* info, void*)
{
    return info->displayName != nullptr && LooksLikeDicomName(info->displayName);
}

}  // namespace

bool ShowDicomNamesUnderFirstFilter(wxFileDialog* dialog)
{
    using ListFilters = FilterList* (*)(void*);
    using AddCustom = void (*)(void*, int, int (*)(const FilterInfo*, void*), void*,
                               void (*)(void*));
    using FreeList = void (*)(FilterList*);
    const auto list =
        reinterpret_cast<ListFilters>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_list_filters"));
    const auto add = reinterpret_cast<AddCustom>(dlsym(RTLD_DEFAULT, "gtk_file_filter_add_custom"));
    const auto freeList = reinterpret_cast<FreeList>(dlsym(RTLD_DEFAULT, "g_slist_free"));
    if (!list || !add || !freeList || dialog->GetHandle() == nullptr)
        return false;
    // The dialog's widget is GTK's file chooser dialog; its filters are those of the wildcard,
    // in order. A file passes a filter when any of its rules accepts it.
    FilterList* filters = list(dialog->GetHandle());
    if (filters == nullptr)
        return false;
    add(filters->data, GTK_FILE_FILTER_DISPLAY_NAME, AcceptDicomName, nullptr, nullptr);
    freeList(filters);
    return true;
}

void ImageSizeChoices(int w, int h, int maxSide, std::vector<int>* factors, wxArrayString* labels)
{
    factors->assign(1, 1);
    labels->clear();
    labels->Add(wxString::Format("View size (%d x %d)", w, h));
    for (int factor : {2, 4})
    {
        if (w * factor > maxSide || h * factor > maxSide)
            break;
        factors->push_back(factor);
        labels->Add(wxString::Format("%d x (%d x %d)", factor, w * factor, h * factor));
    }
}

WindowFiles::WindowFiles(wxFrame* frame_)
    : frame(frame_)
{
    frame->Bind(wxEVT_BUTTON, &WindowFiles::OnLoadDataSet, this, ID_LOAD_DATA_SET);
    frame->Bind(wxEVT_MENU, &WindowFiles::OnLoadDataSet, this, wxID_OPEN);
    frame->Bind(wxEVT_MENU, &WindowFiles::OnOpenDicomFolder, this, ID_OPEN_DICOM_FOLDER);
    frame->Bind(wxEVT_MENU, &WindowFiles::OnOpenPlot, this, ID_OPEN_PLOT);
    frame->Bind(wxEVT_MENU, &WindowFiles::OnSavePlotAs, this, ID_SAVE_PLOT_AS);
    frame->Bind(wxEVT_MENU, &WindowFiles::OnSaveImage, this, ID_SAVE_IMAGE);
    frame->Bind(wxEVT_MENU, &WindowFiles::OnRecentFile, this, wxID_FILE1, wxID_FILE9);
}

void WindowFiles::SetViews(RendererCanvas* renderer_, TransferFunctionWidget* widget,
                           SettingsPanel* settings_)
{
    renderer = renderer_;
    transferFunctionWidget = widget;
    settings = settings_;
}

void WindowFiles::SetFolders(const wxString& dataSets, const wxString& images)
{
    dataSetFolder = dataSets;
    imageFolder = images;
}

void WindowFiles::BuildFileMenu(wxMenuBar* menuBar)
{
    wxMenu* fileMenu = new wxMenu();
    fileMenu->Append(wxID_OPEN, "Open Data Set...\tCtrl+O", "Loads a data set, as \"Load...\".");
    fileMenu->Append(ID_OPEN_DICOM_FOLDER, "Open DICOM Folder...",
                     "Loads a DICOM series from a folder, offering a choice when it holds several.");
    fileMenu->Append(ID_OPEN_PLOT, "Open Transfer Function...",
                     "Loads a transfer function (.plot), as the panel's \"Load\".");
    fileMenu->Append(ID_SAVE_PLOT_AS, "Save Transfer Function...",
                     "Saves the transfer function (.plot), as the panel's \"Save\".");
    fileMenu->Append(ID_SAVE_IMAGE, "Save Image...\tCtrl+S",
                     "Saves what the view shows as a PNG image, at its size or larger.");
    wxMenu* recentMenu = new wxMenu();
    fileMenu->AppendSubMenu(recentMenu, "Recent Data Sets", "Loads a data set opened before.");
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_RESET_SETTINGS, "Reset Settings",
                     "Sets every setting back to its default and forgets the stored ones.");
    fileMenu->Append(wxID_EXIT, "Quit\tCtrl+Q", "Ends the program.");
    menuBar->Append(fileMenu, "&File");
    fileHistory = std::make_unique<RecentDataSets>();
    fileHistory->UseMenu(recentMenu);
}

void WindowFiles::OnOpenPlot(wxCommandEvent&)
{
    transferFunctionWidget->LoadWithDialog();
}

void WindowFiles::OnSavePlotAs(wxCommandEvent&)
{
    transferFunctionWidget->SaveWithDialog();
}

void WindowFiles::OnRecentFile(wxCommandEvent& event)
{
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index >= fileHistory->GetCount())
        return;
    const wxString path = fileHistory->GetHistoryFile(index);
    // A file that has gone is said to be gone, as on the command line, and its entry may go.
    if (!wxFileName::Exists(path))
    {
        const int answer =
            wxMessageBox("The data set '" + path +
                             "' does not exist.\n"
                             "Remove it from the recent data sets?",
                         "Recent Data Sets", wxYES_NO | wxYES_DEFAULT | wxICON_WARNING, frame);
        if (answer == wxYES)
            fileHistory->RemoveFileFromHistory(index);
        return;
    }
    LoadDataSetFile(path);
}

void WindowFiles::OnSaveImage(wxCommandEvent&)
{
    const int w = renderer->Renderer().Parts().pictureWidth,
              h = renderer->Renderer().Parts().pictureHeight;
    std::vector<int> factors;
    wxArrayString labels;
    ImageSizeChoices(w, h, renderer->Renderer().Capabilities().maxImageSide, &factors, &labels);
    ImageFileDialog dialog(frame, imageFolder.empty() ? wxGetCwd() : imageFolder,
                           ImageNameFor(dataSetName), labels);
    if (dialog.ShowModal() != wxID_OK)
        return;
    imageFolder = wxFileName(dialog.GetPath()).GetPath();
    const int selection = dialog.GetSizeSelection();
    const int factor = factors[selection < static_cast<int>(factors.size()) ? selection : 0];
    const wxString path = ImagePath(frame, dialog.GetPath());
    if (!path.empty())
        SaveImageFile(path, factor);
}

bool WindowFiles::SaveImageFile(const wxString& path, int factor)
{
    const int w = renderer->Renderer().Parts().pictureWidth * factor,
              h = renderer->Renderer().Parts().pictureHeight * factor;
    std::vector<uint8_t> rgb;
    wxString error;
    bool drawn = false;
    {
        wxWindowDisabler disabler;
        wxBusyInfo busy("Saving " + wxFileName(path).GetFullName() + "...", frame);
        drawn = renderer->DrawImage(w, h, static_cast<float>(factor), &rgb, &error);
    }
    if (!drawn)
    {
        ShowError("Could not save the image '" + path + "': " + error + ".");
        return false;
    }
    std::string message;
    if (!WritePngFile(std::string(path.fn_str()), w, h, rgb, &message))
    {
        ShowError(ToWx(message));
        return false;
    }
    if (frame->GetStatusBar())
        frame->SetStatusText(wxString::Format("Saved %s (%d x %d pixels).", path, w, h));
    return true;
}

void WindowFiles::BuildDataSetRows(wxStaticBoxSizer* settingsSizer)
{
    // The rows belong to the window that holds the settings box, as its other controls do.
    wxWindow* parent = settingsSizer->GetStaticBox()->GetParent();
    settingsSizer->AddSpacer(10);
    settingsSizer->Add(NewLabel(parent, "Data Set"), 0, wxALIGN_CENTER, 0);
    dataSetNameText = NewLabel(parent, "(none)");
    settingsSizer->Add(dataSetNameText, 0, wxALIGN_CENTER, 0);
    dataSetSizeText = NewLabel(parent, "0x0x0");
    settingsSizer->Add(dataSetSizeText, 0, wxALIGN_CENTER, 0);
    // Type and value range of data that are not plain bytes, and notes about the load.
    dataSetTypeText = NewLabel(parent, "");
    settingsSizer->Add(dataSetTypeText, 0, wxALIGN_CENTER, 0);
    dataSetNoteText = NewLabel(parent, "");
    dataSetNoteText->SetToolTip("A note on the loaded data set, e.g. a raw file shorter than its "
                                "size, whose missing samples read as 0.");
    settingsSizer->Add(dataSetNoteText, 0, wxALIGN_CENTER, 0);
    settingsSizer->AddSpacer(10);
    wxButton* load = new wxButton(parent, ID_LOAD_DATA_SET, "Load...", wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "button");
    load->SetToolTip("Loads a data set.");
    settingsSizer->Add(load, 0, wxALIGN_CENTER, 0);
}

void WindowFiles::OnLoadDataSet(wxCommandEvent&)
{
    wxFileDialog dialog(frame, "Load Data Set",
                        dataSetFolder.empty() ? DefaultDataSetFolder() : dataSetFolder, "",
                        DATA_SET_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    ShowDicomNamesUnderFirstFilter(&dialog);
    if (dialog.ShowModal() != wxID_OK)
        return;
    dataSetFolder = wxFileName(dialog.GetPath()).GetPath();
    LoadDataSetFile(dialog.GetPath());
}

void WindowFiles::OnOpenDicomFolder(wxCommandEvent&)
{
    wxDirDialog dialog(frame, "Open DICOM Folder",
                       dataSetFolder.empty() ? DefaultDataSetFolder() : dataSetFolder,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                       "dirdlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    OpenDicomFolder(dialog.GetPath());
}

bool WindowFiles::OpenDicomFolder(const wxString& folder)
{
    if (loading)
        return false;
    std::vector<DicomSeriesEntry> series;
    std::string error;
    bool listed;
    {
        wxBusyInfo busy("Looking for DICOM series in " + folder + "...", frame);
        listed = ListDicomSeries(std::string(folder.fn_str()), &series, &error);
    }
    if (!listed)
    {
        ShowError("The folder '" + folder + "' " + wxString::FromUTF8(error.c_str()) + ".");
        return false;
    }
    if (series.empty())
    {
        ShowError("The folder '" + folder + "' holds no DICOM series.");
        return false;
    }
    size_t chosen = 0;
    if (series.size() > 1)
    {
        wxArrayString labels;
        for (const DicomSeriesEntry& entry : series)
            labels.Add(DicomSeriesLabel(entry));
        wxSingleChoiceDialog choice(
            frame,
            wxString::Format("The folder holds %zu DICOM series. Choose the one to open:",
                             series.size()),
            "Open DICOM Series", labels);
        choice.SetSelection(0);
        choice.CentreOnParent();
        if (choice.ShowModal() != wxID_OK)
            return false;
        chosen = static_cast<size_t>(choice.GetSelection());
    }
    dataSetFolder = folder;
    return LoadDataSetFile(wxString(series[chosen].file.c_str(), wxConvFile));
}

namespace
{

// Shown by tests' hook once a load's progress dialog is up.
std::function<void(wxDialog*)> loadDialogHook;

}  // namespace

void WindowFiles::SetLoadDialogHookForTesting(std::function<void(wxDialog*)> hook)
{
    loadDialogHook = std::move(hook);
}

bool WindowFiles::LoadDataSetFile(const wxString& path)
{
    // One load at a time: the dialog of a running load takes the input, but a file can still
    // arrive from elsewhere (a drop, the command line) while its events are handled.
    if (loading)
        return false;
    loading = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading};

    const wxString name = wxFileName(path).GetFullName();
    wxWindowDisabler disabler;
    const wxString folder = path.Left(path.length() - name.length());
    VolumeInfo info{};
    // The one read of the file: the 3D view's texture, and the samples and histograms that
    // the other views read.
    auto loaded = std::make_shared<LoadedDataSet>();
    {
        LoadProgressDialog progress(frame, name, loadDialogHook);
        if (!renderer->LoadDataSet(std::string(name.fn_str()), std::string(folder.fn_str()), &info,
                                   &progress, loaded.get()))
            return false;
    }
    dataSet = std::move(loaded);

    transferFunctionWidget->SetHistogram(dataSet->histogram);
    transferFunctionWidget->SetGradientHistogram(dataSet->gradientHistogram);
    transferFunctionWidget->GetPlot()->SetDataRange(info.mapped, info.minimum, info.maximum,
                                                    info.integer);
    ClassificationEditor* editor = transferFunctionWidget->GetClassificationEditor();
    editor->SetDataRange(info.mapped, info.minimum, info.maximum, info.integer);
    editor->SetJointHistogram(dataSet->gradientJoint);
    // The magnitudes are in grey levels of the texture's 0..255 per voxel; the editor shows
    // them in the data's own units.
    editor->SetGradientMaximum(info.mapped ? dataSet->gradientMaximum *
                                                 (info.maximum - info.minimum) / 255.0
                                           : dataSet->gradientMaximum);
    dataSetSizeText->SetLabel(wxString::FromUTF8(VolumeSizeText(info).c_str()));
    dataSetNameText->SetLabel(name);
    const wxString range = wxString::FromUTF8(VolumeRangeText(info).c_str());
    dataSetTypeText->SetLabel(range);
    dataSetName = name;
    // A note that does not stop the user: the previous one goes with the next good load. Its
    // two clauses on two lines, so that it stays within the settings box.
    wxString note = ShortRawFileNote(info.bytesRead, info.size);
    note.Replace("; ", ";\n");
    if (info.volumeCount > 1)
        note = wxString::Format("first of %llu volumes shown",
                                static_cast<unsigned long long>(info.volumeCount));
    if (!info.note.empty())
    {
        // What the reading assumed: each clause on a line of its own.
        wxString values = wxString::FromUTF8(info.note.c_str());
        values.Replace("; ", ";\n");
        note = note.empty() ? values : note + "\n" + values;
    }
    if (info.halvings > 0)
    {
        // The sizes on a line of their own, like the clauses above.
        wxString halved =
            wxString::FromUTF8(DownsampleNote(info.halvings, {info.width, info.height, info.depth},
                                              {info.shownWidth, info.shownHeight, info.shownDepth})
                                   .c_str());
        halved.Replace(": ", ":\n");
        note = note.empty() ? halved : note + "\n" + halved;
    }
    dataSetNoteText->SetLabel(note);
    settings->ShowFirstDataSet();
    // The new data set fills most of the view, seen from where the view looked before.
    renderer->Renderer().SetCamera(
        FrameBox(renderer->Renderer().Parts().camera, renderer->Renderer().Parts().volume.Box(),
                 static_cast<float>(renderer->Renderer().Parts().pictureWidth) /
                     static_cast<float>(renderer->Renderer().Parts().pictureHeight)));
    wxFileName absolute(path);
    absolute.MakeAbsolute();
    fileHistory->AddFileToHistory(absolute.GetFullPath());
    dataSetPath = absolute.GetFullPath();
    // The rows' window (the settings column) lays out the new labels; the frame its columns.
    dataSetNameText->GetParent()->Layout();
    frame->Layout();
    // The keys turn the new data set at once: the view gets the focus back once the windows
    // the load disabled are enabled again.
    frame->CallAfter([view = renderer] { view->SetFocus(); });
    if (loadListener)
        loadListener();
    if (verbose)
    {
        wxString line = wxString::Format("loaded %s: %s", name, dataSetSizeText->GetLabel());
        if (info.mapped)
            line += ", " + range;
        std::printf("%s\n", line.utf8_str().data());
        std::fflush(stdout);
    }
    return true;
}

void WindowFiles::LoadTransferFunctionFile(const wxString& path)
{
    wxWindowDisabler disabler;
    wxBusyInfo busy("Loading " + wxFileName(path).GetFullName() + "...", frame);
    LoadTransferFunction(transferFunctionWidget->GetDocument(), std::string(path.fn_str()));
}

void WindowFiles::OpenFiles(const wxArrayString& paths)
{
    for (const wxString& path : paths)
    {
        if (HasPlotExtension(path))
            LoadTransferFunctionFile(path);
        else
            LoadDataSetFile(path);
    }
}
