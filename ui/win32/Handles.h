// Owners of Win32 handles and device-context state: each gives back what it holds with the call
// that belongs to it when it goes out of scope, also while an exception passes.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace app {

// Destroys a window of ours. Its user data is cleared first, so the messages of its destruction no
// longer reach the object that is going away (see WindowObject).
struct WindowDeleter {
    void operator()(HWND hwnd) const noexcept {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

struct IconDeleter {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
// An icon loaded with LoadImageW (not LR_SHARED).
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct FontDeleter {
    void operator()(HFONT font) const noexcept { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// A window's device context for one scope: WindowDC dc(label); GetTextExtentPoint32W(dc.get(),
// ...).
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) noexcept : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() { ReleaseDC(hwnd_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Every selection and setting made in a device context during one scope is undone at its end
// (SaveDC / RestoreDC), as a DC lent by a WM_DRAWITEM must be handed back.
class SavedDC {
public:
    explicit SavedDC(HDC dc) noexcept : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDC() {
        if (saved_ != 0)
            RestoreDC(dc_, saved_);
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// Selects a GDI object into a device context for one scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace app
