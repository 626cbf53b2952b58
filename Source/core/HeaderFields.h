// The text and byte fields shared by the parsers of volume image headers (ImageHeader.cpp,
// NiftiHeader.cpp): words, integers, sizes and values of a byte order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImageHeaderTypes.h"

namespace header_fields
{

std::string Lower(std::string text);
bool EndsWith(const std::string& text, const std::string& end);
std::string Trim(const std::string& text);
// The words of the text, split at white space.
std::vector<std::string> Words(const std::string& text);
// A whole decimal integer (optional sign), nothing else.
bool ParseInteger(const std::string& word, int64_t* value);
// Multiplies the positive sizes and the bytes of a sample; 0 when any is not positive or the
// product passes 2^62.
uint64_t ProductBytes(const std::vector<int64_t>& sizes, uint64_t sampleBytes);
// Sets the refusal when a size is negative.
void RefuseNegativeSizes(ImageHeader* header);

// A value of T at byte `at`, its bytes reversed when swap is set.
template <typename T>
T Read(const uint8_t* bytes, size_t at, bool swap)
{
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    if (swap)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof value);
        std::reverse(raw, raw + sizeof(T));
        std::memcpy(&value, raw, sizeof value);
    }
    return value;
}

}  // namespace header_fields
