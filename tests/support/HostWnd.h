#pragma once
// A plain top-level window to hold panes, as the splitter does in the program.
#include <QWidget>

#include "framework/ui/windows/CWnd.h"

class HostWnd : public CWnd {
public:
    HostWnd() { Attach(new QWidget, nullptr); }
    ~HostWnd() override { DestroyWindow(); }
};
