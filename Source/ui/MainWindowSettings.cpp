// The main window's remembered settings: restored at start with checks, stored on close, and
// "Reset Settings".
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/stdpaths.h>

#include "HalcosaRenderer.h"
#include "MainWindow.h"
#include "SettingsPanel.h"
#include "SettingsText.h"
#include "SliceGeometry.h"
#include "TransferFunctionWidget.h"

namespace
{

// The settings box's check boxes, their keys and start-up states.
const struct
{
    int id;
    const char* key;
    bool initial;
} CHECK_BOXES[] = {
    {ID_DRAW_CUBE, "/View/DrawCube", false},
    {ID_DRAW_OUTLINE, "/View/DrawOutline", true},
    {ID_DRAW_PLANES, "/View/DrawPlanes", true},
    {ID_USE_TEXTURE, "/View/UseTexture", false},
    {ID_DETACH_CAMERA, "/View/DetachCamera", false},
    {ID_REAL_TIME, "/View/RealTime", true},
    {ID_OPACITY_CORRECTION, "/View/OpacityCorrection", false},
    {ID_FAST_INTERACTION, "/View/FastInteraction", true},
    {ID_HIGH_PRECISION, "/View/HighPrecision", true},
    {ID_PRE_INTEGRATION, "/View/PreIntegration", false},
};

// The resolution list's entries, as stored.
const char* const RESOLUTIONS[] = {"320x240", "640x480", "800x600", "1024x768"};
constexpr int INITIAL_RESOLUTION = 1;
constexpr int INITIAL_PLANES = 1;

// The swatches' keys and start-up colours, in the order of the settings box.
const char* const COLOR_KEYS[] = {"/Colors/Background", "/Colors/Cube", "/Colors/Outline",
                                  "/Colors/Plane", "/Colors/Light"};
const Color INITIAL_COLORS[] = {Color(0.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 1.0f),
                                Color(0.0f, 0.0f, 1.0f), Color(0.5f, 0.5f, 0.5f),
                                Color(1.0f, 1.0f, 1.0f)};

const char* const LIGHT_KEY = "/Light/Direction";
const char* const PLANES_KEY = "/View/Planes";
const char* const RESOLUTION_KEY = "/View/Resolution";
const char* const X_KEY = "/Window/X";
const char* const Y_KEY = "/Window/Y";
const char* const DATA_SET_FOLDER_KEY = "/Folders/DataSets";
const char* const PLOT_FOLDER_KEY = "/Folders/TransferFunctions";
const char* const IMAGE_FOLDER_KEY = "/Folders/Images";
const char* const RECENT_PATH = "/RecentDataSets";

// A stored text, empty when there is none.
std::string ReadText(wxConfigBase& config, const char* key)
{
    wxString value;
    if (!config.Read(key, &value))
        return std::string();
    return std::string(value.utf8_str());
}

// A stored whole number in [low, high]; false for anything else.
bool ReadInteger(wxConfigBase& config, const char* key, long low, long high, long* value)
{
    wxString text;
    long v = 0;
    if (!config.Read(key, &text) || !text.ToLong(&v) || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// A stored folder that still exists; empty otherwise.
wxString ReadFolder(wxConfigBase& config, const char* key)
{
    wxString folder;
    if (!config.Read(key, &folder) || !wxFileName::DirExists(folder))
        return wxString();
    return folder;
}

}  // namespace

void MainWindow::RestoreSettings()
{
    wxConfigBase& stored = *config;
    // Each value is checked on its own: one that is missing, out of range or unreadable keeps
    // its start-up default and the others still apply.
    const wxString resolution = stored.Read(RESOLUTION_KEY, wxString());
    for (int i = 0; i < 4; ++i)
        if (resolution == RESOLUTIONS[i])
            settings->ApplyResolution(i);
    for (const auto& check : CHECK_BOXES)
    {
        long value = 0;
        if (!ReadInteger(stored, check.key, 0, 1, &value))
            continue;
        // Drawing only on changes from the start would leave the view empty: frames drawn
        // before the window is on the screen are lost, and nothing changes after. The loop
        // first draws a while.
        if (check.id == ID_REAL_TIME && value == 0)
            passesBeforeOnDemand = 30;
        else
            settings->ApplyCheckBox(check.id, value != 0);
    }
    long planes = 0;
    if (ReadInteger(stored, PLANES_KEY, 1, MAX_PLANES, &planes))
        settings->ApplyPlanes(static_cast<int>(planes));
    for (int i = 0; i < SettingsPanel::COLOR_COUNT; ++i)
    {
        Color color = settings->GetColorBox(i)->GetColor();
        if (ParseColorText(ReadText(stored, COLOR_KEYS[i]), &color))
            settings->ApplyColor(settings->GetColorBox(i), color);
    }
    Vector3 direction;
    if (ParseDirectionText(ReadText(stored, LIGHT_KEY), &direction))
        settings->ApplyLightDirection(direction);
    dataSetFolder = ReadFolder(stored, DATA_SET_FOLDER_KEY);
    imageFolder = ReadFolder(stored, IMAGE_FOLDER_KEY);
    transferFunctionWidget->SetDialogFolder(ReadFolder(stored, PLOT_FOLDER_KEY));
    stored.SetPath(RECENT_PATH);
    fileHistory->Load(stored);
    stored.SetPath("/");

    // A place where the whole frame (at its restored size) lies on one screen's client area;
    // anything else (a screen that has gone, a smaller one) keeps the centred start.
    long x = 0, y = 0;
    if (ReadInteger(stored, X_KEY, -1000000, 1000000, &x) &&
        ReadInteger(stored, Y_KEY, -1000000, 1000000, &y))
    {
        const wxSize size = GetSize();
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        {
            const wxRect area = wxDisplay(i).GetClientArea();
            if (LiesWithin({static_cast<int>(x), static_cast<int>(y), size.x, size.y},
                           {area.x, area.y, area.width, area.height}))
            {
                Move(static_cast<int>(x), static_cast<int>(y));
                break;
            }
        }
    }
}

void MainWindow::StoreSettings()
{
    wxConfigBase& stored = *config;
    const wxPoint position = GetPosition();
    stored.Write(X_KEY, static_cast<long>(position.x));
    stored.Write(Y_KEY, static_cast<long>(position.y));
    if (auto* resolution = dynamic_cast<wxComboBox*>(FindWindow(ID_RESOLUTION)))
        if (resolution->GetSelection() >= 0 && resolution->GetSelection() < 4)
            stored.Write(RESOLUTION_KEY, wxString(RESOLUTIONS[resolution->GetSelection()]));
    for (const auto& check : CHECK_BOXES)
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(check.id)))
        {
            const bool pending = check.id == ID_REAL_TIME && passesBeforeOnDemand > 0;
            stored.Write(check.key, box->GetValue() && !pending ? 1L : 0L);
        }
    if (auto* slider = dynamic_cast<wxSlider*>(FindWindow(ID_PLANES)))
        stored.Write(PLANES_KEY, static_cast<long>(slider->GetValue()));
    for (int i = 0; i < SettingsPanel::COLOR_COUNT; ++i)
        stored.Write(COLOR_KEYS[i],
                     wxString::FromUTF8(FormatColorText(settings->GetColorBox(i)->GetColor())));
    stored.Write(LIGHT_KEY, wxString::FromUTF8(FormatDirectionText(GetLightDirection())));
    stored.Write(DATA_SET_FOLDER_KEY, dataSetFolder);
    stored.Write(IMAGE_FOLDER_KEY, imageFolder);
    stored.Write(PLOT_FOLDER_KEY, transferFunctionWidget->GetDialogFolder());
    stored.DeleteGroup(RECENT_PATH);
    stored.SetPath(RECENT_PATH);
    fileHistory->Save(stored);
    stored.SetPath("/");
    // The folder of the settings file may not exist yet: the file config writes the file
    // through a temporary file in it.
    wxFileName::Mkdir(wxStandardPaths::Get().GetUserConfigDir() + "/HalcosaRendering",
                      wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    stored.Flush();
}

void MainWindow::ResetSettings()
{
    passesBeforeOnDemand = 0;
    settings->ApplyResolution(INITIAL_RESOLUTION);
    for (const auto& check : CHECK_BOXES)
        settings->ApplyCheckBox(check.id, check.initial);
    settings->ApplyPlanes(INITIAL_PLANES);
    for (int i = 0; i < SettingsPanel::COLOR_COUNT; ++i)
        settings->ApplyColor(settings->GetColorBox(i), INITIAL_COLORS[i]);
    settings->ApplyLightDirection(Vector3(0.0f, 0.0f, 1.0f));
    settings->ApplyCropRange(CropRange());
    dataSetFolder.clear();
    imageFolder.clear();
    transferFunctionWidget->SetDialogFolder(wxString());
    while (fileHistory->GetCount() > 0)
        fileHistory->RemoveFileFromHistory(0);
    Centre(wxBOTH);
    if (config)
        config->DeleteAll();
}

void MainWindow::OnResetSettings(wxCommandEvent&)
{
    ResetSettings();
}

void MainWindow::OnClose(wxCloseEvent& event)
{
    if (config)
        StoreSettings();
    event.Skip();
}
