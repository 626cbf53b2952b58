// The one place that reads OpenGL's error flags.
#pragma once

#include <GL/glew.h>

// Clears the error flags that earlier calls left set, so that the next TakeGLError sees only
// the errors of the calls in between. A driver may hold one flag per kind of error; reading
// stops after a bound so that a lost context, which can report an error on every read, cannot
// hang it.
void ClearGLErrors();

// The first error set since the flags were last cleared (GL_NO_ERROR when none), clearing the
// others as well.
GLenum TakeGLError();
