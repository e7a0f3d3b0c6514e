/*
 * Turns command-line arguments into an Options object, starting from its defaults and overwriting
 * one field per option. ParseOptions finds each valued option in a table of setters, whose parsers
 * check the whole text and its range, and it stops at the first error. All values collect in a
 * local object that is moved into the result only at the end, so help or an error hands out no
 * half-read settings. When an option is repeated, the last value wins.
 */
#include "peer/Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

namespace peer {
namespace {

// Takes decimal digits only, over the whole text: from_chars accepts no leading space or sign
// here, and p != end refuses "80x". Reading into the widest type first lets 70000 be compared with
// a max of 65535 before the cast could cut it to 4464. On failure *out is untouched.
template <typename T>
bool ParseUnsigned(std::string_view text, T max, T* out) {
    unsigned long long v{0};
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || p != end || text.empty() || v > static_cast<unsigned long long>(max))
        return false;
    *out = static_cast<T>(v);
    return true;
}

// Seconds with an optional fraction ("600", "0.25"); tests use short times.
bool ParseSeconds(std::string_view text, Duration* out) {
    double s{0};
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, s);
    // from_chars also reads "inf" and "nan", which isfinite refuses; "1e3" is accepted as 1000
    // seconds. The result is rounded to thousandths, so "0.25" gives a count of 250 but "0.0004"
    // gives 0. Callers that need a positive time must test the count afterwards.
    if (ec != std::errc{} || p != end || text.empty() || !std::isfinite(s) || s < 0 || s > 1e7) return false;
    *out = Duration{static_cast<Duration::rep>(std::llround(s * 1000.0))};
    return true;
}

// Reads a comma-separated list, keeping order and duplicates, and changes *out only when the whole
// list is good. An empty item, as in "700," or "700,,701", fails in ParseUnsigned. Port 0 is
// accepted.
bool ParsePorts(std::string_view text, std::vector<std::uint16_t>* out) {
    std::vector<std::uint16_t> ports;
    while (true) {
        std::size_t comma = text.find(',');
        std::uint16_t port{0};
        if (!ParseUnsigned<std::uint16_t>(text.substr(0, comma), 65535, &port)) return false;
        ports.push_back(port);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (ports.size() > 16) return false;
    *out = std::move(ports);
    return true;
}

}  // namespace

// The defaults in parentheses and the limits are typed into the text, not taken from Options or
// the setters, so a change there has to be repeated here.
const char* Usage() {
    return "usage: mirelo-peer [options]\n"
           "  --match-addr A        matchmaking address (127.0.0.1)\n"
           "  --match-ports P,...   matchmaking ports, one per channel (700,701)\n"
           "  --relay-addr A        relay address (127.0.0.2)\n"
           "  --relay-port P        relay port (701)\n"
           "  --relay-name N        relay address announced by \"cmd\" (the relay address)\n"
           "  --max-clients N       connections at once (1000)\n"
           "  --max-output BYTES    output queued for one connection before it is dropped (4194304)\n"
           "  --max-record BYTES    size of one incoming record (1048576, at most 16777216)\n"
           "  --max-input-total B   unfinished input of all clients together (67108864)\n"
           "  --max-output-total B  queued output of all clients together (268435456)\n"
           "  --record-time S       time for a record, a connection's first one, and a login (30)\n"
           "  --pair-window S       time a client has to reach the relay after \"cmd\" (30)\n"
           "  --match-idle S        drop a silent matchmaking client after S seconds (600)\n"
           "  --relay-idle S        drop a silent relay client after S seconds (3600)\n"
           "  --probe-interval S    keep-alive probe to a searching client every S seconds (30)\n"
           "  --linger S            wait for a client's end after our half-close (10)\n"
           "  --bot                 pair a client that waits alone with the built-in partner\n"
           "  --bot-wait S          how long a client waits alone before the bot comes (0)\n"
           "  --bot-turns N         answers before the bot leaves (10)\n"
           "  --print-ports         print the bound ports on stdout once listening\n"
           "  --help\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    Options o;
    using Setter = std::function<bool(std::string_view)>;
    // Each setter stores into o and returns whether the value is acceptable. Options without a
    // value are not in this table; the loop below handles them.
    const std::map<std::string_view, Setter> valued{
        {"--match-addr",
         [&](std::string_view v) {
             o.matchAddr = v;
             return !v.empty();
         }},
        {"--match-ports", [&](std::string_view v) { return ParsePorts(v, &o.matchPorts); }},
        {"--relay-addr",
         [&](std::string_view v) {
             o.relayAddr = v;
             return !v.empty();
         }},
        {"--relay-port",
         [&](std::string_view v) { return ParseUnsigned<std::uint16_t>(v, 65535, &o.relayPort); }},
        // Announced to clients as a record text: keep it a plain printable name.
        {"--relay-name",
         [&](std::string_view v) {
             o.relayName = v;
             for (char ch : v) {
                 auto c = static_cast<unsigned char>(ch);
                 // Refuses spaces, control characters, DEL and every byte outside ASCII.
                 if (c <= 0x20 || c >= 0x7F) return false;
             }
             return !v.empty() && v.size() <= 253;
         }},
        {"--max-clients",
         [&](std::string_view v) { return ParseUnsigned<std::size_t>(v, 100000, &o.maxClients); }},
        {"--max-output",
         [&](std::string_view v) {
             // The upper bound is tested before storing, the lower one after: 100 is stored and
             // then refused, which does no harm because o is given up on failure.
             return ParseUnsigned<std::size_t>(v, std::size_t{1} << 30, &o.maxOutput) && o.maxOutput >= 4096;
         }},
        {"--max-record",
         [&](std::string_view v) {
             // 16 << 20 is 16777216, the limit named in the usage text.
             return ParseUnsigned<std::size_t>(v, std::size_t{16} << 20, &o.maxRecord) && o.maxRecord >= 64;
         }},
        {"--max-input-total",
         [&](std::string_view v) {
             return ParseUnsigned<std::size_t>(v, std::size_t{1} << 34, &o.maxInputTotal) &&
                    o.maxInputTotal >= 4096;
         }},
        {"--max-output-total",
         [&](std::string_view v) {
             return ParseUnsigned<std::size_t>(v, std::size_t{1} << 34, &o.maxOutputTotal) &&
                    o.maxOutputTotal >= 4096;
         }},
        {"--record-time",
         [&](std::string_view v) { return ParseSeconds(v, &o.recordTime) && o.recordTime.count() > 0; }},
        {"--pair-window",
         [&](std::string_view v) { return ParseSeconds(v, &o.pairWindow) && o.pairWindow.count() > 0; }},
        {"--match-idle",
         [&](std::string_view v) { return ParseSeconds(v, &o.matchIdle) && o.matchIdle.count() > 0; }},
        {"--relay-idle",
         [&](std::string_view v) { return ParseSeconds(v, &o.relayIdle) && o.relayIdle.count() > 0; }},
        {"--probe-interval",
         [&](std::string_view v) {
             // Tested after rounding, so "0.0004" is refused too. A zero interval would make a
             // probe due at every tick of the matchmaker.
             return ParseSeconds(v, &o.probeInterval) && o.probeInterval.count() > 0;
         }},
        {"--linger", [&](std::string_view v) { return ParseSeconds(v, &o.linger); }},
        {"--bot-wait", [&](std::string_view v) { return ParseSeconds(v, &o.botWait); }},
        {"--bot-turns",
         [&](std::string_view v) { return ParseUnsigned<int>(v, 10000, &o.botTurns) && o.botTurns > 0; }},
    };
    // Counts by index because the form "--name value" uses up two arguments.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Help ends the parsing at once: mistakes after it go unreported, while one before it
            // has already returned its error.
            result.help = true;
            return result;
        }
        // Compared as a whole, so "--bot=1" does not match here and ends as an unknown option.
        if (arg == "--bot") {
            o.bot = true;
            continue;
        }
        if (arg == "--print-ports") {
            o.printPorts = true;
            continue;
        }
        std::string_view name = arg;
        // Tells a missing value from an empty one: "--relay-name=" has a value, which its setter
        // then refuses.
        std::optional<std::string_view> value;
        // Splits at the first '=' only, so "--match-addr=a=b" gives the value "a=b".
        if (std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        auto it = valued.find(name);
        if (it == valued.end()) {
            result.error = "unknown option: " + std::string{arg};
            return result;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                result.error = "missing value for " + std::string{name};
                return result;
            }
            // Moves i on so that the value is not read as an option next. It is taken as it
            // stands, even when it begins with dashes.
            value = args[++i];
        }
        if (!it->second(*value)) {
            result.error = "bad value for " + std::string{name} + ": " + std::string{*value};
            return result;
        }
    }
    if (o.matchPorts.empty()) {
        result.error = "no matchmaking port";
        return result;
    }
    // The setters refer to o, so none may run after this move.
    result.options = std::move(o);
    return result;
}

}  // namespace peer
