// The program's entry: the application object runs the main window and the process ends with it.
#include "app/CPulseApp.h"

int main(int argc, char** argv) {
    CPulseApp application(argc, argv);
    application.InitInstance();
    return 0;
}
