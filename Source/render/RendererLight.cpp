// The canvas's light: its settings and the uniforms the volume's shaders get from it.
#include "HalcosaRenderer.h"

void HalcosaRenderer::SetLight(const LightSettings& settings)
{
    const LightSettings clamped = ClampLight(settings);
    if (clamped == light)
        return;
    light = clamped;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetLightUniforms(ShaderProgram* program) const
{
    // The light that follows the view turns with the camera, so it is worked out per frame.
    const Vector3 direction = LightInVolume(light, camera);
    const Vector3 half = HalfVector(direction, camera);
    program->SetUniform3f(direction.x, direction.y, direction.z, "LDir");
    program->SetUniform3f(lightColor.r * light.diffuse, lightColor.g * light.diffuse,
                          lightColor.b * light.diffuse, "LDiffuse");
    program->SetUniform3f(light.ambient, light.ambient, light.ambient, "Ambient");
    program->SetUniform3f(lightColor.r * light.specular, lightColor.g * light.specular,
                          lightColor.b * light.specular, "LSpecular");
    program->SetUniform3f(half.x, half.y, half.z, "HalfDir");
    program->SetUniform1f(light.shininess, "Shininess");
}
