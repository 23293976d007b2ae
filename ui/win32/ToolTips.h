// The buttons' tooltips (controls whose ShowHint is on), through one tooltip control per form:
// shown once the pointer has rested on the control for 500 ms (coming from the other button
// too), while the program is the active application; hidden after 2500 ms, at once when the
// pointer leaves the control, a key or mouse button is pressed or the application is
// (de)activated; not shown again until the pointer has left that control. A form's tooltip control
// comes at the first idle time after the form shows: creating it is no part of the start-up that
// the user waits for.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "Handles.h"

namespace app {

class ToolTips {
public:
    ToolTips() = default;
    ToolTips(const ToolTips&) = delete;
    ToolTips& operator=(const ToolTips&) = delete;

    // The tooltip control of the form `form`, created on first use with the tooltips asked for
    // so far.
    HWND Control(HWND form);
    // Shows `control`'s hint as its tooltip, or no longer. Until the tooltip control of its form
    // exists, the request waits.
    void SetShown(HWND control, bool show);
    // The tooltip of `control`, if any, shows its current hint.
    void UpdateText(HWND control);

    // At each idle time: creates the tooltip controls of forms that show now, and takes note of
    // the control under the pointer (null for none), which a key press silences.
    void Idle(HWND under);
    // Before each message is dispatched: a key or mouse button hides the tooltip and silences the
    // control it went to; a move onto another window ends the silence.
    void BeforeDispatch(const MSG& message);
    // Hides every tooltip now.
    void Hide();

private:
    void silence(HWND over);
    void restore();

    std::map<HWND, Window> controls_;  // form -> its tooltip control
    // form -> the controls whose tooltips wait for the form's tooltip control
    std::map<HWND, std::vector<HWND>> waiting_;
    HWND under_ = nullptr;  // the control under the pointer at the last idle time
    // After a key or mouse button, no tooltip until the pointer moves over another window than
    // `silencedOver_`, the one it was over then.
    bool silenced_ = false;
    HWND silencedOver_ = nullptr;
};

}  // namespace app
