// The baseline of the Windows start-up benchmark: the least a Win32 window with a Chinese text can
// be, one static label in the font the tool's window uses, so that both load the same CJK font.
#include <windows.h>

namespace {

constexpr wchar_t kClassName[] = L"ZrvMinimalWindow";
constexpr int kFontHeight = -11;
// The face the tool's window asks for, not the older "MS Sans Serif" this label had: a face is
// found by its own path (a replacement in the prefix, a bitmap face where Wine's fonts are
// installed, a link to the CJK fonts on Windows), and the baseline takes the tool's path.
constexpr wchar_t kFontFace[] = L"Microsoft Sans Serif";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Deletes the font when the program ends.
class Font {
public:
    Font()
        : handle_(CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, kFontFace)) {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font() {
        if (handle_ != nullptr) {
            DeleteObject(handle_);
        }
    }
    HFONT get() const { return handle_; }

private:
    HFONT handle_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    if (RegisterClassW(&wc) == 0) {
        return 1;
    }
    HWND window = CreateWindowExW(0, kClassName, L"minimal", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 258, 190, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    const Font font;
    HWND label = CreateWindowExW(0, L"STATIC", L"数据转换工具（ZRV）", WS_CHILD | WS_VISIBLE, 8, 8,
                                 200, 13, window, nullptr, instance, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    ShowWindow(window, show);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
