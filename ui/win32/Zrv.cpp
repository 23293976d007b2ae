/*
 * Windows entry point that initializes an application, creates Form1, then runs it.
 */
#include "Application.h"
#include "Main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    app::Application application;
    application.Initialize();
    application.CreateForm(Form1);
    // Whatever Run returns becomes the process exit code.
    return application.Run();
}
