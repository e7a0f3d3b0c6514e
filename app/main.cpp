#include "app/CMireloApp.h"

// The one application object.
CMireloApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
