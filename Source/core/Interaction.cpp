// Interaction arithmetic: the plane count of interactive frames.
#include "Interaction.h"

#include <algorithm>
#include <cmath>

void DetailControl::SetBudget(double seconds)
{
    if (seconds > 0.0 && std::isfinite(seconds))
        budget = seconds;
}

void DetailControl::NoteInput(double now)
{
    lastInput = now;
    anyInput = true;
}

bool DetailControl::IsInteractive(double now) const
{
    return anyInput && now - lastInput < REFINE_DELAY;
}

void DetailControl::RecordFrame(int planes, double seconds)
{
    if (planes <= 0 || !(seconds > 0.0) || !std::isfinite(seconds))
        return;
    const double cost = seconds / planes;
    // Half the weight on the newest frame: quick to follow a change of view or data, calm
    // against one frame that the system delayed.
    secondsPerPlane = secondsPerPlane > 0.0 ? 0.5 * (secondsPerPlane + cost) : cost;
}

int DetailControl::InteractivePlanes(int userPlanes) const
{
    const int user = std::max(userPlanes, 1);
    if (!(secondsPerPlane > 0.0))
        return user;
    // In double and clamped before the conversion: a tiny cost gives a huge quotient.
    const double affordable = std::floor(budget / secondsPerPlane);
    const double planes = std::max(affordable, static_cast<double>(MIN_PLANES));
    return std::min(user, static_cast<int>(std::min(planes, static_cast<double>(user))));
}

bool NavigateByKey(int keyCode, Camera* camera)
{
    const float step = InputTimeStep();
    switch (keyCode)
    {
        case 'A': camera->Yaw(-5.0f * step); return true;
        case 'D': camera->Yaw(5.0f * step); return true;
        case 'W': camera->Pitch(-5.0f * step); return true;
        case 'S': camera->Pitch(5.0f * step); return true;
        case 'Z': camera->Zoom(25.0f * step); return true;
        case 'X': camera->Zoom(-25.0f * step); return true;
        default: return false;
    }
}

bool ZoomByWheel(int rotation, int delta, Camera* camera)
{
    if (delta == 0)
        return false;
    const float steps = static_cast<float>(rotation) / static_cast<float>(delta);
    camera->Zoom(InputTimeStep() * steps * 25.0f);
    return true;
}

void TurnByDrag(int fromX, int fromY, int x, int y, Camera* camera)
{
    const float step = InputTimeStep();
    camera->Pitch(static_cast<float>(fromY - y) * step * 0.5f);
    camera->Yaw(static_cast<float>(fromX - x) * step * 0.5f);
}
