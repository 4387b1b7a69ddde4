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
    bool FActive = false;
};

// Draws the panel antialiased with translucent colours.
class TVornGDIPlus : public TVornCustomRender {
public:
    explicit TVornGDIPlus(TComponent* AOwner);
    ~TVornGDIPlus() override;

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
    bool FAntialias = true;
    TGDIPlusFontQuality FAntiAliasText = gpfClearType;
};

// A 3D direction or position of a light.
class TVornGLVector : public TPersistent {
public:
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
    double FX = 0;
    double FY = 0;
    double FZ = 0;
};

// One light of the OpenGL scene.
class TVornGLLight : public TPersistent {
public:
    TVornGLLight();
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TVornGLVector& Direction() const { return *FDirection; }
    TVornGLVector& Position() const { return *FPosition; }
    double SpotDegrees() const { return FSpotDegrees; }
    void SetSpotDegrees(double Value) { FSpotDegrees = Value; }
    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    TVornGLVector* DirectionObject() const { return FDirection.get(); }
    TVornGLVector* PositionObject() const { return FPosition.get(); }
    bool FVisible = false;
    TColor FColor = clGray;
    std::unique_ptr<TVornGLVector> FDirection;
    std::unique_ptr<TVornGLVector> FPosition;
    double FSpotDegrees = 90;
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

    int AmbientLight() const { return FAmbientLight; }
    void SetAmbientLight(int Value);
    TVornGLLight& Light() const { return *FLight; }
    TVornGLLight& Light1() const { return *FLight1; }
    TVornGLLight& Light2() const { return *FLight2; }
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
    TVornGLLight* LightObject() const { return FLight.get(); }
    TVornGLLight* Light1Object() const { return FLight1.get(); }
    TVornGLLight* Light2Object() const { return FLight2.get(); }

    int FAmbientLight = 2;
    std::unique_ptr<TVornGLLight> FLight;
    std::unique_ptr<TVornGLLight> FLight1;
    std::unique_ptr<TVornGLLight> FLight2;
    double FShininess = 1;
    TVornGLDrawStyle FDrawStyle = gdsSolid;
    TVornGLFontStyle FFontStyle = gfsBitmap;
    TVornGLTextureQuality FTextureQuality = gtqHigh;
};

} // namespace vorn
