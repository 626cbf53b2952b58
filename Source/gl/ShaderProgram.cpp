// GLSL program of one vertex and one fragment stage, with its two shader owners.
#include "ShaderProgram.h"

#include <fstream>
#include <string>
#include <vector>

namespace
{

// The driver's info log of a shader or program object. An empty log gives an empty string.
std::string InfoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    if (isProgram)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    // The written count leaves out the terminating null that length includes: a length of 6 gives
    // 5 characters, and a length of 1 an empty string.
    return std::string(log.data(), static_cast<size_t>(written > 0 ? written : 0));
}

}  // namespace

// ---------------------------------------------------------------------------
// ShaderStage
// ---------------------------------------------------------------------------

template <GLenum Stage>
ShaderStage<Stage>::~ShaderStage()
{
    Release();
}

template <GLenum Stage>
void ShaderStage<Stage>::Release()
{
    if (name != 0)
        glDeleteShader(name);
    name = 0;
}

// A failed compile keeps its shader object until the next Compile or Release deletes it. A null
// source returns before Release, leaving the earlier shader in place.
template <GLenum Stage>
Status ShaderStage<Stage>::Compile(const char* source)
{
    if (source == nullptr)
        return Status::Failed();
    // A recompile would otherwise leak the earlier object.
    Release();
    name = glCreateShader(Stage);
    glShaderSource(name, 1, &source, nullptr);
    glCompileShader(name);

    GLint status = 0;
    glGetShaderiv(name, GL_COMPILE_STATUS, &status);
    if (status != 0)
        return Status::Ok();
    return Status::Failed(InfoLog(name, false));
}

template <GLenum Stage>
Status ShaderStage<Stage>::CompileFile(const char* path)
{
    std::ifstream file(path);
    if (!file.is_open())
    {
        return Status::Failed(std::string("Could Not open shader source file : ") + path);
    }
    // The line ends are dropped, not replaced: sources kept in files must not depend on them.
    std::string text;
    std::string line;
    // The file becomes one line: a // comment would swallow all that follows it, and a word ending
    // one line joins the first word of the next unless a space stands between.
    while (std::getline(file, line))
        text += line;
    return Compile(text.c_str());
}

// The member definitions are in this source file, so other files can link only against the stages
// instantiated here.
template class ShaderStage<GL_VERTEX_SHADER>;
template class ShaderStage<GL_FRAGMENT_SHADER>;

// ---------------------------------------------------------------------------
// ShaderProgram
// ---------------------------------------------------------------------------

ShaderProgram::~ShaderProgram()
{
    Release();
}

void ShaderProgram::Release()
{
    // A shader deleted while attached is only flagged for deletion; detaching first lets the two
    // stage owners free theirs at once below.
    if (program != 0)
    {
        if (vertex.Name() != 0)
            glDetachShader(program, vertex.Name());
        if (fragment.Name() != 0)
            glDetachShader(program, fragment.Name());
        glDeleteProgram(program);
        program = 0;
    }
    fragment.Release();
    vertex.Release();
}

// Either source may be null, which leaves that stage out of the program. With both null the
// earlier program stays untouched; after a failed compile program is 0, since Release has run and
// Link is not reached.
Status ShaderProgram::BuildFromSources(const char* vertexSource, const char* fragmentSource)
{
    if (vertexSource == nullptr && fragmentSource == nullptr)
        return Status::Failed();
    Release();
    if (vertexSource != nullptr)
    {
        Status compiled = vertex.Compile(vertexSource);
        if (!compiled)
            return compiled;
    }
    if (fragmentSource != nullptr)
    {
        Status compiled = fragment.Compile(fragmentSource);
        if (!compiled)
            return compiled;
    }
    return Link();
}

// Follows the same steps as BuildFromSources; a file that cannot be opened ends the build before
// Link, with its path in the status.
Status ShaderProgram::BuildFromFiles(const char* vertexPath, const char* fragmentPath)
{
    if (vertexPath == nullptr && fragmentPath == nullptr)
        return Status::Failed();
    Release();
    if (vertexPath != nullptr)
    {
        Status compiled = vertex.CompileFile(vertexPath);
        if (!compiled)
            return compiled;
    }
    if (fragmentPath != nullptr)
    {
        Status compiled = fragment.CompileFile(fragmentPath);
        if (!compiled)
            return compiled;
    }
    return Link();
}

// A program that fails to link keeps its name, so a nonzero program does not prove that it can be
// used; BeginUniform therefore asks for the link status.
Status ShaderProgram::Link()
{
    program = glCreateProgram();
    if (vertex.Name() != 0)
        glAttachShader(program, vertex.Name());
    if (fragment.Name() != 0)
        glAttachShader(program, fragment.Name());
    glLinkProgram(program);

    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != 0)
        return Status::Ok();
    return Status::Failed(InfoLog(program, true));
}

void ShaderProgram::Bind()
{
    glUseProgram(program);
}

void ShaderProgram::Unbind()
{
    glUseProgram(0);
}

// A linked program is left current for the glUniform call, even when the name is unknown and -1
// comes back. The setters unbind it at their end.
int ShaderProgram::BeginUniform(const char* name)
{
    // A program that failed to link can neither be made current nor be asked for locations
    // without a GL error; its uniforms are skipped like unknown names.
    GLint linked = 0;
    if (program != 0)
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0)
        return -1;
    glUseProgram(program);
    return glGetUniformLocation(program, name);
}

// No program is current afterwards, whatever was bound before, so uniforms are set before Bind, as
// LightBuffer::BeginLightUpdate does. Sampler uniforms take their texture unit through this
// setter.
void ShaderProgram::SetUniform1i(int value, const char* name)
{
    const int location = BeginUniform(name);
    if (location >= 0)
        glUniform1i(location, value);
    glUseProgram(0);
}

void ShaderProgram::SetUniform1f(float value, const char* name)
{
    const int location = BeginUniform(name);
    if (location >= 0)
        glUniform1f(location, value);
    glUseProgram(0);
}

// The uniform has to be declared as a vec3: GL raises an error and leaves the value unchanged when
// the size or type differs.
void ShaderProgram::SetUniform3f(float x, float y, float z, const char* name)
{
    const int location = BeginUniform(name);
    if (location >= 0)
        glUniform3f(location, x, y, z);
    glUseProgram(0);
}
