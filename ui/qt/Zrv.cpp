#include "Main.h"
#include "Platform.h"

int main(int argc, char* argv[]) {
    platform::Application app(argc, argv);
    app.Initialize();
    app.CreateForm(Form1);
    return app.Run();
}
