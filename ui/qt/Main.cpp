#include "Main.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringView>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "Platform.h"
#include "core/data_types.h"
#include "ui/common/FieldTexts.h"

TForm1* Form1 = nullptr;

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

core::TDataType SelectedType(const QComboBox* box) {
    return static_cast<core::TDataType>(box->currentIndex());
}

template <class Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();  // labels size themselves to their captions
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left) {
    auto* button = Place(new QPushButton(caption, parent), name, left, 136, 65, 25);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(caption);
    return button;
}

platform::Edit* MakeEdit(QWidget* parent, const char* name, const QString& text, int left, int top,
                         int width) {
    return Place(new platform::Edit(text, parent), name, left, top, width, 21);
}

}  // namespace

TForm1::TForm1()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("数据转换工具（ZRV）"));
    move(365, 161);
    setFixedSize(258, 190);  // also tells the window manager that it cannot be resized

    // "MS Sans Serif" rarely exists on Linux; the CJK face supplies every glyph in its place.
    QFont face(QStringLiteral("MS Sans Serif"));
    face.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei")});
    face.setPixelSize(11);
    face.setStyleHint(QFont::SansSerif);
    setFont(face);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("代码（十六进制）："), 8, 8);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("数据类型："), 8, 48);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("数据："), 8, 88);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("高字节→低字节"), 136, 8);
    btnCombine = MakeButton(this, "btnCombine", QStringLiteral("合成数据"), 40);
    edtByte3 = MakeEdit(this, "edtByte3", QStringLiteral("00"), 120, 24, 25);
    edtByte2 = MakeEdit(this, "edtByte2", QStringLiteral("00"), 88, 24, 25);
    edtByte1 = MakeEdit(this, "edtByte1", QStringLiteral("00"), 56, 24, 25);
    edtByte0 = MakeEdit(this, "edtByte0", QStringLiteral("00"), 24, 24, 25);
    edtResult = MakeEdit(this, "edtResult", QString(), 24, 104, 105);
    cb1 = Place(new platform::ComboBox(16, this), "cb1", 24, 64, 209, 22);
    for (int type = 0; type < core::kDataTypeCount; ++type)
        cb1->addItem(FromUtf8(core::DataTypeText(static_cast<core::TDataType>(type))));
    btnSplit = MakeButton(this, "btnSplit", QStringLiteral("拆成字节"), 136);
    sbInfo = Place(new platform::StatusBar(1, this), "sbInfo", 0, 171, 258, 19);
    sbInfo->setFont(QFont());  // the system's status-bar font, not the window's

    // Screen readers tell the byte fields apart by their index.
    platform::Edit* const bytes[] = {edtByte0, edtByte1, edtByte2, edtByte3};
    for (int i = 0; i < 4; ++i)
        bytes[i]->setAccessibleName(QStringLiteral("%1 字节 %2").arg(Label1->text()).arg(i));
    cb1->setAccessibleName(Label2->text());
    edtResult->setAccessibleName(Label3->text());

    setTabOrder(btnCombine, edtByte0);
    setTabOrder(edtByte0, edtByte1);
    setTabOrder(edtByte1, edtByte2);
    setTabOrder(edtByte2, edtByte3);
    setTabOrder(edtByte3, cb1);
    setTabOrder(cb1, edtResult);
    setTabOrder(edtResult, btnSplit);

    platform::SetShowHint(btnCombine, true);
    platform::SetShowHint(btnSplit, true);

    platform::Bind(btnCombine, &QPushButton::clicked, this, &TForm1::btnCombineClick);
    platform::Bind(btnSplit, &QPushButton::clicked, this, &TForm1::btnSplitClick);
    platform::Bind(cb1, &QComboBox::activated, this, &TForm1::cb1Change);

    platform::App()->Invoke([this] { FormCreate(this); });
}

void TForm1::btnCombineClick(QObject*) {
    const std::string byte3 = ToUtf8(edtByte3->text());
    const std::string byte2 = ToUtf8(edtByte2->text());
    const std::string byte1 = ToUtf8(edtByte1->text());
    const std::string byte0 = ToUtf8(edtByte0->text());
    const core::TDataType type = SelectedType(cb1);
    platform::SetText(edtResult, FromUtf8(ui::CombineTexts(type, {byte0, byte1, byte2, byte3})));
}

void TForm1::FormCreate(QObject*) {
    cb1->setCurrentIndex(0);
    edtByte3->hide();
    edtByte2->hide();
    platform::MakeTopmost(this);
    platform::App()->SetOnHint([this] { DisplayHint(this); });
    platform::SetHint(btnCombine, QStringLiteral("将2个或4个字节合成一个数据"));
    platform::SetHint(btnSplit, QStringLiteral("将一个数据拆成2个或4个字节"));
    const QString byteHint = QStringLiteral("输入一个字节的十六进制数");
    platform::SetHint(edtByte0, byteHint);
    platform::SetHint(edtByte1, byteHint);
    platform::SetHint(edtByte2, byteHint);
    platform::SetHint(edtByte3, byteHint);
    platform::SetHint(edtResult, QStringLiteral("输入一数据"));
    platform::SetHint(cb1, QStringLiteral("选择数据类型"));
}

void TForm1::cb1Change(QObject*) {
    edtByte2->setVisible(cb1->currentIndex() > 1);
    edtByte3->setVisible(cb1->currentIndex() > 1);
}

void TForm1::btnSplitClick(QObject*) {
    const std::string value = ToUtf8(edtResult->text());
    const core::TDataType type = SelectedType(cb1);
    const std::array<std::string, 4> bytes = ui::SplitText(type, value);
    platform::SetText(edtByte3, FromUtf8(bytes[3]));
    platform::SetText(edtByte2, FromUtf8(bytes[2]));
    platform::SetText(edtByte1, FromUtf8(bytes[1]));
    platform::SetText(edtByte0, FromUtf8(bytes[0]));
}

void TForm1::DisplayHint(QObject*) {
    sbInfo->setPanelText(0, platform::App()->CurrentHint());
}
