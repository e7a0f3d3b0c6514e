#include "framework/core/AfxResources.h"

#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    AfxResources resources;
    unsigned generation{0};
};

// Built on first use: the program may set its resources during static initialisation.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The finder of one kind, read under the lock; called outside it.
template <typename Finder>
Finder Get(Finder AfxResources::*member) {
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    return r.resources.*member;
}

}  // namespace

void AfxSetResources(const AfxResources& resources) {
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.resources = resources;
    ++r.generation;
}

namespace afx {

const DialogTemplate* FindDialogTemplate(unsigned id) {
    const auto find = Get(&AfxResources::findDialog);
    return find != nullptr ? find(id) : nullptr;
}

const Menu* FindMenu(unsigned id) {
    const auto find = Get(&AfxResources::findMenu);
    return find != nullptr ? find(id) : nullptr;
}

const AcceleratorTable* FindAccelerators(unsigned id) {
    const auto find = Get(&AfxResources::findAccelerators);
    return find != nullptr ? find(id) : nullptr;
}

const ToolBar* FindToolBar(unsigned id) {
    const auto find = Get(&AfxResources::findToolBar);
    return find != nullptr ? find(id) : nullptr;
}

const Icon* FindIcon(unsigned id) {
    const auto find = Get(&AfxResources::findIcon);
    return find != nullptr ? find(id) : nullptr;
}

const AccessibleText* FindAccessibleText(unsigned resourceId, int windowId) {
    const auto find = Get(&AfxResources::findAccessibleText);
    return find != nullptr ? find(resourceId, windowId) : nullptr;
}

StringTableView CurrentStringTable() {
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    const bool has = r.resources.strings != nullptr;
    return {has ? r.resources.strings : nullptr, has ? r.resources.stringCount : 0, r.generation};
}

}  // namespace afx
