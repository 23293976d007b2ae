#include "Main.h"
#include "Platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    platform::Application app;
    app.Initialize();
    app.CreateForm(Form1);
    return app.Run();
}
