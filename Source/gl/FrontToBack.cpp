// Front-to-back compositing: the premultiplying shader, the opacity marking between batches of
// slices and the background added under the planes.
#include "FrontToBack.h"

#include <algorithm>
#include <cmath>

#include "Cube.h"
#include "TextureUnits.h"

namespace
{

// The texture unit of the opacity copy; the slices' programs use units 0 to 2.

// A quad over the whole viewport in clip coordinates, its texture coordinates spanning [0, 1].
const char* const QUAD_VERTEX_SOURCE =
    "void main(){\tgl_TexCoord[0] = vec4(0.5 * gl_Vertex.xy + 0.5, 0.0, 1.0);\t"
    "gl_FrontColor = gl_Color;\tgl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);}";

// Keeps the fragments of opaque pixels; the colour is written nowhere (the colour mask is off)
// but must pass the alpha test of the slices.
const char* const MARK_FRAGMENT_SOURCE =
    "uniform sampler2D opacity;uniform float threshold;void main(){\t"
    "if (texture2D(opacity, gl_TexCoord[0].xy).a <= threshold) discard;\t"
    "gl_FragColor = vec4(1.0);}";

const char* const FILL_FRAGMENT_SOURCE = "void main(){\tgl_FragColor = gl_Color;}";

// The window rectangle (in pixels, clipped to the viewport) that the vertices `indices[0..count)`
// cover, for the current model-view and projection matrices; the whole viewport where a vertex
// lies behind the eye. Empty (x0 >= x1) for no vertices.
using WindowRect = FrontToBackCompositor::WindowRect;

WindowRect SlicesRect(const SliceVertex* vertices, const uint16_t* indices, int count,
                      const float* mvp, const GLint* viewport)
{
    float lo[2] = {1.0f, 1.0f}, hi[2] = {-1.0f, -1.0f};
    bool behind = false;
    for (int i = 0; i < count; ++i)
    {
        const float* p = vertices[indices[i]].position;
        float c[4];
        for (int r = 0; r < 4; ++r)
            c[r] = mvp[r] * p[0] + mvp[4 + r] * p[1] + mvp[8 + r] * p[2] + mvp[12 + r];
        if (c[3] <= 1e-6f)
        {
            behind = true;
            break;
        }
        for (int k = 0; k < 2; ++k)
        {
            const float ndc = c[k] / c[3];
            lo[k] = i == 0 ? ndc : std::min(lo[k], ndc);
            hi[k] = i == 0 ? ndc : std::max(hi[k], ndc);
        }
    }
    if (behind)
        return {viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]};
    if (count == 0)
        return {0, 0, 0, 0};
    // A pixel's centre inside a triangle: a pixel more on each side covers any rounding.
    auto toPixel = [&](float ndc, int k, float grow) {
        const float x = viewport[k] + 0.5f * (ndc + 1.0f) * viewport[2 + k] + grow;
        const float clamped =
            std::clamp(x, float(viewport[k]), float(viewport[k] + viewport[2 + k]));
        return static_cast<int>(grow < 0.0f ? std::floor(clamped) : std::ceil(clamped));
    };
    return {toPixel(lo[0], 0, -1.0f), toPixel(lo[1], 1, -1.0f), toPixel(hi[0], 0, 1.0f),
            toPixel(hi[1], 1, 1.0f)};
}

void DrawViewportQuad()
{
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

}  // namespace

std::string FrontToBackFragmentSource(const char* source)
{
    // The original main becomes a function; its gl_FragColor is read back (a fragment shader may
    // read what it wrote there).
    return std::string("#define main ShadeSlice\n") + source +
           "\n#undef main\n"
           "void main(){\tShadeSlice();\tvec4 c = clamp(gl_FragColor, 0.0, 1.0);\t"
           "gl_FragColor = vec4(c.rgb * c.a, c.a);}";
}

// ---------------------------------------------------------------------------
// SamplesCounter
// ---------------------------------------------------------------------------

SamplesCounter::~SamplesCounter()
{
    if (query != 0)
        glDeleteQueries(1, &query);
}

void SamplesCounter::Begin()
{
    if (query == 0)
        glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
}

void SamplesCounter::End()
{
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    total += samples;
}

// ---------------------------------------------------------------------------
// FrontToBackCompositor
// ---------------------------------------------------------------------------

FrontToBackCompositor::~FrontToBackCompositor()
{
    Release();
}

void FrontToBackCompositor::Release()
{
    if (opacityTexture != 0)
        glDeleteTextures(1, &opacityTexture);
    opacityTexture = 0;
    textureWidth = 0;
    textureHeight = 0;
}

bool FrontToBackCompositor::CanComposite()
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0)
        return false;
    GLint alphaBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Under 32 bits a channel, the many small additions behind the front's large sum round away
    // (half floats lose a few levels over a few hundred planes): back to front rounds better.
    return alphaBits >= 32 && stencilBits > 0;
}

bool FrontToBackCompositor::BuildPrograms()
{
    if (!programsTried)
    {
        programsTried = true;
        programsStatus = markProgram.BuildFromSources(QUAD_VERTEX_SOURCE, MARK_FRAGMENT_SOURCE);
        if (programsStatus)
            programsStatus = fillProgram.BuildFromSources(QUAD_VERTEX_SOURCE, FILL_FRAGMENT_SOURCE);
        programsReady = programsStatus.ok;
        if (programsReady)
        {
            markProgram.SetUniform1i(UnitIndex(TextureUnit::Opacity), "opacity");
            markProgram.SetUniform1f(FRONT_TO_BACK_OPAQUE_ALPHA, "threshold");
        }
    }
    return programsReady;
}

bool FrontToBackCompositor::Begin()
{
    if (!BuildPrograms())
        return false;
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);

    glEnable(GL_BLEND);
    // Under: colour += (1 - accumulated alpha) * premultiplied colour, and alike for alpha.
    glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Nothing written: the stencil test can then come before the fragment shader even with
    // the alpha test on.
    glStencilMask(0);
    return true;
}

void FrontToBackCompositor::DrawSlices(const SliceVertex* vertices,
                                       const std::vector<uint16_t>& indices,
                                       const std::vector<int>& batchStarts, bool terminate,
                                       SamplesCounter* counter)
{
    const size_t batches = batchStarts.empty() ? 0 : batchStarts.size() - 1;
    // The window rectangle of the slices after each batch: a marking needs to look no further
    // (marking there or not changes no pixel, so the picture stays the same whatever the
    // slices were cut at).
    remainingRects.assign(batches, {0, 0, 0, 0});
    if (terminate && batches > 1)
    {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        float modelView[16], projection[16], mvp[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += projection[4 * k + r] * modelView[4 * c + k];
                mvp[4 * c + r] = sum;
            }
        WindowRect behind{0, 0, 0, 0};
        for (size_t b = batches; b-- > 1;)
        {
            const WindowRect own =
                SlicesRect(vertices, indices.data() + batchStarts[b],
                           batchStarts[b + 1] - batchStarts[b], mvp, viewport);
            if (own.x0 < own.x1 && own.y0 < own.y1)
                behind = behind.x0 < behind.x1 ? WindowRect{std::min(behind.x0, own.x0),
                                                            std::min(behind.y0, own.y0),
                                                            std::max(behind.x1, own.x1),
                                                            std::max(behind.y1, own.y1)}
                                               : own;
            remainingRects[b - 1] = behind;
        }
    }
    for (size_t b = 0; b < batches; ++b)
    {
        const int first = batchStarts[b];
        const int count = batchStarts[b + 1] - first;
        if (count <= 0)
            continue;
        if (counter)
            counter->Begin();
        Cube::DrawSlices(vertices, indices.data() + first, count);
        if (counter)
            counter->End();
        const WindowRect& rect = remainingRects[b];
        if (terminate && b + 1 < batches && rect.x0 < rect.x1 && rect.y0 < rect.y1)
            MarkOpaque(rect);
    }
}

void FrontToBackCompositor::MarkOpaque(const WindowRect& rect)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glActiveTexture(UnitEnum(TextureUnit::Opacity));
    if (opacityTexture == 0 || textureWidth != viewport[2] || textureHeight != viewport[3])
    {
        if (opacityTexture != 0)
            glDeleteTextures(1, &opacityTexture);
        glGenTextures(1, &opacityTexture);
        glBindTexture(GL_TEXTURE_2D, opacityTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, viewport[2], viewport[3], 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, nullptr);
        textureWidth = viewport[2];
        textureHeight = viewport[3];
    }
    glBindTexture(GL_TEXTURE_2D, opacityTexture);
    // Only the rectangle the slices still to come cover is copied and marked.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint scissor[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, rect.x0 - viewport[0], rect.y0 - viewport[1], rect.x0,
                        rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);

    markProgram.Bind();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawViewportQuad();
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilMask(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissored)
        glDisable(GL_SCISSOR_TEST);

    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(static_cast<GLuint>(program));
    ++markCount;
}

void FrontToBackCompositor::End(const Color& background)
{
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    // The background behind what the planes left transparent; the alpha stays the planes'.
    glBlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    fillProgram.Bind();
    glColor4f(background.r, background.g, background.b, 1.0f);
    DrawViewportQuad();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ShaderProgram::Unbind();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
