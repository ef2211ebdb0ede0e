#pragma once
// A host's window smaller than the form's layout shows the form scaled down
// to fit, centred on black. The form itself is shown nowhere: its window
// lies in a window that is never mapped, and its frames come here, where
// the damaged part of its store is scaled into this window's own store and
// goes out as this window's frame. Platform-private.

#include <QPointer>
#include <QWidget>

#include <utility>

class ScaledView : public QWidget {
public:
    explicit ScaledView(QWidget* Source);
    ~ScaledView() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Where the form lands in this window; empty while it has no size.
    QRect targetRect() const;
    void paintArea(QPainter& p, const QRect& Area) const;
    std::pair<double, double> scaleTo(const QRect& Target) const;
    QRect inView(const QRect& R) const;

    static constexpr int BandRows = 64;
    QPointer<QWidget> source;
};
