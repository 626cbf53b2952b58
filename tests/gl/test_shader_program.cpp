// The GLSL program: builds from sources and files, the driver's log in one box on failure,
// uniforms read back from GL, the current program after the setters, and object clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorMessage.h"
#include "Harness.h"
#include "ShaderProgram.h"

namespace
{

// The renderer's two sources (one line each, tab-separated statements).
const char* VERTEX =
    "void main(){\tgl_TexCoord[0] = gl_MultiTexCoord0;\tgl_Position = ftransform();}";
// The pieces join into one line with no line feed, so the remarks inside must be block comments; a
// // remark would run to the end of the source and swallow the code. All five uniforms feed
// gl_FragColor, which keeps them active after linking and lets a test read them back.
const char* FRAGMENT =
    "uniform sampler1D transferFunc;uniform sampler3D volTex;uniform vec3 Ambient;/* Light vector "
    "*/"
    "uniform vec3 LDir;/* Light diffuse */uniform vec3 LDiffuse;void main(){\tvec4 tex = "
    "texture3D(volTex, gl_TexCoord[0].xyz);\t/* Unbias the normal vector */\tvec3 n = normalize( "
    "vec3(tex.gba) - 0.5 );\t/* Samples the transfer function */\tvec4 trans = "
    "texture1D(transferFunc, tex.r);\t/* Computes diffuse ligting using the RGB color data from "
    "the transfer function */\tvec3 diffuse = Ambient + LDiffuse * vec3(trans.rgb) * dot(n, "
    "LDir);\tgl_FragColor = vec4(diffuse, trans.a);}";
// Fails at compile time, because the identifier is declared nowhere.
const char* BROKEN_VERTEX = "void main(){ gl_Position = undeclaredThing; }";
// Fails at compile time on the syntax error after the plus sign.
const char* BROKEN_FRAGMENT = "void main(){ gl_FragColor = vec4(1.0) +; }";
// Compiles, but the linker finds no body for f.
const char* UNLINKABLE_VERTEX = "void f();void main(){ f(); gl_Position = ftransform(); }";
// One float and one int uniform, for the two scalar setters. Both reach gl_FragColor, since the
// linker may drop a uniform that has no effect, and its location would then be -1.
const char* FLAT_FRAGMENT = "uniform float Gain;uniform int Index;void main(){ gl_FragColor = "
                            "vec4(Gain, float(Index), 0.0, 1.0); }";

// Reads a shader's compile log straight from GL, so a test can compare a box with whatever text
// the driver at hand produces. The object must still exist, which is why failed builds have to
// keep it.
std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL reports a length of 0 when there is no log. The extra byte keeps the buffer non-empty and
    // terminated in that case, so the result is an empty string.
    std::vector<char> log(length + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.data();
}

// The link log belongs to the program object and is separate from the compile logs of its shaders,
// so it needs its own queries.
std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(length + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.data();
}

// Starts at -1 because a failed query leaves the variable untouched, and -1 cannot be mistaken for
// a real count.
int AttachedShaders(GLuint program)
{
    GLint count = -1;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    return count;
}

// Returns 0 when no program is in use. It is signed because glGetIntegerv writes a GLint, so
// callers cast program names before comparing.
GLint CurrentProgram()
{
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    return current;
}

// GL can hold several error flags, and glGetError clears one per call, so one call might not be
// enough. Errors left over from an earlier test would otherwise be blamed on this one in TearDown.
void DrainGLErrors()
{
    while (glGetError() != GL_NO_ERROR)
    {
    }
}

// Brackets a test between an emptied error queue and a final error check, so a GL error raised in
// a test body fails that test even if the body does not look for it.
class ShaderProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The context must be current before the first GL call, which is already the one in
        // DrainGLErrors.
        harness::GLWindow::Get().MakeCurrent();
        DrainGLErrors();
    }
    // Runs after the test body has returned, also when an ASSERT ended it early. The ShaderProgram
    // locals are destroyed by then, so GL errors from their clean-up are caught as well.
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

}  // namespace

TEST_F(ShaderProgramTest, RendererSourcesBuildWithBothStagesAndNoBox)
{
    harness::ModalRecorder recorder;
    ShaderProgram program;
    EXPECT_EQ(program.ProgramName(), 0u);
    ASSERT_TRUE(ShowStatus(program.BuildFromSources(VERTEX, FRAGMENT)));
    EXPECT_TRUE(recorder.Records().empty());
    EXPECT_NE(program.Vertex().Name(), 0u);
    EXPECT_NE(program.Fragment().Name(), 0u);
    // An assertion rather than an expectation, since the queries and the binding below make no
    // sense with name 0.
    ASSERT_NE(program.ProgramName(), 0u);
    EXPECT_EQ(AttachedShaders(program.ProgramName()), 2);

    program.Bind();
    EXPECT_EQ(CurrentProgram(), GLint(program.ProgramName()));
    ShaderProgram::Unbind();
    EXPECT_EQ(CurrentProgram(), 0);
}

TEST_F(ShaderProgramTest, FailedBuildsShowTheDriverLogOnceAndKeepWhatWasMade)
{
    // The three flags say which names must be non-zero after the failure. A build goes vertex,
    // fragment, program and stops at the first error: a broken vertex source leaves the fragment
    // shader unmade, and a broken fragment source leaves the program unmade. The object that
    // failed is kept in all four cases.
    struct Case
    {
        const char* name;
        const char* vertex;
        const char* fragment;
        bool vertexMade, fragmentMade, programMade;
        char logOf;  // 'v', 'f' or 'p'
    } cases[] = {
        {"vertex does not compile", BROKEN_VERTEX, FRAGMENT, true, false, false, 'v'},
        {"fragment does not compile", VERTEX, BROKEN_FRAGMENT, true, true, false, 'f'},
        {"fragment alone does not compile", nullptr, BROKEN_FRAGMENT, false, true, false, 'f'},
        {"does not link", UNLINKABLE_VERTEX, FRAGMENT, true, true, true, 'p'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        harness::ModalRecorder recorder;
        ShaderProgram program;
        EXPECT_FALSE(ShowStatus(program.BuildFromSources(c.vertex, c.fragment)));
        EXPECT_EQ(program.Vertex().Name() != 0, c.vertexMade);
        EXPECT_EQ(program.Fragment().Name() != 0, c.fragmentMade);
        EXPECT_EQ(program.ProgramName() != 0, c.programMade);
        // Fetches the log from the object that failed. The conditional operator evaluates just the
        // chosen branch, so objects that were not made are not queried.
        const std::string log = c.logOf == 'v'   ? ShaderLog(program.Vertex().Name())
                                : c.logOf == 'f' ? ShaderLog(program.Fragment().Name())
                                                 : ProgramLog(program.ProgramName());
        // With an empty log the comparison below would also accept a box without text.
        EXPECT_FALSE(log.empty());
        // Must hold before Records()[0] is read; a failure here ends the whole test, not just this
        // case.
        ASSERT_EQ(recorder.Records().size(), 1u);
        EXPECT_EQ(recorder.Records()[0].title, "ERROR");
        EXPECT_EQ(recorder.ErrorMessages(), std::vector<std::string>{log});
        // Uniforms of a program that did not link are skipped without a GL error.
        program.SetUniform1f(1.0f, "Gain");
        EXPECT_EQ(CurrentProgram(), 0);
    }
}

TEST_F(ShaderProgramTest, NullSources)
{
    harness::ModalRecorder recorder;
    {
        ShaderProgram program;
        // Having no source at all is a failure without text: the status is false, yet no box
        // appears, as the check at the end of the test confirms.
        EXPECT_FALSE(ShowStatus(program.BuildFromSources(nullptr, nullptr)));
        EXPECT_FALSE(ShowStatus(program.BuildFromFiles(nullptr, nullptr)));
        EXPECT_EQ(program.Vertex().Name(), 0u);
        EXPECT_EQ(program.Fragment().Name(), 0u);
        EXPECT_EQ(program.ProgramName(), 0u);
        // Nothing built: binding selects fixed-function drawing, setters do nothing.
        program.Bind();
        EXPECT_EQ(CurrentProgram(), 0);
        program.SetUniform3f(1.0f, 2.0f, 3.0f, "LDir");
        VertexShader stage;
        EXPECT_FALSE(ShowStatus(stage.Compile(nullptr)));
        EXPECT_EQ(stage.Name(), 0u);
    }
    {
        ShaderProgram program;
        // A missing fragment source alone is no error. The program links with the vertex stage and
        // leaves the fragment name at 0.
        ASSERT_TRUE(ShowStatus(program.BuildFromSources(VERTEX, nullptr)));
        EXPECT_EQ(program.Fragment().Name(), 0u);
        EXPECT_EQ(AttachedShaders(program.ProgramName()), 1);
    }
    // Checked after both scopes have closed, so a box shown while the programs are destroyed would
    // count too.
    EXPECT_TRUE(recorder.Records().empty());
}

TEST_F(ShaderProgramTest, UniformsAreSetAndNoProgramIsLeftCurrent)
{
    harness::ModalRecorder recorder;
    ShaderProgram program;
    ASSERT_TRUE(ShowStatus(program.BuildFromSources(VERTEX, FRAGMENT)));
    const GLuint name = program.ProgramName();

    // Bound on purpose before the first setter: the check after it shows that a setter leaves
    // program 0 current instead of restoring the one it found. Code that draws must therefore call
    // Bind after setting its uniforms.
    program.Bind();
    program.SetUniform3f(0.25f, -0.5f, 2.0f, "LDir");
    EXPECT_EQ(CurrentProgram(), 0);
    program.SetUniform1i(1, "transferFunc");
    program.SetUniform1i(0, "volTex");
    // Unknown and mistyped names are skipped without a report.
    program.SetUniform3f(1.0f, 1.0f, 1.0f, "NoSuchUniform");
    // GLSL names are case-sensitive, so this does not reach LDir. If it did, setting a vec3
    // through a float call would raise a GL error, which TearDown would report.
    program.SetUniform1f(1.0f, "ldir");
    program.SetUniform1i(3, "");
    EXPECT_EQ(CurrentProgram(), 0);

    // The three values differ, so swapped components would show, and all are exact in binary
    // floating point, which allows comparison with EXPECT_EQ.
    float direction[3] = {};
    glGetUniformfv(name, glGetUniformLocation(name, "LDir"), direction);
    EXPECT_EQ(direction[0], 0.25f);
    EXPECT_EQ(direction[1], -0.5f);
    EXPECT_EQ(direction[2], 2.0f);
    GLint unit = -1;
    glGetUniformiv(name, glGetUniformLocation(name, "transferFunc"), &unit);
    EXPECT_EQ(unit, 1);
    // unit still holds 1 from the query before, so reading 0 shows that this query wrote it.
    glGetUniformiv(name, glGetUniformLocation(name, "volTex"), &unit);
    EXPECT_EQ(unit, 0);

    ShaderProgram flat;
    ASSERT_TRUE(ShowStatus(flat.BuildFromSources(VERTEX, FLAT_FRAGMENT)));
    flat.SetUniform1f(0.75f, "Gain");
    flat.SetUniform1i(5, "Index");
    float gain = 0.0f;
    GLint index = 0;
    glGetUniformfv(flat.ProgramName(), glGetUniformLocation(flat.ProgramName(), "Gain"), &gain);
    glGetUniformiv(flat.ProgramName(), glGetUniformLocation(flat.ProgramName(), "Index"), &index);
    EXPECT_EQ(gain, 0.75f);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(CurrentProgram(), 0);
    EXPECT_TRUE(recorder.Records().empty());
}

TEST_F(ShaderProgramTest, DestructionAndRebuildReleaseTheObjects)
{
    // Plain copies of the names, kept outside the scope so GL can be asked about the objects after
    // their owner is gone.
    GLuint vertex = 0, fragment = 0, program = 0;
    {
        ShaderProgram shader;
        ASSERT_TRUE(ShowStatus(shader.BuildFromSources(VERTEX, FRAGMENT)));
        vertex = shader.Vertex().Name();
        fragment = shader.Fragment().Name();
        program = shader.ProgramName();

        // A second build starts afresh instead of leaking the first build's objects.
        ASSERT_TRUE(ShowStatus(shader.BuildFromSources(VERTEX, FLAT_FRAGMENT)));
        EXPECT_FALSE(glIsProgram(program));
        // GL defers deleting a shader that is attached to a live program, and glIsShader stays
        // true until then. A false result thus needs the program deleted or the shader detached as
        // well.
        EXPECT_FALSE(glIsShader(vertex));
        EXPECT_FALSE(glIsShader(fragment));
        vertex = shader.Vertex().Name();
        fragment = shader.Fragment().Name();
        program = shader.ProgramName();
        // Shows that the query does say true for a live program, which gives the false result
        // after the scope its meaning.
        EXPECT_TRUE(glIsProgram(program));
    }
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsShader(vertex));
    EXPECT_FALSE(glIsShader(fragment));
}

TEST_F(ShaderProgramTest, ShaderFiles)
{
    const std::string dir = harness::TempDir();
    const std::string vertexPath = dir + "/volume.vert";
    const std::string fragmentPath = dir + "/volume.frag";
    // Line feeds are dropped, so the statements must not depend on them.
    harness::WriteFile(
        vertexPath,
        "void main(){\n\tgl_TexCoord[0] = gl_MultiTexCoord0;\n\tgl_Position = ftransform();\n}\n");
    harness::WriteFile(fragmentPath, std::string(FRAGMENT) + "\n");
    {
        harness::ModalRecorder recorder;
        ShaderProgram program;
        EXPECT_TRUE(ShowStatus(program.BuildFromFiles(vertexPath.c_str(), fragmentPath.c_str())));
        EXPECT_TRUE(recorder.Records().empty());
        EXPECT_EQ(AttachedShaders(program.ProgramName()), 2);
    }
    {
        // The comment swallows the closing brace once the lines are joined.
        const std::string commented = dir + "/commented.vert";
        // Joined, the text reads "void main(){", a tab, "gl_Position = ftransform(); // done}", so
        // main is not closed and the compiler rejects it.
        harness::WriteFile(commented, "void main(){\n\tgl_Position = ftransform(); // done\n}\n");
        harness::ModalRecorder recorder;
        VertexShader stage;
        EXPECT_FALSE(ShowStatus(stage.CompileFile(commented.c_str())));
        // The stage keeps its shader object after the failed compile, so the log is still there to
        // compare with the box.
        EXPECT_EQ(recorder.ErrorMessages(), std::vector<std::string>{ShaderLog(stage.Name())});
    }
    {
        const std::string missing = dir + "/missing.vert";
        harness::ModalRecorder recorder;
        ShaderProgram program;
        // Unlike a null path, a file that cannot be opened does get a box. The vertex file comes
        // first, so the build ends before a GL object is made, although the fragment file exists.
        EXPECT_FALSE(ShowStatus(program.BuildFromFiles(missing.c_str(), fragmentPath.c_str())));
        EXPECT_EQ(recorder.ErrorMessages(),
                  std::vector<std::string>{"Could Not open shader source file : " + missing});
        EXPECT_EQ(program.Vertex().Name(), 0u);
        EXPECT_EQ(program.Fragment().Name(), 0u);
        EXPECT_EQ(program.ProgramName(), 0u);

        FragmentShader stage;
        EXPECT_FALSE(ShowStatus(stage.CompileFile("relative/missing.frag")));
        // The recorder already holds the message for the missing vertex file, so only the last one
        // is compared. The path appears as it was passed, not made absolute.
        EXPECT_EQ(recorder.ErrorMessages().back(),
                  "Could Not open shader source file : relative/missing.frag");
        EXPECT_EQ(stage.Name(), 0u);
    }
}
