/*
 * Turns activation tokens into the one-line raise request and back, with the same prefixes and the
 * same token check in both directions, so that the parser accepts whatever the formatter writes.
 */
#include "framework/ui/desktop/InstanceRequest.h"

#include <cstdlib>

namespace {

constexpr std::string_view kRaise = "raise";
constexpr std::string_view kXdg = "xdg=";
constexpr std::string_view kStartup = "sn=";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

ActivationTokens ActivationTokens::FromEnvironment() {
    return {Env("XDG_ACTIVATION_TOKEN"), Env("DESKTOP_STARTUP_ID")};
}

bool IsPassableToken(std::string_view token) {
    if (token.empty() || token.size() > kMaxActivationToken) return false;
    for (const char c : token)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::string FormatRaiseRequest(const ActivationTokens& tokens) {
    std::string line(kRaise);
    // An empty token is not passable either, so with neither token set the line is plain "raise".
    if (IsPassableToken(tokens.xdgToken)) line.append(" ").append(kXdg).append(tokens.xdgToken);
    if (IsPassableToken(tokens.startupId)) line.append(" ").append(kStartup).append(tokens.startupId);
    return line + "\n";
}

std::optional<ActivationTokens> ParseRaiseRequest(std::string_view line) {
    // Only the prefix is compared here: "raised" gets past it and fails in the loop, where the
    // next character must be a space.
    if (line.size() >= kMaxInstanceRequest || line.substr(0, kRaise.size()) != kRaise) return std::nullopt;
    line.remove_prefix(kRaise.size());
    ActivationTokens tokens;
    bool seenXdg = false;
    bool seenStartup = false;
    while (!line.empty()) {
        if (line[0] != ' ') return std::nullopt;
        line.remove_prefix(1);
        // For the last field find gives npos and substr takes the rest. Two spaces in a row give
        // an empty field, which is refused below.
        const std::string_view field = line.substr(0, line.find(' '));
        line.remove_prefix(field.size());
        std::string* into = nullptr;
        std::string_view value;
        // A second "xdg=" fails the seen test and leaves into null, so a duplicate refuses the
        // whole line.
        if (field.substr(0, kXdg.size()) == kXdg && !seenXdg) {
            seenXdg = true;
            into = &tokens.xdgToken;
            value = field.substr(kXdg.size());
        } else if (field.substr(0, kStartup.size()) == kStartup && !seenStartup) {
            seenStartup = true;
            into = &tokens.startupId;
            value = field.substr(kStartup.size());
        }
        if (into == nullptr || !IsPassableToken(value)) return std::nullopt;
        into->assign(value);
    }
    return tokens;
}
