#pragma once
// When a frame's bars are brought up to date (framework/ui only): once the event queue runs dry
// after a real event (input, a window-system change, a socket notification), at most every
// kMinGapMs. Repaints, the toolkit's timers (the caret's blinking) and whatever the update itself
// causes do not count, so an idle program stays asleep.
#include <functional>

class QWidget;

namespace idleupdate {

constexpr int kMinGapMs = 100;

// For as long as pWindow lives.
void Install(QWidget* pWindow, std::function<void()> run);
// A change that arrives without an event of its own (the clipboard's signal) asks for an update.
void NoteActivity();

}  // namespace idleupdate
