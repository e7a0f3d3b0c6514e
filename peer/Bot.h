#pragma once
// The built-in partner: a relay-side participant for a client that would otherwise wait alone.
// It joins, greets, answers each line with a short Japanese text and, after a number of answers,
// says goodbye and leaves with a leave notice, as a client would. All texts are code page 932.
#include <string>
#include <string_view>
#include <vector>

namespace peer {

class Bot {
public:
    Bot(std::string partnerHandle, int turns);

    // The join notice and the greeting, in this order.
    std::vector<std::string> Arrive() const;

    struct Answer {
        std::vector<std::string> lines;
        std::string leaveNotice;  // not empty: the bot leaves after the lines
    };
    // line: a text the partner sent ("handle: text").
    Answer Reply(std::string_view line);

    static const std::string& Name();

private:
    std::string Say(std::string_view utf8) const;

    std::string partnerHandle_;
    int turnsLeft_;
    unsigned next_{0};
};

}  // namespace peer
