/*
 * Reads lock-key states from the X server through libX11 functions looked up at run time. State
 * turns an indicator id into its X name and passes it to the one X11Indicators object. That
 * object's constructor runs on the first call to State with a known id or to Available, and its
 * result stands for the rest of the process. The first such call must come after the
 * QGuiApplication is made, since the platform name is empty before that.
 */
#include "framework/ui/KeyIndicators.h"

#include <dlfcn.h>

#include <QGuiApplication>

#include "framework/ui/AfxRes.h"

namespace {

// The few libX11 entry points used, with their C signatures (opaque display, Atom as unsigned long).
using OpenDisplayFn = void* (*)(const char*);
using InternAtomFn = unsigned long (*)(void*, const char*, int);
using GetNamedIndicatorFn = int (*)(void*, unsigned long, int*, int*, void*, int*);

class X11Indicators {
public:
    static X11Indicators& Instance() {
        static X11Indicators instance;
        return instance;
    }

    bool Available() const { return m_display != nullptr; }

    std::optional<bool> State(const char* name) const {
        if (m_display == nullptr) return std::nullopt;
        // An atom the server does not have gives 0, so an unknown name ends as no value, which
        // callers can tell apart from an indicator that is off.
        const unsigned long atom = m_internAtom(m_display, name, 1 /* only if it exists */);
        if (atom == 0) return std::nullopt;
        int index = 0;
        int on = 0;
        int real = 0;
        if (!m_getNamedIndicator(m_display, atom, &index, &on, nullptr, &real)) return std::nullopt;
        return on != 0;
    }

private:
    X11Indicators() {
        // Only on an X11 display; the connection of our own stays open for the process's life.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        m_lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (m_lib == nullptr) return;
        auto open = reinterpret_cast<OpenDisplayFn>(::dlsym(m_lib, "XOpenDisplay"));
        m_internAtom = reinterpret_cast<InternAtomFn>(::dlsym(m_lib, "XInternAtom"));
        m_getNamedIndicator = reinterpret_cast<GetNamedIndicatorFn>(::dlsym(m_lib, "XkbGetNamedIndicator"));
        // The display is opened only once all three functions are found, so a non-null m_display
        // also means that both stored function pointers can be called.
        if (open == nullptr || m_internAtom == nullptr || m_getNamedIndicator == nullptr) return;
        m_display = open(nullptr);
    }

    void* m_lib{nullptr};
    void* m_display{nullptr};
    InternAtomFn m_internAtom{nullptr};
    GetNamedIndicatorFn m_getNamedIndicator{nullptr};
};

const char* IndicatorName(UINT nID) {
    switch (nID) {
        case ID_INDICATOR_CAPS:
            return "Caps Lock";
        case ID_INDICATOR_NUM:
            return "Num Lock";
        case ID_INDICATOR_SCRL:
            return "Scroll Lock";
        case ID_INDICATOR_KANA:
            return "Kana";
        default:
            return nullptr;
    }
}

}  // namespace

namespace keyindicators {

std::optional<bool> State(UINT nIndicatorID) {
    const char* name = IndicatorName(nIndicatorID);
    if (name == nullptr) return std::nullopt;
    return X11Indicators::Instance().State(name);
}

bool Available() {
    return X11Indicators::Instance().Available();
}

}  // namespace keyindicators
