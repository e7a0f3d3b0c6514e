#include "framework/ui/FrameResources.h"

#include "framework/core/StringTable.h"
#include "framework/ui/CFrameWnd.h"

// Title only, until the menus, accelerators and icon are loaded here too.
BOOL AfxLoadFrameResources(CFrameWnd& frame, UINT nIDResource)
{
    CString docString;
    if (!AfxLoadString(nIDResource, docString)) return FALSE;
    const int end = docString.Find('\n');
    frame.SetTitle(end < 0 ? docString : docString.Left(end));
    return TRUE;
}
