#pragma once
// One box or dialog of the program open. While any is open the main window is disabled under it:
// it takes no input, runs no command and refuses a close request, so that nothing is asked twice
// and nothing is torn down under the open box. The first scope to open disables the window and the
// last to close enables it again, with the focus where it was. Its time counts as a nested loop's.
#include "framework/core/NestedLoop.h"

class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    NestedLoopScope m_loop;
};

// True while a box or dialog of the program is open.
bool AfxModalActive();

// A box or dialog has been answered: what a link's share left for the loop is handled first (the
// one-pass reading would have handled it inside), so that what the answer leads to comes after.
void AfxFinishBeforeModalEnd();
