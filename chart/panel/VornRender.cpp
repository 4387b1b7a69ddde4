/*
 * Replaces a panel's canvas with one of another kind while a switch is active, and puts the plain
 * canvas back afterwards. The base class handles the binding and the order of steps; derived
 * classes say how to create their canvas and how to recognise it. A new canvas is created before
 * any state changes, so a failure leaves switch and panel as they were. The panel is not owned: a
 * free notification clears the pointer when it goes away. Settings are stored in the switch
 * whether or not a canvas is there to use them.
 */
#include "chart/panel/VornRender.h"

#include "chart/panel/VornPanel.h"
#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo GLDrawStyleInfo{"TVornGLDrawStyle", {"gdsSolid", "gdsWireframe", "gdsPoints"}};
const TEnumInfo GLFontStyleInfo{"TVornGLFontStyle", {"gfsBitmap", "gfsOutline"}};
const TEnumInfo GLTextureQualityInfo{"TVornGLTextureQuality", {"gtqLow", "gtqHigh"}};

// ---------------------------------------------------------------------------------------------
// TVornCustomRender

TVornCustomRender::TVornCustomRender(TComponent* AOwner) : TComponent(AOwner) {}

TVornCustomRender::~TVornCustomRender()
{
    // Derived destructors unbind while their own kind checks still work; this is the
    // fallback for a switch that never was.
    if (FVornPanel) {
        // Only the registration is dropped. Restoring the plain canvas needs the derived class's
        // IsOwnCanvas, which can no longer be reached from a base destructor.
        FVornPanel->RemoveFreeNotification(this);
        FVornPanel = nullptr;
    }
}

const TClassInfo& TVornCustomRender::StaticClassInfo()
{
    static const TClassInfo Info(
        "TVornCustomRender", &TComponent::StaticClassInfo(),
        TPropertyList<TVornCustomRender>().Boolean("Active", &TVornCustomRender::Active,
                                                   &TVornCustomRender::SetActive, DefaultActive));
    return Info;
}

// Looks at the panel's current canvas each time instead of remembering one, since another switch
// or caller may have replaced it meanwhile. The result is null without a panel or when the canvas
// is of another kind.
TCanvas3D* TVornCustomRender::OwnCanvas() const
{
    if (!FVornPanel)
        return nullptr;
    TCanvas3D& C = FVornPanel->Canvas();
    return IsOwnCanvas(C) ? &C : nullptr;
}

void TVornCustomRender::InvalidatePanel()
{
    if (FVornPanel)
        FVornPanel->Invalidate();
}

void TVornCustomRender::Install()
{
    // Without a panel, switching on only sets the flag; SetVornPanel then creates the canvas once
    // a panel is bound.
    if (FVornPanel)
        FVornPanel->SetCanvas(CreateCanvas());
}

void TVornCustomRender::Uninstall()
{
    // A panel being destroyed gets no new canvas, and a canvas of another kind stays, so switching
    // this component off does not undo what a different switch has installed since.
    if (FVornPanel && !FVornPanel->Destroying() && OwnCanvas())
        FVornPanel->SetCanvas(std::make_unique<TVornCanvas3D>());
}

void TVornCustomRender::SetActive(bool Value)
{
    if (FActive == Value)
        return;
    if (Value)
        Install(); // may raise: then nothing has changed
    else
        Uninstall();
    FActive = Value;
}

void TVornCustomRender::SetVornPanel(TCustomVornPanel* Value)
{
    if (Value == FVornPanel)
        return;
    if (Value && FActive) {
        // Make the new canvas first, so a failure leaves the binding as it was.
        std::unique_ptr<TCanvas3D> Canvas = CreateCanvas();
        if (FVornPanel) {
            // Must run while FVornPanel still points to the old panel, because Uninstall works
            // through that field.
            Uninstall();
            FVornPanel->RemoveFreeNotification(this);
        }
        FVornPanel = Value;
        FVornPanel->FreeNotification(this);
        FVornPanel->SetCanvas(std::move(Canvas));
        return;
    }
    if (FVornPanel) {
        // Whoever made it, a canvas of this kind does not stay behind on the old panel.
        Uninstall();
        FVornPanel->RemoveFreeNotification(this);
    }
    FVornPanel = Value;
    // Reached when the switch is inactive or Value is null, so no canvas is created. Unbinding
    // leaves Active as it was, and an active switch gives its canvas to the next panel it is bound
    // to.
    if (FVornPanel)
        FVornPanel->FreeNotification(this);
}

void TVornCustomRender::Notification(TComponent* AComponent, TOperation Operation)
{
    // The base class handles the notification first; here just the pointer is cleared, and Active
    // keeps its value.
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FVornPanel)
        FVornPanel = nullptr; // the panel frees its canvas itself
}

// ---------------------------------------------------------------------------------------------
// TVornGDIPlus

TVornGDIPlus::TVornGDIPlus(TComponent* AOwner) : TVornCustomRender(AOwner) {}

TVornGDIPlus::~TVornGDIPlus()
{
    // Unbinds here and not in the base destructor, because at this point the virtual IsOwnCanvas
    // still resolves to this class and the panel can get its plain canvas back.
    SetVornPanel(nullptr);
}

std::unique_ptr<TCanvas3D> TVornGDIPlus::CreateCanvas()
{
    auto Canvas = std::make_unique<TGDIPlusCanvas>();
    // Brings over settings made while there was no canvas to receive them.
    Canvas->SetAntialias(FAntialias);
    Canvas->SetAntiAliasText(FAntiAliasText);
    return Canvas;
}

bool TVornGDIPlus::IsOwnCanvas(const TCanvas3D& Canvas) const
{
    // The type decides, not who made the canvas: a TGDIPlusCanvas installed by other code is also
    // treated as this switch's own.
    return dynamic_cast<const TGDIPlusCanvas*>(&Canvas) != nullptr;
}

void TVornGDIPlus::SetAntialias(bool Value)
{
    if (!StoreChanged(FAntialias, Value))
        return;
    // The static_cast holds because OwnCanvas returns only a canvas that IsOwnCanvas has accepted
    // as a TGDIPlusCanvas. Without one, the stored value waits for CreateCanvas.
    if (auto* C = static_cast<TGDIPlusCanvas*>(OwnCanvas())) {
        C->SetAntialias(Value);
        InvalidatePanel();
    }
}

void TVornGDIPlus::SetAntiAliasText(TGDIPlusFontQuality Value)
{
    if (!StoreChanged(FAntiAliasText, Value))
        return;
    // Works like SetAntialias: the canvas is updated first, then the panel is asked to paint again
    // with it.
    if (auto* C = static_cast<TGDIPlusCanvas*>(OwnCanvas())) {
        C->SetAntiAliasText(Value);
        InvalidatePanel();
    }
}

const TClassInfo& TVornGDIPlus::StaticClassInfo()
{
    static const TClassInfo Info(
        "TVornGDIPlus", &TVornCustomRender::StaticClassInfo(),
        TPropertyList<TVornGDIPlus>()
            .Boolean("Antialias", &TVornGDIPlus::Antialias, &TVornGDIPlus::SetAntialias,
                     DefaultAntialias)
            .Enumeration("AntiAliasText", GDIPlusFontQualityInfo, &TVornGDIPlus::AntiAliasText,
                         &TVornGDIPlus::SetAntiAliasText, std::optional(DefaultAntiAliasText)));
    return Info;
}

// ---------------------------------------------------------------------------------------------
// OpenGL settings

void TVornGLVector::Assign(const TPersistent& Source)
{
    // The pointer form of dynamic_cast gives null for a source of another type, which is then left
    // to the base class.
    const auto* V = dynamic_cast<const TVornGLVector*>(&Source);
    if (!V) {
        TPersistent::Assign(Source);
        return;
    }
    FX = V->FX;
    FY = V->FY;
    FZ = V->FZ;
}

const TClassInfo& TVornGLVector::StaticClassInfo()
{
    using T = TVornGLVector;
    static const TClassInfo Info("TVornGLVector", &TPersistent::StaticClassInfo(),
                                 TPropertyList<T>()
                                     .Double("X", &T::X, &T::SetX, DefaultX)
                                     .Double("Y", &T::Y, &T::SetY, DefaultY)
                                     .Double("Z", &T::Z, &T::SetZ, DefaultZ));
    return Info;
}

TVornGLLight::TVornGLLight()
    : FDirection(std::make_unique<TVornGLVector>()), FPosition(std::make_unique<TVornGLVector>())
{
}

void TVornGLLight::Assign(const TPersistent& Source)
{
    const auto* L = dynamic_cast<const TVornGLLight*>(&Source);
    if (!L) {
        TPersistent::Assign(Source);
        return;
    }
    FVisible = L->FVisible;
    FColor = L->FColor;
    // Copies the values into this light's own vectors instead of sharing the source's, so later
    // changes to one light do not move the other.
    FDirection->Assign(*L->FDirection);
    FPosition->Assign(*L->FPosition);
    FSpotDegrees = L->FSpotDegrees;
}

const TClassInfo& TVornGLLight::StaticClassInfo()
{
    using T = TVornGLLight;
    static const TClassInfo Info(
        "TVornGLLight", &TPersistent::StaticClassInfo(),
        TPropertyList<T>()
            .Color("Color", &T::Color, &T::SetColor, DefaultColor)
            .Object("Direction", &T::DirectionObject, &T::DirectionObject)
            .Object("Position", &T::PositionObject, &T::PositionObject)
            .Double("SpotDegrees", &T::SpotDegrees, &T::SetSpotDegrees, DefaultSpotDegrees)
            .Boolean("Visible", &T::Visible, &T::SetVisible, DefaultVisible));
    return Info;
}

// ---------------------------------------------------------------------------------------------
// TVornOpenGL

TVornOpenGL::TVornOpenGL(TComponent* AOwner)
    : TVornCustomRender(AOwner), FLight(std::make_unique<TVornGLLight>()),
      FLight1(std::make_unique<TVornGLLight>()), FLight2(std::make_unique<TVornGLLight>())
{
}

TVornOpenGL::~TVornOpenGL()
{
    // As in TVornGDIPlus, the panel must be released while this class's IsOwnCanvas can still be
    // called.
    SetVornPanel(nullptr);
}

TVornOpenGL::TCanvasFactory& TVornOpenGL::CanvasFactory()
{
    // A local static exists from the first call on, so the factory can be registered even during
    // static initialization. It starts empty and is returned by reference so that callers can
    // assign it.
    static TCanvasFactory Factory;
    return Factory;
}

void TVornOpenGL::SetActive(bool Value)
{
    // Raises even with no panel bound, a case in which the base class would set the flag without
    // ever asking for a canvas. Switching off, or on again when already active, skips the check.
    if (Value && !Active() && !CanvasFactory())
        throw Exception("OpenGL rendering is not available");
    TVornCustomRender::SetActive(Value);
}

std::unique_ptr<TCanvas3D> TVornOpenGL::CreateCanvas()
{
    // Checked here as well, because binding a panel to an active switch arrives from SetVornPanel
    // without passing through SetActive.
    if (!CanvasFactory())
        throw Exception("OpenGL rendering is not available");
    std::unique_ptr<TVornNeutralCanvas> Canvas = CanvasFactory()(*this);
    // A null result has to become an exception: SetCanvas silently ignores null, and the switch
    // would then count as active while the panel kept its old canvas.
    if (!Canvas)
        throw Exception("OpenGL rendering is not available");
    return Canvas;
}

bool TVornOpenGL::IsOwnCanvas(const TCanvas3D& Canvas) const
{
    // Tests for the factory's declared return type, so whichever concrete canvas the factory makes
    // is recognised, and this code need not know its class.
    return dynamic_cast<const TVornNeutralCanvas*>(&Canvas) != nullptr;
}

void TVornOpenGL::SetAmbientLight(int Value)
{
    // StoreChanged runs first, so the value is kept even without a canvas. Unlike the GDI+
    // setters, nothing is pushed to the canvas: GLLightingOf reads ambient light and shininess
    // from the switch, and a repaint is enough.
    if (StoreChanged(FAmbientLight, Value) && OwnCanvas())
        InvalidatePanel();
}

void TVornOpenGL::SetShininess(double Value)
{
    if (StoreChanged(FShininess, Value) && OwnCanvas())
        InvalidatePanel();
}

void TVornOpenGL::SetDrawStyle(TVornGLDrawStyle Value)
{
    if (StoreChanged(FDrawStyle, Value) && OwnCanvas())
        InvalidatePanel();
}

void TVornOpenGL::SetFontStyle(TVornGLFontStyle Value)
{
    if (StoreChanged(FFontStyle, Value) && OwnCanvas())
        InvalidatePanel();
}

void TVornOpenGL::SetTextureQuality(TVornGLTextureQuality Value)
{
    if (StoreChanged(FTextureQuality, Value) && OwnCanvas())
        InvalidatePanel();
}

const TClassInfo& TVornOpenGL::StaticClassInfo()
{
    using T = TVornOpenGL;
    // The three lights are separate objects of one class, so each offers the same set of
    // properties under its own name.
    static const TClassInfo Info(
        "TVornOpenGL", &TVornCustomRender::StaticClassInfo(),
        TPropertyList<T>()
            .Integer("AmbientLight", &T::AmbientLight, &T::SetAmbientLight, DefaultAmbientLight)
            .Enumeration("DrawStyle", GLDrawStyleInfo, &T::DrawStyle, &T::SetDrawStyle,
                         std::optional(DefaultDrawStyle))
            .Enumeration("FontStyle", GLFontStyleInfo, &T::FontStyle, &T::SetFontStyle,
                         std::optional(DefaultFontStyle))
            .Object("Light", &T::LightObject, &T::LightObject)
            .Object("Light1", &T::Light1Object, &T::Light1Object)
            .Object("Light2", &T::Light2Object, &T::Light2Object)
            .Double("Shininess", &T::Shininess, &T::SetShininess, DefaultShininess)
            .Enumeration("TextureQuality", GLTextureQualityInfo, &T::TextureQuality,
                         &T::SetTextureQuality, std::optional(DefaultTextureQuality)));
    return Info;
}

} // namespace vorn
