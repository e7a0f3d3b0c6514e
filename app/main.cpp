#include "app/CMireloApp.h"
#include "app/StartupChecks.h"
#include "framework/core/AfxResources.h"
#include "framework/ui/app/StartMessages.h"
#include "res/ProgramResources.h"

// Before the application object: its constructor already loads the title from the string table,
// and it is built before main. Statics of one file are initialised in the order written.
[[maybe_unused]] static const bool g_resourcesSet = (AfxSetResources(res::ProgramResources()), true);

// The one application object.
CMireloApp theApp;

int main(int argc, char** argv) {
    if (const int code = startup::AnswerInfoOptions(argc, argv); code >= 0) return code;
    AfxReportMissingDisplay("mirelo");
    return AfxWinMain(argc, argv);
}
