// The classification by value and gradient magnitude on the GPU: its two-dimensional table, the
// texture's magnitudes and the classified programs, made only while the classification is not
// neutral.
#pragma once

#include "Classification.h"
#include "ClassificationTexture.h"
#include "ProgramCache.h"
#include "Status.h"
#include "TransferFunctionTexture.h"
#include "VolumeTexture.h"

class ClassificationTables
{
public:
    // Makes or drops the table and the magnitude texture for the classification and the
    // current one-dimensional table. Ok, with a message when the magnitudes cannot be had
    // (the frames then stay by value) or a classified program did not build. *changed tells
    // whether the frames went from classified to not or back.
    Status Apply(const Classification& classification, VolumeTexture* volume,
                 const TransferFunctionTexture& transfer, ProgramCache* programs, bool* changed);
    // Frames are drawn with the two-dimensional table now.
    bool IsClassified() const { return classified; }
    ClassificationTexture& Texture() { return texture; }
    const ClassificationTexture& Texture() const { return texture; }

private:
    bool classified = false;
    ClassificationTexture texture;
};
