// Transfer-function channels written as test rows, and described when a check fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TransferFunction.h"

namespace harness
{

// A point of a channel: the data value (0..255) and the channel's value there.
inline PlotPoint P(int dataValue, float value)
{
    return PlotPoint{value, static_cast<uint8_t>(dataValue)};
}

// "(data, value) " for every point, for a failure message.
inline std::string Describe(const std::vector<PlotPoint>& channel)
{
    std::string text;
    for (const PlotPoint& p : channel)
        text += "(" + std::to_string(p.dataValue) + ", " + std::to_string(p.value) + ") ";
    return text;
}

}  // namespace harness
