// The one window procedure of every window class of ours: it finds the object behind a window
// from the window's user data, which WM_NCCREATE sets from the creation parameter, and hands each
// message to the object's HandleMessage, guarded, so that no exception unwinds through the window
// procedure or DispatchMessageW.
#pragma once

#include <windows.h>

#include "ErrorReport.h"
#include "Handles.h"
#include "ui/common/AppRules.h"

namespace app {

// Base of a class T whose objects each own one window: T's window class names
// WindowObject<T>::WindowProc, and T creates its window with `this` as CreateWindowExW's last
// argument. From WM_NCCREATE on, Handle() is the window and T::HandleMessage(message, wParam,
// lParam) gets its messages; after WM_NCDESTROY, Handle() is null and the object gets none.
template <class T>
class WindowObject {
public:
    HWND Handle() const { return hwnd_.get(); }

protected:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    Window hwnd_;
};

template <class T>
LRESULT CALLBACK WindowObject<T>::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created =
            static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->hwnd_.reset(hwnd);
    }
    T* object = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (object == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed: nothing left for the owner to destroy, and no more messages for the object.
        object->hwnd_.release();
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    ui::CallGuarded([&] { result = object->HandleMessage(message, wParam, lParam); },
                    ReportException);
    return result;
}

}  // namespace app
