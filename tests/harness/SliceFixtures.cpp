// Fixtures of the slice-view tests.
#include "SliceFixtures.h"

#include <fstream>

#include "Harness.h"
#include "SliceView.h"

namespace harness
{

// Writes a volume as a raw byte file beside a text description that names it, and turns a slice
// pixel into a screen position through FitSlice.
std::string WriteVolumeTexture(const std::string& name, uint32_t w, uint32_t h, uint32_t d,
                               uint8_t (*value)(uint32_t x, uint32_t y, uint32_t z))
{
    const std::string folder = TempDir();
    std::ofstream raw(folder + "/" + name + ".raw", std::ios::binary);
    // x runs fastest, then y, then z: in a 4 x 3 x 2 volume, sample (1, 2, 1) is byte 12 + 2 * 4 +
    // 1 = 21.
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                raw.put(static_cast<char>(value(x, y, z)));
    std::ofstream description(folder + "/" + name + ".vt");
    description << "1\n" << w << " " << h << " " << d << " 1\nRAW " << name << ".raw\n";
    return folder + "/" + name + ".vt";
}

wxPoint SlicePixelOnScreen(SliceView* view, uint32_t column, uint32_t row)
{
    const wxSize size = view->GetClientSize();
    const SliceFit fit = FitSlice(view->Frame(), size.x, size.y);
    // Adding half a pixel hits the centre: with left 10 and pixelWidth 4, column 2 gives 10 + 2.5
    // * 4 = 20.
    return view->GetScreenPosition() +
           wxPoint(static_cast<int>(fit.left + (column + 0.5) * fit.pixelWidth),
                   static_cast<int>(fit.top + (row + 0.5) * fit.pixelHeight));
}

}  // namespace harness
