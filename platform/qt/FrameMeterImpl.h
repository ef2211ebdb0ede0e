#pragma once
// What the frame meter counts and shows. Platform-private.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <string>

class MeterWidget;

class TFrameMeterImpl {
public:
    QPointer<QWidget> form;
    MeterWidget* meter = nullptr;   // a child of the form's widget
    QElapsedTimer wall;
    double cpu = 0;
    long frames = 0;   // the form's frames, but for the meter's own renewals
    long shown = 0;    // of those, the ones before the last renewal
    std::string caption;

    int Count() const { return static_cast<int>(frames - shown); }
};
