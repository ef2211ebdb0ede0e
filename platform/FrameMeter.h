#pragma once
// Frames per second and processor load, shown in a form's bottom-left
// corner over what it shows and renewed once a second, as screen-saver
// hosts' "-fps" asks.

#include <memory>
#include <string>

#include "Classes.h"
#include "Types.h"

class TControl;
class TForm;
class TTimer;
class TFrameMeterImpl;

class TFrameMeter : public TComponent {
public:
    // Owned by the form it measures, and freed with it.
    explicit TFrameMeter(TForm* AForm);
    ~TFrameMeter() override;
    std::string ClassName() const override { return "TFrameMeter"; }

    // Keeps the meter in the form's bottom-left corner just above Line, a
    // control on the form, wherever the form's layout puts it (with none, 4
    // pixels above the form's bottom), and clear of Area, a control that the
    // form's motion fills: where the room above Line reaches into Area, the
    // meter stands on Line's row after it, before the next control there.
    void SetAbove(TControl* Line, TControl* Area = nullptr);
    // The form is shown at Scale times its size (a host's small preview shows
    // it scaled down): the figures grow so that they read at their own size
    // there. 1 unless set.
    void SetShownScale(double Scale);

private:
    friend struct TTestAccess<TFrameMeter>;
    // Renews the figures from the time passed since the last renewal (the
    // meter's one-second timer calls it).
    void Renew();

    std::unique_ptr<TFrameMeterImpl> FImpl;
    TTimer* FTimer;   // owned
};
