#include "app/CMireloApp.h"
#include "app/StartupChecks.h"

// The one application object.
CMireloApp theApp;

int main(int argc, char** argv) {
    if (const int code = startup::AnswerInfoOptions(argc, argv); code >= 0) return code;
    startup::ReportMissingDisplay();
    return AfxWinMain(argc, argv);
}
