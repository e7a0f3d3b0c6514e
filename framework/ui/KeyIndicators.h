#pragma once
// Lock-key states as the display reports them (framework/ui only). On X11 they are the keyboard's
// named indicators, read through libX11 loaded at run time, so the program needs no X library to
// start and runs unchanged on other platforms, where no state is known.
#include <optional>

#include "framework/core/Types.h"

namespace keyindicators {

// ID_INDICATOR_CAPS, _NUM, _SCRL or _KANA; nothing when the state cannot be read.
std::optional<bool> State(UINT nIndicatorID);
// True when State can answer at all on this display.
bool Available();

}  // namespace keyindicators
