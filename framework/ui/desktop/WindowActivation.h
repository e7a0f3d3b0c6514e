#pragma once
// Bringing a window forward for a second start, with the tokens that start brought: the desktop
// refuses the focus to a program that merely asks, but grants it to one that shows the token of
// the user's own launch. On X11 the launch's startup notification is also completed here, so a
// launcher's busy cursor ends although the second start never showed a window.
#include "framework/ui/desktop/InstanceRequest.h"

class QWidget;

void AfxActivateWindow(QWidget* window, const ActivationTokens& tokens);

// A second start that raised nothing ends its own launch's startup notification (X11 only).
void AfxEndStartupNotification(const ActivationTokens& tokens);

// The X server time at which the launch happened ("..._TIME<n>" at the end of a startup id).
std::optional<unsigned long> AfxStartupTime(std::string_view startupId);

// The startup-notification text that ends the launch of startupId: "remove: ID=<id>".
std::string AfxStartupRemoveMessage(std::string_view startupId);
