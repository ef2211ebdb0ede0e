#pragma once
// Forms: the windows that the program's screens and dialogs are, with
// their controls.

#include <functional>
#include <string>

#include "Controls.h"
#include "Screen.h"

class TTimer;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1u, biMinimize = 2u, biMaximize = 4u, biHelp = 8u };
using TBorderIcons = unsigned;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    std::string ClassName() const override { return "TForm"; }

    // Designed data: set before the form is first shown.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    void SetClientWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetClientHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

    // A borderless maximised form covers this rectangle of the desktop
    // instead of the primary screen.
    void SetMonitorRect(const TRect& Value) { FMonitorRect = Value; FHasMonitorRect = true; }
    // A borderless maximised form takes the keyboard while shown, so that
    // no key goes to the window beneath; a second such form may leave it.
    void SetGrabsKeyboard(bool Value) { FGrabsKeyboard = Value; }

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Value) { FActiveControl = Value; }

    // Visible and in front, not modal.
    void Show();
    void Hide() { SetVisible(false); }
    void SetVisible(bool Value) override;
    // The main form's close ends the program; any other form is hidden.
    void Close();
    // Multiplies the places and sizes of all controls, and the sizes of the
    // fonts they hold themselves, by M / D.
    void ScaleBy(int M, int D);

    // Runs load completion and OnCreate; the application calls it once the
    // form's reference is set. Shows the form when it was designed visible.
    void AfterConstruction();
    // A visible form is hidden first, with its OnHide, before it goes.
    void BeforeDestruction();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    // On Wayland: a borderless maximised form that the compositor has not
    // shown full screen five seconds after it was shown. A compositor may
    // show a window late, never, or not full screen.
    TNotifyEvent OnNotFullScreen;

    // The form's designed visibility, applied by AfterConstruction.
    void SetDesignedVisible(bool Value) { FDesignedVisible = Value; }

protected:
    void Paint() override;
    // The screens changed: one came or went, or changed its size or place,
    // or a new layout size stands in for them. A form that covers a screen
    // or fills a host's window is placed anew.
    virtual void ScreenChanged();
    virtual void DoShow();
    virtual void DoHide();
    void TextChanged() override;
    void BoundsChanged() override;

private:
    friend class TApplication;
    friend class TApplicationImpl;
    void ApplyWindowFlags();
    void PlaceWindow();
    // Tells OnNotFullScreen, once, when the window is not full screen five
    // seconds after this showing.
    void CheckFullScreenSoon();
    // Every form hears that the screens changed, once the change is whole.
    // A form may make and free forms as it answers: those it frees are not
    // asked, those it makes are placed for the new screens already.
    static void TellScreensChanged();

    TBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TPosition FPosition = poDesigned;
    TWinControl* FActiveControl = nullptr;
    bool FDesignedVisible = false;
    bool FShownOnce = false;
    bool FInHide = false;
    TRect FMonitorRect;
    bool FHasMonitorRect = false;
    bool FGrabsKeyboard = true;
    TTimer* FFullScreenCheck = nullptr;   // owned by the form, made when first needed
    // Set by the application on its main form: the close that ends the
    // program, instead of hiding the form; and whether the application
    // keeps the form hidden at its creation, whatever its designed
    // visibility.
    std::function<void()> FEndProgram;
    bool FKeptHidden = false;
};
