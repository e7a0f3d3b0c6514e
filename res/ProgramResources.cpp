/*
 * Gathers the string table, the finder functions and the main icon's id into one AfxResources,
 * built on the first call and shared by later ones.
 */
#include "res/ProgramResources.h"

#include "res/Resource.h"
#include "res/Tables.h"

namespace res {

const AfxResources& ProgramResources() {
    static const AfxResources resources = [] {
        AfxResources r;
        // StringTable also fills in stringCount through the pointer.
        r.strings = StringTable(&r.stringCount);
        r.findDialog = FindDialogTemplate;
        r.findMenu = FindMenu;
        r.findAccelerators = FindAccelerators;
        r.findToolBar = FindToolBar;
        r.findIcon = FindIcon;
        r.findAccessibleText = FindAccessibleText;
        r.programIcon = IDR_MAINFRAME;
        return r;
    }();
    return resources;
}

}  // namespace res
