#include "Main.h"
#include "Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    app::Application application;
    application.Initialize();
    application.CreateForm(Form1);
    return application.Run();
}
