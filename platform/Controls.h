#pragma once
// Controls: windowless graphic controls painted on their parent, and windowed
// controls that hold other controls.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "Guarded.h"

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;
constexpr TShiftState ssDouble = 1u << 6;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

enum TControlStyleFlag : unsigned {
    // The control paints every pixel of its area; nothing is erased under it.
    csOpaque = 1u << 0,
};

class TWinControl;

class TControlPeer;   // the toolkit's side of a control, private to the platform

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    std::string ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    virtual int ClientWidth() const { return FWidth; }
    virtual int ClientHeight() const { return FHeight; }
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    // Visible, and so are all its parents.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() { return &FFont; }
    const TFont* Font() const { return &FFont; }
    void SetFont(const TFont* Value) { FFont.Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);

    // At most 255 characters are kept.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value) { FAlign = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value) { FParentShowHint = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }

    unsigned ControlStyle() const { return FControlStyle; }
    void SetControlStyle(unsigned Value);

    // Request a repaint, done later by the message loop.
    void Invalidate();
    void InvalidateRect(const TRect& R);
    // Do the requested repaints now.
    void Update();
    // Repaint at once: paints the control (or part of it) now and passes
    // on any error that the paint raised.
    void Repaint();
    void RepaintRect(const TRect& R);
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    TControlPeer* Peer() const { return FPeer.get(); }

protected:
    // A control whose toolkit side is not the plain windowless one.
    TControl(TComponent* AOwner, std::unique_ptr<TControlPeer> APeer);

    // The surface to draw on inside Paint.
    TCanvas* Canvas() { return &FCanvas; }
    // Draws the area that Canvas()->ClipRect() gives; a paint only draws.
    virtual void Paint() {}
    // Called after each Paint with the area it drew, so that a control that
    // keeps a record of what the screen shows brings it up to date.
    virtual void Painted(const TRect& /*Area*/) {}

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    // Notifications; the defaults request a repaint.
    virtual void FontChanged();
    virtual void TextChanged();
    virtual void ColorChanged();
    virtual void EnabledChanged();
    virtual void BoundsChanged() {}
    // The window system moved or resized a window: take its word for it.
    void PeerMovedOrResized(int ALeft, int ATop, int AWidth, int AHeight);

    // Font and colour that follow the parent.
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();

    friend class TControlPeer;
    friend class TWinControl;

private:
    void DamagePlace();
    void Init();
    void ApplyParentFont();
    void ApplyParentColor();

    std::unique_ptr<TControlPeer> FPeer;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    TFont FFont;
    bool FParentFont = true;
    bool FFollowingParent = false;
    std::string FCaption;
    TAlign FAlign = alNone;
    bool FShowHint = false;
    bool FParentShowHint = true;
    std::string FHint;
    unsigned FControlStyle = 0;
    TCanvas FCanvas;
    // Set while Repaint runs, so that an error inside the paint reaches its caller.
    bool FRepainting = false;
    std::exception_ptr FPaintError;
};

// A control without a window of its own, painted on its parent's surface.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
    std::string ClassName() const override { return "TGraphicControl"; }
    using TControl::Canvas;
};

// A control that can hold other controls and take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    std::string ClassName() const override { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }

    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    bool CanFocus() const;
    virtual void SetFocus();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;

protected:
    TWinControl(TComponent* AOwner, std::unique_ptr<TControlPeer> APeer);
    virtual void DoEnter();
    virtual void DoExit();
    void FontChanged() override;
    void ColorChanged() override;

    friend class TControl;
    friend class TControlPeer;

private:
    void ReorderTabs();
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
};

