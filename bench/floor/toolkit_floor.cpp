// The least a program on the toolkit spends while it sits idle and wakes as
// the settings dialog does: a window of a few of the toolkit's own widgets,
// shown and left alone, and one timer that ticks every 55 ms and does
// nothing, as the saver screen's sprite timer goes on ticking behind the
// dialog. measure_pace.py runs it beside the dialog (--floor), so that the
// dialog's figure can be read against the toolkit's own cost of a wake.
//
// It uses the toolkit directly, past the platform layer, because the layer's
// own cost is what it leaves out.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");   // the event loop the program runs on
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Toolkit floor");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit("Coming soon..."));
    layout->addWidget(new QSpinBox);
    layout->addWidget(new QPushButton("OK"));
    window.resize(353, 324);
    window.show();
    QTimer tick;   // wakes the loop, and nothing listens
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(55);
    return app.exec();
}
