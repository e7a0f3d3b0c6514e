#pragma once
// The one line a second start sends to the running instance: "raise", then the activation tokens
// of its own start, so that the desktop lets the running instance take the focus and a launcher's
// busy cursor ends. The line comes from another process: it is bounded and checked field by field.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct ActivationTokens {
    std::string xdgToken;   // XDG_ACTIVATION_TOKEN (Wayland)
    std::string startupId;  // DESKTOP_STARTUP_ID (X11 startup notification)

    // Read before the toolkit starts: its platform plugins take these variables for themselves.
    static ActivationTokens FromEnvironment();
    bool operator==(const ActivationTokens&) const = default;
};

// A token longer than this, or with a byte outside printable ASCII or a space, is not passed on.
constexpr std::size_t kMaxActivationToken = 255;
// "raise xdg=<token> sn=<id>" and the line break, with room to spare.
constexpr std::size_t kMaxInstanceRequest = 2 * kMaxActivationToken + 32;

bool IsPassableToken(std::string_view token);

// The request with its line break; a token that cannot be passed is left out.
std::string FormatRaiseRequest(const ActivationTokens& tokens);

// line: without its line break. Nothing when it is not a well-formed request.
std::optional<ActivationTokens> ParseRaiseRequest(std::string_view line);
