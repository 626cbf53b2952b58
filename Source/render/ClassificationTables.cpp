// The classification's table, magnitudes and programs.
#include "ClassificationTables.h"

Status ClassificationTables::Apply(const Classification& classification, VolumeTexture* volume,
                                   const TransferFunctionTexture& transfer,
                                   ProgramCache* programs, bool* changed)
{
    const bool wasClassified = classified;
    classified = false;
    const float* table = transfer.GetTable();
    const bool wanted = !IsNeutral(classification) && table != nullptr;
    // Magnitudes are known only for a loaded data set; without them the frames stay by value,
    // and where the graphics memory refused them the status says so.
    Status status;
    if (wanted)
    {
        const Status magnitudes = volume->SetMagnitudeTexture(true);
        if (magnitudes)
        {
            status.Add(programs->Build({ProgramPass::BackToFront, ProgramLookup::Classified}));
            status.Add(programs->Build({ProgramPass::FrontToBack, ProgramLookup::Classified}));
            status.ok = true;
            classified = texture.Build(table, classification);
        }
        else
            status.message = magnitudes.message;
    }
    if (!classified)
    {
        texture.Release();
        volume->SetMagnitudeTexture(false);
    }
    *changed = wasClassified != classified;
    return status;
}
