// Fuzz target for the ".htf" reader: whatever the bytes, reading stays in bounds, a refused
// file leaves the state alone and has a message, and an accepted file has usable curves, widgets
// in their ranges and reads back exactly after writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "TransferFile.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TransferState state;
    const TransferState untouched = state;
    const TransferFileReport report = ReadTransferFile(in, &state);
    if (report.status != TransferFileStatus::Ok)
    {
        Check(state == untouched);
        Check(!TransferFileMessage(report, "fuzz.htf").empty());
        return 0;
    }
    for (const auto* curve : {&state.channels.red, &state.channels.green, &state.channels.blue,
                              &state.channels.alpha, &state.classification.gradient})
        Check(IsUsableChannel(*curve));
    Check(state.classification.widgets.size() <= size_t(MAX_TRANSFER_FILE_WIDGETS));
    for (const ClassWidget& w : state.classification.widgets)
        Check(w.valueMin <= w.valueMax && w.gradientMin <= w.gradientMax && w.opacity >= 0.0f &&
              w.opacity <= 1.0f);
    // The table over value and magnitude can be built from any accepted file.
    std::vector<float> table(4 * 256), classified(4 * CLASSIFICATION_TABLE_SIZE);
    Check(BuildTransferTable(state.channels.red, state.channels.green, state.channels.blue,
                             state.channels.alpha, table.data()));
    Check(BuildClassificationTable(table.data(), state.classification, classified.data()));

    std::ostringstream out;
    WriteTransferFile(out, state);
    std::istringstream again(out.str());
    TransferState reread;
    Check(ReadTransferFile(again, &reread).status == TransferFileStatus::Ok);
    Check(reread == state);
    return 0;
}
