/*
 * Keeps the on, off or unknown state of four keyboard indicators and tells watchers when one
 * changes. One shared object, made on first use once the application exists, does the work. On
 * X11, when built with XKB, it reads the named indicators and then follows their events; on
 * Wayland it takes locked modifiers from key events. Both ways end in Set, which stores the states
 * and calls the watchers. The functions at the end turn an indicator ID into a slot and forward to
 * that object.
 */
#include "framework/ui/desktop/KeyIndicators.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <array>
#include <vector>

#include "framework/ui/resources/AfxRes.h"

#ifdef MIRELO_HAVE_XCB_XKB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
// The header names a member "explicit", a C++ keyword.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_member
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#include <cstdlib>
#include <cstring>
#endif

namespace {

// The position in this table is the slot number, which also indexes the names, masks, bits and
// states below, so their orders must agree.
constexpr std::array<UINT, 4> kIds = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL,
                                      ID_INDICATOR_KANA};
[[maybe_unused]] constexpr std::array<const char*, 4> kXkbNames = {"Caps Lock", "Num Lock", "Scroll Lock",
                                                                   "Kana"};
// The real modifiers that the usual keymaps lock for Caps Lock and Num Lock (Lock, Mod2).
constexpr std::array<unsigned, 2> kLockedModifierMasks = {0x02, 0x10};

int SlotOf(UINT nID) {
    for (std::size_t i = 0; i < kIds.size(); ++i)
        if (kIds[i] == nID) return static_cast<int>(i);
    return -1;
}

class KeyboardState : public QObject, public QAbstractNativeEventFilter {
public:
    // Null while there is no application object; a later call tries again. The application owns
    // the object as its child, and the destructor clears the pointer.
    static KeyboardState* Instance() {
        if (s_pInstance == nullptr && QCoreApplication::instance() != nullptr)
            s_pInstance = new KeyboardState(QCoreApplication::instance());
        return s_pInstance;
    }
    ~KeyboardState() override { s_pInstance = nullptr; }

    // The slot is not checked here: SlotOf's -1 must be turned away by the caller.
    std::optional<bool> State(int slot) const { return m_states[static_cast<std::size_t>(slot)]; }
    bool Available() const { return m_bAvailable; }
    // The callback lives as long as its context and is not called on registration, so a watcher
    // reads the current state itself.
    void Watch(QObject* context, std::function<void()> onChange) {
        m_watchers.push_back({QPointer<QObject>(context), std::move(onChange)});
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
#ifdef MIRELO_HAVE_XCB_XKB
        if (m_pConnection == nullptr || eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks an event sent by a client, so it is masked off before the
        // comparison.
        if ((event->response_type & 0x7F) != m_nXkbEvent) return false;
        // Every XKB event carries its kind in the second byte.
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
        if (xkbType == XCB_XKB_INDICATOR_STATE_NOTIFY) {
            Apply(reinterpret_cast<const xcb_xkb_indicator_state_notify_event_t*>(event)->state);
        } else if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
            ReadIndicators();  // another keyboard may name its indicators differently
        }
#else
        (void)eventType;
        (void)message;
#endif
        // False on every path: the toolkit must still get the event.
        return false;
    }

protected:
    // Wayland: the locked modifiers come with every key event of our windows.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        const quint32 modifiers = static_cast<QKeyEvent*>(event)->nativeModifiers();
        // Starting from the present states leaves the two slots without a mask as they are.
        // Modifiers 0x10 give Caps Lock off and Num Lock on.
        std::array<std::optional<bool>, 4> states = m_states;
        for (std::size_t i = 0; i < kLockedModifierMasks.size(); ++i)
            states[i] = (modifiers & kLockedModifierMasks[i]) != 0;
        Set(states);
        return false;
    }

private:
    explicit KeyboardState(QObject* parent) : QObject(parent) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb")) {
            StartX11();
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            // Available at once, though the states stay unknown until the first key event. On
            // other platforms nothing is started and this stays false.
            m_bAvailable = true;
            QCoreApplication::instance()->installEventFilter(this);
        }
    }

    void Set(const std::array<std::optional<bool>, 4>& states) {
        // Key events mostly repeat the known state and end here.
        if (states == m_states) return;
        // Stored before the calls, so that a callback asking for the state gets the new one.
        m_states = states;
        std::erase_if(m_watchers, [](const auto& w) { return w.first.isNull(); });
        // A callback may add a watcher and so reallocate the list; the loop runs over a copy. The
        // context is tested again because an earlier callback may have destroyed it.
        const auto watchers = m_watchers;
        for (const auto& [context, onChange] : watchers)
            if (!context.isNull()) onChange();
    }

#ifdef MIRELO_HAVE_XCB_XKB
    void StartX11() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr) return;
        xcb_connection_t* connection = x11->connection();
        // The toolkit has set up XKB on this connection already; we only add one kind of event.
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
        if (xkb == nullptr || !xkb->present) return;
        m_pConnection = connection;
        // The server assigns this number when it loads the extension, so it cannot be a constant.
        m_nXkbEvent = xkb->first_event;
        xcb_xkb_select_events_details_t details{};
        // Selected before the first read, so a change in between still arrives as an event. Only
        // the indicator kind is named, which leaves the connection's other XKB selections alone.
        xcb_xkb_select_events_aux(connection, XCB_XKB_ID_USE_CORE_KBD,
                                  XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0,
                                  XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0, 0, &details);
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_bAvailable = true;
        ReadIndicators();
    }

    // Which bit of the indicator state each named indicator is, and its state now: two round
    // trips, at start and when the keyboard changes.
    void ReadIndicators() {
        std::array<xcb_intern_atom_cookie_t, 4> atoms{};
        // All requests go out before the first reply is awaited, so four names cost one round
        // trip. The 1 asks for existing atoms only: a name the server does not know gives none and
        // is skipped.
        for (std::size_t i = 0; i < kXkbNames.size(); ++i) {
            atoms[i] = xcb_intern_atom(m_pConnection, 1, static_cast<uint16_t>(std::strlen(kXkbNames[i])),
                                       kXkbNames[i]);
        }
        std::array<xcb_xkb_get_named_indicator_cookie_t, 4> named{};
        std::array<bool, 4> asked{};
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_pConnection, atoms[i], nullptr);
            if (reply != nullptr && reply->atom != XCB_ATOM_NONE) {
                named[i] = xcb_xkb_get_named_indicator(m_pConnection, XCB_XKB_ID_USE_CORE_KBD,
                                                       XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID,
                                                       reply->atom);
                asked[i] = true;
            }
            // The reply is allocated by xcb and freed by the caller; null is fine for free.
            std::free(reply);
        }
        std::array<std::optional<bool>, 4> states{};
        // A zero bit means that the keyboard has no such indicator, so bits of an earlier keyboard
        // must go first.
        m_bits.fill(0);
        for (std::size_t i = 0; i < named.size(); ++i) {
            if (!asked[i]) continue;
            xcb_xkb_get_named_indicator_reply_t* reply =
                xcb_xkb_get_named_indicator_reply(m_pConnection, named[i], nullptr);
            // The indicator state has 32 bits, and a shift by 32 or more would be undefined. Index
            // 2 gives the bit 0x4.
            if (reply != nullptr && reply->found && reply->ndx < 32) {
                m_bits[i] = 1u << reply->ndx;
                states[i] = reply->on != 0;
            }
            std::free(reply);
        }
        Set(states);
    }

    void Apply(uint32_t indicatorState) {
        std::array<std::optional<bool>, 4> states{};
        // A slot without a bit stays unknown rather than off: with bits {1, 2, 4, 0}, state 0x3
        // gives on, on, off and unknown.
        for (std::size_t i = 0; i < m_bits.size(); ++i)
            if (m_bits[i] != 0) states[i] = (indicatorState & m_bits[i]) != 0;
        Set(states);
    }

    xcb_connection_t* m_pConnection{nullptr};
    uint8_t m_nXkbEvent{0};
    std::array<uint32_t, 4> m_bits{};
#else
    // Without XKB support the xcb platform stays unavailable and its states unknown.
    void StartX11() {}
#endif

    static inline KeyboardState* s_pInstance = nullptr;
    bool m_bAvailable{false};
    std::array<std::optional<bool>, 4> m_states{};
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_watchers;
};

}  // namespace

namespace keyindicators {

std::optional<bool> State(UINT nIndicatorID) {
    const int slot = SlotOf(nIndicatorID);
    KeyboardState* state = KeyboardState::Instance();
    // Empty for an ID outside the table as well as for a state not known yet.
    if (slot < 0 || state == nullptr) return std::nullopt;
    return state->State(slot);
}

bool Available() {
    KeyboardState* state = KeyboardState::Instance();
    // True means only that a source is set up; a single indicator may still be unknown.
    return state != nullptr && state->Available();
}

void Watch(QObject* context, std::function<void()> onChange) {
    if (KeyboardState* state = KeyboardState::Instance()) state->Watch(context, std::move(onChange));
}

}  // namespace keyindicators
