#pragma once
// The toolkit's side of a control: the Qt widget that stands for it and the
// routes by which the widget's events reach the control. The control owns
// its peer; the routes are the control's own code, in Controls.cpp and
// qt/PaintRoutes.cpp.
// Platform-private.

#include <QWidget>

class QPaintEvent;
class QPainter;
class QMouseEvent;
class TControl;

class TControlPeer {
public:
    explicit TControlPeer(QWidget* w) : held(w) {}
    virtual ~TControlPeer();
    TControlPeer(const TControlPeer&) = delete;
    TControlPeer& operator=(const TControlPeer&) = delete;

    QWidget* widget() const { return held; }
    TControl* control() const { return attached; }
    // Called once the control that this peer stands for exists.
    virtual void attach(TControl* c) { attached = c; }
    // Whether the widget may be shown: only with a parent, never as a stray window.
    virtual bool isTopLevel() const { return false; }

    // The routes from widget events into the control; each one is guarded.
    static void paint(TControl* c, QWidget* w, QPaintEvent* e);
    // Paints Region (in w's coordinates) of a windowless control's widget
    // that holds no widgets onto p, w's top-left corner at At, as its paint
    // event does; false, painting nothing, for any other widget.
    static bool paintInto(QWidget* w, QPainter& p, const QPoint& At, const QRegion& Region);
    static void mousePress(TControl* c, QMouseEvent* e);
    static void mouseRelease(TControl* c, QWidget* w, QMouseEvent* e);
    static void mouseDoubleClick(TControl* c, QMouseEvent* e);
    static void mouseMove(TControl* c, QMouseEvent* e);
    static void focusIn(TControl* c);
    static void focusOut(TControl* c);
    static void click(TControl* c);
    // The window system moved or resized the widget.
    static void moved(TControl* c, const QRect& g);

private:
    // Region of c onto p, whose coordinates are c's: c's Paint with its
    // canvas bound to p and clipped to Region.
    static void paintOn(TControl* c, QPainter& p, const QRegion& Region, const QRect& Bounds);

    QWidget* held;
    TControl* attached = nullptr;
};

// The widget of a windowless control and of plain containers: it paints
// through the control's Paint and hands mouse events to it.
class PaintedWidget : public QWidget {
public:
    // A windowless control draws every pixel it shows; a container lets the
    // toolkit fill its background first.
    enum Kind { windowless, container };
    explicit PaintedWidget(Kind kind);
    TControl* control = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// A peer whose widget is a PaintedWidget.
class PaintedPeer : public TControlPeer {
public:
    explicit PaintedPeer(PaintedWidget::Kind kind) : TControlPeer(new PaintedWidget(kind)) {}
    void attach(TControl* c) override
    {
        TControlPeer::attach(c);
        static_cast<PaintedWidget*>(widget())->control = c;
    }
};
