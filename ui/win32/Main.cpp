/*
 * Builds the main window's controls at construction and wires their tab order, tooltips and click
 * or selection handlers. It then runs FormCreate through Application::Invoke to set the first
 * selection, hide the upper byte fields and attach hints. Combine reads the four byte fields and
 * the selected type and writes one value. Split reverses this, and a type change shows only as
 * many byte fields as the type is wide.
 */
#include "Main.h"

#include <array>
#include <string>

#include "Application.h"
#include "Controls.h"
#include "Hints.h"
#include "core/data_types.h"
#include "ui/common/FieldTexts.h"

TForm1* Form1 = nullptr;

namespace {

// Any index that DataTypeAt does not map, such as the -1 of CB_ERR when nothing is selected, falls
// back to dtUInt16.
core::TDataType SelectedType(HWND box) {
    // The list always has an item selected: FormCreate selects the first.
    return core::DataTypeAt(app::ItemIndex(box)).value_or(core::dtUInt16);
}

}  // namespace

// Topmost from its creation, before its first show; setting it later costs a round trip to the
// X server under Wine.
TForm1::TForm1() : Form("数据转换工具（ZRV）", 365, 161, 258, 190, WS_EX_TOPMOST) {
    Label1 = AddLabel("代码（十六进制）：", 8, 8);
    Label2 = AddLabel("数据类型：", 8, 48);
    Label3 = AddLabel("数据：", 8, 88);
    Label4 = AddLabel("高字节→低字节", 136, 8);
    // Created in tab order, so that SetTabOrder below moves none of them.
    btnCombine = AddButton("合成数据", 40, 136, 65, 25);
    edtByte0 = AddEdit("00", 24, 24, 25, 21);
    edtByte1 = AddEdit("00", 56, 24, 25, 21);
    edtByte2 = AddEdit("00", 88, 24, 25, 21);
    edtByte3 = AddEdit("00", 120, 24, 25, 21);
    cb1 = AddComboBox(24, 64, 209, 16);
    // Added in index order, so a list position is the very index that SelectedType maps back to a
    // type.
    for (int type = 0; type < core::kDataTypeCount; ++type)
        AddItem(cb1, core::DataTypeText(*core::DataTypeAt(type)));
    edtResult = AddEdit("", 24, 104, 105, 21);
    btnSplit = AddButton("拆成字节", 136, 136, 65, 25);
    sbInfo = AddStatusBar(1);

    // Chains Combine, the four bytes, the type list, the value field and Split.
    app::SetTabOrder(btnCombine, edtByte0);
    app::SetTabOrder(edtByte0, edtByte1);
    app::SetTabOrder(edtByte1, edtByte2);
    app::SetTabOrder(edtByte2, edtByte3);
    app::SetTabOrder(edtByte3, cb1);
    app::SetTabOrder(cb1, edtResult);
    app::SetTabOrder(edtResult, btnSplit);

    // Only the two buttons show their hint as a tooltip; the other controls show theirs in the
    // status bar alone.
    app::SetShowHint(btnCombine, true);
    app::SetShowHint(btnSplit, true);

    app::Bind(btnCombine, BN_CLICKED, this, &TForm1::btnCombineClick);
    app::Bind(btnSplit, BN_CLICKED, this, &TForm1::btnSplitClick);
    app::Bind(cb1, CBN_SELCHANGE, this, &TForm1::cb1Change);

    app::App()->Invoke([this] { FormCreate(Handle()); });
}

void TForm1::btnCombineClick(HWND) {
    const std::string byte3 = app::GetText(edtByte3);
    const std::string byte2 = app::GetText(edtByte2);
    const std::string byte1 = app::GetText(edtByte1);
    const std::string byte0 = app::GetText(edtByte0);
    const core::TDataType type = SelectedType(cb1);
    // All four texts go in, byte0 first, including fields that are hidden at the time.
    app::SetText(edtResult, ui::CombineTexts(type, {byte0, byte1, byte2, byte3}));
}

void TForm1::FormCreate(HWND) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so cb1Change does not run here; the two lines below
    // hide the upper fields directly.
    app::SetItemIndex(cb1, 0);
    app::SetVisible(edtByte3, false);
    app::SetVisible(edtByte2, false);
    // Created topmost already, so that it is in the band from its first show.
    app::MakeTopmost(Handle());
    // The application calls this each time the hint under the pointer changes.
    app::App()->SetOnHint([this] { DisplayHint(Handle()); });
    app::SetHint(btnCombine, "将2个或4个字节合成一个数据");
    app::SetHint(btnSplit, "将一个数据拆成2个或4个字节");
    const char* const byteHint = "输入一个字节的十六进制数";
    app::SetHint(edtByte0, byteHint);
    app::SetHint(edtByte1, byteHint);
    app::SetHint(edtByte2, byteHint);
    app::SetHint(edtByte3, byteHint);
    app::SetHint(edtResult, "输入一数据");
    app::SetHint(cb1, "选择数据类型");
}

void TForm1::cb1Change(HWND) {
    // For a 2-byte type both fields hide; for a 4-byte type both show.
    app::SetVisible(edtByte2, core::ByteWidth(SelectedType(cb1)) > 2);
    app::SetVisible(edtByte3, core::ByteWidth(SelectedType(cb1)) > 3);
}

void TForm1::btnSplitClick(HWND) {
    const std::string value = app::GetText(edtResult);
    const core::TDataType type = SelectedType(cb1);
    // All four texts are written back, also into hidden fields.
    const std::array<std::string, 4> bytes = ui::SplitText(type, value);
    app::SetText(edtByte3, bytes[3]);
    app::SetText(edtByte2, bytes[2]);
    app::SetText(edtByte1, bytes[1]);
    app::SetText(edtByte0, bytes[0]);
}

void TForm1::DisplayHint(HWND) {
    app::SetPanelText(sbInfo, 0, app::App()->CurrentHint());
}
