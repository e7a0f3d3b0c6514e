/*
 * Holds the peer's fixed texts, written in UTF-8 and handed out as code page 932 strings. Each
 * accessor converts its text on the first call, and later calls return a reference to that same
 * string.
 */
#include "peer/Texts.h"

#include "framework/core/Cp932.h"

namespace peer::text {

// Function-local statics: converted once on first use (thread-safe, after main has started).
const std::string& Welcome() {
    static const std::string s = cp932::FromUtf8("ようこそ。ハンドル名を確認しています。");
    return s;
}
const std::string& Searching() {
    static const std::string s = cp932::FromUtf8("相手を探しています。しばらくお待ちください。");
    return s;
}
const std::string& Found() {
    static const std::string s = cp932::FromUtf8("相手が見つかりました。チャットに接続します。");
    return s;
}
// The colon is part of the suffix: the handle Aki gives "Aki: さん(♀)が入室しました。", while a leave notice
// joins handle and suffix with nothing between them.
const std::string& JoinSuffix() {
    static const std::string s = cp932::FromUtf8(": さん(♀)が入室しました。");
    return s;
}
const std::string& LeaveSuffix() {
    static const std::string s = cp932::FromUtf8("さんが退出しました。");
    return s;
}

}  // namespace peer::text
