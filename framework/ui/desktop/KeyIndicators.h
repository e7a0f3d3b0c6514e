#pragma once
// Lock-key states as the window system reports them (framework/ui only). On X11 they are the
// keyboard's named indicators, kept up to date from the XKB events that arrive on the toolkit's
// own display connection; on Wayland, the locked modifiers that come with key events. Nothing is
// polled: reading a state costs no request to the display.
#include <functional>
#include <optional>

#include "framework/core/Types.h"

class QObject;

namespace keyindicators {

// ID_INDICATOR_CAPS, _NUM, _SCRL or _KANA; nothing when the state is not known.
std::optional<bool> State(UINT nIndicatorID);
// True when State can answer at all on this display.
bool Available();
// onChange runs on the window thread after any lock key's state changed, while context lives.
void Watch(QObject* context, std::function<void()> onChange);

}  // namespace keyindicators
