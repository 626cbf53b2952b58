// The ".htf" transfer-function file: the four channels, the gradient curve and the widgets as
// versioned plain text, beside the older ".plot" file of the channels alone.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "DataPresets.h"
#include "TransferHistory.h"

// The first line of every ".htf" file, followed by a space and the version.
constexpr const char* TRANSFER_FILE_MAGIC = "halcosa-transfer-function";
constexpr int TRANSFER_FILE_VERSION = 1;
// Widgets beyond this many in one file are refused.
constexpr int MAX_TRANSFER_FILE_WIDGETS = 256;

// Every outcome of reading a ".htf" file.
enum class TransferFileStatus
{
    Ok,
    NotTransferFile,     // the first line is not TRANSFER_FILE_MAGIC and a version
    VersionUnsupported,  // report.version holds the number read
    LineTooLong,         // beyond MAX_HEADER_LINE_BYTES, or too many blank lines in a row
    UnknownSection,      // report.word holds the word
    BadCount,            // the count after a curve's name is missing, negative or too large
    BadPoint,            // a point line is not "<data value 0..255> <finite value>"
    UnusableCurve,       // report.word's points do not run from 0 to 255 without going back
    MissingChannel,      // report.word is one of the four channels, not in the file
    BadWidget,           // a widget line is not nine numbers in their ranges
    TooManyWidgets,      // more than MAX_TRANSFER_FILE_WIDGETS
};

// Where a read stopped and what its message needs.
struct TransferFileReport
{
    TransferFileStatus status = TransferFileStatus::Ok;
    int line = 0;      // 1-based line of the mistake, 0 for none
    std::string word;  // the section or curve concerned
    long long version = 0;
};

// Reads a ".htf" file: the line "halcosa-transfer-function 1", then sections in any order:
// "red N", "green N", "blue N", "alpha N" and "gradient N", each followed by N lines
// "<data value> <value>" (data values 0..255, the curve usable: see IsUsableChannel), and any
// number of lines "widget <valueMin> <valueMax> <gradientMin> <gradientMax> <red> <green>
// <blue> <opacity> <softness>" (ranges within 0..255, each minimum at most its maximum, the
// rest within 0..1), composited in file order. The four channels are required; a missing
// gradient curve is 1 everywhere. Blank lines, lines starting with '#', CR LF line ends and a
// UTF-8 byte-order mark are accepted; a repeated curve replaces the earlier one. On failure
// *state is untouched; the counts are not trusted for allocation.
TransferFileReport ReadTransferFile(std::istream& in, TransferState* state);
// Writes the state so that ReadTransferFile gives it back exactly (floats in full precision).
void WriteTransferFile(std::ostream& out, const TransferState& state);
// The user's text for a failed read of the file `name`; empty for Ok.
std::string TransferFileMessage(const TransferFileReport& report, const std::string& name);
// Whether the path ends in ".htf" (any case); a name that only starts with a dot has no
// extension.
bool HasTransferFileExtension(const std::string& path);

// Reads the transfer-function file at `path` by its extension: a ".htf" file whole, any other
// as a ".plot" file of the four channels with a neutral classification. False with the user's
// message in *message when the file cannot be opened, is not a regular file or is not a
// transfer function of its kind; *state is then untouched.
bool ReadTransferFunctionFile(const std::string& path, TransferState* state, std::string* message);

// Reads a built-in preset's file and places it on the loaded data: a name ending in ".plot" is
// taken as it is (neutral classification), any other is a ".preset" file placed by PlacePreset
// through the data's value range and its 256 histogram counts, with its gradient curve. False
// with the user's message in *message when the file cannot be opened or is improperly formatted
// (a ".preset" file also without 256 counts); *state is then unspecified.
bool ReadPresetFile(const std::string& path, const DataValueScale& range,
                    const std::vector<unsigned int>& counts, TransferState* state,
                    std::string* message);
