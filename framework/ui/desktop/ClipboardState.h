#pragma once
// Whether the clipboard holds text, for Paste's enabled state (framework/ui only). The answer is
// kept and renewed when the clipboard announces a change, so asking costs no request to the
// window system: the idle update asks after every event.
namespace clipboardstate {

bool HasText();

}  // namespace clipboardstate
