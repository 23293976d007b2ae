/*
 * Builds the main window by hand at fixed pixel positions and wires Combine, Split and the type
 * list to handlers that convert between the four hexadecimal byte fields and the value field
 * through ui::CombineTexts and ui::SplitText. The constructor creates every child, then runs
 * FormCreate through the application's Invoke; FormCreate selects the first type, hides the two
 * high byte fields, makes the window topmost and sets the hints. cb1Change then shows as many byte
 * fields as the chosen type is wide, and DisplayHint copies the application's current hint into
 * the status bar.
 */
#include "Main.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <string>

#include "Application.h"
#include "Controls.h"
#include "Hints.h"
#include "Utf8.h"
#include "core/data_types.h"
#include "ui/common/FieldTexts.h"

TForm1* Form1 = nullptr;

namespace {

// Should DataTypeAt yield no type for the index, the result falls back to dtUInt16.
core::TDataType SelectedType(const QComboBox* box) {
    // The list always has an item selected: FormCreate selects the first.
    return core::DataTypeAt(box->currentIndex()).value_or(core::dtUInt16);
}

// Names the widget and sets its geometry in parent coordinates, returning it so creation,
// placement and assignment fit one expression.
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

// Every button sits on one row at top 136, 65 by 25 pixels; with default and auto-default off,
// neither becomes the default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left) {
    auto* button = Place(new QPushButton(caption, parent), name, left, 136, 65, 25);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(caption);
    return button;
}

// Edits are always 21 pixels high; only the left edge, top and width vary.
app::Edit* MakeEdit(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width) {
    return Place(new app::Edit(text, parent), name, left, top, width, 21);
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
    // Families are tried in this order, the CJK face filling in for any glyph the first lacks.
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
    // The list draws each item 16 pixels high.
    cb1 = Place(new app::ComboBox(16, this), "cb1", 24, 64, 209, 22);
    // Items are added in DataTypeAt index order, so item i is type i, which SelectedType relies
    // on.
    for (int type = 0; type < core::kDataTypeCount; ++type)
        cb1->addItem(app::FromUtf8(core::DataTypeText(*core::DataTypeAt(type))));
    btnSplit = MakeButton(this, "btnSplit", QStringLiteral("拆成字节"), 136);
    sbInfo = Place(new app::StatusBar(1, this), "sbInfo", 0, 171, 258, 19);
    sbInfo->setFont(QFont());  // the system's status-bar font, not the window's

    // Screen readers tell the byte fields apart by their index.
    app::Edit* const bytes[] = {edtByte0, edtByte1, edtByte2, edtByte3};
    // bytes[i] is edtByte{i}, so each field's name ends in its own index.
    for (int i = 0; i < 4; ++i)
        bytes[i]->setAccessibleName(QStringLiteral("%1 字节 %2").arg(Label1->text()).arg(i));
    cb1->setAccessibleName(Label2->text());
    edtResult->setAccessibleName(Label3->text());

    // Combine, the bytes from 0 to 3, the list, the value, Split; hidden byte fields take no focus
    // and drop out of the chain.
    setTabOrder(btnCombine, edtByte0);
    setTabOrder(edtByte0, edtByte1);
    setTabOrder(edtByte1, edtByte2);
    setTabOrder(edtByte2, edtByte3);
    setTabOrder(edtByte3, cb1);
    setTabOrder(cb1, edtResult);
    setTabOrder(edtResult, btnSplit);

    // Only the buttons show their hints as tooltips as well; the other widgets' hints go to the
    // status bar alone.
    app::SetShowHint(btnCombine, true);
    app::SetShowHint(btnSplit, true);

    app::Bind(btnCombine, &QPushButton::clicked, this, &TForm1::btnCombineClick);
    app::Bind(btnSplit, &QPushButton::clicked, this, &TForm1::btnSplitClick);
    // activated fires only on the user's choice, so FormCreate's setCurrentIndex does not reach
    // cb1Change.
    app::Bind(cb1, &QComboBox::activated, this, &TForm1::cb1Change);

    app::App()->Invoke([this] { FormCreate(this); });
}

void TForm1::btnCombineClick(QObject*) {
    const std::string byte3 = app::ToUtf8(edtByte3->text());
    const std::string byte2 = app::ToUtf8(edtByte2->text());
    const std::string byte1 = app::ToUtf8(edtByte1->text());
    const std::string byte0 = app::ToUtf8(edtByte0->text());
    const core::TDataType type = SelectedType(cb1);
    // Bytes go low first, and the texts of hidden fields go along as well.
    app::SetText(edtResult, app::FromUtf8(ui::CombineTexts(type, {byte0, byte1, byte2, byte3})));
}

void TForm1::FormCreate(QObject*) {
    // cb1Change does not run for this selection, hence the explicit hides that follow.
    cb1->setCurrentIndex(0);
    edtByte3->hide();
    edtByte2->hide();
    app::MakeTopmost(this);
    // Runs whenever the hint under the pointer changes, refreshing the status bar.
    app::App()->SetOnHint([this] { DisplayHint(this); });
    app::SetHint(btnCombine, QStringLiteral("将2个或4个字节合成一个数据"));
    app::SetHint(btnSplit, QStringLiteral("将一个数据拆成2个或4个字节"));
    const QString byteHint = QStringLiteral("输入一个字节的十六进制数");
    app::SetHint(edtByte0, byteHint);
    app::SetHint(edtByte1, byteHint);
    app::SetHint(edtByte2, byteHint);
    app::SetHint(edtByte3, byteHint);
    app::SetHint(edtResult, QStringLiteral("输入一数据"));
    app::SetHint(cb1, QStringLiteral("选择数据类型"));
}

void TForm1::cb1Change(QObject*) {
    // A width of 2 shows two fields and a width of 4 shows all four.
    edtByte2->setVisible(core::ByteWidth(SelectedType(cb1)) > 2);
    edtByte3->setVisible(core::ByteWidth(SelectedType(cb1)) > 3);
}

void TForm1::btnSplitClick(QObject*) {
    const std::string value = app::ToUtf8(edtResult->text());
    const core::TDataType type = SelectedType(cb1);
    // All four texts are written, hidden fields included, so widening the type later shows what
    // this split produced.
    const std::array<std::string, 4> bytes = ui::SplitText(type, value);
    app::SetText(edtByte3, app::FromUtf8(bytes[3]));
    app::SetText(edtByte2, app::FromUtf8(bytes[2]));
    app::SetText(edtByte1, app::FromUtf8(bytes[1]));
    app::SetText(edtByte0, app::FromUtf8(bytes[0]));
}

void TForm1::DisplayHint(QObject*) {
    // Panel 0 is the status bar's only panel.
    sbInfo->setPanelText(0, app::App()->CurrentHint());
}
