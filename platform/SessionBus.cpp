#include "SessionBus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

void LeaveSessionBusAlone()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return;
    // The bus library finds a user's bus here by itself.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st;
        if (stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return;
    }
    // Without an address the library would launch a bus for the X display.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
