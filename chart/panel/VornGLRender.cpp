/*
 * Gives the OpenGL rendering switch its canvas and turns the switch's light settings into the
 * numbers that canvas takes. Registration fills an empty factory slot; when a canvas is needed,
 * the factory first checks that OpenGL can be used, then hands the canvas the switch together with
 * a function that reads its lights.
 */
#include "chart/panel/VornGLRender.h"

#include <string>

#include "chart/panel/VornRender.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// The canvas follows the switch that made it; the switch is the only component it is given.
TGLLighting ReadSwitchLights(const TComponent& Source)
{
    // The cast is unchecked; it holds because the factory below pairs this function with a
    // TVornOpenGL as the source.
    return GLLightingOf(static_cast<const TVornOpenGL&>(Source));
}

} // namespace

void RegisterGLCanvas()
{
    if (TVornOpenGL::CanvasFactory())
        return;
    TVornOpenGL::CanvasFactory() = [](TVornOpenGL& Owner) -> std::unique_ptr<TVornNeutralCanvas> {
        std::string Why;
        if (!GLCanvasAvailable(&Why))
            throw Exception("OpenGL rendering is not available: " + Why);
        return std::make_unique<TGLCanvas>(&Owner, &ReadSwitchLights);
    };
}

TGLLighting GLLightingOf(const TVornOpenGL& Source)
{
    TGLLighting L;
    L.AmbientLight = Source.AmbientLight();
    L.Shininess = Source.Shininess();
    const TVornGLLight* Lights[3] = {&Source.Light(), &Source.Light1(), &Source.Light2()};
    for (std::size_t i = 0; i < 3; ++i) {
        TGLLighting::TLight& To = L.Lights[i];
        To.Visible = Lights[i]->Visible();
        // ColorToRGB resolves system colours and the mask keeps the three colour bytes. Red is the
        // low byte, so 0x0000FF becomes 1.0, 0.0, 0.0.
        const TColor C = ColorToRGB(Lights[i]->Color()) & 0xFFFFFF;
        To.Color[0] = GetRValue(C) / 255.0f;
        To.Color[1] = GetGValue(C) / 255.0f;
        To.Color[2] = GetBValue(C) / 255.0f;
        To.Direction[0] = float(Lights[i]->Direction().X());
        To.Direction[1] = float(Lights[i]->Direction().Y());
        To.Direction[2] = float(Lights[i]->Direction().Z());
    }
    return L;
}

} // namespace vorn
