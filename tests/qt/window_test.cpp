// The main window through its real widgets: clicks, typed keys and the real pointer.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Application.h"
#include "Controls.h"
#include "Hints.h"
#include "Main.h"
#include "SystemSettings.h"
#include "TestSupport.h"
#include "core/field_text.h"

using test::Rest;

namespace {

const QString kByteHint = QStringLiteral("输入一个字节的十六进制数");
const QString kCombineHint = QStringLiteral("将2个或4个字节合成一个数据");
const QString kSplitHint = QStringLiteral("将一个数据拆成2个或4个字节");

// The largest difference of one colour channel.
int Distance(QRgb a, QRgb b) {
    // Takes the maximum over the three channels and ignores alpha, so qRgb(255,0,255) against
    // qRgb(250,10,255) gives max(5, 10, 0) = 10; the callers treat anything above 40 as ink and
    // anything below 24 or 40 as the same colour.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The bounding box of the pixels in `area` that differ from `fill`.
QRect InkBounds(const QImage& image, const QRect& area, QRgb fill) {
    // Starts as a null QRect, and uniting a null rect with a pixel rect gives just that pixel, so
    // the first differing pixel seeds the box. An area without ink returns a null QRect. Because
    // of the threshold of 40, faint antialiasing fringes count as background, and two renderings
    // compare equal if their solid strokes cover the same extent.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Distance(image.pixel(x, y), fill) > 40)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The pixel in `area` farthest from `fill`: the text's colour where a stroke covers it fully.
QRgb StrongestInk(const QImage& image, const QRect& area, QRgb fill) {
    // Starts from `fill`, so an area without ink returns `fill` itself. The strict comparison
    // keeps the first of equally distant pixels in row-major order.
    QRgb strongest = fill;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Distance(image.pixel(x, y), fill) > Distance(strongest, fill))
                strongest = image.pixel(x, y);
    return strongest;
}

// The text as a classic text-out with top alignment writes it: its cell's top-left corner at
// `origin`, so its baseline one ascent below, over `fill` in `ink`.
QImage ReferenceText(const QFont& font, const QString& text, QPoint origin, QSize size, QRgb fill,
                     QRgb ink) {
    // RGB32 matches the format the drawing tests read their grabs in, so pixel() values from both
    // images are directly comparable.
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(ink));
    // drawText with a point places the baseline there, so adding the ascent puts the top of the
    // text cell at origin.y(); for example, origin (12, 6) with an ascent of 11 draws the baseline
    // at y = 17.
    painter.drawText(QPointF(origin.x(), origin.y() + QFontMetrics(font).ascent()), text);
    painter.end();
    return image;
}

// Where a field shows its cursor now, in its own coordinates (as of its last paint).
int CursorLeft(const QLineEdit* field) {
    // Qt updates the cursor rectangle only when the field lays itself out for painting, so callers
    // grab() the field first to get a current value.
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// Qt's own texts as Debian's translations give them, by the name of the locale.
struct QtTexts {
    QString copy;  // the edit fields' context menu, without the shortcut
    QString ok;    // the report's button
};
// Keyed by QLocale::name(). qtTextsInLanguage_data makes one row per key, and
// qtTextsInSystemLanguage fails when the system locale's name is not one of these keys.
const QMap<QString, QtTexts> kQtTexts{
    {"C", {"&Copy", "OK"}},
    {"en_US", {"&Copy", "OK"}},
    {"de_DE", {"&Kopieren", "OK"}},
    {"zh_CN", {"复制(&C)", "确定"}},
};

}  // namespace

// Every test drives the one shared Form1 that initTestCase creates. init() resets its fields and
// list before each function and data row. The helpers find controls by object name and act only
// through real mouse, key and pointer events, so focus handling, hint tracking and tooltips run as
// they do for a user.
class WindowTest : public QObject {
    Q_OBJECT

    template <class T>
    T* Find(const char* name) {
        // findChild searches all descendants by objectName. A missing control aborts the whole run
        // with qFatal rather than failing a single test, because every later step would use the
        // null pointer.
        T* widget = Form1->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QComboBox* List() { return Find<QComboBox>("cb1"); }
    QString Status() { return Find<app::StatusBar>("sbInfo")->panelText(0); }

    // Picks an item as the user does: focus the list, then keys on the closed box.
    void Select(int index) {
        QComboBox* box = List();
        // The click also moves the focus off the list, so setFocus below is a real focus change
        // and the key events reach the closed box.
        QTest::mouseClick(Edit("edtResult"), Qt::LeftButton);  // no popup left open
        box->setFocus(Qt::TabFocusReason);
        // Home resets to item 0, then one Down per step; for example, Select(4) sends four Down
        // presses. An index past the last item stops at the last one and fails the compare.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), index);
    }

    // Replaces a field's text by typing, as after a click and select-all.
    void Type(const char* name, const QString& text) {
        QLineEdit* field = Edit(name);
        // The click gives the field focus and Ctrl+A selects its whole text, so what follows
        // replaces it rather than inserting at the click position.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // keyClicks with an empty string sends no key at all, so the selected text is deleted
        // explicitly.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
        // Catches any typed character the field refused or changed.
        QCOMPARE(field->text(), text);
    }

    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }

    QStringList Texts() {
        QStringList texts;
        // The fixed order puts the four byte fields at indexes 0 to 3 and the value field at index
        // 4; the expected lists in the tests follow this order.
        for (const char* name : {"edtByte0", "edtByte1", "edtByte2", "edtByte3", "edtResult"})
            texts << Edit(name)->text();
        return texts;
    }

    // Moves the pointer; the hint follows at the next idle time.
    void PointAt(QWidget* widget, QPoint at) { QCursor::setPos(widget->mapToGlobal(at)); }
    void PointAt(QWidget* widget) { PointAt(widget, widget->rect().center()); }
    // Waits until the status bar shows `text`.
    bool StatusShows(const QString& text) {
        // QVERIFY wraps the result, so a status text that never appears fails the calling test
        // instead of hanging it.
        return test::WaitFor([&] { return Status() == text; });
    }
    // Moves the pointer onto the bare window, where no hint and no tooltip are.
    bool PointAtBareWindow() {
        // (240, 120) lies right of edtResult, which ends at x 129, and above the buttons, which
        // start at y 136. By layout_data, no control rectangle covers it.
        PointAt(Form1, QPoint(240, 120));
        return StatusShows(QString());
    }
    // Waits until the tooltip shows `text` (the empty text: no tooltip), for at most `timeoutMs`.
    static bool ToolTipShows(const QString& text, int timeoutMs = 5000) {
        // Static because it uses no member; the empty text stands for "no tooltip visible".
        return test::WaitFor([&] { return test::VisibleToolTip() == text; }, timeoutMs);
    }

private slots:
    void initTestCase();
    void init();
    void startState();
    void layout_data();
    void layout();
    void tabOrderSelectsWholeText();
    void autoSelectOnFocus_data();
    void autoSelectOnFocus();
    void combine_data();
    void combine();
    // Split reuses Combine's rows: each row's bytes and value convert into each other in both
    // directions, and split reads the `written` column as the bytes it expects back.
    void split_data() { combine_data(); }
    void split();
    void splitOfNoNumberWritesZeros_data();
    void splitOfNoNumberWritesZeros();
    void hiddenFieldsKeepTexts();
    void typeChangeOnlyShowsOrHides_data();
    void typeChangeOnlyShowsOrHides();
    void failingSplitReports_data();
    void failingSplitReports();
    void hintFollowsPointer_data();
    void hintFollowsPointer();
    void toolTipTiming();
    void toolTipHidesAtOnce_data();
    void toolTipHidesAtOnce();
    void longTextsTakenWhole_data();
    void longTextsTakenWhole();
    void writtenTextsShowTheirStart_data();
    void writtenTextsShowTheirStart();
    void itemDrawing_data();
    void itemDrawing();
    void listDrawing_data();
    void listDrawing();
    void decimalSeparatorFollowsLocale();
    void qtTextsInLanguage_data();
    void qtTextsInLanguage();
    void qtTextsInSystemLanguage();

private:
    void CheckQtTexts(const QtTexts& expected);
};

void WindowTest::initTestCase() {
    // With the pointer parked at the screen corner, no control lies under it when the window
    // appears, so no hint or tooltip starts before a test moves it.
    QCursor::setPos(0, 0);
    // CreateForm is expected to set the global Form1; the check below fails the whole case if it
    // stays null.
    app::App()->CreateForm(Form1);
    QVERIFY(Form1 != nullptr);
    QVERIFY(test::ShowActive(Form1));
}

// Each test starts from the start state of the fields and the list, whatever ran before it.
void WindowTest::init() {
    // Type 0 hides edtByte2 and edtByte3. setText is used instead of typing, so the hidden fields
    // get "00" as well.
    Select(0);
    for (const char* name : {"edtByte0", "edtByte1", "edtByte2", "edtByte3"})
        Edit(name)->setText(QStringLiteral("00"));
    Edit("edtResult")->clear();
}

// A window of its own, as the program opens it, whatever the other tests did to Form1.
void WindowTest::startState() {
    // A separate instance checks the startup state; unique_ptr destroys it at reset() below.
    auto fresh = std::make_unique<TForm1>();
    QVERIFY(test::ShowActive(fresh.get()));
    QCOMPARE(fresh->windowTitle(), QStringLiteral("数据转换工具（ZRV）"));
    QCOMPARE(fresh->cb1->currentIndex(), 0);
    QCOMPARE(fresh->cb1->currentText(), QStringLiteral("无符号16位整数"));
    QStringList texts;
    for (const QLineEdit* field :
         {fresh->edtByte0, fresh->edtByte1, fresh->edtByte2, fresh->edtByte3, fresh->edtResult})
        texts << field->text();
    QCOMPARE(texts, (QStringList{"00", "00", "00", "00", ""}));
    QVERIFY(fresh->edtByte0->isVisible() && fresh->edtByte1->isVisible());
    QVERIFY(fresh->edtByte2->isHidden() && fresh->edtByte3->isHidden());
    // Right after showing, the focus sits on the Combine button and not on a field.
    QCOMPARE(QApplication::focusWidget(), fresh->btnCombine);
    QVERIFY(fresh->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!fresh->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes keep the window at one fixed size.
    QCOMPARE(fresh->minimumSize(), fresh->maximumSize());
    QCOMPARE(fresh->sbInfo->panelText(0), QString());
    QVERIFY(!fresh->sbInfo->isSizeGripEnabled());

    const QStringList items{
        "无符号16位整数",    "有符号16位整数",          "无符号32位整数",         "有符号32位整数",
        "IEEE 单精度浮点数", "MODBUS 无符号32位浮点数", "MODBUS 有符号32位浮点数"};
    QStringList shown;
    for (int i = 0; i < fresh->cb1->count(); ++i) shown << fresh->cb1->itemText(i);
    QCOMPARE(shown, items);
    QVERIFY(!fresh->cb1->isEditable());
    fresh->cb1->showPopup();
    // The popup rows are 16 pixels high, the same height listDrawing expects for the item
    // rectangle.
    QCOMPARE(fresh->cb1->view()->sizeHintForRow(0), 16);
    fresh->cb1->hidePopup();

    // No glyph of the window's texts falls back to a missing-glyph box.
    const QFontMetrics metrics(fresh->font());
    QCOMPARE(fresh->font().pixelSize(), 11);
    QString all = items.join(QString());
    for (const QLabel* label : {fresh->Label1, fresh->Label2, fresh->Label3, fresh->Label4})
        all += label->text();
    all += fresh->btnCombine->text() + fresh->btnSplit->text();
    // inFontUcs4 checks the window's own font, not a fallback. On failure, the message gives the
    // code point in hex.
    for (const uint character : all.toUcs4())
        QVERIFY2(metrics.inFontUcs4(character), qPrintable(QString::number(character, 16)));

    // The byte fields are told apart by screen readers.
    QCOMPARE(fresh->edtByte0->accessibleName(), QStringLiteral("代码（十六进制）： 字节 0"));
    QCOMPARE(fresh->edtByte3->accessibleName(), QStringLiteral("代码（十六进制）： 字节 3"));
    QCOMPARE(fresh->cb1->accessibleName(), QStringLiteral("数据类型："));

    QTest::mouseClick(fresh->btnCombine, Qt::LeftButton);
    // All four bytes are "00" and the type is index 0, so Combine writes "0".
    QCOMPARE(fresh->edtResult->text(), QStringLiteral("0"));

    // Form1 gets the hint-change event back, which the new window's creation handler took.
    fresh.reset();
    // Form1 must be active again, because the fresh window took the activation while it was shown.
    app::App()->SetOnHint([] { Form1->DisplayHint(Form1); });
    QVERIFY(test::ShowActive(Form1));
}

void WindowTest::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // For the window row only, the position is that of the frame on the screen and the size is
    // that of the client area; every other row is in Form1 coordinates.
    QTest::newRow("window") << "Form1" << QRect(365, 161, 258, 190);
    QTest::newRow("btnCombine") << "btnCombine" << QRect(40, 136, 65, 25);
    QTest::newRow("edtByte3") << "edtByte3" << QRect(120, 24, 25, 21);
    QTest::newRow("edtByte2") << "edtByte2" << QRect(88, 24, 25, 21);
    QTest::newRow("edtByte1") << "edtByte1" << QRect(56, 24, 25, 21);
    QTest::newRow("edtByte0") << "edtByte0" << QRect(24, 24, 25, 21);
    QTest::newRow("edtResult") << "edtResult" << QRect(24, 104, 105, 21);
    QTest::newRow("cb1") << "cb1" << QRect(24, 64, 209, 22);
    QTest::newRow("btnSplit") << "btnSplit" << QRect(136, 136, 65, 25);
    QTest::newRow("sbInfo") << "sbInfo" << QRect(0, 171, 258, 19);
    // Labels size themselves to the font; their origin is fixed.
    QTest::newRow("Label1") << "Label1" << QRect(8, 8, 0, 0);
    QTest::newRow("Label2") << "Label2" << QRect(8, 48, 0, 0);
    QTest::newRow("Label3") << "Label3" << QRect(8, 88, 0, 0);
    QTest::newRow("Label4") << "Label4" << QRect(136, 8, 0, 0);
}

void WindowTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    if (name == QLatin1String("Form1")) {
        // Position of the frame on the screen, size of the client area.
        QCOMPARE(Form1->frameGeometry().topLeft(), geometry.topLeft());
        QCOMPARE(Form1->size(), geometry.size());
        return;
    }
    const QWidget* widget = Form1->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // Only the label rows have width 0, so every widget reaching the cast is a QLabel. A label
    // must start at its fixed origin, end inside the window and be at least as wide as its text's
    // advance.
    if (geometry.width() == 0) {
        QCOMPARE(widget->pos(), geometry.topLeft());
        QVERIFY(widget->geometry().right() < Form1->width());
        QVERIFY(widget->width() >= widget->fontMetrics().horizontalAdvance(
                                       static_cast<const QLabel*>(widget)->text()));
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
}

void WindowTest::tabOrderSelectsWholeText() {
    // Type 2 shows all four byte fields. Hidden widgets drop out of the Tab chain, so this
    // selection makes edtByte2 and edtByte3 part of it.
    Select(2);
    Type("edtByte0", "12");
    Type("edtByte1", "ab");
    // The chain starts at btnCombine and ends there again, so eight Tabs prove one full cycle.
    Find<QPushButton>("btnCombine")->setFocus(Qt::OtherFocusReason);
    const QStringList chain{"edtByte0", "edtByte1",  "edtByte2", "edtByte3",
                            "cb1",      "edtResult", "btnSplit", "btnCombine"};
    for (const QString& next : chain) {
        // Each Tab goes to whichever widget holds the focus now; every field reached this way must
        // have its whole text selected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
        if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QCOMPARE(field->selectedText(), field->text());
    }
    // Typing into a field reached by Tab replaces its text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    QCOMPARE(Edit("edtByte0")->text(), QStringLiteral("7"));
}

void WindowTest::autoSelectOnFocus_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("wholeSelected");
    QTest::addColumn<QString>("text");  // the field's text afterwards
    // Every row ends with the focus on edtResult. Only the middle click on a field that already
    // has the focus adds the "zz" from the selection buffer.
    QTest::newRow("Tab") << "tab" << true << "12345";
    QTest::newRow("Shift+Tab") << "backtab" << true << "12345";
    QTest::newRow("shortcut") << "shortcut" << true << "12345";
    QTest::newRow("from code") << "code" << true << "12345";
    QTest::newRow("left click places the cursor") << "left" << false << "12345";
    QTest::newRow("right click") << "right" << true << "12345";
    QTest::newRow("middle click selects, pastes nothing") << "middle" << true << "12345";
    QTest::newRow("window active again") << "activation" << true << "12345";
    QTest::newRow("back from the context menu: as it was") << "menu again" << false << "12345";
    QTest::newRow("middle click on the focused field pastes")
        << "middle again" << false << "12345zz";
}

void WindowTest::autoSelectOnFocus() {
    QFETCH(QString, how);
    QFETCH(bool, wholeSelected);
    QFETCH(QString, text);
    // A click on an inactive window only activates it: these clicks are on the active one.
    QVERIFY(test::ShowActive(Form1));
    QLineEdit* field = Edit("edtResult");
    // The cursor is moved off the end after typing, so a whole selection afterwards comes from the
    // way the field got focus and not from Type's Ctrl+A.
    Type("edtResult", "12345");
    field->setCursorPosition(2);
    // Sets the X11-style primary selection to "zz"; a middle click that pastes makes it show up in
    // the field's text.
    QApplication::clipboard()->setText(QStringLiteral("zz"), QClipboard::Selection);
    // Each branch must give the field focus anew, so the focus starts elsewhere.
    Find<QPushButton>("btnCombine")->setFocus(Qt::OtherFocusReason);
    QVERIFY(!field->hasFocus());
    if (how == QLatin1String("tab")) {
        // In the Tab chain, cb1 comes right before edtResult and btnSplit right after it, so Tab
        // from the list and Backtab from btnSplit both reach the field.
        List()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(List(), Qt::Key_Tab);
    } else if (how == QLatin1String("backtab")) {
        Find<QPushButton>("btnSplit")->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(Find<QPushButton>("btnSplit"), Qt::Key_Backtab);
    } else if (how == QLatin1String("shortcut")) {
        field->setFocus(Qt::ShortcutFocusReason);
    } else if (how == QLatin1String("code")) {
        field->setFocus();
    } else if (how == QLatin1String("left")) {
        test::ClickThroughWindow(field, Qt::LeftButton);
    } else if (how == QLatin1String("right")) {
        const auto menu = test::CloseNextMenu();
        test::ClickThroughWindow(field, Qt::RightButton);
        // The helper fills `menu` once a menu has appeared and closes it, so a non-empty list
        // proves the right click opened the context menu.
        QVERIFY(test::WaitFor([&] { return !menu->isEmpty(); }));  // the context menu did open
    } else if (how == QLatin1String("middle")) {
        test::ClickThroughWindow(field, Qt::MiddleButton);
    } else if (how == QLatin1String("activation")) {
        // The left click focuses the field without a selection. While another window is active,
        // the field must still have no selection; when Form1 becomes active again, the whole text
        // is selected.
        test::ClickThroughWindow(field, Qt::LeftButton);
        QWidget other;
        other.setGeometry(700, 400, 120, 80);
        QVERIFY(test::ShowActive(&other));
        QVERIFY(!field->hasSelectedText());
        other.hide();
        QVERIFY(test::ShowActive(Form1));
    } else if (how == QLatin1String("menu again")) {
        // The left click gives the focus first, so the context menu opens on a focused field
        // without a selection, and closing it must leave that state unchanged.
        test::ClickThroughWindow(field, Qt::LeftButton);
        const auto menu = test::CloseNextMenu();
        test::ClickThroughWindow(field, Qt::RightButton);
        QVERIFY(test::WaitFor([&] { return !menu->isEmpty(); }));
    } else if (how == QLatin1String("middle again")) {
        // The field already has the focus from the left click, so the middle click pastes instead
        // of selecting.
        test::ClickThroughWindow(field, Qt::LeftButton);
        test::ClickThroughWindow(field, Qt::MiddleButton);
    }
    QVERIFY(field->hasFocus());
    QCOMPARE(field->text(), text);
    // An expected empty selection also fails when only part of the text is selected.
    QCOMPARE(field->selectedText(), wholeSelected ? field->text() : QString());
}

void WindowTest::combine_data() {
    // The index into cb1's items in the order startState lists them; indexes 0 and 1 use only
    // edtByte0 and edtByte1.
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("bytes");  // as typed, edtByte0 first
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("written");  // as Split writes them
    // edtByte0 is the high byte: 0x12 × 256 + 0x34 = 4660.
    QTest::newRow("uint16") << 0 << QStringList{"12", "34", "00", "00"} << "4660"
                            << QStringList{"12", "34", "00", "00"};
    // 0xFFFE read as a signed 16-bit number is 65534 − 65536 = −2.
    QTest::newRow("int16") << 1 << QStringList{"FF", "FE", "00", "00"} << "-2"
                           << QStringList{"FF", "FE", "00", "00"};
    // The bytes are typed in mixed case, and Combine accepts them. The `written` column shows that
    // Split writes upper-case hex.
    QTest::newRow("uint32") << 2 << QStringList{"de", "AD", "be", "EF"} << "3735928559"
                            << QStringList{"DE", "AD", "BE", "EF"};
    QTest::newRow("int32") << 3 << QStringList{"FF", "FF", "FF", "FE"} << "-2"
                           << QStringList{"FF", "FF", "FF", "FE"};
    // 0xBFC00000 as an IEEE 754 single: sign 1, exponent 127, mantissa 0.5, so the value is −1.5.
    QTest::newRow("single") << 4 << QStringList{"BF", "C0", "00", "00"} << "-1.5"
                            << QStringList{"BF", "C0", "00", "00"};
    QTest::newRow("modbus unsigned") << 5 << QStringList{"00", "01", "00", "02"} << "10002"
                                     << QStringList{"00", "01", "00", "02"};
    QTest::newRow("modbus signed") << 6 << QStringList{"FB", "2E", "E9", "D2"} << "-12345678"
                                   << QStringList{"FB", "2E", "E9", "D2"};
}

void WindowTest::combine() {
    QFETCH(int, type);
    QFETCH(QStringList, bytes);
    QFETCH(QString, value);
    // Type clicks each field, so all four must be visible while the bytes are typed; the real type
    // is chosen afterwards.
    Select(2);  // all four fields on screen for typing
    const char* names[] = {"edtByte0", "edtByte1", "edtByte2", "edtByte3"};
    for (int i = 0; i < 4; ++i) Type(names[i], bytes[i]);
    Select(type);
    Click("btnCombine");
    QCOMPARE(Edit("edtResult")->text(), value);
    for (int i = 0; i < 4; ++i)  // the byte fields keep their texts as typed
        QCOMPARE(Edit(names[i])->text(), bytes[i]);
}

void WindowTest::split() {
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(QStringList, written);
    Select(2);
    // Each byte field starts at "77", so every field Split writes visibly changes. For the 16-bit
    // types, the expected "00" in bytes 2 and 3 shows Split writes the hidden fields too.
    for (const char* name : {"edtByte0", "edtByte1", "edtByte2", "edtByte3"}) Type(name, "77");
    Select(type);
    Type("edtResult", value);
    Click("btnSplit");
    // The value field keeps the text as typed.
    QCOMPARE(Texts(), written + QStringList{value});
}

void WindowTest::splitOfNoNumberWritesZeros_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("no number") << "abc";
}

void WindowTest::splitOfNoNumberWritesZeros() {
    QFETCH(QString, value);
    // Signed 32-bit: an empty or non-numeric value sets all four bytes to "00" and leaves the
    // value text as typed.
    Select(3);
    for (const char* name : {"edtByte0", "edtByte1", "edtByte2", "edtByte3"}) Type(name, "5A");
    Type("edtResult", value);
    Click("btnSplit");
    QCOMPARE(Texts(), (QStringList{"00", "00", "00", "00", value}));
}

void WindowTest::hiddenFieldsKeepTexts() {
    Select(2);
    // Type 2 shows the fields, so these texts can be typed; "xyz" is not a hex byte, but a hidden
    // field keeps it as it is.
    Type("edtByte2", "7f");
    Type("edtByte3", "xyz");
    Select(0);
    QVERIFY(Edit("edtByte2")->isHidden() && Edit("edtByte3")->isHidden());
    // A 16-bit Combine ignores what the hidden fields hold.
    Type("edtByte0", "12");
    Type("edtByte1", "34");
    Click("btnCombine");
    QCOMPARE(Edit("edtResult")->text(), QStringLiteral("4660"));
    // Type 3 shows the two fields again, and they still hold their texts from before.
    Select(3);
    QCOMPARE(Edit("edtByte2")->text(), QStringLiteral("7f"));
    QCOMPARE(Edit("edtByte3")->text(), QStringLiteral("xyz"));
    // A 16-bit Split writes "00" into the hidden fields, seen once they show again.
    Select(1);
    Type("edtResult", "-2");
    Click("btnSplit");
    Select(5);
    // −2 as a 16-bit number is 0xFFFE, so FF and FE go into the first two fields and "00" into the
    // two that were hidden.
    QCOMPARE(Texts(), (QStringList{"FF", "FE", "00", "00", "-2"}));
}

void WindowTest::typeChangeOnlyShowsOrHides_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("fourBytes");
    // 14 rows: from a 2-byte type (0) and from a 4-byte type (4) to each of the seven types; only
    // types above 1 show four byte fields.
    for (int from : {0, 4})
        for (int to = 0; to < 7; ++to)
            QTest::addRow("%d to %d", from, to) << from << to << (to > 1);
}

void WindowTest::typeChangeOnlyShowsOrHides() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, fourBytes);
    Select(from);
    // The text is no valid number for any type, so a type change that tried to convert the value
    // would change it; the compare requires it unchanged.
    Type("edtResult", "123,4.5");
    const QStringList before = Texts();
    Select(to);
    QCOMPARE(Texts(), before);
    QCOMPARE(Edit("edtByte2")->isVisible(), fourBytes);
    QCOMPARE(Edit("edtByte3")->isVisible(), fourBytes);
    QVERIFY(Edit("edtByte0")->isVisible() && Edit("edtByte1")->isVisible());
}

void WindowTest::failingSplitReports_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // 1e300 is far above the largest single-precision value, about 3.4e38, so Split under type 4
    // must fail.
    QTest::newRow("single overflow") << 4 << "1e300"
                                     << "Floating point overflow.";
}

void WindowTest::failingSplitReports() {
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Select(2);
    const char* names[] = {"edtByte0", "edtByte1", "edtByte2", "edtByte3"};
    const QStringList bytes{"12", "34", "56", "78"};
    for (int i = 0; i < 4; ++i) Type(names[i], bytes[i]);
    Select(type);
    Type("edtResult", value);

    // The helper records the next message box and answers it; `seen` stays false if no box
    // appears.
    const auto report = test::AnswerNextReport();
    Click("btnSplit");
    QVERIFY(report->seen);
    QCOMPARE(report->text, message);
    QCOMPARE(report->title, app::App()->Title());
    QCOMPARE(report->icon, QMessageBox::Critical);
    QCOMPARE(report->buttons, QStringList{"OK"});
    QVERIFY(report->modal && report->topmost);
    // A dialog frame with a close button only.
    QCOMPARE(report->flags & (Qt::WindowType_Mask | Qt::WindowMinMaxButtonsHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
             Qt::Dialog | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QCOMPARE(report->owner, static_cast<QWidget*>(Form1));
    // This is the plain-text form of the box: title, message and button, each between dashed
    // lines.
    QCOMPARE(report->clipboard, "---------------------------\n" + app::App()->Title() +
                                    "\n---------------------------\n" + message +
                                    "\n---------------------------\nOK   \n"
                                    "---------------------------\n");

    // A failed Split writes no field: the bytes and the value stay as typed.
    QCOMPARE(Texts(), bytes + QStringList{value});
    // The program goes on: topmost still, and the next conversion works.
    QVERIFY(Form1->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Select(2);
    // The bytes are still 12 34 56 78, and under type 2 Combine gives 0x12345678 = 305419896.
    Click("btnCombine");
    QCOMPARE(Edit("edtResult")->text(), QStringLiteral("305419896"));
}

void WindowTest::hintFollowsPointer_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("hint");
    QTest::newRow("edtByte0") << "edtByte0" << 0 << kByteHint;
    QTest::newRow("edtByte1") << "edtByte1" << 0 << kByteHint;
    // edtByte2 under type 2 and edtByte3 under type 6 are visible. The "hidden" rows below point
    // at the same spots under types 0 and 1, where nothing shows a hint.
    QTest::newRow("edtByte2") << "edtByte2" << 2 << kByteHint;
    QTest::newRow("edtByte3") << "edtByte3" << 6 << kByteHint;
    QTest::newRow("edtResult") << "edtResult" << 0 << "输入一数据";
    QTest::newRow("cb1") << "cb1" << 0 << "选择数据类型";
    QTest::newRow("btnCombine") << "btnCombine" << 0 << kCombineHint;
    QTest::newRow("btnSplit") << "btnSplit" << 0 << kSplitHint;
    QTest::newRow("Label1") << "Label1" << 0 << "";
    QTest::newRow("Label4") << "Label4" << 2 << "";
    QTest::newRow("sbInfo") << "sbInfo" << 0 << "";
    QTest::newRow("bare window") << "Form1" << 0 << "";
    QTest::newRow("hidden edtByte2") << "edtByte2" << 0 << "";
    QTest::newRow("hidden edtByte3") << "edtByte3" << 1 << "";
}

void WindowTest::hintFollowsPointer() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, hint);
    Select(type);
    // Start from a control with another hint, so that the status bar must change.
    PointAt(Edit("edtResult"));
    QVERIFY(StatusShows(QStringLiteral("输入一数据")));
    if (name == QLatin1String("Form1"))
        PointAt(Form1, QPoint(240, 120));
    else
        PointAt(Form1->findChild<QWidget*>(name));
    // On failure, the message gives the status text actually shown.
    QVERIFY2(StatusShows(hint), qPrintable(Status()));
    // The application's current hint must agree with what the status bar shows.
    QCOMPARE(app::App()->CurrentHint(), hint);
}

void WindowTest::toolTipTiming() {
    // Starting on the bare window means the button below is newly entered, so its tooltip delay
    // starts from zero.
    QVERIFY(PointAtBareWindow());
    QPushButton* button = Find<QPushButton>("btnSplit");
    // (20, 10) lies inside the 65 × 25 button.
    QCursor::setPos(button->mapToGlobal(QPoint(20, 10)));
    QElapsedTimer rested;
    rested.start();
    QVERIFY(ToolTipShows(kSplitHint));
    // The tooltip must not show sooner than about 450 ms after the pointer comes to rest.
    QVERIFY2(rested.elapsed() >= 450, qPrintable(QString::number(rested.elapsed())));
    QElapsedTimer shown;
    shown.start();
    // The wait allows up to 10 s; the check below requires the tooltip to stay at least 2300 ms
    // before hiding on its own.
    QVERIFY(ToolTipShows(QString(), 10000));
    QVERIFY2(shown.elapsed() >= 2300, qPrintable(QString::number(shown.elapsed())));
    // Not again while the pointer stays on the same button, even when it moves.
    QCursor::setPos(button->mapToGlobal(QPoint(21, 11)));
    Rest(800);
    // The 800 ms rest is well past the 450 ms show delay, so a tooltip restarted by the move would
    // be visible by now.
    QCOMPARE(test::VisibleToolTip(), QString());
    // Another button starts afresh.
    PointAt(Find<QPushButton>("btnCombine"));
    QVERIFY(ToolTipShows(kCombineHint));
    // No other control shows a tooltip.
    PointAt(Edit("edtResult"));
    // Waiting for edtResult's hint proves the pointer has arrived there before the 900 ms rest,
    // which again exceeds the show delay.
    QVERIFY(StatusShows(QStringLiteral("输入一数据")));
    Rest(900);
    QCOMPARE(test::VisibleToolTip(), QString());
}

void WindowTest::toolTipHidesAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("leave") << "leave";
    QTest::newRow("key") << "key";
    QTest::newRow("click") << "click";
    QTest::newRow("deactivation") << "deactivation";
}

void WindowTest::toolTipHidesAtOnce() {
    QFETCH(QString, how);
    QVERIFY(PointAtBareWindow());
    QPushButton* button = Find<QPushButton>("btnCombine");
    PointAt(button);
    QVERIFY(ToolTipShows(kCombineHint));
    if (how == QLatin1String("leave")) {
        QCursor::setPos(Form1->mapToGlobal(QPoint(240, 120)));
    } else if (how == QLatin1String("key")) {
        // A lone Shift press changes no text, so only the key press itself can hide the tooltip.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift);
    } else if (how == QLatin1String("click")) {
        // The click runs Combine on the current fields and writes edtResult.
        Edit("edtResult")->setText(QString());
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // The application is told it became inactive without another window being shown.
        QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &inactive);
    }
    QVERIFY(ToolTipShows(QString(), 250));  // well before Qt's own 300 ms hiding delay
    if (how != QLatin1String("leave")) {    // and it stays hidden while the pointer rests there
        Rest(700);
        QCOMPARE(test::VisibleToolTip(), QString());
    }
}

void WindowTest::longTextsTakenWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("written");  // the fields the handler writes, as it writes them
    // 10 × 1024 × 1024 = 10,485,760 characters.
    const QString spaces(10 * 1024 * 1024, QLatin1Char(' '));
    // The Combine reads a byte field by its first two characters, however long it is.
    QTest::newRow("byte field, 10 MB")
        << "edtByte0" << 4 << QStringLiteral("3f") + QString(10 * 1024 * 1024, QLatin1Char('x'))
        << QStringList{"0.5"};
    // The Split reads the whole value text: the last character decides that it is no number.
    QTest::newRow("value field, 10 MB, no number")
        << "edtResult" << 1 << QStringLiteral("-2") + spaces + QStringLiteral("x")
        << QStringList{"00", "00", "00", "00"};
    // Without the trailing "x", the text reads as −2 under type 1, which gives FF FE and "00" for
    // the two upper bytes.
    QTest::newRow("value field, 10 MB, a number")
        << "edtResult" << 1 << QStringLiteral("-2") + spaces << QStringList{"FF", "FE", "00", "00"};
}

void WindowTest::longTextsTakenWhole() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QStringList, written);
    Select(2);
    // Type 2 keeps all four fields visible while "00" is typed into them.
    for (const char* byte : {"edtByte0", "edtByte1", "edtByte2", "edtByte3"}) Type(byte, "00");
    Select(type);
    QLineEdit* field = Edit(qPrintable(name));
    QApplication::clipboard()->setText(text);
    // The focus reason is one that selects the whole text, as autoSelectOnFocus shows for Tab.
    field->setFocus(Qt::TabFocusReason);  // whole text selected: the paste replaces it
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // restart() returns the paste time and starts timing anew, so handlerMs covers only the
    // handler call below.
    const qint64 pasteMs = timer.restart();
    QCOMPARE(field->text().size(), text.size());  // no length limit of Qt's own
    QVERIFY(field->text() == text);
    const bool combine = name != QLatin1String("edtResult");
    // The handler is called directly rather than through a click, so the time measured covers the
    // conversion itself and not event delivery.
    if (combine)
        Form1->btnCombineClick(Form1->btnCombine);
    else
        Form1->btnSplitClick(Form1->btnSplit);
    const qint64 handlerMs = timer.elapsed();
    qInfo("%s: paste %lld ms, %s %lld ms", qPrintable(name), pasteMs, combine ? "Combine" : "Split",
          handlerMs);
    QStringList texts = Texts();
    // For Combine, removing edtByte0 leaves [edtByte1, edtByte2, edtByte3, edtResult], and mid(3)
    // is the result. For Split, removing edtResult leaves the four byte fields.
    texts.removeAt(combine ? 0 : 4);  // the long text, unchanged
    QCOMPARE(field->text().size(), text.size());
    QCOMPARE(combine ? texts.mid(3) : texts.mid(0, 4), written);
    field->setText(QString());  // every repaint of a 10 MB line lays it out anew
    // Qt lays out the whole line on each change; the handler itself must not add such work.
    QVERIFY2(handlerMs < 500, qPrintable(QString::number(handlerMs)));
}

void WindowTest::writtenTextsShowTheirStart_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("bytes");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("before");  // the text of the field written, typed beforehand
    QTest::newRow("Combine: longer than the field")
        << "btnCombine" << 4 << QStringList{"80", "00", "00", "01"} << "-1.40129846432482E-45"
        << "";
    QTest::newRow("Combine over a long typed text")
        << "btnCombine" << 4 << QStringList{"80", "00", "00", "01"} << "-1.40129846432482E-45"
        << "9999999999999999999999999999999999";
    // Type 0 uses only the first two bytes: 0x0007 = 7. The long text typed before must not leave
    // the view scrolled.
    QTest::newRow("Combine: short value")
        << "btnCombine" << 0 << QStringList{"00", "07", "00", "00"} << "7"
        << "9999999999999999999999999999999999";
    // Each byte field first holds a 26-character text, so its view is scrolled when Split
    // overwrites it with two characters.
    QTest::newRow("Split over long byte texts")
        << "btnSplit" << 3 << QStringList{"FF", "FF", "FF", "FE"} << "-2"
        << "0123456789abcdef0123456789";
}

void WindowTest::writtenTextsShowTheirStart() {
    QFETCH(QString, button);
    QFETCH(int, type);
    QFETCH(QStringList, bytes);
    QFETCH(QString, value);
    QFETCH(QString, before);
    const bool combine = button == QLatin1String("btnCombine");
    const char* names[] = {"edtByte0", "edtByte1", "edtByte2", "edtByte3"};
    QList<QLineEdit*> written;
    if (combine)
        written << Edit("edtResult");
    else
        for (const char* name : names) written << Edit(name);
    // Where position 0 shows when the view starts at the text's start.
    QList<int> startX;
    // The reference x for position 0 comes from an empty field, whose view cannot be scrolled.
    for (QLineEdit* field : written) {
        field->setText(QString());
        // Painting into a pixmap lays the field out and updates its cursor rectangle before it is
        // read.
        field->grab();
        startX << CursorLeft(field);
    }
    Select(2);
    // For Split, the long `before` text goes into every byte field. For Combine, it goes into the
    // value field below.
    for (int i = 0; i < 4; ++i) Type(names[i], combine ? bytes[i] : before);
    Select(type);
    Type("edtResult", combine ? before : value);
    Click(qPrintable(button));
    QCOMPARE(Texts(), bytes + QStringList{value});
    for (int i = 0; i < written.size(); ++i) {
        QLineEdit* field = written[i];
        field->grab();  // lays out and scrolls the view as a paint does
        // The written text puts the cursor at its start. A view still scrolled to the old or new
        // end would move CursorLeft away from startX.
        QCOMPARE(field->cursorPosition(), 0);
        QCOMPARE(CursorLeft(field), startX[i]);
    }
    if (combine && value.size() > 10)  // the value is wider than its field: its tail is cut off
        QVERIFY(Edit("edtResult")->fontMetrics().horizontalAdvance(value) >
                Edit("edtResult")->width());
}

void WindowTest::itemDrawing_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    QTest::newRow("plain") << false << false;
    QTest::newRow("selected") << true << false;
    QTest::newRow("focused") << false << true;
    QTest::newRow("selected and focused") << true << true;
}

void WindowTest::itemDrawing() {
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    const QWidget* box = List();
    const QString text = QStringLiteral("IEEE 单精度");
    // The item sits inside a larger magenta image, so any pixel drawn outside it shows up in the
    // bounds check.
    const QRect item(10, 6, 150, 16);
    QImage image(180, 30, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    app::ComboBox::DrawItem(&painter, box, item, text, selected, focused);
    painter.end();
    const QPalette& palette = box->palette();
    const QRgb fill =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base).rgb();
    const QRgb ink =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text)
            .rgb();
    // Nothing outside the item's rectangle.
    QCOMPARE(InkBounds(image, image.rect(), qRgb(255, 0, 255)), item);
    const QRect textArea = item.adjusted(1, 1, -1, -1);  // inside a focus rectangle
    // Six pixels in from the right edge, on the middle row, lies past the end of the text, so it
    // samples the item's background.
    const QRgb inside = image.pixel(item.right() - 6, item.center().y());
    if (!focused) {
        QCOMPARE(inside, fill);
        // Without the focus, even the top edge at the same x is plain background.
        QCOMPARE(image.pixel(item.right() - 6, item.top()), fill);
    } else {  // the style's focus rectangle runs along the edges
        QVERIFY(image.pixel(item.right() - 6, item.top()) != inside);
    }
    // The strongest stroke pixel must be within 40 of the palette's text colour for the state.
    QVERIFY(Distance(StrongestInk(image, textArea, inside), ink) < 40);
    const QImage reference =
        ReferenceText(box->font(), text, item.topLeft() + QPoint(2, 0), image.size(), inside, ink);
    // Equal ink bounds mean the text starts, ends and sits at the same pixels as the reference.
    QCOMPARE(InkBounds(image, textArea, inside), InkBounds(reference, textArea, inside));
}

void WindowTest::listDrawing_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("selected");  // and with the focus
    QTest::newRow("list: current item") << "list" << 0 << true;
    QTest::newRow("list: other item") << "list" << 4 << false;
    QTest::newRow("closed box with the focus") << "box" << 4 << true;
    QTest::newRow("closed box without the focus") << "box" << 4 << false;
}

void WindowTest::listDrawing() {
    QFETCH(QString, where);
    QFETCH(int, item);
    QFETCH(bool, selected);
    auto* box = static_cast<app::ComboBox*>(List());
    // The list rows keep item 0 current, so row 4 is drawn unselected. The box rows make the drawn
    // item current.
    Select(where == QLatin1String("box") ? item : 0);
    QCursor::setPos(0, 0);  // the pointer would pick the item under it
    QImage image;
    QRect rect;
    if (where == QLatin1String("list")) {
        box->showPopup();
        // The popup may appear only after the event loop runs, so the grab waits until the view is
        // visible.
        QVERIFY(test::WaitFor([box] { return box->view()->isVisible(); }));
        QAbstractItemView* view = box->view();
        image = view->viewport()->grab().toImage();
        rect = view->visualRect(view->model()->index(item, 0));
        // Row 0 is the current one, which makes the expected `selected` true for item 0 and false
        // for item 4.
        QCOMPARE(view->currentIndex().row(), 0);
        box->hidePopup();
    } else {
        if (selected)
            box->setFocus(Qt::TabFocusReason);
        else
            Edit("edtResult")->setFocus(Qt::TabFocusReason);
        image = box->grab().toImage();
        rect = box->selectionFieldRect();
        // Inside the frame, left of the arrow.
        QVERIFY(rect.left() > 0 && rect.top() > 0 && rect.bottom() < box->height() - 1);
        // At least 12 pixels are left at the right for the arrow.
        QVERIFY(rect.right() < box->width() - 12);
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    // Matches the 16-pixel row height startState checks in the popup.
    QCOMPARE(rect.height(), 16);
    const QPalette& palette = box->palette();
    const QRgb fill =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base).rgb();
    const QRgb ink =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text)
            .rgb();
    const QRgb inside = image.pixel(rect.right() - 6, rect.center().y());
    // The tolerance is tighter than the ink threshold, so the background must closely match the
    // palette colour. On failure, the message gives the pixel in hex.
    QVERIFY2(Distance(inside, fill) < 24, qPrintable(QString::number(inside, 16)));
    // The focus rectangle along the edge of the item with the focus.
    QCOMPARE(image.pixel(rect.right() - 6, rect.top()) != inside, selected);
    const QString text = box->itemText(item);
    const QRect textArea = rect.adjusted(1, 1, -1, -1);  // inside a focus rectangle
    QVERIFY(Distance(StrongestInk(image, textArea, inside), ink) < 40);
    const QImage reference =
        ReferenceText(box->font(), text, rect.topLeft() + QPoint(2, 0), image.size(), inside, ink);
    QCOMPARE(InkBounds(image, textArea, inside), InkBounds(reference, textArea, inside));
}

void WindowTest::decimalSeparatorFollowsLocale() {
    // A null value is taken as "LC_ALL was unset", so the end of the test removes the variable
    // instead of setting it to empty.
    const QByteArray saved = qgetenv("LC_ALL");
    const auto tellLocaleChanged = [] {
        // The application rereads the locale when it gets this event; changing the variable alone
        // has no effect on it.
        QEvent changed(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &changed);
    };
    qputenv("LC_ALL", "de_DE.UTF-8");
    tellLocaleChanged();
    Select(2);
    Type("edtByte0", "3F");
    for (const char* name : {"edtByte1", "edtByte2", "edtByte3"}) Type(name, "00");
    Select(4);
    Click("btnCombine");
    // 3F 00 00 00 is 0.5, written with the German comma.
    QCOMPARE(Edit("edtResult")->text(), QStringLiteral("0,5"));
    Type("edtResult", "0,25");
    Click("btnSplit");
    // 0.25 as an IEEE single is 0x3E800000, so Split reads "0,25" with the comma as the separator.
    QCOMPARE(Texts(), (QStringList{"3E", "80", "00", "00", "0,25"}));

    qputenv("LC_ALL", "xx_YY.UTF-8");  // a locale that does not exist reads as "."
    tellLocaleChanged();
    // The bytes are now 3E 80 00 00, so Combine writes 0.25, here with a point.
    Click("btnCombine");
    QCOMPARE(Edit("edtResult")->text(), QStringLiteral("0.25"));

    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
    // Restores the separator for the tests that run afterwards.
    tellLocaleChanged();
}

void WindowTest::CheckQtTexts(const QtTexts& expected) {
    QVERIFY(test::ShowActive(Form1));
    const auto menu = test::CloseNextMenu();
    // The right click opens edtResult's context menu; the helper collects its entries and closes
    // it.
    test::ClickThroughWindow(Edit("edtResult"), Qt::RightButton);
    QVERIFY(test::WaitFor([&] { return !menu->isEmpty(); }));
    // On failure, the message lists every menu entry, separated by '|'.
    QVERIFY2(menu->contains(expected.copy), qPrintable(menu->join(QLatin1Char('|'))));
    Select(4);
    // Under type 4, 1e300 overflows, so Split raises the report whose button text comes from Qt's
    // translations.
    Type("edtResult", "1e300");
    const auto report = test::AnswerNextReport();
    Click("btnSplit");
    QVERIFY(report->seen);
    QCOMPARE(report->buttons, QStringList{expected.ok});
    // The window's own texts stay as they are.
    QCOMPARE(report->text, QStringLiteral("Floating point overflow."));
    QCOMPARE(Find<QPushButton>("btnSplit")->text(), QStringLiteral("拆成字节"));
}

void WindowTest::qtTextsInLanguage_data() {
    QTest::addColumn<QString>("locale");
    // One row per locale in the table, named by the locale itself.
    for (const QString& name : kQtTexts.keys()) QTest::newRow(qPrintable(name)) << name;
}

void WindowTest::qtTextsInLanguage() {
    QFETCH(QString, locale);
    // The translations are loaded for the row's locale and reloaded for the system locale
    // afterwards, so later rows and tests see the normal texts.
    app::App()->Translations().Load(QLocale(locale));
    CheckQtTexts(kQtTexts.value(locale));
    app::App()->Translations().Load(QLocale::system());
}

// Run once more by CTest under LANG=zh_CN.UTF-8: the start loads the user's language.
void WindowTest::qtTextsInSystemLanguage() {
    const QString name = QLocale::system().name();
    // The system locale must be one of the table's keys; on failure, the message gives its name.
    QVERIFY2(kQtTexts.contains(name), qPrintable(name));
    CheckQtTexts(kQtTexts.value(name));
}

TEST_MAIN_WITH_APPLICATION(WindowTest)
#include "window_test.moc"
