#include "framework/ui/desktop/WindowActivation.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace {

// libxcb is loaded only on an X11 display, where Qt has loaded it already; other platforms and
// the offscreen tests never pay for it.
class Xcb {
public:
    static const Xcb* Get() {
        static const Xcb instance;
        return instance.m_sendEvent != nullptr ? &instance : nullptr;
    }

    xcb_atom_t Atom(xcb_connection_t* c, const char* name) const {
        const xcb_intern_atom_cookie_t cookie =
            m_internAtom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = m_internAtomReply(c, cookie, nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    xcb_window_t Root(xcb_connection_t* c, xcb_window_t window) const {
        xcb_get_geometry_reply_t* reply = m_getGeometryReply(c, m_getGeometry(c, window), nullptr);
        const xcb_window_t root = reply != nullptr ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return root;
    }

    decltype(&xcb_change_property) m_changeProperty{};
    decltype(&xcb_send_event) m_sendEvent{};
    decltype(&xcb_flush) m_flush{};

private:
    Xcb() {
        void* lib = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (lib == nullptr) return;  // not loaded: Qt is on another platform
        m_internAtom = reinterpret_cast<decltype(m_internAtom)>(::dlsym(lib, "xcb_intern_atom"));
        m_internAtomReply =
            reinterpret_cast<decltype(m_internAtomReply)>(::dlsym(lib, "xcb_intern_atom_reply"));
        m_getGeometry = reinterpret_cast<decltype(m_getGeometry)>(::dlsym(lib, "xcb_get_geometry"));
        m_getGeometryReply =
            reinterpret_cast<decltype(m_getGeometryReply)>(::dlsym(lib, "xcb_get_geometry_reply"));
        m_changeProperty = reinterpret_cast<decltype(m_changeProperty)>(::dlsym(lib, "xcb_change_property"));
        auto* flush = reinterpret_cast<decltype(m_flush)>(::dlsym(lib, "xcb_flush"));
        auto* sendEvent = reinterpret_cast<decltype(m_sendEvent)>(::dlsym(lib, "xcb_send_event"));
        if (m_internAtom == nullptr || m_internAtomReply == nullptr || m_getGeometry == nullptr ||
            m_getGeometryReply == nullptr || m_changeProperty == nullptr || flush == nullptr)
            return;
        m_flush = flush;
        m_sendEvent = sendEvent;
    }

    decltype(&xcb_intern_atom) m_internAtom{};
    decltype(&xcb_intern_atom_reply) m_internAtomReply{};
    decltype(&xcb_get_geometry) m_getGeometry{};
    decltype(&xcb_get_geometry_reply) m_getGeometryReply{};
};

xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native != nullptr ? native->connection() : nullptr;
}

xcb_client_message_event_t ClientMessage(xcb_window_t window, xcb_atom_t type, uint8_t format) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = format;
    event.window = window;
    event.type = type;
    return event;
}

// The startup-notification protocol: the text with its NUL, 20 bytes per client message to the
// root window, the first of type _NET_STARTUP_INFO_BEGIN.
void SendStartupMessage(const Xcb& x, xcb_connection_t* c, xcb_window_t window, xcb_window_t root,
                        const std::string& text) {
    const xcb_atom_t begin = x.Atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = x.Atom(c, "_NET_STARTUP_INFO");
    const std::size_t total = text.size() + 1;
    for (std::size_t at = 0; at < total; at += 20) {
        xcb_client_message_event_t event = ClientMessage(window, at == 0 ? begin : more, 8);
        const std::size_t n = std::min<std::size_t>(20, total - at);
        std::memcpy(event.data.data8, text.c_str() + at, n);
        x.m_sendEvent(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// Before Qt's own request, which carries only the time of the last event this program saw: the
// window manager grants the focus to the request that carries the launch's time.
void ActivateOnX11(QWidget* window, const std::string& startupId) {
    const Xcb* x = Xcb::Get();
    xcb_connection_t* c = X11Connection();
    if (x == nullptr || c == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = x->Root(c, id);
    if (root == XCB_WINDOW_NONE) return;
    // Tells the window manager which launch this window answers.
    x->m_changeProperty(c, XCB_PROP_MODE_REPLACE, id, x->Atom(c, "_NET_STARTUP_ID"),
                        x->Atom(c, "UTF8_STRING"), 8, static_cast<uint32_t>(startupId.size()),
                        startupId.data());
    const std::optional<unsigned long> time = AfxStartupTime(startupId);
    if (time) {
        xcb_client_message_event_t event = ClientMessage(id, x->Atom(c, "_NET_ACTIVE_WINDOW"), 32);
        event.data.data32[0] = 1;  // asked by an application, on behalf of the user's launch
        event.data.data32[1] = static_cast<uint32_t>(*time);
        x->m_sendEvent(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }
    SendStartupMessage(*x, c, id, root, AfxStartupRemoveMessage(startupId));
    x->m_flush(c);
}

}  // namespace

void AfxEndStartupNotification(const ActivationTokens& tokens) {
    const Xcb* x = Xcb::Get();
    xcb_connection_t* c = X11Connection();
    if (x == nullptr || c == nullptr || tokens.startupId.empty()) return;
    // The protocol wants a window of the sender's own; this one is never shown.
    QWindow sender;
    sender.create();
    const auto id = static_cast<xcb_window_t>(sender.winId());
    const xcb_window_t root = x->Root(c, id);
    if (root == XCB_WINDOW_NONE) return;
    SendStartupMessage(*x, c, id, root, AfxStartupRemoveMessage(tokens.startupId));
    x->m_flush(c);
}

std::optional<unsigned long> AfxStartupTime(std::string_view startupId) {
    const std::size_t at = startupId.rfind("_TIME");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view digits = startupId.substr(at + 5);
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    unsigned long time = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        time = time * 10 + static_cast<unsigned long>(c - '0');
    }
    if (time > 0xFFFFFFFFul) return std::nullopt;
    return time;
}

std::string AfxStartupRemoveMessage(std::string_view startupId) {
    std::string text = "remove: ID=";
    for (const char c : startupId) {
        if (c == ' ' || c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text;
}

void AfxActivateWindow(QWidget* window, const ActivationTokens& tokens) {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !tokens.xdgToken.empty()) {
        // The xdg-shell plugin takes the token from the environment when asked to activate.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(tokens.xdgToken));
        window->activateWindow();
        // One use only: a later activation must not present a spent token.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    if (!tokens.startupId.empty()) ActivateOnX11(window, tokens.startupId);
    window->activateWindow();
}
