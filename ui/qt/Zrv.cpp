/*
 * Creates the application, initialises it, creates Form1, then runs the event loop.
 */
#include "Application.h"
#include "Main.h"

int main(int argc, char* argv[]) {
    app::Application application(argc, argv);
    application.Initialize();
    application.CreateForm(Form1);
    return application.Run();
}
