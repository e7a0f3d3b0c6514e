/*
 * A single flag marks a held scope, and a refused scope's destructor leaves it set.
 */
#include "framework/core/BlockingCall.h"

namespace {

bool g_active{false};

}  // namespace

BlockingCallScope::BlockingCallScope() : m_bRefused(g_active) {
    g_active = true;
}

BlockingCallScope::~BlockingCallScope() {
    if (!m_bRefused) g_active = false;
}

bool AfxBlockingCallActive() {
    return g_active;
}
