#include "framework/ui/windows/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// The end of every route: nobody handled the command, and its items keep their state.
BOOL CCmdTarget::OnCmdMsg(UINT /*nID*/, CCmdUI* /*pCmdUI*/) {
    return FALSE;
}
