// The sound player: sound-theme event names or files, played asynchronously.

#include <string>

#include <sys/stat.h>

#include "WinApi.h"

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

bool IsFile(const std::string& name)
{
    struct stat st{};
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void PlaySoundAsync(const std::string& Name)
{
    ca_context* c = Context();
    if (!c || Name.empty())
        return;
    constexpr uint32_t id = 1;
    ca_context_cancel(c, id);   // a sound still playing is cut off
    int rc = IsFile(Name) ? ca_context_play(c, id, CA_PROP_MEDIA_FILENAME, Name.c_str(), nullptr)
                          : ca_context_play(c, id, CA_PROP_EVENT_ID, Name.c_str(), nullptr);
    if (rc != CA_SUCCESS)
        ca_context_play(c, id, CA_PROP_EVENT_ID, "bell", nullptr);
}
#else
void PlaySoundAsync(const std::string&) {}
#endif
