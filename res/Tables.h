#pragma once
// The program's tables, one finder per kind (res/ only: the program reaches them through
// ProgramResources()).
#include <cstddef>

#include "framework/core/AccessibleTextFormat.h"
#include "framework/core/DialogFormat.h"
#include "framework/core/MenuFormat.h"
#include "framework/core/StringFormat.h"

namespace res {

const afx::StringEntry* StringTable(std::size_t* pCount);

// Null when there is no resource with that id.
const afx::DialogTemplate* FindDialogTemplate(unsigned id);
const afx::Menu* FindMenu(unsigned id);
const afx::AcceleratorTable* FindAccelerators(unsigned id);
const afx::ToolBar* FindToolBar(unsigned id);
const afx::Icon* FindIcon(unsigned id);
const afx::AccessibleText* FindAccessibleText(unsigned resourceId, int windowId);

}  // namespace res
