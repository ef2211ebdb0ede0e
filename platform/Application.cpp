#include "Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "Cursor.h"
#include "Forms.h"
#include "MessageHook.h"
#include "QtBridge.h"
#include "ServerMonitors.h"
#include "ToolkitLog.h"

TApplication* Application = nullptr;

namespace {
// The toolkit, once the application object has left it running for the
// process's end; still reachable, so no leak.
QApplication* toolkitLeftRunning = nullptr;
}  // namespace

class TApplicationImpl : public QObject {
public:
    std::unique_ptr<QApplication> app;
    TApplication* owner = nullptr;

    static constexpr QEvent::Type QuitEvent = static_cast<QEvent::Type>(QEvent::User + 18);

    // A screen that comes, goes or changes its size or place is told to the
    // forms from the loop: one change of the desktop arrives as several
    // signals, and the toolkit is still busy with its screens while it sends
    // them.
    void watchScreens()
    {
        for (QScreen* s : QGuiApplication::screens())
            watchScreen(s);
        connect(app.get(), &QGuiApplication::screenAdded, this, [this](QScreen* s) {
            watchScreen(s);
            screensChanged();
        });
        connect(app.get(), &QGuiApplication::screenRemoved, this, [this] { screensChanged(); });
        connect(app.get(), &QGuiApplication::primaryScreenChanged, this, [this] { screensChanged(); });
        WatchServerMonitors(this, [this] { screensChanged(); });
    }
    void watchScreen(QScreen* s)
    {
        connect(s, &QScreen::geometryChanged, this, [this] { screensChanged(); });
    }
    void screensChanged()
    {
        if (screensChangePending)
            return;
        screensChangePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                screensChangePending = false;
                TForm::TellScreensChanged();
            },
            Qt::QueuedConnection);
    }
    bool screensChangePending = false;

    bool event(QEvent* e) override
    {
        if (e->type() == QuitEvent) {
            QCoreApplication::exit(0);
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        return PassToMessageHook(owner->OnMessage, watched, e);
    }
};

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr), FImpl(std::make_unique<TApplicationImpl>())
{
    FImpl->owner = this;
    InterceptToolkitLogAtStart();
    // The toolkit's own event loop rather than one on top of GLib's: nothing
    // here uses GLib's, and every wake-up costs less without it.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    FImpl->app = std::make_unique<QApplication>(argc, argv);
    const std::string name = QCoreApplication::applicationName().isEmpty() ? "QZW" : QCoreApplication::applicationName().toStdString();
    // The toolkit draws in 15 bits a pixel and more; on fewer it draws
    // nothing and complains at every paint.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() < 15) {
        std::fprintf(stderr, "%s: cannot draw on a display of %d bits a pixel: 15 or more are needed\n",
                     name.c_str(), screen->depth());
        std::fflush(stderr);
        _exit(1);
    }
    InterceptToolkitLogWhileRunning(name, [](const char* Why) {
        if (Application)
            Application->Fail(Why);
    });
    FImpl->app->installEventFilter(FImpl.get());
    FImpl->watchScreens();
    // Forms close through the application, never by the toolkit on its own.
    FImpl->app->setQuitOnLastWindowClosed(false);
    // A host's window that stands in for the screen, at a new size, is a
    // change of the screens too.
    Screen->SetOnLayoutChange([] { TForm::TellScreensChanged(); });
    EnsureFontSubstitutions();
    SetGuardedErrorHandler([this](std::exception_ptr Error) { HandleException(Error); });
    Application = this;
}

TApplication::~TApplication()
{
    // Forms go newest first; a visible one is hidden (its OnHide runs) before.
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
        CallGuarded([f = *it] { f->BeforeDestruction(); });
    DestroyComponents();
    Screen->SetOnLayoutChange(nullptr);
    ResetPointer();
    ReleaseKeptGraphics();
    FImpl->app->removeEventFilter(FImpl.get());
    RestoreToolkitLog();
    SetGuardedErrorHandler(nullptr);
    Application = nullptr;
    // The toolkit's teardown of a Wayland connection joins its reader
    // thread, and that thread can wait for ever on a read that no other
    // thread finishes: the saver's last frame stayed on the screen with the
    // program hung. All that is ours is released by now, so the connection
    // is left open for the end of the process to close (EndProgram).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        toolkitLeftRunning = FImpl->app.release();
}

int EndProgram(int Code)
{
    if (toolkitLeftRunning) {
        std::fflush(nullptr);
        _exit(Code);
    }
    return Code;
}

void TApplication::RegisterForm(TForm* Form)
{
    if (!FMainForm) {
        FMainForm = Form;
        Form->FEndProgram = [this] { Terminate(); };
        Form->FKeptHidden = !FShowMainForm;
    }
    FForms.push_back(Form);
    Form->AfterConstruction();
}

void TApplication::FreeForm(TForm* Form)
{
    auto it = std::find(FForms.begin(), FForms.end(), Form);
    if (it == FForms.end())
        return;
    FForms.erase(it);
    if (FMainForm == Form)
        FMainForm = nullptr;
    CallGuarded([Form] { Form->BeforeDestruction(); });
    delete Form;
}

void TApplication::Run()
{
    if (FMainForm && FShowMainForm && !FTerminated)
        CallGuarded([this] { FMainForm->Show(); });
    while (!FTerminated) {
        QApplication::exec();
        // exec also returns when the toolkit asks to quit (a session ending).
        FTerminated = true;
    }
}

void TApplication::Terminate()
{
    QCoreApplication::postEvent(FImpl.get(), new QEvent(TApplicationImpl::QuitEvent));
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Fail(const std::string& Message)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string where = OnWayland() ? std::string(" (WAYLAND_DISPLAY=") + (wayland && *wayland ? wayland : "wayland-0") + ")" : "";
    std::fprintf(stderr, "%s: %s%s\n", ProgramName().c_str(), Message.c_str(), where.c_str());
    std::fflush(stderr);
    FExitCode = 1;
}

void TApplication::SetTitle(const std::string& Value)
{
    FTitle = Value;
}

void TApplication::HandleException(std::exception_ptr Error)
{
    std::string message;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    ShowException(message);
}

void TApplication::ShowException(const std::string& Message)
{
    if (OnException) {
        OnException(this, Message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, ToQ(FTitle.empty() ? std::string("Error") : FTitle), ToQ(Message), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}
