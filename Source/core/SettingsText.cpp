// Remembered settings as text, read back with checks, and where a frame goes on the screen.
#include "SettingsText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// Turns colours, directions and layouts into settings text and back, and places a window frame on
// the screen. Colours and directions share FormatThree and ParseThree, then add their own range or
// length check. Nine digits bring each float back exactly, and three such numbers with their
// commas need at most 47 characters, well within the buffer.
std::string FormatThree(float a, float b, float c)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.9g,%.9g,%.9g", a, b, c);
    return text;
}

// Three finite numbers separated by commas, nothing around them.
bool ParseThree(const std::string& text, float out[3])
{
    // Decimal numbers only: strtod would also take hexadecimal, "nan" and "inf".
    if (text.find_first_not_of("0123456789.eE+-,") != std::string::npos)
        return false;
    const char* p = text.c_str();
    for (int i = 0; i < 3; ++i)
    {
        // strtod skips leading blanks, which this form never has.
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\0')
            return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(p, &end);
        // A missing number, as in "1,,2", leaves end at p; "1e400" overflows and sets ERANGE.
        if (end == p || errno == ERANGE || !std::isfinite(v))
            return false;
        out[i] = static_cast<float>(v);
        // A number can fit a double but not a float, such as 1e39, so it is checked again after
        // the cast.
        if (!std::isfinite(out[i]))
            return false;
        p = end;
        if (i < 2)
        {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    // Refuses anything after the third number, such as a fourth one in "1,2,3,4".
    return *p == '\0' && p == text.c_str() + text.size();
}

}  // namespace

bool ParseDecimal(const std::string& text, double* value)
{
    // Decimal numbers only: strtod would also take hexadecimal, "nan" and "inf".
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

std::string FormatColorText(const Color& color)
{
    return FormatThree(color.r, color.g, color.b);
}

bool ParseColorText(const std::string& text, Color* color)
{
    float v[3];
    if (!ParseThree(text, v))
        return false;
    // All three are checked before the colour is set, so "0.5,0.5,2" changes nothing.
    for (float c : v)
        if (!(c >= 0.0f && c <= 1.0f))
            return false;
    color->Set(v[0], v[1], v[2]);
    return true;
}

std::string FormatDirectionText(const Vector3& direction)
{
    return FormatThree(direction.x, direction.y, direction.z);
}

bool ParseDirectionText(const std::string& text, Vector3* direction)
{
    float v[3];
    if (!ParseThree(text, v))
        return false;
    const double length =
        std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // "0.6,0.8,0" has length 1 and passes; "0,0,0" and "1,1,0" (about 1.414) do not. The vector is
    // kept as read, not normalised again.
    if (!(std::fabs(length - 1.0) <= 0.001))
        return false;
    *direction = Vector3(v[0], v[1], v[2]);
    return true;
}

bool LiesWithin(const FrameRect& frame, const FrameRect& area)
{
    // In 64 bits: a stored position near INT_MAX must not wrap around.
    const long long right = static_cast<long long>(frame.x) + frame.width;
    const long long bottom = static_cast<long long>(frame.y) + frame.height;
    // Touching edges count as inside, so a frame exactly as large as the area fits.
    return frame.x >= area.x && frame.y >= area.y &&
           right <= static_cast<long long>(area.x) + area.width &&
           bottom <= static_cast<long long>(area.y) + area.height;
}

FrameRect KeepOnScreen(const FrameRect& frame, const FrameRect& area)
{
    if (LiesWithin(frame, area))
        return frame;
    FrameRect placed = frame;
    // Both axes are placed anew even if just one was off: a 400 x 300 frame at (3000, 100) on a
    // 1920 x 1080 area at (0, 0) goes to (760, 390).
    placed.x = frame.width > area.width ? area.x : area.x + (area.width - frame.width) / 2;
    placed.y = frame.height > area.height ? area.y : area.y + (area.height - frame.height) / 2;
    return placed;
}

namespace
{

// In the order of WindowLayout, whose values index this array. The settings store these words, so
// a reworded label no longer matches a stored one.
const char* const LAYOUT_LABELS[WINDOW_LAYOUT_COUNT] = {"3D Only", "3D + Slices", "Axial Only",
                                                        "Coronal Only", "Sagittal Only"};

}  // namespace

const char* LayoutLabel(WindowLayout layout)
{
    const int index = static_cast<int>(layout);
    // A value outside the enumeration gets the first label instead of reading past the array.
    return index >= 0 && index < WINDOW_LAYOUT_COUNT ? LAYOUT_LABELS[index] : LAYOUT_LABELS[0];
}

bool ParseLayoutLabel(const std::string& text, WindowLayout* layout)
{
    for (int i = 0; i < WINDOW_LAYOUT_COUNT; ++i)
        if (text == LAYOUT_LABELS[i])
        {
            *layout = static_cast<WindowLayout>(i);
            return true;
        }
    return false;
}
