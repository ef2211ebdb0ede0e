#pragma once
// Frames per second and processor load, shown in a form's top-left corner
// and renewed once a second, as screen-saver hosts' "-fps" asks.

#include <memory>
#include <string>

#include "Classes.h"

class TForm;
class TFrameMeterImpl;

class TFrameMeter : public TComponent {
public:
    // Owned by the form it measures, and freed with it.
    explicit TFrameMeter(TForm* AForm);
    ~TFrameMeter() override;
    std::string ClassName() const override { return "TFrameMeter"; }

    // Frames shown since the last renewal. A frame is one pass of the loop
    // that sent pixels of the form to the screen (on X11's own way), or that
    // painted any part of it for Qt's flush; the meter's own renewal and what
    // it repaints beneath itself do not count.
    int Frames() const;
    // What the corner shows now.
    const std::string& Caption() const;
    // Renews the figures from the time passed since the last renewal (the
    // meter's one-second timer calls it).
    void Renew();

private:
    std::unique_ptr<TFrameMeterImpl> FImpl;
};
