// A test build's answer limit from its environment: only a whole number of milliseconds within
// the program's own limit is taken; anything else leaves the program's limit as it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "testcontrol/TestSettings.h"

namespace {

TEST(TestSettings, TakesOnlyAWholeNumberWithinTheProgramsLimit) {
    struct Case {
        const char* value;  // nullptr: unset
        std::optional<int> expected;
    };
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"5000", 5000},
        {"1", 1},
        {"15000", 15000},
        {"15001", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"5000ms", std::nullopt},
        {" 5000", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr)
            ::setenv("MIRELO_TEST_ANSWER_LIMIT_MS", c.value, 1);
        else
            ::unsetenv("MIRELO_TEST_ANSWER_LIMIT_MS");
        EXPECT_EQ(testcontrol::RequestedAnswerLimitMs(15000), c.expected);
    }
    ::unsetenv("MIRELO_TEST_ANSWER_LIMIT_MS");
}

}  // namespace
