/*
 * Draws 3D shapes with OpenGL into an off-screen framebuffer and lays the result over the image
 * that the base canvas paints, keeping the order in which 2D and 3D were drawn. BeginPainting
 * binds the framebuffer, SetProjection fills FView, and the shape methods send vertices through
 * DrawFill, which records the screen area they touch. Flush copies that area onto the image; the
 * 2D methods trigger it through FlushUnder when they would overlap it, and EndPainting does it a
 * last time. When FGL is false, the 3D methods hand over to the base class instead.
 */
#include "chart/canvas/VornGLCanvas.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

constexpr double DegToRad = 0.017453292519943295;

// Everything runs in one vertex shader: the chart's projection (flat, orthogonal or rotated
// with perspective, the same formulas as the plain canvas, unrounded) and the lighting.
const char* const VertexShader = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
uniform int uMode;
uniform vec3 uRow0;
uniform vec3 uRow1;
uniform vec3 uRow2;
uniform vec3 uCenter;
uniform vec2 uOrigin;
uniform float uZoom;
uniform float uPersp;
uniform vec2 uOrtho;
uniform vec2 uSize;
uniform float uDepthScale;
uniform vec4 uColor;
uniform bool uLit;
uniform float uAmbient;
uniform vec3 uLightDir[3];
uniform vec3 uLightColor[3];
uniform float uShininess;
varying vec4 vColor;
void main()
{
    vec2 s;
    float depth;
    vec3 n = aNormal;
    if (uMode == 2) {
        vec3 p = aPos - uCenter;
        vec3 e = vec3(dot(uRow0, p), dot(uRow1, p), dot(uRow2, p));
        float g = uZoom / (e.z * uPersp + 1.0);
        s = e.xy * g + uOrigin;
        depth = e.z;
        n = vec3(dot(uRow0, aNormal), dot(uRow1, aNormal), dot(uRow2, aNormal));
    } else if (uMode == 1) {
        s = vec2((aPos.z * uOrtho.x + aPos.x - uCenter.x) * uZoom + uOrigin.x,
                 uOrigin.y + (aPos.y - uCenter.y - aPos.z * uOrtho.y) * uZoom);
        depth = aPos.z;
    } else {
        s = aPos.xy;
        depth = aPos.z;
    }
    gl_Position = vec4(s.x * 2.0 / uSize.x - 1.0, 1.0 - s.y * 2.0 / uSize.y,
                       clamp(depth * uDepthScale, -1.0, 1.0), 1.0);
    if (uLit) {
        vec3 N = normalize(n);
        vec3 c = uColor.rgb * uAmbient;
        for (int i = 0; i < 3; ++i) {
            float d = max(dot(N, uLightDir[i]), 0.0);
            vec3 h = normalize(uLightDir[i] + vec3(0.0, 0.0, -1.0));
            float sp = d > 0.0 ? pow(max(dot(N, h), 0.0), uShininess) : 0.0;
            c += (uColor.rgb * d + vec3(sp * 0.5)) * uLightColor[i];
        }
        vColor = vec4(min(c, vec3(1.0)), uColor.a);
    } else {
        vColor = uColor;
    }
}
)";

// The lighting is worked out at the vertices and merely interpolated here, so a finer mesh gives a
// smoother highlight.
const char* const FragmentShader = R"(
varying vec4 vColor;
void main()
{
    gl_FragColor = vColor;
}
)";

// One context, surface, program and framebuffer for the whole process: painting happens on the
// one interface thread, one panel at a time.
struct TGLShared {
    QOffscreenSurface Surface;
    QOpenGLContext Context;
    // Held by pointer so that FreeShared can destroy these three while the context is current, or
    // let go of them without a GL call when it is not.
    std::unique_ptr<QOpenGLShaderProgram> Program;
    std::unique_ptr<QOpenGLBuffer> Vertices;
    // Has the size of the last picture painted; BeginPainting makes a new one when the size
    // differs.
    std::unique_ptr<QOpenGLFramebufferObject> Frame;
    // Becomes true after the whole setup has passed. Until then Reason tells which step failed.
    bool Ok = false;
    std::string Reason;
};

// Returns a reference to the pointer itself, so that Shared can fill the slot and FreeShared can
// empty it.
TGLShared*& SharedSlot()
{
    static TGLShared* Shared = nullptr;
    return Shared;
}

// GL objects go while the platform still lives, before the application object is gone; an
// application made after that tries again.
void FreeShared()
{
    TGLShared*& S = SharedSlot();
    if (!S)
        return;
    // Deleting GL objects acts on the current context, so the context is made current first and
    // the objects go before the context itself does.
    if (S->Context.isValid() && S->Context.makeCurrent(&S->Surface)) {
        S->Frame.reset();
        S->Vertices.reset();
        S->Program.reset();
        S->Context.doneCurrent();
    } else {
        // Without a current context the objects cannot be deleted through GL; let them go.
        (void)S->Frame.release();
        (void)S->Vertices.release();
        (void)S->Program.release();
    }
    delete S;
    S = nullptr;
}

// Null while no graphical application runs (nothing of OpenGL can exist then).
TGLShared* Shared()
{
    // A failed setup is kept as well, with Ok false, so the steps are not tried again for each
    // painting. The null for a missing application is not kept, and a later call can still
    // succeed.
    if (SharedSlot())
        return SharedSlot();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto* S = new TGLShared;
    // The slot is filled before the setup starts, so that each early return below leaves an object
    // that FreeShared will find and delete.
    SharedSlot() = S;
    qAddPostRoutine(FreeShared);
    S->Surface.create();
    if (!S->Surface.isValid()) {
        S->Reason = "no off-screen surface can be made";
        return S;
    }
    if (!S->Context.create()) {
        S->Reason = "no OpenGL context can be made (no display, or no OpenGL driver)";
        return S;
    }
    if (!S->Context.makeCurrent(&S->Surface)) {
        S->Reason = "the OpenGL context cannot be made current";
        return S;
    }
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
        S->Reason = "the OpenGL driver has no framebuffer objects";
        S->Context.doneCurrent();
        return S;
    }
    S->Program = std::make_unique<QOpenGLShaderProgram>();
    S->Program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader);
    S->Program->addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentShader);
    // Locations take effect at linking, so they are bound before link. DrawFill relies on 0 for
    // the position and 1 for the normal.
    S->Program->bindAttributeLocation("aPos", 0);
    S->Program->bindAttributeLocation("aNormal", 1);
    // The results of the two compilations are not looked at one by one: a shader that fails to
    // compile makes the link fail too, and the log goes into Reason. The program is dropped while
    // the context is still current.
    if (!S->Program->link()) {
        S->Reason = "the OpenGL shaders do not build: " + S->Program->log().toStdString();
        S->Program.reset();
        S->Context.doneCurrent();
        return S;
    }
    S->Vertices = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    S->Vertices->setUsagePattern(QOpenGLBuffer::StreamDraw);
    S->Vertices->create();
    // The context is current during a painting and not in between; BeginPainting takes it again.
    S->Context.doneCurrent();
    S->Ok = true;
    return S;
}

// The channels are not multiplied by the alpha here, because the blend function set in TGLDraw
// does that. A channel of 51 becomes 0.2.
void ColorOf(TColor Color, double Alpha, float Out[4])
{
    const TColor C = ColorToRGB(Color) & 0xFFFFFF;
    Out[0] = GetRValue(C) / 255.0f;
    Out[1] = GetGValue(C) / 255.0f;
    Out[2] = GetBValue(C) / 255.0f;
    Out[3] = static_cast<float>(Alpha);
}

// Channels stop at 0: with an Amount of 60, 200 becomes 140 and 30 becomes 0. Box3D uses this when
// no light shades the sides.
TColor Darker(TColor Color, int Amount)
{
    const TColor C = ColorToRGB(Color) & 0xFFFFFF;
    return RGB(std::max(GetRValue(C) - Amount, 0), std::max(GetGValue(C) - Amount, 0),
               std::max(GetBValue(C) - Amount, 0));
}

// Vertices are position and normal, six floats.
constexpr int Stride = 6;

// Adds one vertex of Stride floats. The default normal of zero length is for shapes drawn unlit;
// the shader normalizes it when lit, and a zero vector has no direction.
void Put(std::vector<float>& V, double X, double Y, double Z, double NX = 0, double NY = 0,
         double NZ = 0)
{
    V.insert(V.end(), {float(X), float(Y), float(Z), float(NX), float(NY), float(NZ)});
}

// A unit sphere as triangles (normal = position).
const std::vector<float>& UnitSphere()
{
    // Built at the first call and kept: 10 stacks of 16 slices, two triangles each, give 960
    // vertices.
    static const std::vector<float> Mesh = [] {
        constexpr int Stacks = 10;
        constexpr int Slices = 16;
        std::vector<float> V;
        auto at = [](int i, int j, double P[3]) {
            // a runs from pole to pole and b once round the axis. At i = 0 the sine is 0, so all
            // slices meet in the point (0, 1, 0), and one of the two triangles of each cell there
            // has no area.
            const double a = std::numbers::pi * i / Stacks;
            const double b = 2 * std::numbers::pi * j / Slices;
            P[0] = std::sin(a) * std::cos(b);
            P[1] = std::cos(a);
            P[2] = std::sin(a) * std::sin(b);
        };
        for (int i = 0; i < Stacks; ++i)
            for (int j = 0; j < Slices; ++j) {
                double A[3], B[3], C[3], D[3];
                at(i, j, A);
                at(i + 1, j, B);
                at(i + 1, j + 1, C);
                at(i, j + 1, D);
                // The cell ABCD is split along AC. The position is written twice, since on a unit
                // sphere it is also the outward normal.
                for (const double* P : {A, B, C, A, C, D})
                    Put(V, P[0], P[1], P[2], P[0], P[1], P[2]);
            }
        return V;
    }();
    return Mesh;
}

} // namespace

bool GLCanvasAvailable(std::string* Reason)
{
    // The first call under a graphical application sets up the shared context, so asking is not
    // free. On success Reason is emptied.
    TGLShared* S = Shared();
    if (Reason)
        *Reason = !S ? "no graphical application is running" : S->Ok ? "" : S->Reason;
    return S && S->Ok;
}

// Follows the rendering component's lights and forgets it when it goes.
class TGLCanvas::TSettingsLink : public TComponent {
public:
    explicit TSettingsLink(TComponent* Source) : TComponent(nullptr), FSource(Source)
    {
        // Asks the source to send Notification when it is destroyed; without that the pointer
        // would dangle.
        if (FSource)
            FSource->FreeNotification(this);
    }
    TComponent* Source() const { return FSource; }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Notices can concern other components too, hence the comparison.
        if (Operation == opRemove && AComponent == FSource)
            FSource = nullptr;
    }

private:
    // Not owned. Once it is null, the canvas keeps painting with the lights it read last.
    TComponent* FSource;
};

// Without a reader the link gets no source either, so a non-null Source means that FReadLights can
// be called.
TGLCanvas::TGLCanvas(TComponent* Settings, TGLLightingReader ReadLights)
    : FLink(std::make_unique<TSettingsLink>(ReadLights ? Settings : nullptr)),
      FReadLights(ReadLights)
{
    if (FLink->Source())
        FLighting = FReadLights(*FLink->Source());
}

TGLCanvas::~TGLCanvas()
{
    // An unfinished painting would leave the shared context current and the framebuffer bound for
    // the next canvas.
    if (Painting())
        EndPainting();
}

void TGLCanvas::BeginPainting(QImage& Target)
{
    TVornNeutralCanvas::BeginPainting(Target);
    // Read again for each painting, so that changes to the lights show without telling the canvas.
    if (FLink->Source())
        FLighting = FReadLights(*FLink->Source());
    FView = TView();
    // A provisional scale for drawing that comes before SetProjection: 800 by 600 gives 1 / 2816.
    // SetProjection replaces it with one that counts the depth of the chart.
    FView.DepthScale = 1.0f / float(2 * (Target.width() + Target.height()) + 16);
    FDirty = false;
    FGL = false;
    TGLShared* S = Shared();
    if (!S || !S->Ok || Target.isNull() || !S->Context.makeCurrent(&S->Surface))
        return; // the plain canvas's primitives draw instead
    // The framebuffer is shared by all canvases, so it is kept while the size stays the same and
    // remade when a picture of another size comes.
    if (!S->Frame || S->Frame->size() != Target.size()) {
        S->Frame.reset();
        QOpenGLFramebufferObjectFormat Format;
        // The depth part hides what lies behind; the stencil part is what DrawPolygon3D fills
        // polygons with.
        Format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        S->Frame = std::make_unique<QOpenGLFramebufferObject>(Target.size(), Format);
    }
    // On failure the frame is dropped, so the next painting makes a new one, and this painting
    // stays with FGL false.
    if (!S->Frame->isValid() || !S->Frame->bind()) {
        S->Frame.reset();
        S->Context.doneCurrent();
        return;
    }
    QOpenGLFunctions* F = S->Context.functions();
    F->glViewport(0, 0, Target.width(), Target.height());
    // Cleared to fully transparent, so pixels that OpenGL does not touch leave the 2D picture as
    // it is when Flush lays them over it.
    F->glClearColor(0, 0, 0, 0);
    F->glClearDepthf(1);
    F->glClearStencil(0);
    F->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    F->glEnable(GL_DEPTH_TEST);
    // At equal depth the later shape wins, as in plain painting. The second pass of a translucent
    // sphere also depends on this, since it meets its own depths again.
    F->glDepthFunc(GL_LEQUAL);
    // Polygons come with either winding, so none may be culled; Box3D leaves out its hidden faces
    // itself.
    F->glDisable(GL_CULL_FACE);
    F->glDisable(GL_DITHER);
    FGL = true;
}

void TGLCanvas::EndPainting()
{
    if (FGL) {
        // Flush reads from the bound framebuffer and draws into the target, so it has to come
        // before both the unbinding and the base class's EndPainting.
        Flush();
        TGLShared* S = Shared();
        // This unbinds the framebuffer and keeps it for the next painting; it is not the pointer's
        // own release used in FreeShared.
        S->Frame->release();
        S->Context.doneCurrent();
        FGL = false;
    }
    TVornNeutralCanvas::EndPainting();
}

void TGLCanvas::SetProjection(const TProjectionView& V, const TRect& ChartRect, int Width3D)
{
    TVornNeutralCanvas::SetProjection(V, ChartRect, Width3D);
    TView& W = FView;
    // The numbers are the ones that the shader and Screen test: 0 flat, 1 orthogonal, 2 rotated.
    W.Mode = !Is3D() ? 0 : IsOrthogonal() ? 1 : 2;
    W.Zoom = Is3D() ? float(V.Zoom * 0.01) : 1.0f;
    W.Center[0] = float(ChartXCenter());
    W.Center[1] = float(ChartYCenter());
    W.Center[2] = float(ChartZCenter());
    W.Origin[0] = float(ChartXCenter() + RoundPixel(V.HorizOffset));
    W.Origin[1] = float(ChartYCenter() + RoundPixel(V.VertOffset));

    double A = V.OrthoAngle;
    W.Ortho[0] = 1;
    // An angle of 135 becomes 45 with a step of −1, giving the pair (−1, 1).
    if (A > 90) {
        W.Ortho[0] = -1;
        A = 180 - A;
    }
    W.Ortho[1] = float(std::cos(A * DegToRad) < 0.01 ? 1 : std::tan(A * DegToRad));

    // At 0 the divisor in the shader is 1 whatever the depth, so no perspective needs no case of
    // its own.
    W.Persp = 0;
    if (V.Perspective > 0) {
        const int CW = ChartRect.Width() > 0 ? ChartRect.Width() : 1;
        W.Persp = float(V.Perspective * double(W.Zoom) * (1.0 / 150) / CW);
    }

    if (W.Mode == 2) {
        const double e = -V.Elevation * DegToRad;
        const double r = -V.Rotation * DegToRad;
        const double t = RoundPixel(V.Tilt) * DegToRad;
        const double se = std::sin(e), ce = std::cos(e), sr = std::sin(r), cr = std::cos(r);
        const double st = std::sin(t), ct = std::cos(t);
        // Eye space: x right, y down, z away from the viewer.
        const double C[3] = {cr, 0, sr};
        const double H[3] = {sr * se, ce, -cr * se};
        const double D[3] = {-sr * ce, se, cr * ce};
        for (int k = 0; k < 3; ++k) {
            W.Rot[k] = float(ct * C[k] - st * H[k]);
            W.Rot[3 + k] = float(st * C[k] + ct * H[k]);
            W.Rot[6 + k] = float(D[k]);
        }
    }
    // Brings depths into the −1 to 1 of clip space: 800 by 600 with a Width3D of 84 gives 1 /
    // 2984. The shader clamps what still falls outside, so a shape is not cut off for its depth.
    W.DepthScale =
        1.0f / float(2 * (Bounds().Width() + Bounds().Height() + std::abs(Width3D)) + 16);
}

void TGLCanvas::Screen(double X, double Y, double Z, double& SX, double& SY) const
{
    // Repeats the vertex shader's projection on the processor, for the dirty areas and for the
    // facing test in Box3D. A change to one must be made in the other, or areas are read back in
    // the wrong place.
    const TView& W = FView;
    if (W.Mode == 2) {
        const double p[3] = {X - W.Center[0], Y - W.Center[1], Z - W.Center[2]};
        const double ex = W.Rot[0] * p[0] + W.Rot[1] * p[1] + W.Rot[2] * p[2];
        const double ey = W.Rot[3] * p[0] + W.Rot[4] * p[1] + W.Rot[5] * p[2];
        const double ez = W.Rot[6] * p[0] + W.Rot[7] * p[1] + W.Rot[8] * p[2];
        const double w = ez * W.Persp + 1;
        if (!(w > 0)) {
            // Behind the viewer: no place on screen.
            SX = SY = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        const double g = W.Zoom / w;
        SX = ex * g + W.Origin[0];
        SY = ey * g + W.Origin[1];
    } else if (W.Mode == 1) {
        SX = (Z * W.Ortho[0] + X - W.Center[0]) * W.Zoom + W.Origin[0];
        SY = W.Origin[1] + (Y - W.Center[1] - Z * W.Ortho[1]) * W.Zoom;
    } else {
        SX = X;
        SY = Y;
    }
}

void TGLCanvas::Flush()
{
    if (!FGL || !FDirty)
        return;
    // Reset before the early return below as well: an area wholly outside the picture has nothing
    // to copy.
    FDirty = false;
    // Only the part drawn in is read back: a chart lays OpenGL over 2D many times a painting.
    const int W = Bounds().Width();
    const int H = Bounds().Height();
    // The margins take in pixels that rasterizing touches just beyond the computed edges, and the
    // clamp keeps the rectangle inside the framebuffer.
    const int L = std::clamp(static_cast<int>(std::floor(FDirtyLeft)) - 2, 0, W);
    const int T = std::clamp(static_cast<int>(std::floor(FDirtyTop)) - 2, 0, H);
    const int R = std::clamp(static_cast<int>(std::ceil(FDirtyRight)) + 3, 0, W);
    const int B = std::clamp(static_cast<int>(std::ceil(FDirtyBottom)) + 3, 0, H);
    if (R <= L || B <= T)
        return;
    TGLShared* S = Shared();
    QOpenGLFunctions* F = S->Context.functions();
    // Rows come bottom up; colours are premultiplied by the blending.
    QImage Picture(R - L, B - T, QImage::Format_RGBA8888_Premultiplied);
    F->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // OpenGL counts rows from the bottom: with H = 600, T = 100 and B = 150 the reading starts at
    // row 450 and takes 50 rows.
    F->glReadPixels(L, H - B, R - L, B - T, GL_RGBA, GL_UNSIGNED_BYTE, Picture.bits());
    // glClear ignores the viewport but obeys the scissor, so just the copied part is emptied. Left
    // in place, its pixels would be laid over the picture again by the next Flush, doubling
    // translucent colours.
    F->glEnable(GL_SCISSOR_TEST);
    F->glScissor(L, H - B, R - L, B - T);
    F->glClearColor(0, 0, 0, 0);
    F->glClear(GL_COLOR_BUFFER_BIT); // the depths stay for what is drawn next
    F->glDisable(GL_SCISSOR_TEST);
    // Calls the base class by name: the Draw of this class would go through FlushUnder first. The
    // mirroring puts the top row first.
    TVornNeutralCanvas::Draw(L, T, Picture.mirrored());
}

void TGLCanvas::DrawFill(const float* Vertices, int Count, bool Lit, unsigned Primitive)
{
    // Shared by fills and outlines: the colour is set by the caller through the program.
    TGLShared* S = Shared();
    QOpenGLFunctions* F = S->Context.functions();
    QOpenGLShaderProgram& P = *S->Program;
    // Setting a uniform needs the program bound, so a TGLDraw must be alive in the caller and
    // SetView must have been called.
    P.setUniformValue("uLit", Lit);
    S->Vertices->bind();
    // Copies the vertices into the buffer in place of the old ones, so the caller's array may go
    // after the call.
    S->Vertices->allocate(Vertices, Count * Stride * int(sizeof(float)));
    P.enableAttributeArray(0);
    P.enableAttributeArray(1);
    // With a buffer bound, the last argument is an offset in bytes, not an address: positions
    // start at 0 and normals at 12, and the next vertex follows 24 bytes on.
    F->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride * sizeof(float), nullptr);
    F->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride * sizeof(float),
                             reinterpret_cast<void*>(3 * sizeof(float)));
    F->glDrawArrays(Primitive, 0, Count);
    // Passes that write just depth or stencil are marked too; they cover the same place as the
    // colour pass that follows.
    MarkDrawn(Vertices, Count);
    P.disableAttributeArray(0);
    P.disableAttributeArray(1);
    S->Vertices->release();
}

void TGLCanvas::MarkDrawn(const float* Vertices, int Count)
{
    // R below L means that no point has been taken yet; the first one sets both, and an empty list
    // leaves it so.
    double L = 0, T = 0, R = -1, B = -1;
    bool Behind = false;
    for (int i = 0; i < Count; ++i) {
        const float* V = Vertices + std::size_t(i) * Stride;
        double X, Y;
        Screen(V[0], V[1], V[2], X, Y);
        // Screen gives NaN for a point behind the viewer. The shape's extent cannot be told from
        // its corners then, so the whole picture counts as drawn in.
        if (!std::isfinite(X) || !std::isfinite(Y)) {
            Behind = true;
            break;
        }
        if (R < L) {
            L = R = X;
            T = B = Y;
        } else {
            L = std::min(L, X);
            R = std::max(R, X);
            T = std::min(T, Y);
            B = std::max(B, Y);
        }
    }
    // Lines are wider than their centre line.
    const double Pad = std::max(Pen().Width(), 1);
    if (Behind) {
        L = T = 0;
        R = Bounds().Width();
        B = Bounds().Height();
    } else if (R < L) {
        return;
    }
    constexpr std::size_t MaxAreas = 64;
    // The first area since a Flush starts the box and the list afresh, which is why Flush only has
    // to reset the flag.
    if (!FDirty) {
        FDirtyAreas.clear();
        FDirtyLeft = L - Pad;
        FDirtyTop = T - Pad;
        FDirtyRight = R + Pad;
        FDirtyBottom = B + Pad;
    } else {
        FDirtyLeft = std::min(FDirtyLeft, L - Pad);
        FDirtyTop = std::min(FDirtyTop, T - Pad);
        FDirtyRight = std::max(FDirtyRight, R + Pad);
        FDirtyBottom = std::max(FDirtyBottom, B + Pad);
    }
    // The separate areas let FlushUnder tell gaps from drawn places. The 65th replaces the list by
    // the one box around them all, which the lines above have already widened to include it; that
    // costs some needless flushes but bounds the search.
    if (FDirtyAreas.size() < MaxAreas)
        FDirtyAreas.push_back(TArea{L - Pad, T - Pad, R + Pad, B + Pad});
    else
        FDirtyAreas.assign(1, TArea{FDirtyLeft, FDirtyTop, FDirtyRight, FDirtyBottom});
    FDirty = true;
}

namespace {

// Binds the program with the view, the lights and one colour; blending follows the alpha.
class TGLDraw {
public:
    TGLDraw(QOpenGLShaderProgram& P, QOpenGLFunctions& F, const float Color[4]) : FP(P), FF(F)
    {
        FP.bind();
        FP.setUniformValue("uColor", Color[0], Color[1], Color[2], Color[3]);
        // At full alpha blending is off and depths are written, so opaque shapes hide one another
        // in whatever order they come.
        FBlend = Color[3] < 1;
        if (FBlend) {
            // Colours over what is there; the alpha kept premultiplied for laying over 2D.
            FF.glEnable(GL_BLEND);
            FF.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                   GL_ONE_MINUS_SRC_ALPHA);
            // A translucent shape hides nothing drawn after it.
            FF.glDepthMask(GL_FALSE);
        } else {
            FF.glDisable(GL_BLEND);
            FF.glDepthMask(GL_TRUE);
        }
    }
    ~TGLDraw()
    {
        // The depth mask must be on again at the end: it also governs glClear, and the next
        // painting could not clear its depths otherwise.
        FF.glDisable(GL_BLEND);
        FF.glDepthMask(GL_TRUE);
        FP.release();
    }
    bool Blending() const { return FBlend; }

private:
    QOpenGLShaderProgram& FP;
    QOpenGLFunctions& FF;
    bool FBlend = false;
};

} // namespace

// Stand-alone helper so the view uniforms are set in one place.
static void SetView(QOpenGLShaderProgram& P, int Mode, const float* Rot, const float* Center,
                    const float* Origin, float Zoom, float Persp, const float* Ortho, float W,
                    float H, float DepthScale, const TGLLighting& L)
{
    // Needs the program bound by a TGLDraw. Uniforms stay in the program, which all canvases
    // share, so the view is set anew for each shape.
    P.setUniformValue("uMode", Mode);
    P.setUniformValue("uRow0", Rot[0], Rot[1], Rot[2]);
    P.setUniformValue("uRow1", Rot[3], Rot[4], Rot[5]);
    P.setUniformValue("uRow2", Rot[6], Rot[7], Rot[8]);
    P.setUniformValue("uCenter", Center[0], Center[1], Center[2]);
    P.setUniformValue("uOrigin", Origin[0], Origin[1]);
    P.setUniformValue("uZoom", Zoom);
    P.setUniformValue("uPersp", Persp);
    P.setUniformValue("uOrtho", Ortho[0], Ortho[1]);
    P.setUniformValue("uSize", W, H);
    P.setUniformValue("uDepthScale", DepthScale);
    P.setUniformValue("uAmbient", float(std::clamp(L.AmbientLight, 0, 100) / 100.0));
    // Scales the fraction to an exponent, 0.5 giving 64, and keeps it at 1 or more so that the
    // highlight does not spread evenly over the lit side.
    P.setUniformValue("uShininess", float(std::max(L.Shininess * 128, 1.0)));
    for (int i = 0; i < 3; ++i) {
        const TGLLighting::TLight& Light = L.Lights[std::size_t(i)];
        // Toward the light in eye space (y down, z away from the viewer).
        double D[3] = {-Light.Direction[0], Light.Direction[1], Light.Direction[2]};
        const double Len = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        // The shader takes dot products without normalizing, so the length must be 1. A direction
        // of zero length becomes a light from the viewer's side.
        if (Len > 0) {
            for (double& c : D)
                c /= Len;
        } else {
            D[0] = D[1] = 0;
            D[2] = -1;
        }
        const QByteArray Dir = "uLightDir[" + QByteArray::number(i) + "]";
        const QByteArray Col = "uLightColor[" + QByteArray::number(i) + "]";
        P.setUniformValue(Dir.constData(), float(D[0]), float(D[1]), float(D[2]));
        // The shader runs through three lights whatever their state; a hidden one is given black
        // and adds nothing.
        if (Light.Visible)
            P.setUniformValue(Col.constData(), Light.Color[0], Light.Color[1], Light.Color[2]);
        else
            P.setUniformValue(Col.constData(), 0.0f, 0.0f, 0.0f);
    }
}

void TGLCanvas::DrawOutline(const float* Vertices, int Count, bool Closed)
{
    // A single point makes no line. Callers have tested FGL already, since the calls below need
    // the current context.
    if (Pen().Style() == psClear || Count < 2)
        return;
    TGLShared* S = Shared();
    QOpenGLFunctions* F = S->Context.functions();
    float C[4];
    ColorOf(Pen().Color(), AlphaFactor(), C);
    TGLDraw D(*S->Program, *F, C);
    SetView(*S->Program, FView.Mode, FView.Rot, FView.Center, FView.Origin, FView.Zoom, FView.Persp,
            FView.Ortho, float(Bounds().Width()), float(Bounds().Height()), FView.DepthScale,
            FLighting);
    // Drivers need to support just a width of 1, so wide pens may come out thinner here than on
    // the plain canvas.
    F->glLineWidth(float(std::max(Pen().Width(), 1)));
    // A loop joins the last point to the first by itself, so the callers do not repeat the first
    // point.
    DrawFill(Vertices, Count, false, Closed ? GL_LINE_LOOP : GL_LINE_STRIP);
}

void TGLCanvas::DrawPolygon3D(const float* Vertices, int Count)
{
    TGLShared* S = Shared();
    QOpenGLFunctions* F = S->Context.functions();
    // The block also bounds the life of D, so its state is undone before DrawOutline sets up its
    // own.
    if (Brush().Style() != bsClear && Count >= 3) {
        float C[4];
        ColorOf(Brush().Color(), AlphaFactor(), C);
        TGLDraw D(*S->Program, *F, C);
        SetView(*S->Program, FView.Mode, FView.Rot, FView.Center, FView.Origin, FView.Zoom,
                FView.Persp, FView.Ortho, float(Bounds().Width()), float(Bounds().Height()),
                FView.DepthScale, FLighting);
        // Any polygon, concave or crossing itself, filled by the odd-even rule: the fan
        // toggles the stencil, then the covered pixels are drawn once and the stencil cleared.
        F->glEnable(GL_STENCIL_TEST);
        F->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        F->glDepthMask(GL_FALSE);
        // The first pass writes no colour or depth. A pixel covered by one triangle of the fan
        // goes from 0 to 255; one covered by two, as in the notch of a concave shape, goes back to
        // 0 and stays empty.
        F->glStencilFunc(GL_ALWAYS, 0, 0xFF);
        F->glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        DrawFill(Vertices, Count, false, GL_TRIANGLE_FAN);
        F->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Returns to the choice TGLDraw made for this colour, which the first pass had overridden.
        F->glDepthMask(D.Blending() ? GL_FALSE : GL_TRUE);
        F->glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
        // The stencil is zeroed whether the depth test passes or not, because the offset below may
        // push a pixel behind something it passed before. A zeroed pixel fails the test for later
        // triangles, so a translucent colour lands once, and the next polygon finds the stencil
        // empty.
        F->glStencilOp(GL_KEEP, GL_ZERO, GL_ZERO);
        // The outline drawn next at the same depth stays in front of the fill.
        F->glEnable(GL_POLYGON_OFFSET_FILL);
        F->glPolygonOffset(1, 1);
        DrawFill(Vertices, Count, false, GL_TRIANGLE_FAN);
        F->glDisable(GL_POLYGON_OFFSET_FILL);
        F->glDisable(GL_STENCIL_TEST);
    }
    DrawOutline(Vertices, Count, true);
}

void TGLCanvas::PolygonZ(const TPoint* Points, int High, int Z)
{
    // The base version projects to rounded 2D points; from here on the points stay in chart units,
    // and the shader projects them.
    if (!FGL) {
        TVornNeutralCanvas::PolygonZ(Points, High, Z);
        return;
    }
    if (High < 0)
        return;
    std::vector<float> V;
    V.reserve(std::size_t(High + 1) * Stride);
    for (int t = 0; t <= High; ++t)
        Put(V, Points[t].X, Points[t].Y, Z);
    DrawPolygon3D(V.data(), High + 1);
}

void TGLCanvas::EllipseZ(int Left, int Top, int Right, int Bottom, int Z)
{
    if (!FGL) {
        TVornNeutralCanvas::EllipseZ(Left, Top, Right, Bottom, Z);
        return;
    }
    constexpr int Count = 64;
    const double HalfW = (Right - Left) / 2.0;
    const double HalfH = (Bottom - Top) / 2.0;
    const double MidX = (Left + Right) / 2.0;
    const double MidY = (Top + Bottom) / 2.0;
    std::vector<float> V;
    V.reserve(Count * Stride);
    for (int k = 0; k < Count; ++k) {
        // Divides by the full count, so the 64 points are distinct: k = 0 is the middle of the
        // bottom edge and k = 16 the middle of the right one. The loop and the fan close the
        // shape.
        const double a = k * 2 * std::numbers::pi / Count;
        Put(V, std::sin(a) * HalfW + MidX, std::cos(a) * HalfH + MidY, Z);
    }
    DrawPolygon3D(V.data(), Count);
}

void TGLCanvas::Box3D(int Left, int Right, int Top, int Bottom, int Z0, int Z1, bool DarkSides)
{
    if (!FGL) {
        TVornNeutralCanvas::Box3D(Left, Right, Top, Bottom, Z0, Z1, DarkSides);
        return;
    }
    // The same box whichever way its corners are given.
    const double L = std::min(Left, Right), R = std::max(Left, Right);
    const double T = std::min(Top, Bottom), B = std::max(Top, Bottom);
    const double N = std::min(Z0, Z1), A = std::max(Z0, Z1);
    struct TFace {
        double P[4][3];
        double Normal[3];
        int Dark;
    };
    // Corners run so that (b − a) × (d − a) points into the box: a face turned to the
    // viewer then has a positive area on screen.
    const TFace Faces[6] = {
        {{{L, T, N}, {R, T, N}, {R, B, N}, {L, B, N}}, {0, 0, -1}, 0},
        {{{L, T, A}, {L, B, A}, {R, B, A}, {R, T, A}}, {0, 0, 1}, 0},
        {{{R, T, N}, {R, T, A}, {R, B, A}, {R, B, N}}, {1, 0, 0}, VornDarkSideAmount},
        {{{L, T, N}, {L, B, N}, {L, B, A}, {L, T, A}}, {-1, 0, 0}, VornDarkSideAmount},
        {{{L, T, N}, {L, T, A}, {R, T, A}, {R, T, N}}, {0, -1, 0}, VornDarkTopAmount},
        {{{L, B, N}, {R, B, N}, {R, B, A}, {L, B, A}}, {0, 1, 0}, VornDarkTopAmount},
    };
    const bool Clear = Brush().Style() == bsClear;
    // With a light showing, the normals shade the faces, and Dark is not used.
    const bool Lit = FLighting.AnyVisible();
    TGLShared* S = Shared();
    QOpenGLFunctions* F = S->Context.functions();
    for (const TFace& Face : Faces) {
        double X[4], Y[4];
        for (int k = 0; k < 4; ++k)
            Screen(Face.P[k][0], Face.P[k][1], Face.P[k][2], X[k], Y[k]);
        // Twice the area on screen, with its sign. For (0,0), (10,0), (10,10), (0,10) the terms
        // are 0, 100, 100 and 0, so 200, turned to the viewer.
        double Area = 0;
        for (int k = 0; k < 4; ++k)
            Area += X[k] * Y[(k + 1) % 4] - X[(k + 1) % 4] * Y[k];
        // A clear box shows all its edges; a filled one only the faces turned to the viewer.
        if (!Clear && !(Area > 0))
            continue;
        std::vector<float> V;
        for (const auto& P : Face.P)
            Put(V, P[0], P[1], P[2], Face.Normal[0], Face.Normal[1], Face.Normal[2]);
        if (!Clear) {
            float C[4];
            // Without lights the sides are shaded as on the plain canvas.
            const TColor Base = Brush().Color();
            ColorOf(DarkSides && !Lit && Face.Dark ? Darker(Base, Face.Dark) : Base, AlphaFactor(),
                    C);
            TGLDraw D(*S->Program, *F, C);
            SetView(*S->Program, FView.Mode, FView.Rot, FView.Center, FView.Origin, FView.Zoom,
                    FView.Persp, FView.Ortho, float(Bounds().Width()), float(Bounds().Height()),
                    FView.DepthScale, FLighting);
            // Pushes the fill slightly back, so that the edges drawn after it at the same depth
            // are not broken up. A face is flat and convex, so a plain fan of two triangles fills
            // it without the stencil.
            F->glEnable(GL_POLYGON_OFFSET_FILL);
            F->glPolygonOffset(1, 1);
            DrawFill(V.data(), 4, Lit, GL_TRIANGLE_FAN);
            F->glDisable(GL_POLYGON_OFFSET_FILL);
        }
        DrawOutline(V.data(), 4, true);
    }
}

void TGLCanvas::Sphere(int X, int Y, int Z, int Radius)
{
    if (!FGL) {
        TVornNeutralCanvas::Sphere(X, Y, Z, Radius);
        return;
    }
    // A sphere has no outline here, so a clear brush leaves nothing to draw.
    if (Brush().Style() == bsClear)
        return;
    const std::vector<float>& Unit = UnitSphere();
    std::vector<float> V(Unit);
    for (std::size_t i = 0; i < V.size(); i += Stride) {
        // Scales and shifts the position alone: with Radius 5 and X 100, a unit x of 1 becomes
        // 105. The normal in the other three floats keeps its direction under an even scale.
        V[i] = V[i] * float(Radius) + float(X);
        V[i + 1] = V[i + 1] * float(Radius) + float(Y);
        V[i + 2] = V[i + 2] * float(Radius) + float(Z);
    }
    TGLShared* S = Shared();
    QOpenGLFunctions* F = S->Context.functions();
    float C[4];
    ColorOf(Brush().Color(), AlphaFactor(), C);
    const int Count = int(V.size() / Stride);
    const bool Lit = FLighting.AnyVisible();
    TGLDraw D(*S->Program, *F, C);
    SetView(*S->Program, FView.Mode, FView.Rot, FView.Center, FView.Origin, FView.Zoom, FView.Persp,
            FView.Ortho, float(Bounds().Width()), float(Bounds().Height()), FView.DepthScale,
            FLighting);
    if (D.Blending()) {
        // Depths first, so the translucent colour lands once, on the near half only.
        F->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        F->glDepthMask(GL_TRUE);
        DrawFill(V.data(), Count, Lit, GL_TRIANGLES);
        F->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        F->glDepthMask(GL_FALSE);
    }
    // After the depth pass, the surface nearest the viewer passes again at equal depth and the far
    // half fails.
    DrawFill(V.data(), Count, Lit, GL_TRIANGLES);
}

void TGLCanvas::MoveTo3D(int X, int Y, int Z)
{
    // Kept in chart units for LineTo3D. The base call also sets the 2D pen, so a plain LineTo can
    // follow on from the projected point.
    FMoveX = X;
    FMoveY = Y;
    FMoveZ = Z;
    TVornNeutralCanvas::MoveTo3D(X, Y, Z);
}

void TGLCanvas::LineTo3D(int X, int Y, int Z)
{
    if (!FGL) {
        TVornNeutralCanvas::LineTo3D(X, Y, Z);
        return;
    }
    std::vector<float> V;
    // Both ends are given in 3D, so nearer shapes can hide part of the line. MoveTo3D then makes
    // its end the start of the next one.
    Put(V, FMoveX, FMoveY, FMoveZ);
    Put(V, X, Y, Z);
    DrawOutline(V.data(), 2, false);
    MoveTo3D(X, Y, Z);
}

void TGLCanvas::FlushUnder(double Left, double Top, double Right, double Bottom)
{
    // 2D drawing apart from everything OpenGL drew so far cannot be covered by it either way.
    if (!FDirty)
        return;
    // The edges of a 2D shape reach beyond its corners by the pen's width, with one unit more for
    // rounding.
    const double Pad = std::max(Pen().Width(), 1) + 1;
    auto Meets = [&](const TArea& A) {
        return Left - Pad <= A.Right && A.Left <= Right + Pad && Top - Pad <= A.Bottom &&
               A.Top <= Bottom + Pad;
    };
    // The box around all areas is tested first as the cheap way out. With areas at x 0 to 10 and
    // 90 to 100, a shape at 40 to 50 meets the box but neither area, so no copy is made. A hit
    // copies everything drawn so far, not just the area met.
    if (!Meets(TArea{FDirtyLeft, FDirtyTop, FDirtyRight, FDirtyBottom}))
        return;
    if (std::any_of(FDirtyAreas.begin(), FDirtyAreas.end(), Meets))
        Flush();
}

void TGLCanvas::LineTo(int X, int Y)
{
    // The line starts at the present pen position, which the base call will move, so it is read
    // first. FlushUnder expects ordered edges, hence the min and max.
    const TPoint P = PenPos();
    FlushUnder(std::min(P.X, X), std::min(P.Y, Y), std::max(P.X, X), std::max(P.Y, Y));
    TVornNeutralCanvas::LineTo(X, Y);
}

void TGLCanvas::Rectangle(int Left, int Top, int Right, int Bottom)
{
    // The flush has to come before the drawing: OpenGL pixels copied afterwards would cover the
    // rectangle, though they were drawn earlier.
    FlushUnder(std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
               std::max(Top, Bottom));
    TVornNeutralCanvas::Rectangle(Left, Top, Right, Bottom);
}

void TGLCanvas::FillRect(const TRect& R)
{
    FlushUnder(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
               std::max(R.Top, R.Bottom));
    TVornNeutralCanvas::FillRect(R);
}

void TGLCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    FlushUnder(std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
               std::max(Top, Bottom));
    TVornNeutralCanvas::Ellipse(Left, Top, Right, Bottom);
}

void TGLCanvas::Polygon(const TPoint* Points, int Count)
{
    // An empty list has no extent to test. PointsExtent takes the last index, not the count.
    if (Count > 0) {
        const TRect R = PointsExtent(Points, Count - 1);
        FlushUnder(R.Left, R.Top, R.Right, R.Bottom);
    }
    TVornNeutralCanvas::Polygon(Points, Count);
}

void TGLCanvas::Polyline(const TPoint* Points, int Count)
{
    if (Count > 0) {
        const TRect R = PointsExtent(Points, Count - 1);
        FlushUnder(R.Left, R.Top, R.Right, R.Bottom);
    }
    TVornNeutralCanvas::Polyline(Points, Count);
}

void TGLCanvas::TextOut(int X, int Y, const std::string& Text)
{
    // Text hangs from its point to the right and down.
    FlushUnder(X, Y, double(X) + TextWidth(Text), double(Y) + TextHeight(Text));
    TVornNeutralCanvas::TextOut(X, Y, Text);
}

void TGLCanvas::SetPixel(int X, int Y, TColor Color)
{
    FlushUnder(X, Y, X, Y);
    TVornNeutralCanvas::SetPixel(X, Y, Color);
}

void TGLCanvas::Draw(int X, int Y, const QImage& Image)
{
    // For images drawn by callers; the copy made in Flush goes straight to the base class and does
    // not pass here.
    FlushUnder(X, Y, double(X) + Image.width(), double(Y) + Image.height());
    TVornNeutralCanvas::Draw(X, Y, Image);
}

} // namespace vorn
