// Reads what the windows of another program show, for the end-to-end test: run under the same
// wineserver as the program, it finds the windows by their classes and prints their texts as
// UTF-8, one a line. Prints nothing when there is no such window.
//   zrv_window_text status   the text of panel 0 of the status bar of each visible top-level
//                            window that has one
//   zrv_window_text title    the caption of the owner of that window (the application window)
//   zrv_window_text report   caption, then text, of each visible message box
//   zrv_window_text tooltip  the text of each visible tooltip
//   zrv_window_text place    "LEFT,TOP WIDTHxHEIGHT" of that window: the outer top-left corner
//                            on the screen and the client size, as the program sees them
//   zrv_window_text edits    for each edit field of that window, left to right and top to bottom:
//                            "LEFT,TOP shown|hidden TEXT", LEFT and TOP in client pixels
// Exit code 0, or 2 for an unknown command.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Print.h"

namespace {

constexpr UINT kTimeoutMs = 5000;
// The message box's text control (the same id in every version of user32).
constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

// WM_GETTEXT, which the system carries across processes.
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs,
                            &length) == 0) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, kTimeoutMs, &copied);
    text.resize(copied);
    return text;
}

// Memory in another process, freed again; for the messages whose buffers the system does not
// carry across processes (those of the common controls).
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, size_t bytes) : bytes_(bytes) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_ != nullptr) {
            address_ =
                VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        }
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    ~RemoteBuffer() {
        if (address_ != nullptr) {
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        }
        if (process_ != nullptr) {
            CloseHandle(process_);
        }
    }
    bool valid() const { return address_ != nullptr; }
    LPARAM address() const { return reinterpret_cast<LPARAM>(address_); }
    std::wstring ReadText() const {
        std::wstring text(bytes_ / sizeof(wchar_t), L'\0');
        SIZE_T read = 0;
        if (ReadProcessMemory(process_, address_, text.data(), bytes_, &read) == 0) {
            return {};
        }
        text.resize(wcsnlen(text.c_str(), read / sizeof(wchar_t)));
        return text;
    }

private:
    size_t bytes_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

std::wstring PanelText(HWND statusBar, int panel) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0,
                            SMTO_ABORTIFHUNG, kTimeoutMs, &result) == 0) {
        return {};
    }
    const size_t length = LOWORD(result);
    RemoteBuffer buffer(statusBar, (length + 1) * sizeof(wchar_t));
    if (!buffer.valid() ||
        SendMessageTimeoutW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(panel), buffer.address(),
                            SMTO_ABORTIFHUNG, kTimeoutMs, &result) == 0) {
        return {};
    }
    return buffer.ReadText();
}

std::vector<HWND> VisibleTopLevel(std::wstring_view className) {
    struct Search {
        std::wstring_view className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) != FALSE &&
                (s.className.empty() || ClassOf(window) == s.className)) {
                s.found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND StatusBarOf(HWND window) {
    return FindWindowExW(window, nullptr, STATUSCLASSNAMEW, nullptr);
}

void PrintEdits(HWND window) {
    struct Edit {
        POINT origin;
        bool shown;
        std::wstring text;
    };
    std::vector<Edit> edits;
    for (HWND child = FindWindowExW(window, nullptr, WC_EDITW, nullptr); child != nullptr;
         child = FindWindowExW(window, child, WC_EDITW, nullptr)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        POINT origin{rect.left, rect.top};
        ScreenToClient(window, &origin);
        edits.push_back({origin, IsWindowVisible(child) != FALSE, TextOf(child)});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.origin.y != b.origin.y ? a.origin.y < b.origin.y : a.origin.x < b.origin.x;
    });
    for (const Edit& e : edits) {
        helper::PrintLine(std::to_wstring(e.origin.x) + L"," + std::to_wstring(e.origin.y) +
                          (e.shown ? L" shown " : L" hidden ") + e.text);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring_view command = argc > 1 ? argv[1] : L"";
    if (command == L"status" || command == L"title") {
        for (HWND window : VisibleTopLevel({})) {
            if (HWND bar = StatusBarOf(window)) {
                helper::PrintLine(command == L"status" ? PanelText(bar, 0)
                                                       : TextOf(GetWindow(window, GW_OWNER)));
            }
        }
    } else if (command == L"place") {
        for (HWND window : VisibleTopLevel({})) {
            if (StatusBarOf(window) != nullptr) {
                RECT outer{};
                RECT client{};
                GetWindowRect(window, &outer);
                GetClientRect(window, &client);
                helper::PrintLine(std::to_wstring(outer.left) + L"," + std::to_wstring(outer.top) +
                                  L" " + std::to_wstring(client.right) + L"x" +
                                  std::to_wstring(client.bottom));
            }
        }
    } else if (command == L"edits") {
        for (HWND window : VisibleTopLevel({})) {
            if (StatusBarOf(window) != nullptr) {
                PrintEdits(window);
            }
        }
    } else if (command == L"report") {
        for (HWND box : VisibleTopLevel(L"#32770")) {
            helper::PrintLine(TextOf(box));
            helper::PrintLine(TextOf(GetDlgItem(box, kMessageBoxTextId)));
        }
    } else if (command == L"tooltip") {
        for (HWND tip : VisibleTopLevel(TOOLTIPS_CLASSW)) {
            helper::PrintLine(TextOf(tip));
        }
    } else {
        helper::PrintLine(L"usage: zrv_window_text status|title|report|tooltip|place|edits");
        return 2;
    }
    return 0;
}
