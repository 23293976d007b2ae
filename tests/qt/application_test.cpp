// The application layer on its own: title, form creation, the top-level error report and the
// hint-change event.
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <stdexcept>

#include "Application.h"
#include "Hints.h"
#include "SystemSettings.h"
#include "TestSupport.h"
#include "core/data_types.h"
#include "core/field_text.h"

namespace {

// A form that looks for itself in its reference while it is being built.
class Probe : public QWidget {
public:
    // Passed to CreateForm as the reference it fills. The constructor copies this reference into
    // seenDuringConstruction before anything else, so the test can tell whether the reference was
    // set before the body ran.
    static Probe* instance;
    static Probe* seenDuringConstruction;
    Probe() {
        seenDuringConstruction = instance;
        setFixedSize(200, 60);
        // The three fields sit at x = 10, 70 and 130, each 50 wide. A 10-pixel gap separates them,
        // so the pointer at each centre is over one field only. hintHandlerOnlyOnChange finds them
        // by these object names.
        for (int i = 0; i < 3; ++i) {
            auto* field = new QLineEdit(this);
            field->setObjectName(QStringLiteral("field%1").arg(i));
            field->setGeometry(10 + 60 * i, 10, 50, 21);
        }
    }
};
Probe* Probe::instance = nullptr;
Probe* Probe::seenDuringConstruction = nullptr;

}  // namespace

// All slots run against the one application object that TEST_MAIN_WITH_APPLICATION creates. They
// share the Probe window made in initTestCase, so the later slots rely on it still being shown.
class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void titleFromExecutable_data();
    void titleFromExecutable();
    void createFormStoresBeforeConstruction();
    void identity_data();
    void identity();
    void escapingExceptionIsReported_data();
    void escapingExceptionIsReported();
    void hintHandlerOnlyOnChange();
};

// The rows expect the name after the last slash, cut at its first dot, with the first character
// unchanged and the rest lowered. For example, /opt/CONVERT.EXE gives CONVERT and then Convert,
// and a name that starts with a dot gives an empty title.
void ApplicationTest::titleFromExecutable_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/zrv"
                           << "zrv";
    QTest::newRow("upper case with extension") << "/opt/CONVERT.EXE"
                                               << "Convert";
    QTest::newRow("first kept, rest lowered") << "/x/zRV"
                                              << "zrv";
    QTest::newRow("capital first") << "/x/ZrV.bin"
                                   << "Zrv";
    QTest::newRow("cut at first dot") << "/x/My.Tool.exe"
                                      << "My";
    QTest::newRow("dots in directories") << "/a.b/c.d/Tool"
                                         << "Tool";
    QTest::newRow("no directory") << "Zrv"
                                  << "Zrv";
    QTest::newRow("leading dot") << "/x/.hidden"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("non-ASCII") << "/x/ÄBC.x"
                               << "Äbc";
    // The first character here takes two UTF-16 units, and the row expects it kept whole and
    // unchanged while only the rest is lowered.
    QTest::newRow("non-BMP first")
        << QString::fromUcs4(U"/x/\U0001D400AB") << QString::fromUcs4(U"\U0001D400ab");
}

void ApplicationTest::titleFromExecutable() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(app::TitleFromExecutable(path), title);
}

// The one form of this test, the main window: created and shown before every test.
void ApplicationTest::initTestCase() {
    // After the call instance points at the new form. createFormStoresBeforeConstruction then
    // checks that it already did so while the constructor ran.
    app::App()->CreateForm(Probe::instance);
    QVERIFY(Probe::instance != nullptr);
    QVERIFY(test::ShowActive(Probe::instance));
}

void ApplicationTest::createFormStoresBeforeConstruction() {
    QCOMPARE(Probe::seenDuringConstruction, Probe::instance);
    // The form created here is expected to be the main form, the one the error report later takes
    // as its owner.
    QCOMPARE(app::App()->MainForm(), static_cast<QWidget*>(Probe::instance));
}

void ApplicationTest::identity_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("value");
    // CTest starts this test through a link named APPLICATION.TEST.
    QTest::newRow("started through the link") << "argv0"
                                              << "APPLICATION.TEST";
    // Follows the titleFromExecutable rules: APPLICATION.TEST is cut at its first dot and all but
    // the first letter lowered. WM_CLASS, the application name and the desktop entry stay zrv
    // whatever name started the program.
    QTest::newRow("title from the link's name") << "title"
                                                << "Application";
    QTest::newRow("icon name from the title") << "_NET_WM_ICON_NAME"
                                              << "_NET_WM_ICON_NAME(UTF8_STRING) = \"Application\"";
    QTest::newRow("window class of the program") << "WM_CLASS"
                                                 << "WM_CLASS(STRING) = \"zrv\", \"zrv\"";
    QTest::newRow("application name") << "name"
                                      << "zrv";
    QTest::newRow("desktop entry") << "desktop"
                                   << "zrv";
}

void ApplicationTest::identity() {
    QFETCH(QString, what);
    QFETCH(QString, value);
    // xprop reads properties of a mapped window, and winId is taken as an X11 window id, so these
    // rows need the window shown on an X11 display.
    QVERIFY(Probe::instance != nullptr && Probe::instance->isVisible());
    QString actual;
    if (what == QLatin1String("argv0")) {
        actual = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    } else if (what == QLatin1String("title")) {
        actual = app::App()->Title();
    } else if (what == QLatin1String("name")) {
        actual = QCoreApplication::applicationName();
    } else if (what == QLatin1String("desktop")) {
        actual = QGuiApplication::desktopFileName();
    } else {  // a property of the shown window, as the window manager reads it
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(Probe::instance->winId()), what});
        // waitForFinished also returns false when xprop cannot start, so a missing tool fails the
        // row instead of comparing empty output.
        QVERIFY(xprop.waitForFinished());
        // xprop prints NAME(TYPE) = value; trimming drops the final newline so the rows can give
        // the line exactly.
        actual = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }
    QCOMPARE(actual, value);
}

void ApplicationTest::escapingExceptionIsReported_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // kind picks what the handler throws: 0 an EInvalidOp, 1 a std::runtime_error, any other value
    // an int. The std row expects what() with a period added; the int row expects empty text.
    QTest::newRow("math error") << 0 << "Invalid floating point operation.";
    QTest::newRow("std exception") << 1 << "disk full.";
    QTest::newRow("not a std exception") << 2 << "";
}

void ApplicationTest::escapingExceptionIsReported() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The polling timer must be armed before Invoke, because the test expects the modal report to
    // have shown and been answered by the time Invoke returns.
    const auto report = test::AnswerNextReport();
    app::App()->Invoke([&] {
        if (kind == 0)
            throw core::EInvalidOp();
        if (kind == 1)
            throw std::runtime_error("disk full");
        throw 42;
    });
    QVERIFY(report->seen);
    QCOMPARE(report->text, text);
    QCOMPARE(report->title, app::App()->Title());
    QCOMPARE(report->owner, static_cast<QWidget*>(Probe::instance));
    // The program goes on: the next handler runs as usual.
    bool ran = false;
    app::App()->Invoke([&] { ran = true; });
    QVERIFY(ran);
}

void ApplicationTest::hintHandlerOnlyOnChange() {
    QVERIFY(Probe::instance != nullptr);
    auto* field0 = Probe::instance->findChild<QLineEdit*>("field0");
    auto* field1 = Probe::instance->findChild<QLineEdit*>("field1");
    auto* field2 = Probe::instance->findChild<QLineEdit*>("field2");
    app::SetHint(field0, "same");
    app::SetHint(field1, "same");
    app::SetHint(Probe::instance, "window");  // the nearest ancestor with a hint
    QStringList calls;
    // The handler records the current hint at each call. The final comparison allows one entry per
    // change, so moving from field0 to field1, both "same", must add nothing.
    app::App()->SetOnHint([&] { calls << app::App()->CurrentHint(); });
    // Waits for the hint that the pointer's new place gives, then lets a few more idle times pass
    // there, at which the handler must not be called again.
    const auto settlesOn = [](const QString& hint) {
        const bool reached = test::WaitFor([&] { return app::App()->CurrentHint() == hint; });
        test::Rest(50);
        return reached;
    };
    const auto pointAt = [](QWidget* widget) {
        QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
    };
    pointAt(field0);
    QVERIFY(settlesOn("same"));
    pointAt(field1);
    QVERIFY(settlesOn("same"));
    pointAt(field2);
    QVERIFY(settlesOn("window"));
    // field2 has no hint of its own and already gave "window" from the form, so hiding it leaves
    // the hint as it was and must not call the handler.
    field2->hide();  // a hidden widget never counts; the pointer is now over the window
    QVERIFY(settlesOn("window"));
    pointAt(field0);
    QVERIFY(settlesOn("same"));
    QCursor::setPos(0, 0);  // off the window
    QVERIFY(settlesOn(""));
    // Six moves give four calls: field1 repeats "same" and hiding field2 repeats "window", while
    // field0, field2, field0 again and leaving the window each change the hint.
    QCOMPARE(calls, (QStringList{"same", "window", "same", ""}));
    // Clears the handler so the lambda, which captures the local list, cannot run after this
    // function returns.
    app::App()->SetOnHint(nullptr);
}

TEST_MAIN_WITH_APPLICATION(ApplicationTest)
#include "application_test.moc"
