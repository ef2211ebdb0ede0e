#pragma once
// The saver screen: a borderless, topmost black form over the whole screen.

#include "ExtCtrls.h"
#include "Forms.h"
#include "Messages.h"
#include "StdCtrls.h"

class TScrnFrm : public TForm {
public:
    explicit TScrnFrm(TComponent* AOwner);
    std::string ClassName() const override { return "TScrnFrm"; }

    // Controls, back to front.
    TLabel* Label1 = nullptr;
    TTimer* tmrTick = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    void tmrTickTimer(TObject* Sender);
    // The input watch: ends the saver on the first key, button press,
    // activation message or pointer move of 16 pixels from StartPoint.
    void AppMessage(TMsg& Msg, bool& Handled);

    // Whether showing the screen installs the input watch (a host that runs
    // the saver in its own window ends it itself).
    bool WatchInput() const { return FWatchInput; }
    void SetWatchInput(bool Value) { FWatchInput = Value; }

    // Where the pointer stood when the screen was last shown.
    TPoint StartPoint() const { return FStartPoint; }
    void SetStartPoint(TPoint Value) { FStartPoint = Value; }

private:
    void CreateDesigned();
    TPoint FStartPoint{0, 0};
    bool FWatchInput = true;
};

// The one saver screen of the program, set before its FormCreate runs.
extern TScrnFrm* ScrnFrm;
