// The application layer on its own, with a form of its own: title, form creation, the
// floating-point environment, the error report's text, the hint-change event and the end of the
// message loop.
#include <windows.h>

#include <float.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "Form.h"
#include "Hints.h"
#include "SystemSettings.h"
#include "TestSupport.h"
#include "Utf8.h"
#include "core/data_types.h"

namespace {

const wchar_t kCloseAtOnce[] = L"--close-at-once";

// A form that looks for itself in its reference while it is being built.
class Probe : public app::Form {
public:
    static Probe* instance;
    static Probe* seenDuringConstruction;
    Probe() : Form("Probe", 100, 100, 200, 60) {
        seenDuringConstruction = instance;
        for (int i = 0; i < 3; ++i) fields[i] = AddEdit("", 10 + 60 * i, 10, 50, 21);
    }
    HWND fields[3];
};
Probe* Probe::instance = nullptr;
Probe* Probe::seenDuringConstruction = nullptr;

TEST(Application, CreateFormStoresBeforeConstruction) {
    ASSERT_NE(Probe::instance, nullptr);
    EXPECT_EQ(Probe::seenDuringConstruction, Probe::instance);
    EXPECT_EQ(app::App()->MainForm(), Probe::instance);
    EXPECT_EQ(GetWindow(Probe::instance->Handle(), GW_OWNER), app::App()->Handle());
}

TEST(Application, TitleFromTheExecutablePath) {
    struct Row {
        const wchar_t* path;
        const wchar_t* title;
    };
    const Row rows[] = {
        {L"C:\\bin\\CONVERT.EXE", L"Convert"},
        {L"C:\\bin\\zrv.exe", L"zrv"},
        {L"C:\\a.b\\TOOL", L"Tool"},
        {L"C:\\x\\ÄÖÜ.EXE", L"Äöü"},
        {L"C:\\x\\..EXE", L""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(app::TitleFromExecutable(row.path), row.title) << app::ToUtf8(row.path);
    EXPECT_EQ(app::App()->Title(), L"zrv_win32_application_test");
}

// The floating-point environment of the start: round to nearest, no exception traps.
TEST(Application, FloatingPointEnvironment) {
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    unsigned int control = 0;
    ASSERT_EQ(_controlfp_s(&control, 0, 0), 0);
    EXPECT_EQ(control & _MCW_EM, static_cast<unsigned int>(_MCW_EM));
}

// An exception that escapes a handler is reported once, under the title, and the program goes on.
TEST(Application, EscapingExceptionIsReported) {
    struct Row {
        const char* note;
        void (*handler)();
        const wchar_t* text;
    };
    const Row rows[] = {
        {"math error", [] { throw core::EInvalidOp(); }, L"Invalid floating point operation."},
        {"std exception", [] { throw std::runtime_error("disk full"); }, L"disk full."},
        {"empty message", [] { throw std::runtime_error(""); }, L""},
        {"not a std exception", [] { throw 42; }, L""},
    };
    for (const Row& row : rows) {
        test::ReportRecorder recorder;
        app::App()->Invoke(row.handler);
        ASSERT_EQ(recorder.reports.size(), 1u) << row.note;
        EXPECT_EQ(recorder.reports[0].text, row.text) << row.note;
        EXPECT_EQ(recorder.reports[0].caption, app::App()->Title()) << row.note;
        EXPECT_FALSE(recorder.reports[0].mainEnabled) << row.note;
        EXPECT_TRUE(IsWindowEnabled(Probe::instance->Handle())) << row.note;
        bool ran = false;
        app::App()->Invoke([&ran] { ran = true; });
        EXPECT_TRUE(ran) << row.note;
    }
}

TEST(Application, HintHandlerOnlyOnChange) {
    HWND* fields = Probe::instance->fields;
    app::SetHint(fields[0], "same");
    app::SetHint(fields[1], "same");
    app::SetHint(Probe::instance->Handle(), "window");  // the nearest ancestor with a hint
    std::vector<std::string> calls;
    app::App()->SetOnHint([&calls] { calls.push_back(app::ToUtf8(app::App()->CurrentHint())); });
    // Waits for the hint that the pointer's new place gives, then lets a few more idle times pass
    // there, at which the handler must not be called again.
    const auto settlesOn = [](const char* hint) {
        const std::wstring expected = app::ToUtf16(hint);
        const bool reached =
            test::PumpUntil([&expected] { return app::App()->CurrentHint() == expected; });
        test::Pump();
        return reached;
    };
    const auto pointAt = [](HWND control) {
        RECT rect{};
        GetWindowRect(control, &rect);
        SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    pointAt(fields[0]);
    EXPECT_TRUE(settlesOn("same"));
    pointAt(fields[1]);
    EXPECT_TRUE(settlesOn("same"));
    pointAt(fields[2]);
    EXPECT_TRUE(settlesOn("window"));
    app::SetVisible(fields[2], false);  // a hidden control never counts: over the window now
    EXPECT_TRUE(settlesOn("window"));
    pointAt(fields[0]);
    EXPECT_TRUE(settlesOn("same"));
    SetCursorPos(0, 0);  // off the window
    EXPECT_TRUE(settlesOn(""));
    EXPECT_EQ(calls, (std::vector<std::string>{"same", "window", "same", ""}));
    app::App()->SetOnHint(nullptr);
    app::SetVisible(fields[2], true);
}

// Closing the main window ends the message loop with exit code 0: a run of its own, which creates
// the form, closes it and returns what Run returns.
TEST(Application, ClosingTheMainWindowEndsTheLoopWithZero) {
    EXPECT_EQ(test::RunSelf(kCloseAtOnce), 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool closeAtOnce = argc == 2 && std::wstring(argv[1]) == kCloseAtOnce;
    if (!closeAtOnce)
        ::testing::InitGoogleTest(&argc, argv);
    app::Application application;
    application.Initialize();
    application.CreateForm(Probe::instance);
    if (closeAtOnce) {
        PostMessageW(Probe::instance->Handle(), WM_CLOSE, 0, 0);
        return application.Run();
    }
    application.ShowMainForm();
    test::Pump();
    return RUN_ALL_TESTS();
}
