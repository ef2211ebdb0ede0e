/*
 * Draws a control into a bitmap through its widget's render call, and runs the event loop for a
 * set time.
 */
#include "Painting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "QtBridge.h"

void RenderControl(TControl* Control, TBitmap* Target)
{
    QWidget* w = WidgetOf(Control);
    Target->SetSize(Control->Width(), Control->Height());
    QImage& img = ImageOf(*Target);
    if (img.isNull())
        return;
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
}

void PumpEvents(int Milliseconds)
{
    QDeadlineTimer deadline(Milliseconds);
    // The test comes last, so events get one pass even for zero milliseconds.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}
