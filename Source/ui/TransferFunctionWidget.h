// The transfer-function panel: the plot with its buttons, channel and tool choice and switches.
#pragma once

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/window.h>

#include "ControlIds.h"
#include "TransferDocument.h"
#include "TransferFunctionPlot.h"
#include "TransferPlotChangeListner.h"

class ClassificationEditor;

// A built-in transfer function: its name in the "Preset" list and its file in the resource
// folder's Presets/ folder: a ".plot" file taken as it is, or a ".preset" file placed on the
// loaded data (PlacePreset: Hounsfield units through the data's value range, or the
// histogram's landmarks).
struct TransferPreset
{
    const char* name;
    const char* fileName;
};

// The presets in the order of the list. The list shows one more item after them, "(custom)",
// while the channels are none that a preset gave.
constexpr const char* CUSTOM_PRESET_NAME = "(custom)";
const std::vector<TransferPreset>& TransferPresets();

// Full path of the preset's file (GetResourceFolder()/Presets/<fileName>).
wxString PresetPath(const TransferPreset& preset);

// The file types of the "Save" and "Load" dialogs: ".plot" first, then the ".htf" file that
// also holds the gradient curve and the widgets.
constexpr const char* TRANSFER_FILE_WILDCARD =
    "Plot (*.plot)|*.plot|Transfer function with gradient (*.htf)|*.htf";

// Reads the transfer-function file into the document (TransferDocument::Load); on failure shows
// one error box with its message and changes nothing. True when the file was loaded.
bool LoadTransferFunction(TransferDocument& document, const std::string& path);
// Writes the document's file (TransferDocument::Save); on failure shows one error box naming the
// file and the cause. True when the file was written.
bool SaveTransferFunction(const TransferDocument& document, const std::string& path);

// The panel that owns the transfer-function document and shows its two views, the plot and the
// two-dimensional editor, with the buttons, the channel and tool choice, the presets and the
// switches.
class TransferFunctionWidget : public wxWindow
{
public:
    explicit TransferFunctionWidget(wxWindow* parent);
    ~TransferFunctionWidget() override;

    // The transfer function the panel's views show and edit.
    TransferDocument& GetDocument() { return document; }
    // The listener told of the document's changes (TransferListenerLink), notified at once.
    void SetListener(TransferPlotChangeListner* listener);
    // The histograms of the data values and of the gradient magnitudes, shown in the plot.
    void SetHistogram(const unsigned int* counts);
    void SetGradientHistogram(const unsigned int* counts);
    // While set, the plot's point edits are not passed on to the listener ("Refresh" does).
    void SetDeferUpdates(bool defer);
    // What "Load" and "Save" do: a file dialog, then the file read into or written from the
    // document, an error shown in one box.
    void LoadWithDialog();
    void SaveWithDialog();

    TransferFunctionPlot* GetPlot() const { return plot; }
    wxChoice* GetPresetChoice() const { return presetChoice; }
    // The two-dimensional editor, which the "2D" switch shows in the plot's place (the panel
    // keeps its size; the plot's channel switches are disabled meanwhile).
    ClassificationEditor* GetClassificationEditor() const { return classificationEditor; }
    void ShowClassificationEditor(bool show);
    bool IsClassificationEditorShown() const;

    // Loads preset `index` of TransferPresets() into the document as "Load" loads a file (an undoable
    // change; a missing or damaged file shows one error box and changes nothing), placed on the
    // data as the plot's range and histogram give them. False for an index out of range or a
    // failed load.
    bool ApplyPreset(int index);
    // The list's item for the channels as they are: the preset applied last while the channels
    // are still what it gave (after an edit undone, too), else "(custom)". At the start, the
    // Grey Ramp that the plot starts with.
    int PresetSelectionForChannels() const;
    // The folder the Save and Load dialogs open in; empty (the start) means the default data
    // set folder. A dialog answered with a file sets it to that file's folder.
    const wxString& GetDialogFolder() const { return dialogFolder; }
    void SetDialogFolder(const wxString& folder) { dialogFolder = folder; }

private:
    void OnDrawAll(wxCommandEvent& event);
    void OnHistogram(wxCommandEvent& event);
    void OnSelectChannel(wxCommandEvent& event);
    void OnPointMode(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnLogHistogram(wxCommandEvent& event);
    void OnPreset(wxCommandEvent& event);
    void OnTwoDimensional(wxCommandEvent& event);
    void ShowPresetSelection();

    // Made before the views and gone after them (the destructor destroys the views first).
    TransferDocument document;
    TransferListenerLink link{document};
    TransferFunctionPlot* plot = nullptr;
    wxCheckBox* drawAllCheck = nullptr;
    wxCheckBox* histogramCheck = nullptr;
    wxCheckBox* logCheck = nullptr;
    wxChoice* presetChoice = nullptr;
    ClassificationEditor* classificationEditor = nullptr;
    wxCheckBox* twoDimensionalCheck = nullptr;
    // The preset applied last and the channels and classification it gave.
    int appliedPreset = 0;
    TransferState appliedState;
    wxString dialogFolder;

    wxDECLARE_EVENT_TABLE();
};
