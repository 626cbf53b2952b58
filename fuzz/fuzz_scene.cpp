// Fuzz target for the scene file reader: whatever the bytes, reading never crashes or throws,
// a refused text leaves the scene untouched with a message, and an accepted scene is written
// again into a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SceneFile.h"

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
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string scenePath = "/scenes/view.scene";
    Scene scene;
    scene.width = 77;  // a mark that a refusal must leave as it is
    std::string error;
    if (!ParseScene(text, scenePath, &scene, &error))
    {
        Check(!error.empty());
        Check(scene.width == 77);
        return 0;
    }
    Check(!scene.dataSet.empty());
    for (const std::vector<PlotPoint>* channel :
         {&scene.transfer.red, &scene.transfer.green, &scene.transfer.blue, &scene.transfer.alpha})
        Check(IsUsableChannel(*channel));

    std::string written;
    Check(WriteScene(scene, scenePath, &written, &error));
    Scene again;
    Check(ParseScene(written, scenePath, &again, &error));
    std::string rewritten;
    Check(WriteScene(again, scenePath, &rewritten, &error));
    Check(written == rewritten);
    return 0;
}
