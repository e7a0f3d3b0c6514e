#pragma once
// Screen readers hear a menu item by its text without the shortcut column ("\tCtrl+N"), which Qt
// would read as part of the name; the shortcut is the item's key binding instead.

namespace menuitemaccessible {

// Once per process; later calls do nothing.
void Install();

}  // namespace menuitemaccessible
