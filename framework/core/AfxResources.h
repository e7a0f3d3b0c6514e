#pragma once
// The program's resources as the framework finds them: the program hands its tables over once,
// and every lookup answers "no such resource" until it has.
#include <cstddef>

#include "framework/core/AccessibleTextFormat.h"
#include "framework/core/DialogFormat.h"
#include "framework/core/MenuFormat.h"
#include "framework/core/StringFormat.h"

// A null table or finder has no resources of its kind. Finders return null for an unknown id.
struct AfxResources {
    const afx::StringEntry* strings{nullptr};  // sorted by id
    std::size_t stringCount{0};
    const afx::DialogTemplate* (*findDialog)(unsigned id){nullptr};
    const afx::Menu* (*findMenu)(unsigned id){nullptr};
    const afx::AcceleratorTable* (*findAccelerators)(unsigned id){nullptr};
    const afx::ToolBar* (*findToolBar)(unsigned id){nullptr};
    const afx::Icon* (*findIcon)(unsigned id){nullptr};
    const afx::AccessibleText* (*findAccessibleText)(unsigned resourceId, int windowId){nullptr};
    // The icon of the program itself, which every window without one of its own shows; 0: none.
    unsigned programIcon{0};
};

// Replaces the resources (the tables themselves must outlive their use). Safe from any thread;
// strings already loaded keep their text, later loads read the new table.
void AfxSetResources(const AfxResources& resources);

namespace afx {

// Null when there is no resource of that id (or none of that kind at all).
const DialogTemplate* FindDialogTemplate(unsigned id);
const Menu* FindMenu(unsigned id);
const AcceleratorTable* FindAccelerators(unsigned id);
const ToolBar* FindToolBar(unsigned id);
const Icon* FindIcon(unsigned id);
const AccessibleText* FindAccessibleText(unsigned resourceId, int windowId);
// Null when the program names none, or names one it does not have.
const Icon* FindProgramIcon();

// The string table now set, and how often one has been set (so a converted copy knows it is stale).
struct StringTableView {
    const StringEntry* entries;
    std::size_t count;
    unsigned generation;
};
StringTableView CurrentStringTable();

}  // namespace afx
