// Sample types, spacing and finite values: small helpers shared by the image reader and
// the texel fill.
#pragma once

#include <cmath>
#include <cstdint>

#include "ScalarVolume.h"

template <typename T>
struct TypeTag
{
    using Type = T;
};

// Calls f(TypeTag<T>()) with the C++ type of the component type.
template <typename F>
void WithType(ComponentType type, F&& f)
{
    switch (type)
    {
        case ComponentType::UInt8: f(TypeTag<uint8_t>()); return;
        case ComponentType::Int8: f(TypeTag<int8_t>()); return;
        case ComponentType::UInt16: f(TypeTag<uint16_t>()); return;
        case ComponentType::Int16: f(TypeTag<int16_t>()); return;
        case ComponentType::UInt32: f(TypeTag<uint32_t>()); return;
        case ComponentType::Int32: f(TypeTag<int32_t>()); return;
        case ComponentType::Float32: f(TypeTag<float>()); return;
        case ComponentType::Float64: f(TypeTag<double>()); return;
    }
}

// The value when it is finite, otherwise `otherwise`.
inline double FiniteOr(double value, double otherwise)
{
    return std::isfinite(value) ? value : otherwise;
}

// A spacing that can be used: finite and positive, otherwise 1.
inline double Spacing(double value)
{
    return std::isfinite(value) && value > 0.0 ? value : 1.0;
}
