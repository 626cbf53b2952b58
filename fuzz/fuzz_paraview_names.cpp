// Fuzz target for the names in the ParaView script: whatever bytes the script's name and the
// data set's path hold, the script is printable ASCII and line ends, declares UTF-8 on its first
// line and has the tokens of the script for plain names, so a name changes nothing but the text
// inside comments and literals.
// The input: one byte choosing the format, then the script's name, a NUL byte and the path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ParaViewExport.h"
#include "PythonTokens.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The formats whose scripts differ: the path in a comment (a MetaImage copy), in a literal, and
// the raw file of a ".vt" data set in a literal.
const char* const FORMATS[] = {"NIfTI", "MetaImage", "Volume Texture"};

ParaViewData Data(const char* format, const std::string& path)
{
    ParaViewData data;
    data.format = format;
    data.path = path;
    data.rawFile = path + ".raw";
    data.dimensions[0] = 3;
    data.dimensions[1] = 4;
    data.dimensions[2] = 5;
    return data;
}

std::string Script(const char* format, const std::string& scriptPath, const std::string& path)
{
    ParaViewExport result;
    std::string error;
    Check(ExportParaView(Scene(), Data(format, path), scriptPath, &result, &error));
    return result.script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t choice = data[0] % 3;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t split = rest.find('\0');
    const std::string name = rest.substr(0, split);
    const std::string path = split == std::string::npos ? "" : rest.substr(split + 1);

    static std::vector<std::vector<std::string>> benign;
    if (benign.empty())
        for (const char* format : FORMATS)
            benign.push_back(testutil::PythonShape(Script(format, "/out/view.py", "/data/set")));

    // The names stand inside fixed folders, so that an empty one is still a path.
    const std::string script = Script(FORMATS[choice], "/out/" + name, "/data/" + path);
    Check(script.rfind("# -*- coding: utf-8 -*-\n", 0) == 0);
    Check(testutil::IsPrintableAscii(script));
    Check(testutil::PythonShape(script) == benign[choice]);
    return 0;
}
