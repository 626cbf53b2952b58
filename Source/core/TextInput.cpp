// Line reading for the text formats: lines with a length cap and the UTF-8 byte-order mark.
#include "TextInput.h"

// Pulls bytes straight from the stream buffer and sets the stream's state bits itself, leaving any
// byte-order mark for StripByteOrderMark.
LineStatus ReadLine(std::istream& in, std::string* line, size_t maxBytes)
{
    line->clear();
    // The true keeps leading whitespace, which the sentry would otherwise skip along with blank
    // lines.
    const std::istream::sentry ready(in, true);
    if (!ready)
    {
        in.setstate(std::ios::failbit);
        return LineStatus::End;
    }
    std::streambuf* buffer = in.rdbuf();
    bool extracted = false;
    for (;;)
    {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
        {
            in.setstate(extracted ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
            return extracted ? LineStatus::Line : LineStatus::End;
        }
        extracted = true;
        if (c == '\n')
            return LineStatus::Line;
        // Tested after '\n', so with maxBytes 3 "abc\n" passes and "abcd" fails at 'd'.
        if (line->size() == maxBytes)
        {
            in.setstate(std::ios::failbit);
            return LineStatus::TooLong;
        }
        line->push_back(static_cast<char>(c));
    }
}

void StripByteOrderMark(std::string* firstLine)
{
    // A line shorter than three bytes compares unequal and stays as is.
    if (firstLine->compare(0, 3, "\xEF\xBB\xBF") == 0)
        firstLine->erase(0, 3);
}
