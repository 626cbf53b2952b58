// Line reading for the text formats: lines with a length cap and the UTF-8 byte-order mark.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// The longest header line the ".vt" and ".plot" readers take, in bytes without the line end.
constexpr size_t MAX_HEADER_LINE_BYTES = 64 * 1024;
// The most comment or blank lines a reader skips in a row before it gives up on the file.
constexpr size_t MAX_SKIPPED_LINES = 4096;

enum class LineStatus
{
    Line,     // *line holds the line without its '\n' (the last line may lack one)
    End,      // nothing was left: *line is empty, the stream has eofbit and failbit
    TooLong,  // more than maxBytes before the '\n': the stream has failbit and has consumed
              // maxBytes + 1 bytes of the line, no more
};

// As std::getline with '\n', reading at most maxBytes + 1 bytes of a line, so that an endless
// line costs neither unbounded memory nor unbounded reading.
LineStatus ReadLine(std::istream& in, std::string* line, size_t maxBytes = MAX_HEADER_LINE_BYTES);

// Drops a UTF-8 byte-order mark (EF BB BF) from the start of a first line.
void StripByteOrderMark(std::string* firstLine);
