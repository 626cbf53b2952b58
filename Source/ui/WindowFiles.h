// The main window's files: the File menu, the "Data Set" rows with their "Load..." button,
// loading data sets and transfer functions, saving the view as an image, the recent data sets
// and the folders the dialogs open in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class RendererCanvas;
struct LoadedDataSet;
struct DicomSeriesEntry;
class SettingsPanel;
class TransferFunctionWidget;

// The wildcard of the "Load..." dialog: every volume format first, then each on its own, the
// ".vt" description and all files (DICOM files often have no extension).
extern const char* const DATA_SET_WILDCARD;

// Whether a file name is one that DICOM files commonly have beside "*.dcm": no extension
// ("IM0001", "I10"), or a UID of digits and dots.
bool LooksLikeDicomName(const char* name);

// Lets the first filter of a data-set dialog ("All volume files") show the files named as
// DICOM files commonly are (LooksLikeDicomName) as well as its patterns: a rule of GTK's own,
// added to the filter that the wildcard made. False (the dialog unchanged) where the toolkit
// has no such filters.
class wxFileDialog;
bool ShowDicomNamesUnderFirstFilter(wxFileDialog* dialog);

// The choices of the "Save Image" dialog's size list for a view of w x h pixels: the view's
// size, then 2 and 4 times it while both sides stay within maxSide. Factors in *factors,
// labels "View size (640 x 480)", "2 x (1280 x 960)", "4 x (2560 x 1920)" in *labels.
void ImageSizeChoices(int w, int h, int maxSide, std::vector<int>* factors, wxArrayString* labels);

// The file name "Save Image" suggests for the loaded data set's file name: its name without
// its extensions, with ".png" ("brain.nii.gz" gives "brain.png"); "image.png" for none.
wxString ImageNameFor(const wxString& dataSet);

// A line of the "Open DICOM Folder" series list: "Head 1.0 (CT), 512 x 512 x 40, 40 files";
// "(no description)" for a series without one.
wxString DicomSeriesLabel(const DicomSeriesEntry& series);

// The controls are children of the frame and their events are bound on it, as the frame's own.
// The frame handles "Reset Settings" and "Quit" of the menu itself.
class WindowFiles
{
public:
    // Binds the handlers on frame; the menu and rows come with the Build calls.
    explicit WindowFiles(wxFrame* frame);
    WindowFiles(const WindowFiles&) = delete;
    WindowFiles& operator=(const WindowFiles&) = delete;

    // The views a load fills, once they exist (all three outlive the menu's use).
    void SetViews(RendererCanvas* renderer, TransferFunctionWidget* transferFunctionWidget,
                  SettingsPanel* settings);

    void BuildFileMenu(wxMenuBar* menuBar);
    // The "Data Set" rows of the settings box: name, size, type and note, and "Load...".
    void BuildDataSetRows(wxStaticBoxSizer* settingsSizer);

    // See MainWindow for each of these.
    bool LoadDataSetFile(const wxString& path);
    bool OpenDicomFolder(const wxString& folder);
    static void SetLoadDialogHookForTesting(std::function<void(wxDialog*)> hook);
    void LoadTransferFunctionFile(const wxString& path);
    bool SaveImageFile(const wxString& path, int factor);
    void OpenFiles(const wxArrayString& paths);
    void SetVerbose(bool value) { verbose = value; }

    wxFileHistory* GetFileHistory() const { return fileHistory.get(); }
    // The data set shown now, as an absolute path; empty before the first good load.
    const wxString& GetDataSetPath() const { return dataSetPath; }
    // The data set shown now as its load filled it (null before the first good load): the
    // slice views and the histograms read it, the file is not read again.
    const std::shared_ptr<const LoadedDataSet>& GetDataSet() const { return dataSet; }
    // Told after each good load, once the rows and the histograms show the new data set.
    void SetLoadListener(std::function<void()> listener) { loadListener = std::move(listener); }
    // Folders the dialogs open in next: data sets, images; empty for the default.
    const wxString& GetDataSetFolder() const { return dataSetFolder; }
    const wxString& GetImageFolder() const { return imageFolder; }
    void SetFolders(const wxString& dataSets, const wxString& images);

    wxStaticText* GetDataSetNameText() const { return dataSetNameText; }
    wxStaticText* GetDataSetSizeText() const { return dataSetSizeText; }
    wxStaticText* GetDataSetTypeText() const { return dataSetTypeText; }
    wxStaticText* GetDataSetNoteText() const { return dataSetNoteText; }

private:
    void OnLoadDataSet(wxCommandEvent& event);
    void OnOpenDicomFolder(wxCommandEvent& event);
    void OnOpenPlot(wxCommandEvent& event);
    void OnSavePlotAs(wxCommandEvent& event);
    void OnSaveImage(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);

    wxFrame* frame;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* transferFunctionWidget = nullptr;
    SettingsPanel* settings = nullptr;
    wxStaticText* dataSetNameText = nullptr;
    wxStaticText* dataSetSizeText = nullptr;
    wxStaticText* dataSetTypeText = nullptr;
    wxStaticText* dataSetNoteText = nullptr;
    std::unique_ptr<wxFileHistory> fileHistory;
    // The loaded data set's file name; empty before the first load.
    wxString dataSetName;
    wxString dataSetFolder;
    wxString dataSetPath;
    std::shared_ptr<const LoadedDataSet> dataSet;
    std::function<void()> loadListener;
    wxString imageFolder;
    bool verbose = false;
    bool loading = false;
};
