// The text and byte fields shared by the parsers of volume image headers.
#include "HeaderFields.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace
{

std::string SizeText(const std::vector<int64_t>& sizes)
{
    std::string text;
    for (size_t i = 0; i < sizes.size(); ++i)
        text += (i == 0 ? "" : " x ") + std::to_string(sizes[i]);
    return text;
}

}  // namespace

namespace header_fields
{

std::string Lower(std::string text)
{
    // The cast keeps bytes above 127 from reaching std::tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test must come first: the unsigned subtraction would wrap for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t begin = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // White space at the end of the text leaves i equal to begin, and no empty word is added.
        if (i > begin)
            words.push_back(text.substr(begin, i - begin));
    }
    return words;
}

// A whole decimal integer (optional sign), nothing else.
bool ParseInteger(const std::string& word, int64_t* value)
{
    if (word.empty() || word.size() > 19)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    // A word such as "12abc" stops strtoll at the 'a', short of the end. 9999999999999999999
    // passes the length test with its 19 digits but sets errno to ERANGE. Either way *value stays
    // as it was.
    if (errno != 0 || end != word.c_str() + word.size())
        return false;
    *value = parsed;
    return true;
}

// Multiplies the positive sizes and the bytes of a sample; 0 when any is not positive or the
// product passes 2^62.
uint64_t ProductBytes(const std::vector<int64_t>& sizes, uint64_t sampleBytes)
{
    if (sizes.empty() || sampleBytes == 0)
        return 0;
    const uint64_t limit = uint64_t(1) << 62;
    uint64_t product = sampleBytes;
    for (int64_t n : sizes)
    {
        // Dividing the limit first means the multiplication below cannot overflow, and product is
        // never 0 here. Sizes 512 x 512 x 100 at 2 bytes give 52428800.
        if (n <= 0 || uint64_t(n) > limit / product)
            return 0;
        product *= uint64_t(n);
    }
    return product;
}

void RefuseNegativeSizes(ImageHeader* header)
{
    // A size of 0 passes here and only makes ProductBytes return 0.
    for (int64_t n : header->sizes)
        if (n < 0)
        {
            header->refusal =
                "could not be read: its header gives an impossible size (" + SizeText(header->sizes) + ")";
            return;
        }
}

}  // namespace header_fields
