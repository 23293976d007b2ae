// The choice of Qt's platform plugin, made before the Qt application exists. Qt 6 takes its
// Wayland plugin wherever a Wayland compositor answers, and xdg-shell has no "keep above" state:
// the window would lose its topmost place there. So an X server (Xwayland in a Wayland session)
// is preferred wherever one accepts a connection. No Qt in here, so that a table can test it.
#pragma once

#include <functional>
#include <string>

namespace app {

// The variables the choice depends on, as the process got them; null for an unset variable.
struct StartEnvironment {
    const char* qtPlatform = nullptr;      // QT_QPA_PLATFORM
    const char* display = nullptr;         // DISPLAY
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    const char* waylandSocket = nullptr;  // WAYLAND_SOCKET, a connection the compositor handed over
    const char* runtimeDir = nullptr;     // XDG_RUNTIME_DIR
};

// The process's own environment.
StartEnvironment CurrentEnvironment();

// Whether a display server answers. Each is asked at most once per choice, and only when the
// answer matters.
struct DisplayProbe {
    std::function<bool(const std::string& display)> xServerAccepts;
    std::function<bool(const std::string& socketPath)> waylandAccepts;
};

// The probes of the running system: an X connection opened and closed again (so that the server's
// authorisation counts), and a connection to the Wayland socket.
DisplayProbe SystemProbe();

enum class QtPlatform {
    UserChoice,  // QT_QPA_PLATFORM or -platform names one: Qt goes by it, nothing is probed
    Xcb,
    Wayland,
    None,  // no display server: Qt would abort
};

// Whether the command line names a platform as Qt reads it: "-platform NAME" or "--platform NAME";
// a "-platform" with no argument after it is ignored, as Qt does, and so is the value of one of
// Qt's other options that take a value ("-qwindowtitle -platform" only sets the title).
// UserNamesPlatform(3, {"zrv", "-platform", "offscreen"}) is true.
bool UserNamesPlatform(int argc, const char* const* argv);

// The path of the Wayland socket that a client would connect to: WAYLAND_DISPLAY when it is an
// absolute path, else WAYLAND_DISPLAY ("wayland-0" when unset or empty) under XDG_RUNTIME_DIR.
// Empty when it would be under an XDG_RUNTIME_DIR that is unset or empty.
// WaylandSocketPath({.waylandDisplay = nullptr, .runtimeDir = "/run/user/1000"}) is
// "/run/user/1000/wayland-0".
std::string WaylandSocketPath(const StartEnvironment& environment);

// The plugin to start Qt on. UserChoice when QT_QPA_PLATFORM is not empty or the command line
// names a platform; else Xcb when DISPLAY is not empty and its server accepts a connection; else
// Wayland when WAYLAND_SOCKET is set or the socket of WaylandSocketPath accepts one; else None.
// In GNOME's Wayland session (DISPLAY=":0" answered by Xwayland, WAYLAND_DISPLAY="wayland-0")
// the choice is Xcb.
QtPlatform ChoosePlatform(const StartEnvironment& environment, int argc, const char* const* argv,
                          const DisplayProbe& probe);

// The one line (without its newline) that tells the user why there is no window when the choice
// is None, beginning with `program` and naming what was looked for. With neither DISPLAY nor
// WAYLAND_DISPLAY set: "zrv: no X11 or Wayland display to open the window on (DISPLAY and
// WAYLAND_DISPLAY are not set)".
std::string NoDisplayMessage(const StartEnvironment& environment, const std::string& program);

// Makes the choice for this process and carries it out: sets QT_QPA_PLATFORM for Xcb and Wayland,
// leaves the user's choice alone, and for None writes NoDisplayMessage to stderr and exits with
// code 1. Call it before the Qt application is created.
void ApplyPlatformChoice(int argc, const char* const* argv);

}  // namespace app
