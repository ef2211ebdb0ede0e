#pragma once
// Frames per second and processor load, shown in a form's bottom-left
// corner over what it shows and renewed once a second, as screen-saver
// hosts' "-fps" asks.

#include <memory>
#include <string>

#include "Classes.h"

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

    // Frames handed to the display since the last renewal: one for each
    // pass of the loop that sent the form's damage, through whichever
    // presenter or preview. The meter's own renewal does not count.
    int Frames() const;
    // What the corner shows now.
    const std::string& Caption() const;
    // Keeps the meter just above Line, a control on the form, wherever the
    // form's layout puts it; with none, 4 pixels above the form's bottom.
    void SetAbove(TControl* Line);
    // Renews the figures from the time passed since the last renewal (the
    // meter's one-second timer calls it).
    void Renew();

private:
    std::unique_ptr<TFrameMeterImpl> FImpl;
    TTimer* FTimer;   // owned
};
