/*
 * Keeps one program-wide resource set behind a mutex and answers lookups from it by id.
 * AfxSetResources replaces the whole set, and lookups that need a finder go through Find, which
 * picks it out of the set current at that moment.
 */
#include "framework/core/AfxResources.h"

#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    AfxResources resources;
    // Goes up by one with each AfxSetResources, so whoever keeps an earlier StringTableView can
    // tell by comparing that the set was replaced.
    unsigned generation{0};
};

// Built on first use: the program may set its resources during static initialisation.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Asks the finder of one kind, read under the lock and called outside it; null without one.
template <typename Resource, typename... Params, typename... Args>
const Resource* Find(const Resource* (*AfxResources::*member)(Params...), Args... args) {
    Registry& r = TheRegistry();
    const Resource* (*find)(Params...) = nullptr;
    {
        // The hold ends with this block: std::mutex is not recursive, so a finder that itself
        // looked up a resource would otherwise lock it twice.
        const std::lock_guard<std::mutex> hold(r.lock);
        find = r.resources.*member;
    }
    return find != nullptr ? find(args...) : nullptr;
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
    return Find(&AfxResources::findDialog, id);
}

const Menu* FindMenu(unsigned id) {
    return Find(&AfxResources::findMenu, id);
}

const AcceleratorTable* FindAccelerators(unsigned id) {
    return Find(&AfxResources::findAccelerators, id);
}

const ToolBar* FindToolBar(unsigned id) {
    return Find(&AfxResources::findToolBar, id);
}

const Icon* FindIcon(unsigned id) {
    return Find(&AfxResources::findIcon, id);
}

const AccessibleText* FindAccessibleText(unsigned resourceId, int windowId) {
    return Find(&AfxResources::findAccessibleText, resourceId, windowId);
}

const Icon* FindProgramIcon() {
    Registry& r = TheRegistry();
    unsigned id = 0;
    {
        // Must be released before FindIcon, which takes the same lock. An id of 0 means no program
        // icon.
        const std::lock_guard<std::mutex> hold(r.lock);
        id = r.resources.programIcon;
    }
    return id != 0 ? FindIcon(id) : nullptr;
}

StringTableView CurrentStringTable() {
    Registry& r = TheRegistry();
    // One hold covers all three values, so table, count and generation come from the same set; a
    // null table gets count 0.
    const std::lock_guard<std::mutex> hold(r.lock);
    const bool has = r.resources.strings != nullptr;
    return {has ? r.resources.strings : nullptr, has ? r.resources.stringCount : 0, r.generation};
}

}  // namespace afx
