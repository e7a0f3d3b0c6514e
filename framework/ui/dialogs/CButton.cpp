#include "framework/ui/CButton.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
