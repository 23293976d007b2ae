// The Win32 window driven through its messages, as the user's clicks and keys arrive: the start
// state, Combine, Split, the data-type list, the error report, tab order, hints and tooltips.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <string>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "ErrorReport.h"
#include "Hints.h"
#include "Main.h"
#include "SystemSettings.h"
#include "TestSupport.h"
#include "ToolTips.h"
#include "Utf8.h"
#include "core/data_types.h"
#include "core/field_text.h"

namespace {

using test::Pump;
using test::PumpUntil;
using test::ReportRecorder;

// Selects an item as the user does: the index, then the notification the list sends.
void UserSelects(int index) {
    SendMessageW(Form1->cb1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(Form1->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Form1->cb1), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Form1->cb1));
}

void Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
}

void SetBytes(const std::array<const char*, 4>& texts) {
    HWND fields[] = {Form1->edtByte0, Form1->edtByte1, Form1->edtByte2, Form1->edtByte3};
    for (int i = 0; i < 4; ++i) app::SetText(fields[i], texts[static_cast<std::size_t>(i)]);
}

std::array<std::string, 4> Bytes() {
    return {app::GetText(Form1->edtByte0), app::GetText(Form1->edtByte1),
            app::GetText(Form1->edtByte2), app::GetText(Form1->edtByte3)};
}

RECT ClientRectOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, Form1->Handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Back to the start state for the next test.
        UserSelects(0);
        SetBytes({"00", "00", "00", "00"});
        app::SetText(Form1->edtResult, "");
    }
};

TEST(WindowStart, ControlsAndTheirTexts) {
    EXPECT_EQ(app::ItemIndex(Form1->cb1), 0);
    EXPECT_EQ(Bytes(), (std::array<std::string, 4>{"00", "00", "00", "00"}));
    EXPECT_EQ(app::GetText(Form1->edtResult), "");
    EXPECT_TRUE(app::Visible(Form1->edtByte0));
    EXPECT_TRUE(app::Visible(Form1->edtByte1));
    EXPECT_FALSE(app::Visible(Form1->edtByte2));
    EXPECT_FALSE(app::Visible(Form1->edtByte3));
    ASSERT_EQ(SendMessageW(Form1->cb1, CB_GETCOUNT, 0, 0), core::kDataTypeCount);
    for (int type = 0; type < core::kDataTypeCount; ++type) {
        wchar_t text[64] = {};
        SendMessageW(Form1->cb1, CB_GETLBTEXT, static_cast<WPARAM>(type),
                     reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(app::ToUtf8(text), core::DataTypeText(static_cast<core::TDataType>(type)))
            << "item " << type;
    }
    EXPECT_EQ(app::GetText(Form1->Handle()), "数据转换工具（ZRV）");
}

// The layout at 96 dpi, the DPI of the test prefix.
TEST(WindowStart, Geometry) {
    ASSERT_EQ(Form1->Dpi(), 96u);
    RECT window{};
    GetWindowRect(Form1->Handle(), &window);
    EXPECT_EQ(window.left, 365);
    EXPECT_EQ(window.top, 161);
    RECT client{};
    GetClientRect(Form1->Handle(), &client);
    EXPECT_EQ(client.right, 258);
    EXPECT_EQ(client.bottom, 190);

    struct Row {
        const char* note;
        HWND control;
        RECT rect;
    };
    const Row rows[] = {
        {"btnCombine", Form1->btnCombine, {40, 136, 105, 161}},
        {"edtByte3", Form1->edtByte3, {120, 24, 145, 45}},
        {"edtByte2", Form1->edtByte2, {88, 24, 113, 45}},
        {"edtByte1", Form1->edtByte1, {56, 24, 81, 45}},
        {"edtByte0", Form1->edtByte0, {24, 24, 49, 45}},
        {"edtResult", Form1->edtResult, {24, 104, 129, 125}},
        {"cb1: closed height from the 16-pixel field", Form1->cb1, {24, 64, 233, 86}},
        {"btnSplit", Form1->btnSplit, {136, 136, 201, 161}},
    };
    for (const Row& row : rows) {
        const RECT rect = ClientRectOf(row.control);
        EXPECT_EQ(rect.left, row.rect.left) << row.note;
        EXPECT_EQ(rect.top, row.rect.top) << row.note;
        EXPECT_EQ(rect.right, row.rect.right) << row.note;
        EXPECT_EQ(rect.bottom, row.rect.bottom) << row.note;
    }
    // The status bar lies inside the client area, along its whole bottom edge.
    const RECT bar = ClientRectOf(Form1->sbInfo);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.right, 258);
    EXPECT_EQ(bar.bottom, 190);
    // Labels size themselves to their captions: each ends left of what follows on its line.
    EXPECT_LT(ClientRectOf(Form1->Label1).right, ClientRectOf(Form1->Label4).left);
    EXPECT_GT(ClientRectOf(Form1->Label1).right - ClientRectOf(Form1->Label1).left, 40);
}

TEST(WindowStart, FrameAndOwnership) {
    const auto style = GetWindowLongPtrW(Form1->Handle(), GWL_STYLE);
    EXPECT_NE(style & WS_CAPTION, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_NE(GetWindowLongPtrW(Form1->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindow(Form1->Handle(), GW_OWNER), app::App()->Handle());
    EXPECT_EQ(GetWindowLongPtrW(Form1->sbInfo, GWL_STYLE) & SBARS_SIZEGRIP, 0);
    EXPECT_EQ(SendMessageW(Form1->sbInfo, SB_GETPARTS, 0, 0), 1);
    // The caption bar's icon is the program's.
    EXPECT_NE(GetClassLongPtrW(Form1->Handle(), GCLP_HICONSM), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(Form1->Handle(), GCLP_HICON)),
              app::App()->Icon(false));
}

// The opened list shows every item without scrolling, the first time (the items were added
// while the window was hidden) as later.
TEST(WindowStart, OpenedListShowsEveryItem) {
    struct Row {
        const char* note;
    };
    const Row rows[] = {{"first opening"}, {"opened again"}};
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(Form1->cb1, &info));
    const auto last = static_cast<WPARAM>(core::kDataTypeCount - 1);
    SetCursorPos(5, 5);  // off the list, whose items follow the pointer
    for (const Row& row : rows) {
        SendMessageW(Form1->cb1, CB_SHOWDROPDOWN, TRUE, 0);
        Pump();
        EXPECT_TRUE(IsWindowVisible(info.hwndList)) << row.note;
        RECT item{};
        SendMessageW(info.hwndList, LB_GETITEMRECT, last, reinterpret_cast<LPARAM>(&item));
        RECT client{};
        GetClientRect(info.hwndList, &client);
        EXPECT_EQ(SendMessageW(info.hwndList, LB_GETTOPINDEX, 0, 0), 0) << row.note;
        EXPECT_GT(item.bottom, item.top) << row.note;
        EXPECT_LE(item.bottom, client.bottom) << row.note << ": the last item is cut off";
        SendMessageW(Form1->cb1, CB_SHOWDROPDOWN, FALSE, 0);
        Pump();
    }
    EXPECT_EQ(app::ItemIndex(Form1->cb1), 0);
}

// A move to a monitor of another DPI rescales the layout, the fonts and the list's items.
TEST(WindowDpi, ChangeRescalesTheLayout) {
    for (const UINT dpi : {192u, 144u, 96u}) {
        RECT window{};
        GetWindowRect(Form1->Handle(), &window);
        // What Windows suggests: the same top-left, the size left to the window.
        SendMessageW(Form1->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&window));
        const auto scaled = [dpi](int pixels96) { return MulDiv(pixels96, dpi, 96); };
        EXPECT_EQ(Form1->Dpi(), dpi);
        RECT client{};
        GetClientRect(Form1->Handle(), &client);
        EXPECT_EQ(client.right, scaled(258)) << dpi;
        EXPECT_EQ(client.bottom, scaled(190)) << dpi;
        const RECT edit = ClientRectOf(Form1->edtResult);
        EXPECT_EQ(edit.left, scaled(24)) << dpi;
        EXPECT_EQ(edit.top, scaled(104)) << dpi;
        EXPECT_EQ(edit.right - edit.left, scaled(105)) << dpi;
        EXPECT_EQ(SendMessageW(Form1->cb1, CB_GETITEMHEIGHT, 0, 0), scaled(16)) << dpi;
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Form1->edtResult, WM_GETFONT, 0, 0)),
                   sizeof(font), &font);
        EXPECT_EQ(font.lfHeight, -scaled(11)) << dpi;
        EXPECT_EQ(ClientRectOf(Form1->sbInfo).bottom, scaled(190)) << dpi;
    }
}

TEST(WindowStart, ControlSettings) {
    for (HWND edit :
         {Form1->edtByte0, Form1->edtByte1, Form1->edtByte2, Form1->edtByte3, Form1->edtResult}) {
        // EM_SETLIMITTEXT 0 gives the largest limit there is.
        constexpr unsigned long long kLargestLimit = 0x7FFFFFFE;
        EXPECT_GE(static_cast<unsigned long long>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0)),
                  kLargestLimit);
        EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_AUTOHSCROLL, 0);
    }
    const auto comboStyle = GetWindowLongPtrW(Form1->cb1, GWL_STYLE);
    constexpr LONG_PTR kComboKind = CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST;
    EXPECT_EQ(comboStyle & kComboKind, CBS_DROPDOWNLIST);
    EXPECT_NE(comboStyle & CBS_OWNERDRAWFIXED, 0);
    // The selection field's height shows in the closed height (Geometry); what CB_GETITEMHEIGHT
    // gives for it differs between Windows and Wine.
    EXPECT_EQ(SendMessageW(Form1->cb1, CB_GETITEMHEIGHT, 0, 0), 16);
    // Neither button is a default button.
    for (HWND button : {Form1->btnCombine, Form1->btnSplit})
        EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
}

// An image of one list item: what the window draws for a WM_DRAWITEM, or a reference drawing.
struct ItemImage {
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 16;
    std::vector<COLORREF> pixels;
    COLORREF textColourAfter;
    int bkModeAfter;
    HGDIOBJ fontAfter;
};

template <class Draw>
ItemImage Paint(Draw draw) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, ItemImage::kWidth, ItemImage::kHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // What the list's DC holds before: the window must hand it back so.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    draw(dc, RECT{0, 0, ItemImage::kWidth, ItemImage::kHeight});
    ItemImage image{{}, GetTextColor(dc), GetBkMode(dc), GetCurrentObject(dc, OBJ_FONT)};
    EXPECT_EQ(image.fontAfter, font);
    for (int y = 0; y < ItemImage::kHeight; ++y)
        for (int x = 0; x < ItemImage::kWidth; ++x) image.pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

// The list's default item drawing: filled, the text in the list's font 2 pixels right of the left
// edge on the top edge, highlighted when selected, the focus rectangle on the focused item.
TEST(WindowList, ItemDrawing) {
    struct Row {
        const char* note;
        int index;
        UINT state;
        int fill;
        int text;
        bool focusRect;
    };
    const Row rows[] = {
        {"item", 0, 0, COLOR_WINDOW, COLOR_WINDOWTEXT, false},
        {"selected item", 1, ODS_SELECTED, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, false},
        {"selected item with the focus", 2, ODS_SELECTED | ODS_FOCUS, COLOR_HIGHLIGHT,
         COLOR_HIGHLIGHTTEXT, true},
        {"focus without keyboard cues", 3, ODS_SELECTED | ODS_FOCUS | ODS_NOFOCUSRECT,
         COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, false},
        {"selection field with no item: only filled", -1,
         ODS_SELECTED | ODS_FOCUS | ODS_COMBOBOXEDIT, COLOR_HIGHLIGHT, -1, false},
    };
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(Form1->cb1, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    // The reference: the item's text at `left`, `top` of its rectangle.
    const auto reference = [font](const Row& row, int left, int top) {
        return Paint([&](HDC dc, RECT rect) {
            FillRect(dc, &rect, GetSysColorBrush(row.fill));
            if (row.text >= 0) {
                const std::wstring text =
                    app::ToUtf16(core::DataTypeText(static_cast<core::TDataType>(row.index)));
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(row.text));
                HGDIOBJ old = SelectObject(dc, font);
                TextOutW(dc, rect.left + left, rect.top + top, text.c_str(),
                         static_cast<int>(text.size()));
                SelectObject(dc, old);
            }
            if (row.focusRect)
                DrawFocusRect(dc, &rect);
        });
    };
    for (const Row& row : rows) {
        const ItemImage drawn = Paint([&row](HDC dc, RECT rect) {
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_COMBOBOX;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID(Form1->cb1));
            item.itemID = static_cast<UINT>(row.index);
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = row.state;
            item.hwndItem = Form1->cb1;
            item.hDC = dc;
            item.rcItem = rect;
            SendMessageW(Form1->Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        });
        EXPECT_TRUE(drawn.pixels == reference(row, 2, 0).pixels) << row.note;
        if (row.text >= 0) {
            // The comparison sees a pixel's shift either way.
            EXPECT_FALSE(drawn.pixels == reference(row, 3, 0).pixels) << row.note;
            EXPECT_FALSE(drawn.pixels == reference(row, 2, 1).pixels) << row.note;
        }
        EXPECT_EQ(drawn.textColourAfter, RGB(1, 2, 3)) << row.note;
        EXPECT_EQ(drawn.bkModeAfter, OPAQUE) << row.note;
    }
}

// One row per data type: the list's item index is the type that both handlers convert with.
struct TypeRow {
    const char* note;
    int type;
    std::array<const char*, 4> typed;  // edtByte0 first
    const char* value;
    std::array<std::string, 4> written;  // as Split writes them
};
const TypeRow kTypeRows[] = {
    {"uint16", core::dtUInt16, {"12", "34", "00", "00"}, "4660", {"12", "34", "00", "00"}},
    {"int16", core::dtInt16, {"FF", "FE", "00", "00"}, "-2", {"FF", "FE", "00", "00"}},
    {"uint32", core::dtUInt32, {"de", "AD", "be", "EF"}, "3735928559", {"DE", "AD", "BE", "EF"}},
    {"int32", core::dtInt32, {"FF", "FF", "FF", "FE"}, "-2", {"FF", "FF", "FF", "FE"}},
    {"single", core::dtSingle, {"BF", "C0", "00", "00"}, "-1.5", {"BF", "C0", "00", "00"}},
    {"MODBUS unsigned",
     core::dtModbusUnsigned32,
     {"00", "01", "00", "02"},
     "10002",
     {"00", "01", "00", "02"}},
    {"MODBUS signed",
     core::dtModbusSigned32,
     {"FB", "2E", "E9", "D2"},
     "-12345678",
     {"FB", "2E", "E9", "D2"}},
};

TEST_F(WindowTest, Combine) {
    for (const TypeRow& row : kTypeRows) {
        UserSelects(row.type);
        SetBytes(row.typed);
        Click(Form1->btnCombine);
        EXPECT_EQ(app::GetText(Form1->edtResult), row.value) << row.note;
        // The byte fields keep their texts as typed.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Bytes()[i], row.typed[i]) << row.note;
        EXPECT_EQ(app::ItemIndex(Form1->cb1), row.type) << row.note;
    }
}

// A value written into a field scrolled to its end shows from its first character.
TEST_F(WindowTest, WrittenTextShowsFromItsStart) {
    app::SetText(Form1->edtResult, std::string(200, '7'));
    SetFocus(Form1->edtResult);
    SendMessageW(Form1->edtResult, EM_SETSEL, 200, 200);
    SendMessageW(Form1->edtResult, EM_SCROLLCARET, 0, 0);
    ASSERT_GT(SendMessageW(Form1->edtResult, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    UserSelects(core::dtSingle);
    SetBytes({"7F", "7F", "FF", "FF"});
    Click(Form1->btnCombine);
    EXPECT_EQ(app::GetText(Form1->edtResult), "3.40282346638529E38");
    EXPECT_EQ(SendMessageW(Form1->edtResult, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(WindowTest, Split) {
    for (const TypeRow& row : kTypeRows) {
        UserSelects(row.type);
        SetBytes({"11", "22", "33", "44"});
        app::SetText(Form1->edtResult, row.value);
        Click(Form1->btnSplit);
        EXPECT_EQ(Bytes(), row.written) << row.note;
        EXPECT_EQ(app::GetText(Form1->edtResult), row.value) << row.note;
    }
}

TEST_F(WindowTest, SplitOfNoNumberWritesZeros) {
    for (const char* value : {"", "abc"}) {
        UserSelects(core::dtInt32);
        SetBytes({"5A", "5A", "5A", "5A"});
        app::SetText(Form1->edtResult, value);
        Click(Form1->btnSplit);
        EXPECT_EQ(Bytes(), (std::array<std::string, 4>{"00", "00", "00", "00"})) << value;
        EXPECT_EQ(app::GetText(Form1->edtResult), value);
    }
}

TEST_F(WindowTest, DataTypeShowsOrHidesTheRightFields) {
    SetBytes({"00", "00", "AB", "CD"});
    app::SetText(Form1->edtResult, "42");
    for (int type : {2, 3, 4, 5, 6, 0, 1, 1, 6, 6}) {
        UserSelects(type);
        EXPECT_EQ(app::Visible(Form1->edtByte2), type > 1) << "item " << type;
        EXPECT_EQ(app::Visible(Form1->edtByte3), type > 1) << "item " << type;
        // No text changes, hidden fields included.
        EXPECT_EQ(app::GetText(Form1->edtByte2), "AB") << "item " << type;
        EXPECT_EQ(app::GetText(Form1->edtByte3), "CD") << "item " << type;
        EXPECT_EQ(app::GetText(Form1->edtResult), "42") << "item " << type;
    }
}

TEST_F(WindowTest, IndexSetFromCodeDoesNotChangeTheLayout) {
    app::SetItemIndex(Form1->cb1, 4);
    Pump();
    EXPECT_FALSE(app::Visible(Form1->edtByte2));
    EXPECT_FALSE(app::Visible(Form1->edtByte3));
}

TEST_F(WindowTest, FailedHandlerReportsAndChangesNoField) {
    struct Row {
        const char* note;
        int type;
        std::array<const char*, 4> bytes;
        const char* value;
        HWND button;
        const wchar_t* report;
    };
    const Row rows[] = {
        {"Split overflow of a single",
         core::dtSingle,
         {"11", "22", "33", "44"},
         "1e39",
         Form1->btnSplit,
         L"Floating point overflow."},
        {"Split beyond int64",
         core::dtUInt32,
         {"11", "22", "33", "44"},
         "1e19",
         Form1->btnSplit,
         L"Invalid floating point operation."},
        {"Combine of a signalling NaN",
         core::dtSingle,
         {"7F", "80", "00", "01"},
         "kept",
         Form1->btnCombine,
         L"Invalid floating point operation."},
    };
    for (const Row& row : rows) {
        UserSelects(row.type);
        SetBytes(row.bytes);
        app::SetText(Form1->edtResult, row.value);
        ReportRecorder recorder;
        Click(row.button);
        ASSERT_EQ(recorder.reports.size(), 1u) << row.note;
        const test::Report& report = recorder.reports[0];
        EXPECT_EQ(report.caption, app::App()->Title()) << row.note;
        EXPECT_EQ(report.text, row.report) << row.note;
        // Out of the topmost band and disabled while the report is open, back afterwards.
        EXPECT_FALSE(report.mainTopmost) << row.note;
        EXPECT_FALSE(report.mainEnabled) << row.note;
        EXPECT_NE(GetWindowLongPtrW(Form1->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << row.note;
        EXPECT_TRUE(IsWindowEnabled(Form1->Handle())) << row.note;
        EXPECT_EQ(Bytes()[0], row.bytes[0]) << row.note;
        EXPECT_EQ(Bytes()[3], row.bytes[3]) << row.note;
        EXPECT_EQ(app::GetText(Form1->edtResult), row.value) << row.note;
    }
    // The window goes on working.
    UserSelects(core::dtUInt16);
    SetBytes({"00", "01", "00", "00"});
    Click(Form1->btnCombine);
    EXPECT_EQ(app::GetText(Form1->edtResult), "1");
}

// Whether the tooltip control of the main window shows a tooltip now.
bool ToolTipShowing() {
    return IsWindowVisible(app::App()->Tips().Control(Form1->Handle())) != FALSE;
}

// What the open message box of the error report shows of the program, seen from a timer that
// its modal loop runs; the timer then presses OK.
struct OpenReport {
    bool seen = false;
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;
    bool mainTopmost = true;
    bool mainEnabled = true;
    bool applicationEnabled = true;
    bool boxAboveMain = false;
};
OpenReport openReport;
constexpr ULONGLONG kSettleMs = 1000;

void CALLBACK InspectReport(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowW(L"#32770", nullptr);
    if (box == nullptr || !IsWindowVisible(box))
        return;  // not up yet
    // Looked at once the window manager has had its say too.
    static ULONGLONG up = 0;
    if (up == 0)
        up = GetTickCount64();
    if (GetTickCount64() - up < kSettleMs)
        return;
    up = 0;
    KillTimer(nullptr, timer);
    HWND main = Form1->Handle();
    openReport.seen = true;
    openReport.caption = app::WindowText(box);
    // The message is the text of the box's one static control that has a text (the icon's has
    // none); its identifier differs between systems.
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        GetClassNameW(child, className, 16);
        if (lstrcmpiW(className, WC_STATICW) == 0 && GetWindowTextLengthW(child) > 0)
            openReport.text += app::WindowText(child);
    }
    openReport.owner = GetWindow(box, GW_OWNER);
    openReport.mainTopmost = (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    openReport.mainEnabled = IsWindowEnabled(main) != FALSE;
    openReport.applicationEnabled = IsWindowEnabled(app::App()->Handle()) != FALSE;
    for (HWND below = GetWindow(box, GW_HWNDNEXT); below != nullptr;
         below = GetWindow(below, GW_HWNDNEXT))
        openReport.boxAboveMain = openReport.boxAboveMain || below == main;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The error report as the user meets it: a message box owned by the application window, above
// the main window, which is out of the topmost band and disabled, like every window of the
// program, until OK; then all is back and the main window active again.
TEST_F(WindowTest, ErrorReportBox) {
    struct Row {
        const char* note;
        bool listOpenedBefore;  // the list's drop-down is a topmost window of its own
    };
    const Row rows[] = {
        {"list never opened", false},
        {"list opened and closed before", true},
    };
    SetForegroundWindow(Form1->Handle());
    PumpUntil([] { return GetForegroundWindow() == Form1->Handle(); });
    ASSERT_EQ(GetActiveWindow(), Form1->Handle()) << "needs a display with a window manager";
    for (const Row& row : rows) {
        UserSelects(core::dtSingle);
        if (row.listOpenedBefore) {
            SetCursorPos(5, 5);  // off the list, whose items follow the pointer
            SendMessageW(Form1->cb1, CB_SHOWDROPDOWN, TRUE, 0);
            Pump();
            SendMessageW(Form1->cb1, CB_SHOWDROPDOWN, FALSE, 0);
            Pump();
        }
        SetBytes({"11", "22", "33", "44"});
        app::SetText(Form1->edtResult, "1e39");
        // The pointer rests on the button, as before a click, so that its tooltip shows.
        RECT button{};
        GetWindowRect(Form1->btnSplit, &button);
        SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        PumpUntil([] { return ToolTipShowing(); });
        openReport = {};
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, InspectReport);
        ASSERT_NE(timer, 0u) << row.note;
        Click(Form1->btnSplit);
        ASSERT_TRUE(openReport.seen) << row.note;
        EXPECT_EQ(openReport.caption, app::App()->Title()) << row.note;
        EXPECT_EQ(openReport.text, L"Floating point overflow.") << row.note;
        EXPECT_EQ(openReport.owner, app::App()->Handle()) << row.note;
        EXPECT_FALSE(openReport.mainTopmost) << row.note;
        EXPECT_FALSE(openReport.mainEnabled) << row.note;
        EXPECT_FALSE(openReport.applicationEnabled) << row.note;
        EXPECT_TRUE(openReport.boxAboveMain) << row.note;
        PumpUntil([] { return GetActiveWindow() == Form1->Handle(); });
        EXPECT_EQ(GetActiveWindow(), Form1->Handle()) << row.note;
        EXPECT_NE(GetWindowLongPtrW(Form1->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << row.note;
        EXPECT_TRUE(IsWindowEnabled(Form1->Handle())) << row.note;
        EXPECT_TRUE(IsWindowEnabled(app::App()->Handle())) << row.note;
        EXPECT_EQ(Bytes(), (std::array<std::string, 4>{"11", "22", "33", "44"})) << row.note;
    }
}

// A report that itself fails (no memory for it, say) ends in the application layer: the click
// returns to the window procedure, and the window is enabled and topmost again.
TEST_F(WindowTest, FailingReportLeavesTheWindowUsable) {
    int calls = 0;
    const app::Reporter previous =
        app::SetReporter([&calls](const std::wstring&, const std::wstring&) {
            ++calls;
            throw std::bad_alloc();
        });
    UserSelects(core::dtSingle);
    app::SetText(Form1->edtResult, "1e39");
    Click(Form1->btnSplit);
    app::SetReporter(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(GetWindowLongPtrW(Form1->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
    app::SetText(Form1->edtResult, "1");
    Click(Form1->btnSplit);
    EXPECT_EQ(Bytes(), (std::array<std::string, 4>{"3F", "80", "00", "00"}));
}

TEST_F(WindowTest, DecimalSeparatorFollowsTheRegionalSettings) {
    wchar_t saved[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved, 8);
    // Each row changes the separator, and one naming another area than "intl" follows one
    // naming "intl", so that each announcement is seen to read it again. A separator of more
    // than one character gives the default.
    struct Row {
        const wchar_t* point;
        const wchar_t* area;  // the announcement's lParam
        const char* value;
    };
    const Row rows[] = {
        {L",", L"intl", "1,5"},          {L"::", L"intl", "1.5"},   {L",", nullptr, "1,5"},
        {L".", L"intl", "1.5"},          {L",", L"Windows", "1,5"}, {L".", L"intl", "1.5"},
        {L",", L"WindowMetrics", "1,5"},
    };
    UserSelects(core::dtSingle);
    SetBytes({"3F", "C0", "00", "00"});
    for (const Row& row : rows) {
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, row.point));
        SendMessageW(app::App()->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(row.area));
        Click(Form1->btnCombine);
        EXPECT_EQ(app::GetText(Form1->edtResult), row.value)
            << app::ToUtf8(row.point) << " "
            << (row.area != nullptr ? app::ToUtf8(row.area) : "NULL");
    }
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved);
    SendMessageW(app::App()->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
}

const wchar_t kSetDecimal[] = L"--set-decimal";

// Sets the user's decimal point from another process, as the regional settings do: this program
// run again with kSetDecimal. True when it succeeded.
bool SetDecimalElsewhere(const std::wstring& point) {
    return test::RunSelf(std::wstring(kSetDecimal) + L" " + point) == 0;
}

// Changed by another program, the separator applies once the change is announced.
TEST_F(WindowTest, DecimalSeparatorChangedByAnotherProgram) {
    const std::wstring saved = app::UserDecimalPoint();
    struct Row {
        const wchar_t* point;
        const char* value;
    };
    const Row rows[] = {{L",", "1,5"}, {L".", "1.5"}};
    UserSelects(core::dtSingle);
    SetBytes({"3F", "C0", "00", "00"});
    for (const Row& row : rows) {
        ASSERT_TRUE(SetDecimalElsewhere(row.point)) << app::ToUtf8(row.point);
        SendMessageW(app::App()->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
        Click(Form1->btnCombine);
        EXPECT_EQ(app::GetText(Form1->edtResult), row.value) << app::ToUtf8(row.point);
    }
    if (!saved.empty() && saved != L".")
        SetDecimalElsewhere(saved);
    SendMessageW(app::App()->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
}

// Presses a key through the system's input queue, as the keyboard does.
void Press(WORD key, bool shift = false) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD code, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    if (shift)
        add(VK_SHIFT, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    if (shift)
        add(VK_SHIFT, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump();
}

TEST_F(WindowTest, TabOrder) {
    SetForegroundWindow(Form1->Handle());
    PumpUntil([] { return GetForegroundWindow() == Form1->Handle(); });
    ASSERT_EQ(GetForegroundWindow(), Form1->Handle()) << "needs a display with a window manager";
    SetFocus(Form1->btnCombine);
    struct Row {
        const char* note;
        bool shift;
        HWND expected;
    };
    const Row rows[] = {
        {"Tab to edtByte0", false, Form1->edtByte0},
        {"Tab to edtByte1", false, Form1->edtByte1},
        {"hidden edtByte2, edtByte3 skipped", false, Form1->cb1},
        {"Tab to edtResult", false, Form1->edtResult},
        {"Tab to btnSplit", false, Form1->btnSplit},
        {"Tab wraps to btnCombine", false, Form1->btnCombine},
        {"Shift+Tab wraps to btnSplit", true, Form1->btnSplit},
        {"Shift+Tab to edtResult", true, Form1->edtResult},
    };
    app::SetText(Form1->edtResult, "123");
    for (const Row& row : rows) {
        Press(VK_TAB, row.shift);
        PumpUntil([&row] { return GetFocus() == row.expected; });
        EXPECT_EQ(GetFocus(), row.expected) << row.note;
    }
    // An edit entered by Tab has its whole text selected.
    DWORD start = 1;
    DWORD end = 0;
    SendMessageW(Form1->edtResult, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);

    UserSelects(core::dtUInt32);
    SetFocus(Form1->edtByte1);
    for (HWND expected : {Form1->edtByte2, Form1->edtByte3, Form1->cb1}) {
        Press(VK_TAB);
        PumpUntil([expected] { return GetFocus() == expected; });
        EXPECT_EQ(GetFocus(), expected) << "four-byte layout";
    }
}

// Activated again, the window gives the focus back to the control that had it, as the keyboard
// would: an edit field has its whole text selected, ready to be typed over.
TEST_F(WindowTest, FocusComesBackOnActivation) {
    SetForegroundWindow(Form1->Handle());
    PumpUntil([] { return GetForegroundWindow() == Form1->Handle(); });
    ASSERT_EQ(GetForegroundWindow(), Form1->Handle()) << "needs a display with a window manager";
    struct Row {
        const char* note;
        HWND control;
        DWORD selectionEnd;  // of the text "123"; 0 for a control without a text selection
    };
    const Row rows[] = {
        {"edit field: whole text selected", Form1->edtResult, 3},
        {"another edit field", Form1->edtByte0, 3},
        {"button", Form1->btnSplit, 0},
    };
    HWND other = CreateWindowExW(0, WC_STATICW, L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    for (const Row& row : rows) {
        app::SetText(Form1->edtResult, "123");
        app::SetText(Form1->edtByte0, "123");
        SetActiveWindow(Form1->Handle());
        SetFocus(row.control);
        SendMessageW(row.control, EM_SETSEL, 3, 3);  // the caret at the end, nothing selected
        SetActiveWindow(other);
        PumpUntil([other] { return GetActiveWindow() == other; });
        SetActiveWindow(Form1->Handle());
        PumpUntil([&row] { return GetFocus() == row.control; });
        EXPECT_EQ(GetFocus(), row.control) << row.note;
        DWORD start = 1;
        DWORD end = 0;
        SendMessageW(row.control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        if (row.selectionEnd > 0) {
            EXPECT_EQ(start, 0u) << row.note;
            EXPECT_EQ(end, row.selectionEnd) << row.note;
        }
    }
    DestroyWindow(other);
}

// Minimised, the main window goes with the application window, whose taskbar button stays; it
// comes back the same way whichever of the two is restored or activated.
TEST(WindowMinimise, EveryWayBackRestoresBoth) {
    HWND app = app::App()->Handle();
    HWND main = Form1->Handle();
    struct Row {
        const char* note;
        void (*restore)(HWND app, HWND main);
    };
    const Row rows[] = {
        {"taskbar button", [](HWND app, HWND) { SendMessageW(app, WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"main window restored by the window manager",
         [](HWND, HWND main) { SendMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"main window switched to by a task switcher",
         [](HWND, HWND main) { SwitchToThisWindow(main, TRUE); }},
    };
    for (const Row& row : rows) {
        SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        PumpUntil([&] { return IsIconic(app) && IsIconic(main); });
        EXPECT_TRUE(IsIconic(app)) << row.note;
        // Minimised, not hidden: window managers and task switchers still know it.
        EXPECT_TRUE(IsIconic(main)) << row.note;
        EXPECT_TRUE(IsWindowVisible(main)) << row.note;
        row.restore(app, main);
        PumpUntil([&] { return !IsIconic(app) && !IsIconic(main) && GetActiveWindow() == main; });
        EXPECT_FALSE(IsIconic(app)) << row.note;
        EXPECT_FALSE(IsIconic(main)) << row.note;
        EXPECT_TRUE(IsWindowVisible(main)) << row.note;
        EXPECT_EQ(GetActiveWindow(), main) << row.note;
        EXPECT_NE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << row.note;
    }
}

TEST_F(WindowTest, HintFollowsThePointer) {
    int changes = 0;
    app::App()->SetOnHint([&changes] {
        ++changes;
        Form1->DisplayHint(Form1->Handle());
    });
    struct Row {
        const char* note;
        HWND control;
        const char* hint;
    };
    const Row rows[] = {
        {"edtByte0", Form1->edtByte0, "输入一个字节的十六进制数"},
        {"edtByte1, same text: no change", Form1->edtByte1, "输入一个字节的十六进制数"},
        {"where hidden edtByte2 is", Form1->edtByte2, ""},
        {"edtResult", Form1->edtResult, "输入一数据"},
        {"cb1", Form1->cb1, "选择数据类型"},
        {"btnCombine", Form1->btnCombine, "将2个或4个字节合成一个数据"},
        {"btnSplit", Form1->btnSplit, "将一个数据拆成2个或4个字节"},
        {"Label1", Form1->Label1, ""},
        {"status bar", Form1->sbInfo, ""},
        {"bare window", Form1->Handle(), ""},
    };
    const int expectedChanges[] = {1, 1, 2, 3, 4, 5, 6, 7, 7, 7};
    // Off the window first, so that the first row is a change.
    SetCursorPos(5, 5);
    Pump();
    changes = 0;
    int i = 0;
    for (const Row& row : rows) {
        RECT rect{};
        GetWindowRect(row.control, &rect);
        if (row.control == Form1->Handle())
            SetCursorPos(rect.right - 10, rect.bottom - 40);  // right of the buttons
        else
            SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        const std::wstring expected = app::ToUtf16(row.hint);
        PumpUntil([&expected] { return app::App()->CurrentHint() == expected; }, 1000);
        EXPECT_EQ(app::ToUtf8(app::App()->CurrentHint()), row.hint) << row.note;
        EXPECT_EQ(app::PanelText(Form1->sbInfo, 0), row.hint) << row.note;
        EXPECT_EQ(changes, expectedChanges[i]) << row.note;
        ++i;
    }
    app::App()->SetOnHint([] { Form1->DisplayHint(Form1->Handle()); });
}

TEST(WindowToolTips, ButtonsOnlyWithTheirHintsAndTimes) {
    HWND tips = app::App()->Tips().Control(Form1->Handle());
    // A key or button that an earlier test pressed keeps that button's tool away until the
    // pointer has moved onto another window of ours: the bare window here.
    RECT window{};
    GetWindowRect(Form1->Handle(), &window);
    SetCursorPos(window.right - 10, window.bottom - 40);
    PumpUntil([tips] { return SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0) == 2; });
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    struct Delay {
        WPARAM which;
        LRESULT ms;
        const char* note;
    };
    const Delay delays[] = {{TTDT_INITIAL, 500, "pointer come to rest over a button"},
                            {TTDT_RESHOW, 500, "pointer come from the other button"},
                            {TTDT_AUTOPOP, 2500, "shown"}};
    for (const Delay& delay : delays)
        EXPECT_EQ(SendMessageW(tips, TTM_GETDELAYTIME, delay.which, 0), delay.ms) << delay.note;
    struct Row {
        HWND control;
        const char* text;
    };
    const Row rows[] = {{Form1->btnCombine, "将2个或4个字节合成一个数据"},
                        {Form1->btnSplit, "将一个数据拆成2个或4个字节"}};
    for (const Row& row : rows) {
        wchar_t text[80] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = Form1->Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(row.control);
        tool.lpszText = text;
        ASSERT_TRUE(SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
        EXPECT_EQ(tool.uFlags & (TTF_SUBCLASS | TTF_IDISHWND), TTF_SUBCLASS | TTF_IDISHWND);
        SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(app::ToUtf8(text), row.text);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == kSetDecimal)
        return SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, argv[2]) ? 0 : 1;
    ::testing::InitGoogleTest(&argc, argv);
    app::Application application;
    application.Initialize();
    application.CreateForm(Form1);
    application.ShowMainForm();
    test::Pump();
    return RUN_ALL_TESTS();
}
