// The transfer-function panel: the plot with its buttons, channel and tool choice and switches.
#pragma once

#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/window.h>

#include "ControlIds.h"
#include "TransferFunctionPlot.h"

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

class TransferFunctionWidget : public wxWindow
{
public:
    explicit TransferFunctionWidget(wxWindow* parent);
    ~TransferFunctionWidget() override;

    // Passed on to the plot.
    void SetListener(TransferPlotChangeListner* listener);
    void SetHistogram(const unsigned int* counts);
    // The 256 counts of the gradient magnitudes, shown under the "Gradient" curve.
    void SetGradientHistogram(const unsigned int* counts);
    // The entry point of the two-dimensional editor: its new widget list, passed to the
    // renderer at once and recorded for undo when `final` (see TransferFunctionPlot::SetWidgets).
    void SetWidgets(std::vector<ClassWidget> widgets, bool final);
    void SetDeferUpdates(bool defer);

    TransferFunctionPlot* GetPlot() const { return plot; }
    wxChoice* GetPresetChoice() const { return presetChoice; }
    // The two-dimensional editor, which the "2D" switch shows in the plot's place (the panel
    // keeps its size; the plot's channel switches are disabled meanwhile).
    ClassificationEditor* GetClassificationEditor() const { return classificationEditor; }
    void ShowClassificationEditor(bool show);
    bool IsClassificationEditorShown() const;

    // Loads preset `index` of TransferPresets() into the plot as "Load" loads a file (an undoable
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
    void ShowPresetSelection();
    // The plot's widgets in the two-dimensional editor.
    void ShowWidgets();
    wxString dialogFolder;

    wxDECLARE_EVENT_TABLE();
};
