// The rendering switches: non-visual components bound to one panel that replace its canvas
// with the smooth canvas or the OpenGL canvas while Active.
#pragma once

#include <functional>
#include <memory>

#include "chart/canvas/VornCanvas.h"
#include "platform/core/Classes.h"

namespace vorn {

class TCanvas3D;
class TCustomVornPanel;

// The common part of a rendering switch: the panel binding through free notification and the
// canvas-replacing rule. While Active and bound, the panel draws on this switch's canvas kind;
// switching off, unbinding or destroying the switch (active or not) gives the panel a plain
// canvas again when it still uses this switch's kind.
class TVornCustomRender : public TComponent {
public:
    explicit TVornCustomRender(TComponent* AOwner);
    ~TVornCustomRender() override;
    static constexpr bool DefaultActive = false;

    TCustomVornPanel* VornPanel() const { return FVornPanel; }
    void SetVornPanel(TCustomVornPanel* Value);
    bool Active() const { return FActive; }
    virtual void SetActive(bool Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

protected:
    // A new canvas of this switch's kind (may raise; nothing changes then).
    virtual std::unique_ptr<TCanvas3D> CreateCanvas() = 0;
    virtual bool IsOwnCanvas(const TCanvas3D& Canvas) const = 0;
    // The panel's canvas when it is of this switch's kind, else null.
    TCanvas3D* OwnCanvas() const;
    void InvalidatePanel();

private:
    void Install();   // the panel gets a new canvas of this kind
    void Uninstall(); // the panel gets a plain canvas when it uses this kind

    TCustomVornPanel* FVornPanel = nullptr; // not owned
    bool FActive = DefaultActive;
};

// Draws the panel antialiased with translucent colours.
class TVornGDIPlus : public TVornCustomRender {
public:
    explicit TVornGDIPlus(TComponent* AOwner);
    ~TVornGDIPlus() override;
    static constexpr bool DefaultAntialias = true;
    static constexpr TGDIPlusFontQuality DefaultAntiAliasText = gpfClearType;

    bool Antialias() const { return FAntialias; }
    void SetAntialias(bool Value);
    TGDIPlusFontQuality AntiAliasText() const { return FAntiAliasText; }
    void SetAntiAliasText(TGDIPlusFontQuality Value);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

protected:
    std::unique_ptr<TCanvas3D> CreateCanvas() override;
    bool IsOwnCanvas(const TCanvas3D& Canvas) const override;

private:
    bool FAntialias = DefaultAntialias;
    TGDIPlusFontQuality FAntiAliasText = DefaultAntiAliasText;
};

// A 3D direction or position of a light.
class TVornGLVector : public TPersistent {
public:
    static constexpr double DefaultX = 0, DefaultY = 0, DefaultZ = 0;
    double X() const { return FX; }
    void SetX(double Value) { FX = Value; }
    double Y() const { return FY; }
    void SetY(double Value) { FY = Value; }
    double Z() const { return FZ; }
    void SetZ(double Value) { FZ = Value; }
    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    double FX = DefaultX;
    double FY = DefaultY;
    double FZ = DefaultZ;
};

// One light of the OpenGL scene.
class TVornGLLight : public TPersistent {
public:
    TVornGLLight();
    static constexpr bool DefaultVisible = false;
    static constexpr TColor DefaultColor = clGray;
    static constexpr double DefaultSpotDegrees = 90;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TVornGLVector& Direction() { return *FDirection; }
    const TVornGLVector& Direction() const { return *FDirection; }
    TVornGLVector& Position() { return *FPosition; }
    const TVornGLVector& Position() const { return *FPosition; }
    double SpotDegrees() const { return FSpotDegrees; }
    void SetSpotDegrees(double Value) { FSpotDegrees = Value; }
    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    const TVornGLVector* DirectionObject() const { return FDirection.get(); }
    TVornGLVector* DirectionObject() { return FDirection.get(); }
    const TVornGLVector* PositionObject() const { return FPosition.get(); }
    TVornGLVector* PositionObject() { return FPosition.get(); }
    bool FVisible = DefaultVisible;
    TColor FColor = DefaultColor;
    std::unique_ptr<TVornGLVector> FDirection;
    std::unique_ptr<TVornGLVector> FPosition;
    double FSpotDegrees = DefaultSpotDegrees;
};

enum TVornGLDrawStyle { gdsSolid, gdsWireframe, gdsPoints };
enum TVornGLFontStyle { gfsBitmap, gfsOutline };
enum TVornGLTextureQuality { gtqLow, gtqHigh };
extern const TEnumInfo GLDrawStyleInfo;
extern const TEnumInfo GLFontStyleInfo;
extern const TEnumInfo GLTextureQualityInfo;

// Draws the panel through OpenGL. The OpenGL canvas is provided by the layer that can create
// a GL context, through CanvasFactory(); while none is installed, switching on raises
// "OpenGL rendering is not available" and changes nothing.
class TVornOpenGL : public TVornCustomRender {
public:
    explicit TVornOpenGL(TComponent* AOwner);
    ~TVornOpenGL() override;

    void SetActive(bool Value) override;

    static constexpr int DefaultAmbientLight = 2;
    static constexpr double DefaultShininess = 1;
    static constexpr TVornGLDrawStyle DefaultDrawStyle = gdsSolid;
    static constexpr TVornGLFontStyle DefaultFontStyle = gfsBitmap;
    static constexpr TVornGLTextureQuality DefaultTextureQuality = gtqHigh;

    int AmbientLight() const { return FAmbientLight; }
    void SetAmbientLight(int Value);
    TVornGLLight& Light() { return *FLight; }
    const TVornGLLight& Light() const { return *FLight; }
    TVornGLLight& Light1() { return *FLight1; }
    const TVornGLLight& Light1() const { return *FLight1; }
    TVornGLLight& Light2() { return *FLight2; }
    const TVornGLLight& Light2() const { return *FLight2; }
    double Shininess() const { return FShininess; }
    void SetShininess(double Value);
    TVornGLDrawStyle DrawStyle() const { return FDrawStyle; }
    void SetDrawStyle(TVornGLDrawStyle Value);
    TVornGLFontStyle FontStyle() const { return FFontStyle; }
    void SetFontStyle(TVornGLFontStyle Value);
    TVornGLTextureQuality TextureQuality() const { return FTextureQuality; }
    void SetTextureQuality(TVornGLTextureQuality Value);

    // Makes the OpenGL canvas for a switch; may raise when no context can be created.
    using TCanvasFactory = std::function<std::unique_ptr<TVornNeutralCanvas>(TVornOpenGL&)>;
    static TCanvasFactory& CanvasFactory();

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

protected:
    std::unique_ptr<TCanvas3D> CreateCanvas() override;
    bool IsOwnCanvas(const TCanvas3D& Canvas) const override;

private:
    const TVornGLLight* LightObject() const { return FLight.get(); }
    TVornGLLight* LightObject() { return FLight.get(); }
    const TVornGLLight* Light1Object() const { return FLight1.get(); }
    TVornGLLight* Light1Object() { return FLight1.get(); }
    const TVornGLLight* Light2Object() const { return FLight2.get(); }
    TVornGLLight* Light2Object() { return FLight2.get(); }

    int FAmbientLight = DefaultAmbientLight;
    std::unique_ptr<TVornGLLight> FLight;
    std::unique_ptr<TVornGLLight> FLight1;
    std::unique_ptr<TVornGLLight> FLight2;
    double FShininess = DefaultShininess;
    TVornGLDrawStyle FDrawStyle = DefaultDrawStyle;
    TVornGLFontStyle FFontStyle = DefaultFontStyle;
    TVornGLTextureQuality FTextureQuality = DefaultTextureQuality;
};

} // namespace vorn
