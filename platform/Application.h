#pragma once
// The application object: the toolkit started, the forms it owns, the
// message loop and its hook, and the program's failures and end.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Messages.h"

class TForm;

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
    // Shows the main form and runs the message loop until it ends.
    void Run();
    // Posts the quit request; the loop ends when it reaches it.
    void Terminate();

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
    friend struct TTestAccess<TApplication>;
    void RegisterForm(TForm* Form);
    // Hides a form that the application owns (its OnHide runs) and frees it.
    void FreeForm(TForm* Form);
    // Handles the messages waiting in the queue, then returns.
    void ProcessMessages();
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
