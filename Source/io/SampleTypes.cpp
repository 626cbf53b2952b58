// Sample types: their sizes and names.
#include "SampleTypes.h"

size_t ComponentSize(ComponentType type)
{
    switch (type)
    {
        case ComponentType::UInt8:
        case ComponentType::Int8: return 1;
        case ComponentType::UInt16:
        case ComponentType::Int16: return 2;
        case ComponentType::UInt32:
        case ComponentType::Int32:
        case ComponentType::Float32: return 4;
        case ComponentType::Float64: return 8;
    }
    return 1;
}

const char* ComponentTypeName(ComponentType type)
{
    switch (type)
    {
        case ComponentType::UInt8: return "uint8";
        case ComponentType::Int8: return "int8";
        case ComponentType::UInt16: return "uint16";
        case ComponentType::Int16: return "int16";
        case ComponentType::UInt32: return "uint32";
        case ComponentType::Int32: return "int32";
        case ComponentType::Float32: return "float32";
        case ComponentType::Float64: return "float64";
    }
    return "unknown";
}
