#pragma once
// How long every blocking socket's connect, send and receive wait for an answer, for one test.
#include "net/CSocket.h"
#include "tests/support/ScopedSetting.h"

class ScopedAnswerLimit : public ScopedSetting<int> {
public:
    explicit ScopedAnswerLimit(int ms) : ScopedSetting(CSocket::s_nAnswerLimitMs, ms) {}
};
