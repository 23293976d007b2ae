/*
 * Picks Qt's platform plugin before the Qt application exists and applies the choice.
 * ChoosePlatform decides from the environment variables, the command line and two probes, all
 * passed in, so a table can drive it without a display. ApplyPlatformChoice gives it the process's
 * environment and the system probes. It then sets QT_QPA_PLATFORM, or prints NoDisplayMessage and
 * exits. A user's own choice is left alone, and no server is probed in that case.
 */
#include "PlatformChoice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace app {

namespace {

// Null and empty count alike, so a variable exported as "" is treated as unset.
bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The other options that Qt's platform set-up reads with a value after them ("--x" reads as "-x").
constexpr std::array<std::string_view, 6> kValueOptions = {
    "-platformpluginpath", "-platformtheme", "-qwindowgeometry",
    "-qwindowtitle",       "-qwindowicon",   "-plugin",
};

bool ConnectsToUnixSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled, so a path shorter than sun_path keeps a terminating zero; a
    // longer path gives false rather than being cut.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    // SOCK_CLOEXEC stops the probe descriptor from being inherited across an exec.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The generic address type is what connect() takes; sockaddr_un is laid out to be read as one.
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A server that refuses the authorisation also leaves the connection in error, so only a usable X
// server counts.
bool XServerAccepts(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool accepted = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);  // also frees a connection that failed
    return accepted;
}

}  // namespace

// These pointers stay valid only while the variables are unchanged; ApplyPlatformChoice calls
// setenv only after it has last read them.
StartEnvironment CurrentEnvironment() {
    return {
        .qtPlatform = std::getenv("QT_QPA_PLATFORM"),
        .display = std::getenv("DISPLAY"),
        .waylandDisplay = std::getenv("WAYLAND_DISPLAY"),
        .waylandSocket = std::getenv("WAYLAND_SOCKET"),
        .runtimeDir = std::getenv("XDG_RUNTIME_DIR"),
    };
}

DisplayProbe SystemProbe() {
    return {.xServerAccepts = XServerAccepts, .waylandAccepts = ConnectsToUnixSocket};
}

bool UserNamesPlatform(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program name.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr || argv[i][0] != '-')
            continue;
        std::string_view option = argv[i];
        // Only one dash is dropped, so "--platform" matches "-platform" and "---platform" matches
        // nothing.
        if (option.starts_with("--"))
            option.remove_prefix(1);
        // A "-platform" in last place names nothing: {"zrv", "-platform"} gives false.
        if (option == "-platform") {
            if (i + 1 < argc)
                return true;
        } else if (std::find(kValueOptions.begin(), kValueOptions.end(), option) !=
                   kValueOptions.end()) {
            // Skips the option's value, so in {"zrv", "-qwindowtitle", "-platform", "xcb"}
            // "-platform" is read as the title and "xcb" does not start with '-'.
            ++i;
        }
    }
    return false;
}

std::string WaylandSocketPath(const StartEnvironment& environment) {
    // The name is never empty here, so front() below is valid.
    const std::string name =
        IsSet(environment.waylandDisplay) ? environment.waylandDisplay : "wayland-0";
    // An absolute WAYLAND_DISPLAY is used as it is, whether or not XDG_RUNTIME_DIR is set.
    if (name.front() == '/')
        return name;
    if (!IsSet(environment.runtimeDir))
        return {};
    return std::string(environment.runtimeDir) + '/' + name;
}

QtPlatform ChoosePlatform(const StartEnvironment& environment, int argc, const char* const* argv,
                          const DisplayProbe& probe) {
    // A non-empty QT_QPA_PLATFORM comes first, so nothing below overrides it and no probe runs.
    if (IsSet(environment.qtPlatform) || UserNamesPlatform(argc, argv))
        return QtPlatform::UserChoice;
    if (IsSet(environment.display) && probe.xServerAccepts(environment.display))
        return QtPlatform::Xcb;
    // WAYLAND_SOCKET hands over a connection that is already open, so there is no path to probe;
    // it counts as Wayland without a test.
    if (IsSet(environment.waylandSocket))
        return QtPlatform::Wayland;
    // With WAYLAND_DISPLAY unset and XDG_RUNTIME_DIR="/run/user/1000", the socket probed is
    // "/run/user/1000/wayland-0"; with XDG_RUNTIME_DIR unset as well, the path is empty and
    // nothing is probed.
    const std::string socket = WaylandSocketPath(environment);
    if (!socket.empty() && probe.waylandAccepts(socket))
        return QtPlatform::Wayland;
    return QtPlatform::None;
}

std::string NoDisplayMessage(const StartEnvironment& environment, const std::string& program) {
    std::string reason;
    if (!IsSet(environment.display) && !IsSet(environment.waylandDisplay)) {
        reason = "DISPLAY and WAYLAND_DISPLAY are not set";
    } else {
        // Here at least one of the two is set, so the reason names X first, then Wayland, joined
        // by "; ".
        reason = IsSet(environment.display)
                     ? "the X server of DISPLAY=" + std::string(environment.display) +
                           " does not accept a connection"
                     : std::string("DISPLAY is not set");
        reason += "; ";
        const std::string socket = WaylandSocketPath(environment);
        // The empty-path case can only be a relative WAYLAND_DISPLAY, because an absolute one is
        // returned by WaylandSocketPath unchanged.
        if (!IsSet(environment.waylandDisplay))
            reason += "WAYLAND_DISPLAY is not set";
        else if (socket.empty())
            reason += "WAYLAND_DISPLAY=" + std::string(environment.waylandDisplay) +
                      " is relative to XDG_RUNTIME_DIR, which is not set";
        else
            reason += "no Wayland compositor answers on " + socket;
    }
    return program + ": no X11 or Wayland display to open the window on (" + reason + ")";
}

void ApplyPlatformChoice(int argc, const char* const* argv) {
    const StartEnvironment environment = CurrentEnvironment();
    switch (ChoosePlatform(environment, argc, argv, SystemProbe())) {
        case QtPlatform::UserChoice:
            break;
        case QtPlatform::Xcb:
            // Overwriting is harmless: reaching here means QT_QPA_PLATFORM was unset or empty.
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            break;
        case QtPlatform::Wayland:
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            break;
        case QtPlatform::None: {
            // Only the last path component is kept: "/usr/bin/zrv" prints as "zrv", and a missing
            // or empty argv[0] falls back to "zrv".
            std::string_view program = argc > 0 && IsSet(argv[0]) ? argv[0] : "zrv";
            if (const auto slash = program.rfind('/'); slash != std::string_view::npos)
                program.remove_prefix(slash + 1);
            std::fprintf(stderr, "%s\n",
                         NoDisplayMessage(environment, std::string(program)).c_str());
            // Exits before Qt starts, which would otherwise abort for lack of a display.
            std::exit(EXIT_FAILURE);
        }
    }
}

}  // namespace app
