// The sound player: sound-theme event names or files, played asynchronously.

#include <climits>
#include <string>
#include <utility>

#include <sys/stat.h>

#include "WinApi.h"

namespace {
std::function<void(const std::string&)>& TheWatcher()
{
    static std::function<void(const std::string&)> watcher;
    return watcher;
}
}  // namespace

void SetSoundWatcher(std::function<void(const std::string& Name)> Watcher) { TheWatcher() = std::move(Watcher); }

#ifdef VELMORA_HAVE_CANBERRA
#include <canberra.h>

namespace {
ca_context* Context()
{
    static ca_context* ctx = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Velmora", nullptr);
        return c;
    }();
    return ctx;
}

// Only regular files are opened: a pipe or a device could block the player
// or never end.
bool IsFile(const std::string& name)
{
    struct stat st{};
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name with a path separator is a file name, never a theme's event name,
// and nor is anything longer than a path can be.
bool CanBeEventName(const std::string& name)
{
    return name.size() < PATH_MAX && name.find_first_of("/\\") == std::string::npos;
}
}  // namespace

void PlaySoundAsync(const std::string& Name)
{
    if (TheWatcher())
        TheWatcher()(Name);
    ca_context* c = Context();
    if (!c || Name.empty())
        return;
    constexpr uint32_t id = 1;
    ca_context_cancel(c, id);   // a sound still playing is cut off
    // The player refuses what it cannot read or decode at once (a missing
    // file, a file that is no sound, text that is not UTF-8), and then the
    // default event sound plays instead; decoding and playing run on the
    // player's own thread, so the call returns at once.
    int rc = CA_ERROR_NOTFOUND;
    if (IsFile(Name))
        rc = ca_context_play(c, id, CA_PROP_MEDIA_FILENAME, Name.c_str(), nullptr);
    else if (CanBeEventName(Name))
        rc = ca_context_play(c, id, CA_PROP_EVENT_ID, Name.c_str(), nullptr);
    if (rc != CA_SUCCESS)
        ca_context_play(c, id, CA_PROP_EVENT_ID, "bell", nullptr);
}
#else
void PlaySoundAsync(const std::string& Name)
{
    if (TheWatcher())
        TheWatcher()(Name);
}
#endif
