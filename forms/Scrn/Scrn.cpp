#include "Scrn.h"

#include <algorithm>
#include <cstdlib>

#include "Application.h"
#include "Cfg.h"
#include "SysUtils.h"
#include "WinApi.h"

TScrnFrm* ScrnFrm = nullptr;

TScrnFrm::TScrnFrm(TComponent* AOwner) : TForm(AOwner)
{
    CreateDesigned();
}

TScrnFrm::~TScrnFrm() = default;

void TScrnFrm::FormCreate(TObject*)
{
    // The layout was designed for 640 x 480; other screens scale it by
    // their width, in 32-bit integer arithmetic as designed.
    const std::int32_t screenWidth = Screen->Width();
    const std::int32_t screenHeight = Screen->Height();
    FDesignedWidth = Width();
    FDesignedFontSize = Font()->Size();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        FDesigned.push_back({c, c->BoundsRect(), c->Font()->Size()});
    }
    // The form's own size only once: shown, it is maximised.
    if (screenWidth != 640) {
        SetHeight(static_cast<std::int32_t>(Height()) * screenHeight / 480);
        SetWidth(static_cast<std::int32_t>(Width()) * screenWidth / 640);
    }
    LayOut();
}

void TScrnFrm::LayOut()
{
    const std::int32_t screenWidth = Screen->Width();
    const std::int32_t screenHeight = Screen->Height();
    FLayoutWidth = screenWidth;
    FLayoutHeight = screenHeight;
    // From the designed places each time, so that no size leaves a trace in
    // the next one.
    for (const TDesignedPlace& d : FDesigned) {
        d.Control->SetBounds(d.Bounds.Left, d.Bounds.Top, d.Bounds.Width(), d.Bounds.Height());
        if (!d.Control->ParentFont())
            d.Control->Font()->SetSize(d.FontSize);
    }
    if (screenWidth != 640)
        ScaleBy(screenWidth, 640);
    // The form's own font grows only by whole times its designed width.
    if (FDesignedWidth != 0)
        Font()->SetSize(FDesignedFontSize * (FDesignedWidth * screenWidth / 640 / FDesignedWidth));
    // The lines size themselves to their text, which a scale of their
    // designed size does not keep.
    for (TLabel* line : {Label1, static_cast<TLabel*>(DRLabel1)}) {
        line->SetAutoSize(false);
        line->SetAutoSize(true);
    }
    // Scaling by the width alone puts the clock row below the bottom of any
    // screen wider than 4:3; keep it on the screen, as far from the bottom
    // as designed.
    const int bottomGap = std::max(DRLabel1->Height(), MulDiv(480 - 460, screenWidth, 640));
    if (DRLabel1->Top() + DRLabel1->Height() > screenHeight)
        DRLabel1->SetTop(std::max(0, screenHeight - bottomGap));
    FClockLeft = DRLabel1->Left();
    // The bouncing area lies right below the banner, full width and 100
    // pixels shorter than the screen, ending above the clock row so that the
    // clock line and the start line stay in view.
    const int areaTop = Banner1->Top() + Banner1->Height();
    const int aboveClock = std::max(0, DRLabel1->Top() - areaTop);
    const int areaHeight = screenHeight > 100 ? std::min(screenHeight - 100, aboveClock) : aboveClock;
    Bounce->SetWidth(screenWidth);
    Bounce->SetHeight(areaHeight);
    Bounce->SetLeft(0);
    Bounce->SetTop(areaTop);
}

void TScrnFrm::ScreenChanged()
{
    TForm::ScreenChanged();
    if (FDesigned.empty())
        return;   // not created yet: creation lays it out
    if (Screen->Width() != FLayoutWidth || Screen->Height() != FLayoutHeight) {
        LayOut();
        PlaceStartLine();
        KeepLineOnScreen(DRLabel1, FClockLeft);
        KeepSpriteInArea();
    }
    if (Visible() && FWatchInput && Screen->OtherScreens() != FCoveredScreens) {
        CoverOtherScreens();
        // New covers come up over this screen where a screen overlaps it.
        BringToFront();
    }
}

void TScrnFrm::PlaceStartLine()
{
    Label1->SetTop(DRLabel1->Top());
    KeepLineOnScreen(Label1, 0);
}

void TScrnFrm::KeepSpriteInArea()
{
    // The sprite goes on from where it stands, unless a smaller area would
    // leave it outside.
    TBounceBitmap* sprite = Bounce->BounceBitmap();
    if (sprite->Bitmap()->Empty())
        return;
    const int maxLeft = std::max(0, Bounce->Width() - sprite->Bitmap()->Width());
    const int maxTop = std::max(0, Bounce->Height() - sprite->Bitmap()->Height());
    if (sprite->Left() > maxLeft)
        sprite->SetLeft(static_cast<std::int16_t>(maxLeft));
    if (sprite->Top() > maxTop)
        sprite->SetTop(static_cast<std::int16_t>(maxTop));
}

void TScrnFrm::FormShow(TObject*)
{
    Banner1->StartAt(0);
    // The time first, then the date, each read on its own.
    const std::string time = TimeToStrNow();
    Label1->SetCaption("Sleeping started at " + time + " on " + DateToStrNow());
    PlaceStartLine();
    // Where the window system keeps the pointer's place to itself, the first
    // pointer message this screen gets says where the pointer stood.
    TPoint p;
    FStartPoint = GetCursorPos(p) ? std::optional<TPoint>(p) : std::nullopt;
    tmrTick->SetInterval(1000);
    tmrTick->SetEnabled(true);
    if (FWatchInput)
        Application->OnMessage = [this](TMsg& Msg, bool& Handled) { AppMessage(Msg, Handled); };
    ShowCursor(false);
    Bounce->SetMoveBy(CfgFrm->BounceEdit1->Value());
    Banner1->SetRText(CfgFrm->Edit1->Text());
    Banner1->SetSpeed(201 - CfgFrm->spnBanner->Value());
    Banner1->RFont()->SetColor(CfgFrm->Edit1->Font()->Color());
    Banner1->RFont()->SetName(CfgFrm->Edit1->Font()->Name());
    Banner1->RFont()->SetSize(CfgFrm->Edit1->Font()->Size());
    DRLabel1->SetVisible(CfgFrm->clock->Text() == "Show Clock");
    if (FWatchInput)
        CoverOtherScreens();
}

void TScrnFrm::FormHide(TObject*)
{
    if (FWatchInput)
        Application->OnMessage = nullptr;
    tmrTick->SetEnabled(false);
    ShowCursor(true);
    // Hidden now, freed at the next showing: the input that ends a test run
    // may be an event of a cover itself, which must outlive its delivery.
    for (auto& cover : FCovers)
        cover->Hide();
}

void TScrnFrm::FormNotFullScreen(TObject* Sender)
{
    // A saver that cannot cover the screen fails, once, rather than wait.
    Application->Fail("the compositor did not show the saver full screen");
    static_cast<TForm*>(Sender)->Close();
}

void TScrnFrm::CoverOtherScreens()
{
    FCovers.clear();
    FCoveredScreens = Screen->OtherScreens();
    for (const TRect& r : FCoveredScreens) {
        auto cover = std::make_unique<TForm>(nullptr);
        cover->SetBorderStyle(bsNone);
        cover->SetFormStyle(fsStayOnTop);
        cover->SetWindowState(wsMaximized);
        cover->SetColor(clBlack);
        cover->SetCaption("ScrnFrm");
        cover->SetMonitorRect(r);
        cover->SetGrabsKeyboard(false);
        cover->OnNotFullScreen = [this](TObject* s) { FormNotFullScreen(s); };
        cover->AfterConstruction();
        cover->Show();
        FCovers.push_back(std::move(cover));
    }
}

void TScrnFrm::tmrTickTimer(TObject*)
{
    DRLabel1->SetCaption("Current Time is " + TimeToStrNow());
    KeepLineOnScreen(DRLabel1, FClockLeft);
}

void TScrnFrm::KeepLineOnScreen(TControl* Line, int Left)
{
    // Its text scales with the screen as its place does, and a 12-hour
    // clock's designator makes it longer than designed.
    Line->SetLeft(std::max(0, std::min(Left, Screen->Width() - Line->Width())));
}

void TScrnFrm::BounceBounced(TObject*, TDirections)
{
    // Seven bounces a cycle: three with the name picture, four with the notice.
    Bounce->SetTag(Bounce->Tag() + 1);
    if (Bounce->Tag() == 1 || Bounce->Tag() == 2 || Bounce->Tag() == 3)
        Bounce->SetBitmap(Image1->Picture()->Bitmap());
    if (Bounce->Tag() == 4 || Bounce->Tag() == 5 || Bounce->Tag() == 6)
        Bounce->SetBitmap(Image2->Picture()->Bitmap());
    if (Bounce->Tag() == 7)
        Bounce->SetTag(0);
}

void TScrnFrm::Banner1End(TObject*)
{
    Banner1->StartAt(0);
}

void TScrnFrm::AppMessage(TMsg& Msg, bool& Handled)
{
    (void)Handled;   // never set: every message is still dispatched
    switch (Msg.message) {
    case WM_MOUSEMOVE: {
        // Unsigned 16-bit coordinates against the sign-extended start point.
        const std::int32_t x = LoWord(Msg.lParam);
        const std::int32_t y = HiWord(Msg.lParam);
        if (!FStartPoint) {
            FStartPoint = TPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
            break;
        }
        const std::int32_t dx = x - static_cast<std::int16_t>(FStartPoint->x);
        const std::int32_t dy = y - static_cast<std::int16_t>(FStartPoint->y);
        if (std::abs(dx) > 15 || std::abs(dy) > 15)
            Close();
        break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_ACTIVATE:
    case WM_NCACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        Close();
        break;
    default:
        break;
    }
}
