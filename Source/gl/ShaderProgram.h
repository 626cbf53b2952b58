// GLSL program of one vertex and one fragment stage, with its two shader owners.
#pragma once

#include <cstdint>

#include <GL/glew.h>

#include "Status.h"

// Owner of one GL shader object of the given stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER).
// Name 0 means that no shader object exists. Needs a current GL context for every operation
// except construction, and for destruction when a name is held.
template <GLenum Stage>
class ShaderStage
{
public:
    ShaderStage() = default;
    ~ShaderStage();
    ShaderStage(const ShaderStage&) = delete;
    ShaderStage& operator=(const ShaderStage&) = delete;

    // Compiles the null-terminated source into a new shader object of this stage, first
    // deleting the object of an earlier compile. A null source fails with no message and creates
    // nothing. A failed compile fails with the driver's info log as its message and keeps the
    // failed object (its name stays held until destruction or the next compile).
    Status Compile(const char* source);
    // Reads the file line by line, joins the lines with nothing between them (so a "//"
    // comment swallows the rest of the file) and compiles the text. A file that cannot be
    // opened fails with "Could Not open shader source file : " + path and nothing changes.
    Status CompileFile(const char* path);

    // Deletes the shader object, if any; the name becomes 0.
    void Release();
    uint32_t Name() const { return name; }

private:
    uint32_t name = 0;
};

using VertexShader = ShaderStage<GL_VERTEX_SHADER>;
using FragmentShader = ShaderStage<GL_FRAGMENT_SHADER>;

// One GLSL program. All names are 0 until a build creates the objects. Every operation needs
// the GL context current.
class ShaderProgram
{
public:
    ShaderProgram() = default;
    // Detaches the stages from the program and deletes it, then the fragment stage is deleted,
    // then the vertex stage.
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles the given stages (each may be null, not both) and links them. Ok iff the program
    // linked. Both null: failed with no message, nothing created. A failed compile or link
    // fails with the driver's info log as its message; a failed vertex compile
    // stops before the fragment stage, a failed compile creates no program, and the objects
    // created so far are kept. A second build first releases the objects of the earlier one.
    Status BuildFromSources(const char* vertex, const char* fragment);
    // As BuildFromSources, each stage read with CompileFile (paths may be null, not both).
    Status BuildFromFiles(const char* vertexPath, const char* fragmentPath);

    // Makes the program current (name 0 selects fixed-function drawing).
    void Bind();
    // Makes no program current, whatever the object's state.
    static void Unbind();

    // Each setter makes the program current, sets the uniform if the linked program has one of
    // that name (an unknown or optimised-away name is silently skipped), and leaves no
    // program current afterwards, whichever was current before.
    void SetUniform1i(int value, const char* name);
    void SetUniform1f(float value, const char* name);
    void SetUniform3f(float x, float y, float z, const char* name);

    uint32_t ProgramName() const { return program; }
    const VertexShader& Vertex() const { return vertex; }
    const FragmentShader& Fragment() const { return fragment; }

private:
    // Creates the program, attaches the stages that exist (vertex first) and links.
    Status Link();
    void Release();
    // Current program = this one; returns the uniform's location (-1 when unknown).
    int BeginUniform(const char* name);

    VertexShader vertex;
    FragmentShader fragment;
    uint32_t program = 0;
};
