// Reading and clearing OpenGL's error flags.
#include "GLCheck.h"

namespace
{

// More than the kinds of error a driver can hold at once.
constexpr int MAX_ERROR_FLAGS = 16;

}  // namespace

void ClearGLErrors()
{
    for (int i = 0; i < MAX_ERROR_FLAGS && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

GLenum TakeGLError()
{
    const GLenum first = glGetError();
    if (first != GL_NO_ERROR)
        ClearGLErrors();
    return first;
}
