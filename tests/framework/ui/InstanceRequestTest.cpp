// What a second start may send the running instance, and the startup-notification texts made
// from its launch id: every line from another process is bounded and checked field by field.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/ui/desktop/InstanceRequest.h"
#include "framework/ui/desktop/WindowActivation.h"

namespace {

// Each line either parses whole or gives nullopt, so one bad field discards the good ones too. The
// two fields may come in either order and both may be absent, but a repeated, empty or unknown
// field, a doubled or trailing space, or a byte outside printable ASCII fails the line.
TEST(InstanceRequest, ParsesOnlyWellFormedLines) {
    // Sits exactly on the bound: accepted in both fields at once, while one more 't' makes the
    // same line fail.
    const std::string longest(kMaxActivationToken, 't');
    struct Case {
        std::string line;
        std::optional<ActivationTokens> expected;
    };
    const Case cases[] = {
        {"raise", ActivationTokens{}},
        {"raise xdg=abc", ActivationTokens{"abc", ""}},
        {"raise sn=launch-1_TIME42", ActivationTokens{"", "launch-1_TIME42"}},
        {"raise xdg=a sn=b", ActivationTokens{"a", "b"}},
        {"raise sn=b xdg=a", ActivationTokens{"a", "b"}},
        {"raise xdg=" + longest + " sn=" + longest, ActivationTokens{longest, longest}},
        {"raise xdg=" + longest + "t", std::nullopt},
        {"raise xdg=", std::nullopt},
        {"raise xdg=a xdg=b", std::nullopt},
        {"raise other=1", std::nullopt},
        {"raise  xdg=a", std::nullopt},
        {"raise xdg=a ", std::nullopt},
        {"raisexdg=a", std::nullopt},
        {"raise xdg=\x7f", std::nullopt},
        {"raise xdg=\xe3\x81\x82", std::nullopt},
        {"raise xdg=a\tb", std::nullopt},
        {"hello", std::nullopt},
        {"", std::nullopt},
        {"raise " + std::string(kMaxInstanceRequest, 'x'), std::nullopt},
    };
    // The echoed line is cut to 80 characters because some cases are as long as the limits allow.
    for (const Case& c : cases) EXPECT_EQ(ParseRaiseRequest(c.line), c.expected) << c.line.substr(0, 80);
}

// A token that cannot be sent is dropped by itself and the other one still goes out: "with space"
// disappears while "id" stays. With both unusable the line is a bare "raise", which is still a
// valid request.
TEST(InstanceRequest, FormatLeavesOutWhatCannotBePassedAndParsesBack) {
    const std::string tooLong(kMaxActivationToken + 1, 't');
    struct Case {
        ActivationTokens tokens;
        const char* line;
    };
    const Case cases[] = {
        {{}, "raise\n"},
        {{"tok", "id_TIME7"}, "raise xdg=tok sn=id_TIME7\n"},
        {{"with space", "id"}, "raise sn=id\n"},
        {{tooLong, "new\nline"}, "raise\n"},
    };
    for (const Case& c : cases) {
        const std::string line = FormatRaiseRequest(c.tokens);
        EXPECT_EQ(line, c.line);
        ASSERT_TRUE(line.size() <= kMaxInstanceRequest);
        // The formatter ends its line with a newline, while the parser expects the line without
        // one, so the last character is cut off first.
        EXPECT_TRUE(ParseRaiseRequest(std::string_view(line).substr(0, line.size() - 1)).has_value()) << line;
    }
}

// The time counts only when digits alone follow the last "_TIME" up to the end, so
// "a_TIME1_TIME99" gives 99. 4294967295 is the largest value taken; one more yields no time even
// where unsigned long is wider. The remove message does not depend on the time, and puts a
// backslash before quotes and backslashes.
TEST(StartupNotification, TimeAndRemoveMessageFromTheLaunchId) {
    struct Case {
        const char* id;
        std::optional<unsigned long> time;
        const char* remove;
    };
    const Case cases[] = {
        {"launcher-12-host-mirelo-0_TIME4242", 4242ul, "remove: ID=launcher-12-host-mirelo-0_TIME4242"},
        {"a_TIME1_TIME99", 99ul, "remove: ID=a_TIME1_TIME99"},
        {"no-time", std::nullopt, "remove: ID=no-time"},
        {"x_TIME", std::nullopt, "remove: ID=x_TIME"},
        {"x_TIME12a", std::nullopt, "remove: ID=x_TIME12a"},
        {"x_TIME4294967295", 4294967295ul, "remove: ID=x_TIME4294967295"},
        {"x_TIME4294967296", std::nullopt, "remove: ID=x_TIME4294967296"},
        {"q\"b\\s", std::nullopt, "remove: ID=q\\\"b\\\\s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AfxStartupTime(c.id), c.time) << c.id;
        EXPECT_EQ(AfxStartupRemoveMessage(c.id), c.remove) << c.id;
    }
}

}  // namespace
