// The OpenGL canvas plugged into the OpenGL rendering switch: the switch's lights read into
// the canvas's form.
#pragma once

#include "chart/canvas/VornGLCanvas.h"

namespace vorn {

class TVornOpenGL;

// Installs the OpenGL canvas as TVornOpenGL's canvas factory (once). Where no context can be
// made, switching a TVornOpenGL on then raises a clear message and changes nothing.
void RegisterGLCanvas();

// The lights a TVornOpenGL holds, as the OpenGL canvas takes them.
TGLLighting GLLightingOf(const TVornOpenGL& Source);

} // namespace vorn
