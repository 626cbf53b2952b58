// The transfer-function panel: the plot with its buttons, channel and tool choice and switches.
#include "TransferFunctionWidget.h"

#include <functional>
#include <utility>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "ClassificationEditor.h"
#include "ErrorMessage.h"
#include "FileAccess.h"
#include "Resources.h"
#include "TransferFile.h"

// Builds the panel around one transfer-function document and turns its controls into calls on the
// plot or on that document. Display choices (curve, tool, histogram, log scale) go to the plot;
// loads, resets, presets and resends go to the document, which the plot and the two-dimensional
// editor both observe. The preset list is kept in step by comparing the document's state with a
// copy taken when a preset was last applied, again after each recorded change. Saving and loading
// share one dialog routine, which remembers the folder between them.
wxBEGIN_EVENT_TABLE(TransferFunctionWidget, wxWindow)
    EVT_CHECKBOX(ID_DRAW_ALL, TransferFunctionWidget::OnDrawAll)
    EVT_CHECKBOX(ID_HISTOGRAM, TransferFunctionWidget::OnHistogram)
    EVT_RADIOBOX(ID_SELECT_CHANNEL, TransferFunctionWidget::OnSelectChannel)
    EVT_RADIOBOX(ID_POINT_MODE, TransferFunctionWidget::OnPointMode)
    EVT_BUTTON(ID_SAVE_PLOT, TransferFunctionWidget::OnSave)
    EVT_BUTTON(ID_LOAD_PLOT, TransferFunctionWidget::OnLoad)
    EVT_BUTTON(ID_REFRESH_PLOT, TransferFunctionWidget::OnRefresh)
    EVT_BUTTON(ID_RESET_PLOT, TransferFunctionWidget::OnReset)
    EVT_CHECKBOX(ID_LOG_HISTOGRAM, TransferFunctionWidget::OnLogHistogram)
    EVT_CHOICE(ID_PRESET, TransferFunctionWidget::OnPreset)
    EVT_CHECKBOX(ID_TWO_DIMENSIONAL, TransferFunctionWidget::OnTwoDimensional)
wxEND_EVENT_TABLE()

const std::vector<TransferPreset>& TransferPresets()
{
    // The order matters: an entry's position is its item index in the preset list and the index
    // ApplyPreset takes. The custom entry is placed after the last one, so its index moves by
    // itself when an entry is added.
    static const std::vector<TransferPreset> presets = {
        {"Grey Ramp", "grey_ramp.plot"},
        {"Hide Low Values", "hide_low_values.plot"},
        {"CT Bone", "ct_bone.preset"},
        {"CT Soft Tissue and Bone", "ct_soft_tissue_and_bone.preset"},
        {"MRI Brain", "mri_brain.preset"},
        {"Auto", "auto.preset"},
    };
    return presets;
}

// The table holds bare file names, so the folder is joined here: "ct_bone.preset" becomes
// "Presets/ct_bone.preset" under the resource folder.
wxString PresetPath(const TransferPreset& preset)
{
    return GetResourceFolder() + "/Presets/" + wxString::FromUTF8(preset.fileName);
}

// A failure is shown to the user here before false is returned, so a caller needs no message of
// its own.
bool LoadTransferFunction(TransferDocument& document, const std::string& path)
{
    std::string message;
    if (document.Load(path, &message))
        return true;
    ShowError(ToWx(message));
    return false;
}

// Reports a failure itself, as LoadTransferFunction does. The path is handed on as it is; the
// default extension comes from SavePath, which only the dialog's route goes through.
bool SaveTransferFunction(const TransferDocument& document, const std::string& path)
{
    std::string message;
    if (document.Save(path, &message))
        return true;
    ShowError(ToWx(message));
    return false;
}

TransferFunctionWidget::TransferFunctionWidget(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel")
{
    wxBoxSizer* topSizer = new wxBoxSizer(wxVERTICAL);
    wxStaticBox* groupBox = new wxStaticBox(this, wxID_ANY, "Transfer Function", wxDefaultPosition,
                                            wxDefaultSize, 0, "groupBox");
    wxStaticBoxSizer* boxSizer = new wxStaticBoxSizer(groupBox, wxHORIZONTAL);
    topSizer->Add(boxSizer, 0, wxALIGN_CENTER | wxLEFT, 5);
    wxBoxSizer* channelColumn = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);

    // The buttons are created in another order than the row shows them. Creation order sets the
    // keyboard's tab order, while the Add calls on the row set the places.
    wxButton* saveButton = new wxButton(this, ID_SAVE_PLOT, "Save", wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "button");
    wxButton* loadButton = new wxButton(this, ID_LOAD_PLOT, "Load", wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "button");
    wxButton* refreshButton = new wxButton(this, ID_REFRESH_PLOT, "Refresh", wxDefaultPosition,
                                           wxDefaultSize, 0, wxDefaultValidator, "button");
    wxButton* resetButton = new wxButton(this, ID_RESET_PLOT, "Reset", wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "button");
    saveButton->SetToolTip("Saves the current transfer function to a file.");
    loadButton->SetToolTip("Loads a transfer function form a file.");
    refreshButton->SetToolTip("Updates the renderer with the transfer function (only needed if "
                              "Realtime mode is disabled).");
    resetButton->SetToolTip("Reverts the transfer function to its original state.");

    buttonRow->Add(resetButton, 0, 0, 0);
    buttonRow->AddSpacer(25);
    buttonRow->Add(refreshButton, 0, 0, 0);
    buttonRow->AddSpacer(25);
    buttonRow->Add(saveButton, 0, 0, 0);
    buttonRow->AddSpacer(4);
    buttonRow->Add(loadButton, 0, 0, 0);

    wxBoxSizer* plotColumn = new wxBoxSizer(wxVERTICAL);
    plotColumn->Add(buttonRow, 0, wxALIGN_CENTER);

    // The plot keeps a reference to the document and unsubscribes from it when destroyed, so it
    // has to be gone before the document is; the destructor sees to that.
    plot = new TransferFunctionPlot(this, document);
    plotColumn->Add(plot, 0, wxALL, 5);
    boxSizer->Add(plotColumn, 0, 0, 0);

    // The item positions are passed to SelectCurve as curve indices, so these names must stay in
    // the order of the curves.
    const wxString channels[] = {"Red", "Green", "Blue", "Alpha", "Gradient"};
    wxRadioBox* selectBox =
        new wxRadioBox(this, ID_SELECT_CHANNEL, "Select", wxDefaultPosition, wxDefaultSize, 5,
                       channels, 5, wxRA_SPECIFY_ROWS, wxDefaultValidator, "radioBox");
    // Item 3 is Alpha, the curve the plot selects for itself when constructed. Setting it here
    // sends no event, so the two starting choices have to agree.
    selectBox->SetSelection(3);
    selectBox->SetToolTip("Select the active function.");
    selectBox->SetItemToolTip(4, "The opacity factor by gradient magnitude: 1 keeps the opacity, "
                                 "0 hides the samples of that magnitude. Its histogram is that of "
                                 "the magnitudes.");
    // Vertical centring has no meaning in a column (wx asserts on the flag there).
    channelColumn->Add(selectBox, 0, 0);
    channelColumn->AddSpacer(5);

    // This switch and the two below start unchecked, matching the false defaults of the plot's
    // options; nothing is sent to the plot until the user clicks one.
    drawAllCheck = new wxCheckBox(this, ID_DRAW_ALL, "Draw All", wxDefaultPosition, wxDefaultSize,
                                  0, wxDefaultValidator, "check");
    drawAllCheck->SetToolTip("Draws the Red, Green, Blue and Alpha functions.");
    channelColumn->Add(drawAllCheck, 0, 0);

    histogramCheck = new wxCheckBox(this, ID_HISTOGRAM, "Histogram", wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "check");
    histogramCheck->SetToolTip("Enables/Disables drawing of the histogram.");
    channelColumn->Add(histogramCheck, 0, 0);

    logCheck = new wxCheckBox(this, ID_LOG_HISTOGRAM, "Log", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "check");
    logCheck->SetToolTip("Draws the histogram's counts on a logarithmic scale, so that small "
                         "bins stay visible beside a tall one.");
    channelColumn->Add(logCheck, 0, 0);

    boxSizer->Add(channelColumn, 0, wxALIGN_CENTER);

    const wxString modes[] = {"Move", "Add", "Remove"};
    wxRadioBox* modeBox =
        new wxRadioBox(this, ID_POINT_MODE, "Point Mode", wxDefaultPosition, wxDefaultSize, 3,
                       modes, 3, wxRA_SPECIFY_COLS, wxDefaultValidator, "radioBox");
    // Item 0 is Move, the tool the plot's options start with.
    modeBox->SetSelection(0);
    modeBox->SetToolTip("Choose the tool for altering the transfer function:\n"
                        " *Move - Allows for moving the individual plot points.\n"
                        " *Add - Allows for new plot points to be created.\n"
                        " *Remove - Allows for the removal of plot points.");
    // The presets beside the tools, in a box of their own like the tools' box.
    wxArrayString presetNames;
    for (const TransferPreset& preset : TransferPresets())
        presetNames.Add(preset.name);
    // Appended after the presets, so its index equals their count, which
    // PresetSelectionForChannels relies on.
    presetNames.Add(CUSTOM_PRESET_NAME);
    wxStaticBox* presetBox =
        new wxStaticBox(this, wxID_ANY, "Preset", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    wxStaticBoxSizer* presetSizer = new wxStaticBoxSizer(presetBox, wxHORIZONTAL);
    presetChoice = new wxChoice(this, ID_PRESET, wxDefaultPosition, wxDefaultSize, presetNames, 0,
                                wxDefaultValidator, "choice");
    presetChoice->SetToolTip("Replaces the transfer function with a built-in one placed on the "
                             "loaded data, which can then be edited (Edit > Undo goes back).");
    presetSizer->Add(presetChoice, 0, wxALIGN_CENTER_VERTICAL);
    wxBoxSizer* toolRow = new wxBoxSizer(wxHORIZONTAL);
    toolRow->Add(modeBox, 0, 0);
    toolRow->AddSpacer(20);
    toolRow->Add(presetSizer, 0, wxEXPAND);
    plotColumn->Add(toolRow, 0, wxALIGN_CENTER);

    // The two-dimensional editor, made last so that the plot's controls keep their order: of the
    // plot's size, in its place while shown (hidden, the sizer leaves it out), and its switch
    // under the plot's.
    classificationEditor = new ClassificationEditor(this, document);
    // Index 2 puts the editor straight after the button row (0) and the plot (1), and pushes the
    // tool row from 2 to 3. Adding a row above the plot would call for another index.
    plotColumn->Insert(2, classificationEditor, 0, wxALL, 5);
    classificationEditor->Hide();
    twoDimensionalCheck = new wxCheckBox(this, ID_TWO_DIMENSIONAL, "2D", wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "check");
    twoDimensionalCheck->SetToolTip("Shows the two-dimensional editor in place of the plot: "
                                    "widgets over the histogram of data value and gradient "
                                    "magnitude.");
    channelColumn->AddSpacer(5);
    channelColumn->Add(twoDimensionalCheck, 0, 0);

    // The document starts with the Grey Ramp; every change the history sees renames the
    // selection.
    appliedState = document.GetState();
    // The state has just been copied, so the comparison finds it equal and the list shows the
    // applied preset rather than the custom entry.
    ShowPresetSelection();
    document.Subscribe(
        [this](const TransferChange& change)
        {
            // Notices without the recorded flag skip the comparison of whole states and leave the
            // list as it was.
            if (change.recorded)
                ShowPresetSelection();
        });

    SetSizer(topSizer);
    // Takes the minimum size from the sizer while the editor is hidden, so that only the plot's
    // height counts and not both.
    topSizer->SetSizeHints(this);
    Layout();
    Centre(wxBOTH);
}

// Members are destroyed after this body but before the wxWindow base, which would otherwise delete
// the children last. The plot's destructor calls Unsubscribe on the document, so leaving the
// children to the base would have it use a destroyed object.
TransferFunctionWidget::~TransferFunctionWidget()
{
    // The views observe the document: they go while it is still there.
    DestroyChildren();
}

void TransferFunctionWidget::SetListener(TransferPlotChangeListner* listener)
{
    link.SetListener(listener);
}

// Needs 256 readable counts, which the plot copies. They are more than a picture: ApplyPreset
// reads them back from the plot to place a preset on the data.
void TransferFunctionWidget::SetHistogram(const unsigned int* counts)
{
    plot->SetHistogram(counts);
}

// Also needs 256 counts; these are only drawn, while the gradient curve is active, and play no
// part in applying presets.
void TransferFunctionWidget::SetGradientHistogram(const unsigned int* counts)
{
    plot->SetGradientHistogram(counts);
}

void TransferFunctionWidget::SetDeferUpdates(bool defer)
{
    document.SetDeferUpdates(defer);
}

void TransferFunctionWidget::OnDrawAll(wxCommandEvent& event)
{
    plot->SetDrawAll(event.IsChecked());
}

void TransferFunctionWidget::OnHistogram(wxCommandEvent& event)
{
    plot->SetShowHistogram(event.IsChecked());
}

void TransferFunctionWidget::OnSelectChannel(wxCommandEvent& event)
{
    // The radio box's items are the curves in their order.
    if (event.GetSelection() >= 0 && event.GetSelection() < CURVE_COUNT)
        plot->SelectCurve(event.GetSelection());
}

void TransferFunctionWidget::OnPointMode(wxCommandEvent& event)
{
    // Maps the box's positions to tools one by one, so the items could be reordered without
    // touching the enum's values, provided these cases follow.
    switch (event.GetSelection())
    {
        case 0: plot->SetPointMode(PointMode::Move); break;
        case 1: plot->SetPointMode(PointMode::Add); break;
        case 2: plot->SetPointMode(PointMode::Remove); break;
        default: break;
    }
}

namespace
{
// The save and load dialogs: a modal file dialog in *folder (the default data set folder while
// it is empty), which then becomes the chosen file's folder; `resolve`
// turns the chosen path into the one to use (an empty one does nothing); then, while the
// handler runs, every window is disabled and a busy message names the file.
void RunPlotFileDialog(wxWindow* parent, const wxString& message, long style, const wxString& verb,
                       wxString* folder, const std::function<wxString(const wxString&)>& resolve,
                       const std::function<void(const char*)>& action)
{
    wxFileDialog dialog(parent, message, folder->empty() ? DefaultDataSetFolder() : *folder, "",
                        TRANSFER_FILE_WILDCARD, style, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    *folder = wxFileName(dialog.GetPath()).GetPath();
    // The folder is remembered before this step, so it is kept even when the user then declines to
    // replace a file.
    const wxString path = resolve(dialog.GetPath());
    if (path.empty())
        return;
    // Declared before the busy message, so destruction in reverse order removes the message first
    // and then enables the windows again.
    wxWindowDisabler disabler;
    wxBusyInfo busy(verb + " " + wxFileName(path).GetFullName() + "...", parent);
    // The pointer is good only during this call; a handler that needs the path later must copy it.
    action(path.fn_str());
}

// Where a save goes: the chosen path with ".plot" added when it has no extension (".htf" while
// the classification is not neutral, so that nothing of it is lost), so that the Load dialog's
// filter shows the file. The dialog asked about replacing what was typed; a file
// that only the added extension hits is asked about here: Yes replaces it, No saves nothing
// (the empty path).
wxString SavePath(wxWindow* parent, const wxString& chosen, bool classified)
{
    const std::string typed(chosen.fn_str());
    const std::string withExtension = WithDefaultExtension(typed, classified ? "htf" : "plot");
    // The bytes came from fn_str, so the same file-name conversion turns them back; another one
    // could garble names with non-ASCII characters.
    const wxString path(withExtension.c_str(), *wxConvFileName);
    // An unchanged name was already covered by the dialog's own overwrite prompt. For example,
    // typing "ramp" with a neutral classification gives "ramp.plot", which the dialog never
    // checked, so only such a name is asked about below.
    if (withExtension == typed || !wxFileName::Exists(path))
        return path;
    const int answer = wxMessageBox("The file '" + path + "' exists. Replace it?", "Save Plot",
                                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent);
    return answer == wxYES ? path : wxString();
}
}  // namespace

void TransferFunctionWidget::SaveWithDialog()
{
    // The neutrality test sits inside the callback, so the extension is chosen from the
    // classification as it is once the dialog has closed.
    RunPlotFileDialog(
        this, "Save Plot", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, "Saving", &dialogFolder,
        [this](const wxString& chosen)
        { return SavePath(this, chosen, !IsNeutral(document.GetClassification())); },
        [this](const char* path) { SaveTransferFunction(document, path); });
}

void TransferFunctionWidget::LoadWithDialog()
{
    // The dialog accepts only existing files, so the chosen path needs no extension or question
    // and is passed through unchanged.
    RunPlotFileDialog(
        this, "Load Plot", wxFD_OPEN | wxFD_FILE_MUST_EXIST, "Loading", &dialogFolder,
        [](const wxString& chosen) { return chosen; },
        [this](const char* path) { LoadTransferFunction(document, path); });
}

void TransferFunctionWidget::OnSave(wxCommandEvent&)
{
    SaveWithDialog();
}

void TransferFunctionWidget::OnLoad(wxCommandEvent&)
{
    LoadWithDialog();
}

void TransferFunctionWidget::OnRefresh(wxCommandEvent&)
{
    // Sends the present state again without altering it. The plot ignores such a notice, since it
    // has nothing new to draw.
    document.Resend();
}

void TransferFunctionWidget::OnReset(wxCommandEvent&)
{
    document.Reset();
}

void TransferFunctionWidget::OnLogHistogram(wxCommandEvent& event)
{
    plot->SetLogScale(event.IsChecked());
}

void TransferFunctionWidget::OnPreset(wxCommandEvent& event)
{
    // "(custom)" chosen changes nothing: the list goes back to naming the channels.
    if (!ApplyPreset(event.GetSelection()))
        ShowPresetSelection();
}

// Compares whole states instead of tracking edits, so undoing an edit back to the preset's state
// names the preset again. Only the last applied preset is remembered: after CT Bone and then MRI
// Brain, undoing to CT Bone's state reads as custom unless the two states are equal.
int TransferFunctionWidget::PresetSelectionForChannels() const
{
    if (document.GetState() == appliedState)
        return appliedPreset;
    // One past the last preset: with six presets at 0 to 5 this is 6, the custom entry.
    return static_cast<int>(TransferPresets().size());
}

void TransferFunctionWidget::ShowPresetSelection()
{
    // Setting a wxChoice from code sends no choice event, so this can run inside a document notice
    // without applying a preset again.
    presetChoice->SetSelection(PresetSelectionForChannels());
}

bool TransferFunctionWidget::ApplyPreset(int index)
{
    const std::vector<TransferPreset>& presets = TransferPresets();
    // The custom entry's index, equal to the count, is refused here too, which is how OnPreset
    // learns that nothing was applied.
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return false;
    const std::string path(PresetPath(presets[index]).fn_str());
    TransferState state;
    std::string message;
    // The preset is read against the plot's current data range and histogram, so both should be
    // set before a preset is applied to new data. Without a mapped range the scale is 0..255. On
    // failure the document and the remembered preset stay as they were.
    if (!ReadPresetFile(path, plot->GetDataValueScale(), plot->GetHistogramCounts(), &state,
                        &message))
    {
        ShowError(ToWx(message));
        return false;
    }
    // Recorded before the change, so that the selection its notice shows names the preset.
    appliedPreset = index;
    appliedState = state;
    // The copy in appliedState is already made, so the state can be moved from; it must not be
    // read after this.
    document.SetState(std::move(state));
    // Names the preset even when SetState brings no recorded notice, the only kind the
    // subscription acts on.
    ShowPresetSelection();
    return true;
}

void TransferFunctionWidget::OnTwoDimensional(wxCommandEvent& event)
{
    ShowClassificationEditor(event.IsChecked());
}

bool TransferFunctionWidget::IsClassificationEditorShown() const
{
    return classificationEditor->IsShown();
}

void TransferFunctionWidget::ShowClassificationEditor(bool show)
{
    // Keeps the switch right when the call comes from code rather than a click. SetValue sends no
    // checkbox event, so OnTwoDimensional is not entered again.
    twoDimensionalCheck->SetValue(show);
    plot->Show(!show);
    classificationEditor->Show(show);
    // What only the plot uses.
    for (int id : {ID_SELECT_CHANNEL, ID_DRAW_ALL, ID_HISTOGRAM, ID_LOG_HISTOGRAM, ID_POINT_MODE})
        if (wxWindow* control = FindWindow(id))
            control->Enable(!show);
    // Showing and hiding do not move anything by themselves; the sizer has to run again to give
    // the newly shown view the other's place.
    Layout();
}
