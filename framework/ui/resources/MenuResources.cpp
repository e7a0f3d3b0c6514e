/*
 * Turns menu and accelerator tables into Qt actions whose triggers go to the frame's
 * ExecuteCommand with the command id. Item state is not kept current while a popup is closed: the
 * popup asks the frame for it when it is about to show. Accelerator keys sit on separate actions
 * of the window, so they need no open menu. The same keys are stored as a window property that the
 * key test at the end reads back, so writer and reader must agree on name, type and encoding.
 */
#include "framework/ui/resources/MenuResources.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include "framework/core/AfxResources.h"
#include "framework/ui/resources/MenuItemAccessible.h"
#include "framework/ui/windows/CCmdTarget.h"
#include "framework/ui/windows/CFrameWnd.h"

namespace {

constexpr const char* kAcceleratorsProperty = "mirelo.accelerators";

// Records whether the route ticked the item, so that only ticked commands show a check mark.
class MenuItemState : public CCmdUI {
public:
    explicit MenuItemState(UINT nID) : CCmdUI(nID) {}
    void SetCheck(int nCheck) override {
        CCmdUI::SetCheck(nCheck);
        m_bCheckSet = true;
    }
    bool m_bCheckSet{false};
};

// Each item gets a fresh state object, so nothing carries over from the item before. Passing TRUE
// makes the frame disable an item whose command nobody handles.
void UpdateItems(CFrameWnd& frame, QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        MenuItemState state(action->data().toUInt());
        frame.UpdateCommandUI(state, TRUE);
        action->setEnabled(state.m_bEnabled != FALSE);
        // A route that calls SetCheck(0) still makes the item checkable, only unticked. setChecked
        // does not emit triggered, so this refresh runs no command.
        if (state.m_bCheckSet) {
            action->setCheckable(true);
            action->setChecked(state.m_nCheck != 0);
        }
    }
}

// Letters, digits and function keys are contiguous in both numberings, so an offset is enough:
// 0x74 gives Key_F1 + 4, which is Key_F5. A key outside these ranges and the switch gives
// Key_unknown.
int KeyOfVirtual(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= 0x70 && vk <= 0x7B) return Qt::Key_F1 + static_cast<int>(vk - 0x70);
    switch (vk) {
        case afx::VK_BACK:
            return Qt::Key_Backspace;
        case afx::VK_INSERT:
            return Qt::Key_Insert;
        case afx::VK_DELETE:
            return Qt::Key_Delete;
        default:
            return Qt::Key_unknown;
    }
}

}  // namespace

namespace menuresources {

QKeySequence KeyOf(unsigned flags, unsigned key) {
    Qt::KeyboardModifiers modifiers;
    if (flags & afx::FCONTROL) modifiers |= Qt::ControlModifier;
    if (flags & afx::FSHIFT) modifiers |= Qt::ShiftModifier;
    if (flags & afx::FALT) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(KeyOfVirtual(key))));
}

BOOL BuildMenu(CFrameWnd& frame, UINT nIDResource) {
    const afx::Menu* resource = afx::FindMenu(nIDResource);
    QMainWindow* window = frame.GetMainWindow();
    // Checked before the bar is cleared, so a failed call leaves the existing menu as it was.
    if (resource == nullptr || window == nullptr) return FALSE;
    menuitemaccessible::Install();
    QMenuBar* bar = window->menuBar();
    bar->clear();
    for (std::size_t p = 0; p < resource->count; ++p) {
        const afx::MenuPopup& popup = resource->popups[p];
        QMenu* menu = bar->addMenu(QString::fromUtf8(popup.utf8));
        for (std::size_t i = 0; i < popup.count; ++i) {
            const afx::MenuItem& item = popup.items[i];
            if (item.utf8 == nullptr) {
                menu->addSeparator();
                continue;
            }
            // The text carries its shortcut after a tab, which the menu shows in its key column;
            // the keys themselves are the accelerator table's.
            QAction* action = menu->addAction(QString::fromUtf8(item.utf8));
            // A copy for the lambdas, which outlive this loop pass. They hold the frame by
            // reference, so it must last as long as the connections, which end with window.
            const UINT nID = item.id;
            action->setData(nID);
            QObject::connect(action, &QAction::triggered, window,
                             [&frame, nID] { frame.ExecuteCommand(nID); });
            QObject::connect(action, &QAction::hovered, window, [&frame, nID] { frame.SetMessageText(nID); });
        }
        QObject::connect(menu, &QMenu::aboutToShow, window, [&frame, menu] { UpdateItems(frame, menu); });
        QObject::connect(menu, &QMenu::aboutToHide, window, [&frame] { frame.ShowIdleMessage(); });
    }
    return TRUE;
}

BOOL BuildAccelerators(CFrameWnd& frame, UINT nIDResource) {
    const afx::AcceleratorTable* table = afx::FindAccelerators(nIDResource);
    QMainWindow* window = frame.GetMainWindow();
    if (table == nullptr || window == nullptr) return FALSE;
    QList<int> keys;
    for (std::size_t i = 0; i < table->count; ++i) {
        const afx::Accel& entry = table->entries[i];
        const QKeySequence sequence = KeyOf(entry.flags, entry.key);
        auto* action = new QAction(window);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setAutoRepeat(true);
        const UINT nID = entry.cmd;
        QObject::connect(action, &QAction::triggered, window, [&frame, nID] { frame.ExecuteCommand(nID); });
        // Being the window's child is not enough: the shortcut works only once the action is added
        // to a widget.
        window->addAction(action);
        // Modifiers and key in one int: Ctrl+S is 0x04000000 | 0x53 = 0x04000053.
        keys.append(sequence[0].toCombined());
    }
    window->setProperty(kAcceleratorsProperty, QVariant::fromValue(keys));
    return TRUE;
}

}  // namespace menuresources

namespace framekeys {

bool IsAccelerator(const QWidget* pWidget, const QKeyEvent* pEvent) {
    if (pWidget == nullptr || pEvent == nullptr) return false;
    const QVariant held = pWidget->window()->property(kAcceleratorsProperty);
    if (!held.isValid()) return false;
    // The keypad flag is dropped because KeyOf never sets it; Delete on the keypad then equals a
    // table entry for Delete. The other modifiers must match exactly, so Ctrl+Shift+S does not
    // match Ctrl+S.
    const QKeyCombination combined(pEvent->modifiers() & ~Qt::KeypadModifier,
                                   static_cast<Qt::Key>(pEvent->key()));
    return held.value<QList<int>>().contains(combined.toCombined());
}

}  // namespace framekeys
