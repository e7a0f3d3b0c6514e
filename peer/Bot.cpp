/*
 * Answers a partner from a fixed set of Japanese texts: the tests run on UTF-8, and what goes out
 * is converted to code page 932. Each Reply spends one turn of the number given at construction.
 * The last turn yields a farewell and the leave notice, and later calls yield an empty Answer.
 */
#include "peer/Bot.h"

#include <array>

#include "framework/core/Cp932.h"
#include "peer/Texts.h"

namespace peer {
namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

constexpr std::array<const char*, 4> kChatter{
    "そうなんですね。",
    "なるほど！",
    "それで、それで？",
    "面白いですね。",
};

}  // namespace

const std::string& Bot::Name() {
    static const std::string s = cp932::FromUtf8("ボット");
    return s;
}

Bot::Bot(std::string partnerHandle, int turns)
    : partnerHandle_{std::move(partnerHandle)}, turnsLeft_{turns} {}

std::string Bot::Say(std::string_view utf8) const {
    return Name() + ": " + cp932::FromUtf8(utf8);
}

std::vector<std::string> Bot::Arrive() const {
    return {
        Name() + cp932::FromUtf8(": さんが入室しました。"),
        Name() + ": " + cp932::FromUtf8("こんにちは、") + partnerHandle_ +
            cp932::FromUtf8("さん。ボットです。よろしくお願いします！"),
    };
}

Bot::Answer Bot::Reply(std::string_view line) {
    Answer a;
    if (turnsLeft_ <= 0) return a;  // already gone
    std::string_view said = line;
    std::string prefix = partnerHandle_ + ": ";
    // With the handle "A", "A: hi" becomes "hi"; a line without that prefix is taken whole.
    if (said.substr(0, prefix.size()) == prefix) said.remove_prefix(prefix.size());
    std::string utf8 = cp932::ToUtf8(said);

    if (--turnsLeft_ == 0) {
        a.lines.push_back(Say("そろそろ失礼しますね。お話ししてくれてありがとう！"));
        a.leaveNotice = Name() + text::LeaveSuffix();
        return a;
    }
    // The greeting is tested before the question mark, so "こんにちは？" gets a greeting back.
    const char* answer{nullptr};
    if (utf8.empty()) {
        answer = "何か話してください。";
    } else if (utf8.find("こんにちは") != std::string::npos) {
        answer = "こんにちは！";
    } else if (EndsWith(utf8, "?") || EndsWith(utf8, "？")) {
        answer = "うーん、どうでしょうね。";
    } else {
        // next_ moves only here, so greetings and questions in between do not skip a text.
        answer = kChatter[next_++ % kChatter.size()];
    }
    a.lines.push_back(Say(answer));
    return a;
}

}  // namespace peer
