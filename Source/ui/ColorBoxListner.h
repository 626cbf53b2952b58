// The interface through which a colour swatch reports a newly chosen colour.
#pragma once

#include "MathCommon.h"

class ColorBox;

// Told when a swatch's colour changed, with the swatch (to tell swatches apart) and its new
// colour. Not deleted through this interface.
class ColorBoxListner
{
public:
    virtual void OnColorChanged(const ColorBox* box, const Color& color) = 0;

protected:
    ~ColorBoxListner() = default;
};
