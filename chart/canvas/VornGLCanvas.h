// The OpenGL chart canvas: polygons, ellipses, boxes and spheres go through OpenGL at their
// depth, lit and depth-tested, into a framebuffer object of an off-screen context; 2D drawing
// (walls, axes, text) stays on the plain canvas, and the GL picture is laid over it in drawing
// order, so what was drawn later still covers what was drawn earlier.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "chart/canvas/VornCanvas.h"

namespace vorn {

// Whether an OpenGL context with framebuffer objects can be made in this process; found out
// once and remembered. Reason tells why not.
bool GLCanvasAvailable(std::string* Reason = nullptr);

// The scene's lights as the OpenGL rendering switch holds them.
struct TGLLighting {
    struct TLight {
        bool Visible = false;
        float Color[3] = {0.5f, 0.5f, 0.5f};
        float Direction[3] = {0, 0, -1}; // where the light shines to: y up, z to the viewer
    };
    int AmbientLight = 2; // percent of the base colour lit everywhere
    std::array<TLight, 3> Lights;
    double Shininess = 1; // 0 … 1
    bool AnyVisible() const { return Lights[0].Visible || Lights[1].Visible || Lights[2].Visible; }
};

// Reads the lights of the component a canvas follows.
using TGLLightingReader = TGLLighting (*)(const TComponent& Source);

class TGLCanvas : public TVornNeutralCanvas {
public:
    // Follows the lights ReadLights finds in Settings for as long as Settings lives (both may
    // be null).
    explicit TGLCanvas(TComponent* Settings = nullptr, TGLLightingReader ReadLights = nullptr);
    ~TGLCanvas() override;

    bool SupportsFullRotation() const override { return true; }

    void BeginPainting(QImage& Target) override;
    using TVornNeutralCanvas::BeginPainting;
    // Its picture is rendered by OpenGL into an image.
    bool PaintsOnDevices() const override { return false; }
    void EndPainting() override;
    // Shapes reach the image only when the painting ends.
    const QImage* PaintedPixels() const override { return nullptr; }
    void SetProjection(const TProjectionView& View, const TRect& ChartRect, int Width3D) override;

    // Lights used when no component is bound (or it is gone).
    const TGLLighting& Lighting() const { return FLighting; }
    void SetLighting(const TGLLighting& Value) { FLighting = Value; }
    // True while painting goes through OpenGL (false when the context failed: the plain
    // canvas's 3D primitives draw instead).
    bool UsingGL() const { return FGL; }

    void Box3D(int Left, int Right, int Top, int Bottom, int Z0, int Z1, bool DarkSides) override;
    void EllipseZ(int Left, int Top, int Right, int Bottom, int Z) override;
    void PolygonZ(const TPoint* Points, int High, int Z) override;
    using TVornCanvas::PolygonZ;
    void Sphere(int X, int Y, int Z, int Radius) override;
    void MoveTo3D(int X, int Y, int Z) override;
    void LineTo3D(int X, int Y, int Z) override;

    // 2D drawing lands over what OpenGL drew before it.
    void LineTo(int X, int Y) override;
    void Rectangle(int Left, int Top, int Right, int Bottom) override;
    void FillRect(const TRect& R) override;
    void Ellipse(int Left, int Top, int Right, int Bottom) override;
    void Polygon(const TPoint* Points, int Count) override;
    using TVornCanvas::Polygon;
    void Polyline(const TPoint* Points, int Count) override;
    using TVornCanvas::Polyline;
    void TextOut(int X, int Y, const std::string& Text) override;
    void SetPixel(int X, int Y, TColor Color) override;
    void Draw(int X, int Y, const QImage& Image) override;

private:
    class TSettingsLink;
    struct TView {
        int Mode = 0; // 0 flat, 1 orthogonal, 2 rotated
        float Rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        float Center[3] = {0, 0, 0};
        float Origin[2] = {0, 0};
        float Zoom = 1;
        float Persp = 0;
        float Ortho[2] = {1, 1};
        float DepthScale = 1.0f / 4096;
    };

    // Lays what OpenGL drew so far over the plain canvas and clears the GL colours.
    void Flush();
    // Flushes when a 2D shape within these screen bounds may overlap what OpenGL drew.
    void FlushUnder(double Left, double Top, double Right, double Bottom);
    // Screen position of a chart point as the GL pipeline places it (for face tests).
    void Screen(double X, double Y, double Z, double& SX, double& SY) const;
    void DrawFill(const float* Vertices, int Count, bool Lit, unsigned Primitive);
    // Widens the area to read back by the screen extent of the vertices.
    void MarkDrawn(const float* Vertices, int Count);
    void DrawOutline(const float* Vertices, int Count, bool Closed);
    void DrawPolygon3D(const float* Vertices, int Count);

    std::unique_ptr<TSettingsLink> FLink;
    TGLLightingReader FReadLights = nullptr;
    TGLLighting FLighting;
    TView FView;
    int FMoveX = 0, FMoveY = 0, FMoveZ = 0;
    bool FGL = false;
    bool FDirty = false; // OpenGL drew since the last flush
    // Screen area OpenGL drew in since the last flush (inclusive corners), and the areas of
    // the single shapes (a few dozen at most, then only the whole area counts).
    double FDirtyLeft = 0, FDirtyTop = 0, FDirtyRight = 0, FDirtyBottom = 0;
    struct TArea {
        double Left, Top, Right, Bottom;
    };
    std::vector<TArea> FDirtyAreas;
};

} // namespace vorn
