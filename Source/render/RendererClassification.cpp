// The renderer's classification by value and gradient magnitude: its programs, its table and
// the magnitude texture, made only while the classification is not neutral.
#include "HalcosaRenderer.h"

namespace
{

}  // namespace

Status HalcosaRenderer::BuildClassifiedPrograms()
{
    Status status = programs.Build({ProgramPass::BackToFront, ProgramLookup::Classified});
    status.Add(programs.Build({ProgramPass::FrontToBack, ProgramLookup::Classified}));
    return status;
}

Status HalcosaRenderer::AcceptClassification(const Classification& newClassification)
{
    if (!IsUsableChannel(newClassification.gradient))
        return Status::Failed(
            "The gradient curve cannot be used: it is empty, does not span the magnitudes "
            "0 to 255 or goes back in magnitude.");
    classification = newClassification;
    return Status::Ok();
}

Status HalcosaRenderer::SetClassification(const Classification& newClassification)
{
    Status status = AcceptClassification(newClassification);
    if (!status)
        return status;
    status = ApplyClassification();
    UpdateVisibleBox();
    NoteInput();
    return status;
}

Status HalcosaRenderer::StageClassification(const Classification& changed)
{
    if (changed != classification)
        return AcceptClassification(changed);
    return Status::Ok();
}

Status HalcosaRenderer::ApplyClassification()
{
    const bool wasClassified = classified;
    classified = false;
    const float* table = transferTexture.GetTable();
    const bool wanted = !IsNeutral(classification) && table != nullptr;
    // Magnitudes are known only for a loaded data set; without them the frames stay by value,
    // and where the graphics memory refused them the status says so.
    Status status;
    if (wanted)
    {
        const Status magnitudes = volumeTexture.SetMagnitudeTexture(true);
        if (magnitudes)
        {
            status.Add(BuildClassifiedPrograms());
            status.ok = true;
            classified = classTexture.Build(table, classification);
        }
        else
            status.message = magnitudes.message;
    }
    if (!classified)
    {
        classTexture.Release();
        volumeTexture.SetMagnitudeTexture(false);
    }
    // Pre-integration's bricks are grown for it; both ways the picture stays right.
    if (wasClassified != classified)
        framePolicy.NoteChange();
    return status;
}

void HalcosaRenderer::BindClassification()
{
    classTexture.SetOpacityExponent(transferTexture.GetOpacityExponent());
    classTexture.Bind(UnitIndex(TextureUnit::Classification));
    volumeTexture.BindMagnitudes(UnitIndex(TextureUnit::Magnitudes));
}

void HalcosaRenderer::UnbindClassification()
{
    volumeTexture.UnbindMagnitudes();
    classTexture.Unbind();
}
