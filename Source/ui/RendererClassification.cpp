// The renderer's classification by value and gradient magnitude: its programs, its table and
// the magnitude texture, made only while the classification is not neutral.
#include "HalcosaRenderer.h"

#include "ErrorMessage.h"

namespace
{

constexpr int CLASSIFICATION_UNIT = CLASSIFICATION_UNIT_INDEX;
constexpr int MAGNITUDE_UNIT = MAGNITUDE_UNIT_INDEX;

}  // namespace

void HalcosaRenderer::BuildClassifiedPrograms()
{
    if (classifiedProgram.ProgramName() != 0)
        return;
    classifiedProgram.BuildFromSources(VERTEX_SOURCE, CLASSIFIED_FRAGMENT_SOURCE);
    classifiedUnderProgram.BuildFromSources(
        VERTEX_SOURCE, FrontToBackFragmentSource(CLASSIFIED_FRAGMENT_SOURCE).c_str());
    for (ShaderProgram* p : {&classifiedProgram, &classifiedUnderProgram})
    {
        p->SetUniform1i(0, "volTex");
        p->SetUniform1i(CLASSIFICATION_UNIT, "classTable");
        p->SetUniform1i(MAGNITUDE_UNIT, "magTex");
        p->SetUniform3f(0.1f, 0.1f, 0.1f, "Ambient");
    }
}

bool HalcosaRenderer::AcceptClassification(const Classification& newClassification)
{
    if (!IsUsableChannel(newClassification.gradient))
    {
        ShowError("The gradient curve cannot be used: it is empty, does not span the magnitudes "
                  "0 to 255 or goes back in magnitude.");
        return false;
    }
    classification = newClassification;
    return true;
}

bool HalcosaRenderer::SetClassification(const Classification& newClassification)
{
    if (!AcceptClassification(newClassification))
        return false;
    ApplyClassification();
    UpdateVisibleBox();
    NoteInput();
    return true;
}

void HalcosaRenderer::OnClassificationChanged(const Classification& changed)
{
    if (changed != classification)
        AcceptClassification(changed);
}

void HalcosaRenderer::ApplyClassification()
{
    const bool wasClassified = classified;
    classified = false;
    const float* table = transferTexture.GetTable();
    const bool wanted = !IsNeutral(classification) && table != nullptr;
    // Magnitudes are known only for a loaded data set; without them the frames stay by value.
    if (wanted && volumeTexture.SetMagnitudeTexture(true))
    {
        BuildClassifiedPrograms();
        classified = classTexture.Build(table, classification);
    }
    if (!classified)
    {
        classTexture.Release();
        volumeTexture.SetMagnitudeTexture(false);
    }
    // Pre-integration's bricks are grown for it; both ways the picture stays right.
    if (wasClassified != classified)
        framePolicy.NoteChange();
}

void HalcosaRenderer::BindClassification()
{
    classTexture.SetOpacityExponent(transferTexture.GetOpacityExponent());
    classTexture.Bind(CLASSIFICATION_UNIT);
    volumeTexture.BindMagnitudes(MAGNITUDE_UNIT);
}

void HalcosaRenderer::UnbindClassification()
{
    volumeTexture.UnbindMagnitudes();
    classTexture.Unbind();
}
