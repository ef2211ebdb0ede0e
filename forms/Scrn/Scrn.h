#pragma once
// The saver screen: a borderless, topmost black form over the whole screen.

#include <memory>
#include <optional>
#include <vector>

#include "AMBncBmp.h"
#include "CRLabel.h"
#include "DrLabel.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Messages.h"
#include "Panels.h"
#include "StdCtrls.h"

class TScrnFrm : public TForm {
public:
    explicit TScrnFrm(TComponent* AOwner);
    ~TScrnFrm() override;
    std::string ClassName() const override { return "TScrnFrm"; }

    // Controls, back to front.
    TImage* Image2 = nullptr;
    TImage* Image1 = nullptr;
    TDRLabel* DRLabel1 = nullptr;
    TRunLabel* Banner1 = nullptr;
    TAMBounceImage* Bounce = nullptr;
    TLabel* Label1 = nullptr;
    TTimer* tmrTick = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    // A covering window that the compositor left short of full screen.
    void FormNotFullScreen(TObject* Sender);
    void tmrTickTimer(TObject* Sender);
    void BounceBounced(TObject* Sender, TDirections Direction);
    void Banner1End(TObject* Sender);
    // The input watch: ends the saver on the first key, button press,
    // activation message or pointer move of 16 pixels from StartPoint.
    void AppMessage(TMsg& Msg, bool& Handled);

    // Whether showing the screen installs the input watch (a host that runs
    // the saver in its own window ends it itself).
    bool WatchInput() const { return FWatchInput; }
    void SetWatchInput(bool Value) { FWatchInput = Value; }

protected:
    // A screen of a new size gets the layout that creation at that size
    // gives; what the screen shows and where its motion stands go on.
    void ScreenChanged() override;

private:
    friend struct TTestAccess<TScrnFrm>;
    // A control's place and the size of a font it holds itself, as designed.
    struct TDesignedPlace {
        TControl* Control;
        TRect Bounds;
        int FontSize;
    };

    void CreateDesigned();
    // Places the controls for the screen's size, from their designed places.
    void LayOut();
    void PlaceStartLine();
    void KeepSpriteInArea();
    void CoverOtherScreens();
    // Places a line of text at Left, or left of it just enough to end at
    // the screen's right edge.
    static void KeepLineOnScreen(TControl* Line, int Left);
    std::optional<TPoint> FStartPoint = TPoint{0, 0};
    std::vector<TDesignedPlace> FDesigned;
    std::int32_t FDesignedWidth = 0;
    int FDesignedFontSize = 0;
    // The screen's size that the controls are laid out for.
    int FLayoutWidth = 0;
    int FLayoutHeight = 0;
    // The clock line's place as laid out, before any move to keep it whole.
    int FClockLeft = 0;
    bool FWatchInput = true;
    std::vector<std::unique_ptr<TForm>> FCovers;
    std::vector<TRect> FCoveredScreens;
};

// The one saver screen of the program, set before its FormCreate runs.
extern TScrnFrm* ScrnFrm;
