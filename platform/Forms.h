#pragma once
// Forms, the application object with its message loop and message hook, and
// the screen.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "Messages.h"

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
    friend class TFormPeer;
    friend class FormWidget;
    void ApplyWindowFlags();
    void PlaceWindow();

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
};

using TMessageEvent = std::function<void(TMsg& Msg, bool& Handled)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::string& Message)>;

class TApplicationImpl;

class TApplication : public TComponent {
public:
    // Starts the toolkit. Throws when no display can be opened.
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    std::string ClassName() const override { return "TApplication"; }

    template <class T>
    void CreateForm(T*& Reference)
    {
        T* form = new T(this);
        Reference = form;
        RegisterForm(form);
    }

    TForm* MainForm() const { return FMainForm; }
    // False keeps the main form hidden, when it is created and when Run
    // starts: a program that shows its forms in a host's window shows them
    // itself.
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }
    // Hides a form that the application owns (its OnHide runs) and frees it.
    void FreeForm(TForm* Form);
    // Shows the main form and runs the message loop until it ends.
    void Run();
    // Posts the quit request; the loop ends when it reaches it.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles the messages waiting in the queue, then returns.
    void ProcessMessages();

    // Says what failed on one line of standard error, after the program's
    // name, and makes the program's exit status 1.
    void Fail(const std::string& Message);
    int ExitCode() const { return FExitCode; }

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);

    // The message hook: every input message from the window system, before
    // it is dispatched. An empty handler removes the hook.
    TMessageEvent OnMessage;
    // Replaces the standard error box (tests use it).
    TExceptionEvent OnException;
    // Shows an error in the standard error box, or hands it to OnException.
    void ShowException(const std::string& Message);
    void HandleException(std::exception_ptr Error);

    TApplicationImpl* Impl() const { return FImpl.get(); }

private:
    void RegisterForm(TForm* Form);
    std::unique_ptr<TApplicationImpl> FImpl;
    TForm* FMainForm = nullptr;
    std::vector<TForm*> FForms;
    bool FTerminated = false;
    bool FShowMainForm = true;
    int FExitCode = 0;
    std::string FTitle;
};

// The program's last step, once the application object is gone (and a stop
// signal that ended the loop was raised again): the program ends with Code,
// at once where the application object left the toolkit to the process's
// end. Returns Code for main to return.
int EndProgram(int Code);

// The program-wide application object; set while a TApplication exists.
extern TApplication* Application;

enum TCursor : int { crDefault = 0, crNone = -1, crArrow = -2 };

class TScreen {
public:
    int Width() const;
    int Height() const;
    // Every screen but the primary one, as rectangles in desktop pixels.
    std::vector<TRect> OtherScreens() const;
    TRect PrimaryRect() const;
    // A host's window standing in for the screen: while set (both above 0)
    // Width, Height and PrimaryRect report it, there are no other screens,
    // and a maximised borderless form that is embedded in the host's window
    // fills it. 0, 0 goes back to the screen. A new size is a change of the
    // screens to every form, told before this returns.
    void SetLayoutSize(int AWidth, int AHeight);
    bool HasLayoutSize() const { return FLayoutWidth > 0 && FLayoutHeight > 0; }
    // The application-wide pointer shape: crNone hides the pointer over the
    // program's windows.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // Whether the window system keeps a stay-on-top form above the others
    // (X11); a Wayland compositor stacks windows as it sees fit, and may put
    // a window shown before a full-screen form above it.
    bool KeepsFormsOnTop() const;

private:
    TCursor FCursor = crDefault;
    int FLayoutWidth = 0;
    int FLayoutHeight = 0;
};

extern TScreen* Screen;
