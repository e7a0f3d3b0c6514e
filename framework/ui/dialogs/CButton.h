#pragma once
// A push button bound with DDX_Control; its click reaches the dialog as a command of its id.
#include "framework/ui/windows/CWnd.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
};
