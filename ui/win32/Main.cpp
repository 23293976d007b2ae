#include "Main.h"

#include <array>
#include <string>

#include "Platform.h"
#include "core/data_types.h"
#include "ui/common/FieldTexts.h"

TForm1* Form1 = nullptr;

namespace {

core::TDataType SelectedType(HWND box) {
    return static_cast<core::TDataType>(platform::ItemIndex(box));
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
    for (int type = 0; type < core::kDataTypeCount; ++type)
        AddItem(cb1, core::DataTypeText(static_cast<core::TDataType>(type)));
    edtResult = AddEdit("", 24, 104, 105, 21);
    btnSplit = AddButton("拆成字节", 136, 136, 65, 25);
    sbInfo = AddStatusBar(1);

    platform::SetTabOrder(btnCombine, edtByte0);
    platform::SetTabOrder(edtByte0, edtByte1);
    platform::SetTabOrder(edtByte1, edtByte2);
    platform::SetTabOrder(edtByte2, edtByte3);
    platform::SetTabOrder(edtByte3, cb1);
    platform::SetTabOrder(cb1, edtResult);
    platform::SetTabOrder(edtResult, btnSplit);

    platform::SetShowHint(btnCombine, true);
    platform::SetShowHint(btnSplit, true);

    platform::Bind(btnCombine, BN_CLICKED, this, &TForm1::btnCombineClick);
    platform::Bind(btnSplit, BN_CLICKED, this, &TForm1::btnSplitClick);
    platform::Bind(cb1, CBN_SELCHANGE, this, &TForm1::cb1Change);

    platform::App()->Invoke([this] { FormCreate(Handle()); });
}

void TForm1::btnCombineClick(HWND) {
    const std::string byte3 = platform::GetText(edtByte3);
    const std::string byte2 = platform::GetText(edtByte2);
    const std::string byte1 = platform::GetText(edtByte1);
    const std::string byte0 = platform::GetText(edtByte0);
    const core::TDataType type = SelectedType(cb1);
    platform::SetText(edtResult, ui::CombineTexts(type, {byte0, byte1, byte2, byte3}));
}

void TForm1::FormCreate(HWND) {
    platform::SetItemIndex(cb1, 0);
    platform::SetVisible(edtByte3, false);
    platform::SetVisible(edtByte2, false);
    // Created topmost already, so it is in the band from its first show; asked again here,
    // keeping place, size and activation (activating the hidden window costs X round trips
    // under Wine).
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, keep);
    platform::App()->SetOnHint([this] { DisplayHint(Handle()); });
    platform::SetHint(btnCombine, "将2个或4个字节合成一个数据");
    platform::SetHint(btnSplit, "将一个数据拆成2个或4个字节");
    const char* const byteHint = "输入一个字节的十六进制数";
    platform::SetHint(edtByte0, byteHint);
    platform::SetHint(edtByte1, byteHint);
    platform::SetHint(edtByte2, byteHint);
    platform::SetHint(edtByte3, byteHint);
    platform::SetHint(edtResult, "输入一数据");
    platform::SetHint(cb1, "选择数据类型");
}

void TForm1::cb1Change(HWND) {
    platform::SetVisible(edtByte2, platform::ItemIndex(cb1) > 1);
    platform::SetVisible(edtByte3, platform::ItemIndex(cb1) > 1);
}

void TForm1::btnSplitClick(HWND) {
    const std::string value = platform::GetText(edtResult);
    const core::TDataType type = SelectedType(cb1);
    const std::array<std::string, 4> bytes = ui::SplitText(type, value);
    platform::SetText(edtByte3, bytes[3]);
    platform::SetText(edtByte2, bytes[2]);
    platform::SetText(edtByte1, bytes[1]);
    platform::SetText(edtByte0, bytes[0]);
}

void TForm1::DisplayHint(HWND) {
    platform::SetPanelText(sbInfo, 0, platform::App()->CurrentHint());
}
