// Start-up benchmark driver. Runs each program in turn, alternating, on the X display in $DISPLAY
// and measures
//  - the wall time from just before the process is spawned to the server's MapNotify of its first
//    top-level window that carries the child's _NET_WM_PID, received as an X event (no polling, so
//    the overhead is the same for every program); a window of a few pixels does not count (under
//    Wine a program's hidden owner window is mapped at 1x1 for its taskbar entry), and
//  - the child's peak resident set (wait4's ru_maxrss) after it has been closed the way a user
//    closes it: a WM_DELETE_WINDOW message, a fixed settle time after the window appeared.
// Prints the medians and the ratios of every program to the last one (the baseline).
//
// Usage: zrv_startup_bench [--runs N] [--settle-ms M] NAME=PROGRAM[:ARG] ... BASELINE=PROGRAM
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    std::string name;
    std::string path;
    std::vector<std::string> args;
    std::vector<double> startup_ms;
    std::vector<double> peak_rss_kib;
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

class Display {
public:
    Display() {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_) != 0) {
            throw std::runtime_error("cannot connect to the X display in $DISPLAY");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        net_wm_pid_ = Atom("_NET_WM_PID");
        wm_protocols_ = Atom("WM_PROTOCOLS");
        wm_delete_window_ = Atom("WM_DELETE_WINDOW");
        // Every new top-level window is announced to us, before it can be mapped.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn_);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display() { xcb_disconnect(conn_); }

    // Discards whatever is queued from earlier runs.
    void Drain() {
        while (XcbReply<xcb_generic_event_t> ev{xcb_poll_for_event(conn_)}) {
        }
    }

    // Waits until a window of process `pid` is mapped; returns it, or nothing at the deadline.
    std::optional<xcb_window_t> WaitForMappedWindow(pid_t pid, Clock::time_point deadline) {
        std::set<xcb_window_t> watched;
        while (true) {
            XcbReply<xcb_generic_event_t> ev{xcb_poll_for_event(conn_)};
            if (!ev) {
                if (xcb_connection_has_error(conn_) != 0) {
                    throw std::runtime_error("lost the X connection");
                }
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) {
                    return std::nullopt;
                }
                pollfd pfd{xcb_get_file_descriptor(conn_), POLLIN, 0};
                poll(&pfd, 1, static_cast<int>(left.count()));
                continue;
            }
            const auto type = static_cast<uint8_t>(ev->response_type & 0x7f);
            if (type == XCB_CREATE_NOTIFY) {
                const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(ev.get());
                if (create->parent != root_ || create->override_redirect != 0) {
                    continue;
                }
                // The window manager reparents a client before mapping it, so its MapNotify
                // goes to the new parent; selecting on the window itself still reports it.
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(conn_, create->window, XCB_CW_EVENT_MASK, &mask);
                watched.insert(create->window);
                // Should it have been mapped before the selection took effect.
                if (IsViewable(create->window) && IsUsersWindow(create->window, pid)) {
                    return create->window;
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev.get());
                if (watched.count(map->window) != 0 && IsUsersWindow(map->window, pid)) {
                    return map->window;
                }
            }
        }
    }

    void RequestClose(xcb_window_t window) {
        xcb_client_message_event_t msg{};
        msg.response_type = XCB_CLIENT_MESSAGE;
        msg.format = 32;
        msg.window = window;
        msg.type = wm_protocols_;
        msg.data.data32[0] = wm_delete_window_;
        msg.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&msg));
        xcb_flush(conn_);
    }

private:
    xcb_atom_t Atom(const char* name) {
        const auto cookie =
            xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name);
        XcbReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(conn_, cookie, nullptr)};
        if (!reply) {
            throw std::runtime_error(std::string("cannot intern ") + name);
        }
        return reply->atom;
    }

    // A window of the process that is large enough to be one the user sees.
    bool IsUsersWindow(xcb_window_t window, pid_t pid) {
        constexpr uint16_t kMinSide = 8;
        if (PidOf(window) != pid) {
            return false;
        }
        XcbReply<xcb_get_geometry_reply_t> reply{
            xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr)};
        return reply && reply->width >= kMinSide && reply->height >= kMinSide;
    }

    bool IsViewable(xcb_window_t window) {
        XcbReply<xcb_get_window_attributes_reply_t> reply{xcb_get_window_attributes_reply(
            conn_, xcb_get_window_attributes(conn_, window), nullptr)};
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::optional<pid_t> PidOf(xcb_window_t window) {
        XcbReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, net_wm_pid_, XCB_ATOM_CARDINAL, 0, 1),
            nullptr)};
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) {
            return std::nullopt;
        }
        uint32_t value = 0;
        std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
        return static_cast<pid_t>(value);
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t net_wm_pid_ = 0;
    xcb_atom_t wm_protocols_ = 0;
    xcb_atom_t wm_delete_window_ = 0;
};

// Waits for the child to end; kills it after the deadline. Returns its rusage and wait status.
std::pair<rusage, int> Reap(pid_t pid, Clock::time_point deadline) {
    rusage usage{};
    int status = 0;
    while (true) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            return {usage, status};
        }
        if (done < 0) {
            throw std::runtime_error("wait4 failed");
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return {usage, -1};
        }
        usleep(1000);
    }
}

bool RunOnce(Display& display, Program& program, std::chrono::milliseconds settle, bool record) {
    std::vector<std::string> argv_storage{program.path};
    argv_storage.insert(argv_storage.end(), program.args.begin(), program.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_storage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    display.Drain();
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.path.c_str());
        return false;
    }
    const auto window = display.WaitForMappedWindow(pid, start + std::chrono::seconds(20));
    const auto shown = Clock::now();
    if (!window) {
        std::fprintf(stderr, "%s: no window within 20 s\n", program.name.c_str());
        kill(pid, SIGKILL);
        Reap(pid, Clock::now() + std::chrono::seconds(5));
        return false;
    }
    // Lets the first paint and anything queued behind the show happen before the close.
    std::this_thread::sleep_for(settle);
    display.RequestClose(*window);
    const auto [usage, status] = Reap(pid, Clock::now() + std::chrono::seconds(10));
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: did not exit with code 0 after WM_DELETE_WINDOW\n",
                     program.name.c_str());
        return false;
    }
    if (record) {
        program.startup_ms.push_back(
            std::chrono::duration<double, std::milli>(shown - start).count());
        program.peak_rss_kib.push_back(static_cast<double>(usage.ru_maxrss));
    }
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

Program ParseProgram(const std::string& argument) {
    const auto eq = argument.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw std::runtime_error("expected NAME=PROGRAM[:ARG], got " + argument);
    }
    Program p;
    p.name = argument.substr(0, eq);
    std::string rest = argument.substr(eq + 1);
    const auto colon = rest.find(':');
    if (colon != std::string::npos) {
        p.args.push_back(rest.substr(colon + 1));
        rest.resize(colon);
    }
    p.path = rest;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        int runs = 20;
        int settle_ms = 300;
        std::vector<Program> programs;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--runs" && i + 1 < argc) {
                runs = std::stoi(argv[++i]);
            } else if (arg == "--settle-ms" && i + 1 < argc) {
                settle_ms = std::stoi(argv[++i]);
            } else {
                programs.push_back(ParseProgram(arg));
            }
        }
        if (programs.size() < 2 || runs < 1) {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--settle-ms M] NAME=PROGRAM[:ARG] ... "
                         "BASELINE=PROGRAM\n",
                         argv[0]);
            return 2;
        }
        Display display;
        const std::chrono::milliseconds settle{settle_ms};
        // One unrecorded run each so that every program starts from a warm page cache.
        for (auto& p : programs) {
            if (!RunOnce(display, p, settle, false)) {
                return 1;
            }
        }
        for (int r = 0; r < runs; ++r) {
            for (auto& p : programs) {
                if (!RunOnce(display, p, settle, true)) {
                    return 1;
                }
            }
        }

        std::printf("%-16s %5s %18s %18s\n", "program", "runs", "start-up ms (med)",
                    "peak RSS KiB (med)");
        for (const auto& p : programs) {
            std::printf("%-16s %5zu %18.1f %18.0f\n", p.name.c_str(), p.startup_ms.size(),
                        Median(p.startup_ms), Median(p.peak_rss_kib));
        }
        const Program& base = programs.back();
        for (size_t i = 0; i + 1 < programs.size(); ++i) {
            const Program& p = programs[i];
            const double t = Median(p.startup_ms) / Median(base.startup_ms);
            const double m = Median(p.peak_rss_kib) / Median(base.peak_rss_kib);
            std::printf("ratio %s/%s: start-up %.3fx, peak RSS %.3fx\n", p.name.c_str(),
                        base.name.c_str(), t, m);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zrv_startup_bench: %s\n", e.what());
        return 1;
    }
}
