#include "Scrn.h"

#include <cstdlib>

#include "SysUtils.h"
#include "WinApi.h"

TScrnFrm* ScrnFrm = nullptr;

TScrnFrm::TScrnFrm(TComponent* AOwner) : TForm(AOwner)
{
    CreateDesigned();
}

void TScrnFrm::FormCreate(TObject*)
{
}

void TScrnFrm::FormShow(TObject*)
{
    Label1->SetCaption("Sleeping started at " + TimeToStrNow() + " on " + DateToStrNow());
    Label1->SetLeft(0);

    TPoint p;
    if (GetCursorPos(p))
        FStartPoint = p;
    tmrTick->SetInterval(1000);
    tmrTick->SetEnabled(true);
    if (FWatchInput)
        Application->OnMessage = [this](TMsg& Msg, bool& Handled) { AppMessage(Msg, Handled); };
    ShowCursor(false);
}

void TScrnFrm::FormHide(TObject*)
{
    if (FWatchInput)
        Application->OnMessage = nullptr;
    tmrTick->SetEnabled(false);
    ShowCursor(true);
}

void TScrnFrm::tmrTickTimer(TObject*)
{
}

void TScrnFrm::AppMessage(TMsg& Msg, bool& Handled)
{
    (void)Handled;   // never set: every message is still dispatched
    switch (Msg.message) {
    case WM_MOUSEMOVE: {
        // Unsigned 16-bit coordinates against the sign-extended start point.
        const std::int32_t x = LoWord(Msg.lParam);
        const std::int32_t y = HiWord(Msg.lParam);
        const std::int32_t dx = x - static_cast<std::int16_t>(FStartPoint.x);
        const std::int32_t dy = y - static_cast<std::int16_t>(FStartPoint.y);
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
