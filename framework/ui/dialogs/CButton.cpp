/*
 * Defines what DECLARE_DYNAMIC declared for CButton; behaviour comes from CWnd.
 */
#include "framework/ui/dialogs/CButton.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
