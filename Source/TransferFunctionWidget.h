// The transfer-function panel: the plot with its buttons, channel and tool choice and switches.
#pragma once

#include <wx/checkbox.h>
#include <wx/window.h>

#include "TransferFunctionPlot.h"

enum
{
    ID_DRAW_ALL = 6041,
    ID_HISTOGRAM = 6042,
    ID_SELECT_CHANNEL = 6043,
    ID_POINT_MODE = 6044,
    ID_SAVE_PLOT = 6045,
    ID_LOAD_PLOT = 6046,
    ID_REFRESH_PLOT = 6047,
    ID_RESET_PLOT = 6048
};

class TransferFunctionWidget : public wxWindow
{
public:
    explicit TransferFunctionWidget(wxWindow* parent);
    ~TransferFunctionWidget() override;

    // Passed on to the plot.
    void SetListener(TransferPlotChangeListner* listener);
    void SetHistogram(const unsigned int* counts);
    void SetDeferUpdates(bool defer);

    TransferFunctionPlot* GetPlot() const { return plot; }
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

    TransferFunctionPlot* plot = nullptr;
    wxCheckBox* drawAllCheck = nullptr;
    wxCheckBox* histogramCheck = nullptr;
    wxString dialogFolder;

    wxDECLARE_EVENT_TABLE();
};
