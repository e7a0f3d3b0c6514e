/*
 * Gives assistive tools a separate name and shortcut for popup menu items whose text holds both,
 * divided by a tab. Install registers Factory with Qt, which calls it when an object's accessible
 * interface is wanted; Factory answers for matching actions with a MenuItem and with null for
 * others, leaving those to Qt. A MenuItem stores no state of its own and reads the menu and action
 * at each query. Both may be destroyed before it, so the queries that use them check isValid
 * first.
 */
#include "framework/ui/resources/MenuItemAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace menuitemaccessible {
namespace {

QString WithoutMnemonics(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and takes the next character as it is: "&File" gives "File" and "A&&B"
        // gives "A&B". An '&' at the very end has nothing to mark and is kept.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

// An item of a popup whose text carries a shortcut column; other items keep Qt's own interface.
class MenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItem(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return m_menu != nullptr && m_action != nullptr; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_menu != nullptr ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    // The item is a leaf: Factory turns away actions that open a submenu, so there are no children
    // to report.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    // Ignored, so an accessibility client cannot rename the action.
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const QString text = m_action->text();
        switch (t) {
            case QAccessible::Name:
                // "&Save\tCtrl+S" gives the name "Save" here and the accelerator "Ctrl+S" below.
                return WithoutMnemonics(text.section(u'\t', 0, 0));
            case QAccessible::Accelerator:
                return text.section(u'\t', 1);
            default:
                return {};
        }
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = m_menu->actionGeometry(m_action);
        // actionGeometry is relative to the menu, while accessibility clients expect screen
        // coordinates.
        return QRect(m_menu->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.disabled = !m_action->isEnabled();
        // A visible action still counts as invisible while its menu is closed.
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.focused = m_menu->activeAction() == m_action;
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base, at another address than this
        // object's first base, and the caller receives only a void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // A disabled item offers no action. doAction tests again, because the item may have been
    // disabled since the names were asked for.
    QStringList actionNames() const override {
        return isValid() && m_action->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (isValid() && name == pressAction() && m_action->isEnabled()) m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction()) return {};
        // The shortcut is reported as the menu text spells it, not taken from the action's key
        // sequence.
        const QString key = text(QAccessible::Accelerator);
        return key.isEmpty() ? QStringList{} : QStringList{key};
    }

private:
    // QPointer turns null when its object is destroyed, which is what isValid relies on.
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className != QStringLiteral("QAction")) return nullptr;
    // The cast rests on the class name test above, as Qt passes a class name that belongs to the
    // object.
    auto* action = static_cast<QAction*>(object);
    if (action->menu() != nullptr || !action->text().contains(u'\t')) return nullptr;
    // An action can be attached to several widgets, such as a toolbar and a menu; the first menu
    // found becomes the item's parent. Qt's accessibility cache takes over the new interface and
    // deletes it.
    for (QObject* owner : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner)) return new MenuItem(menu, action);
    return nullptr;
}

}  // namespace

void Install() {
    // A function-local static is initialised once, so calling Install again registers nothing
    // more.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace menuitemaccessible
