// The controls the window is made of (edit fields, the data-type list, the status bar) as the
// handlers see them: their texts in UTF-8, visibility, the list's item index and drawing, the
// status bar's panels; and the window helpers that the creation handler calls. Form creates them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace app {

// Puts a top-level window into the topmost band, above every window that is not topmost,
// keeping its place, size and activation.
void MakeTopmost(HWND window);

// A window's text, and writing it. SetText on an edit field shows the text from its first
// character. GetText(edtByte0) == "00" at start.
std::string GetText(HWND control);
void SetText(HWND control, std::string_view text);
// The window's text as Windows holds it, for code that hands it on to Windows unconverted.
std::wstring WindowText(HWND control);

// Shows or hides a control; a hidden control takes no input and never counts as under the pointer.
void SetVisible(HWND control, bool visible);
bool Visible(HWND control);

// The item index of a combo box; setting it from code sends no CBN_SELCHANGE. -1 for no item.
int ItemIndex(HWND comboBox);
void SetItemIndex(HWND comboBox, int index);

// Draws one item of an owner-drawn combo box the classic desktop way: the item's rectangle filled
// with the window colour, the text in `font` `textIndent` pixels right of the rectangle's left
// edge on its top edge; a selected item in the highlight colours; the item with the focus framed
// by the focus rectangle; a selection field with no item only filled.
void DrawListItem(const DRAWITEMSTRUCT& item, HFONT font, int textIndent);

// Puts `second` right after `first` in the tab order (the z-order of their parent's children),
// as Qt's QWidget::setTabOrder does.
void SetTabOrder(HWND first, HWND second);

// Text of a status bar panel; the UTF-16 form takes a text from Windows, such as CurrentHint().
void SetPanelText(HWND statusBar, int index, std::string_view text);
void SetPanelText(HWND statusBar, int index, std::wstring_view text);
std::string PanelText(HWND statusBar, int index);

}  // namespace app
