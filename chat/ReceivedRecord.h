#pragma once
// A received record whose texts are handed on in slices, the event loop running between them, so
// that a record of a million entries leaves the window answering. Its texts go on head first, all
// of them before the next record is read (the link's reading waits for them).
#include <algorithm>
#include <memory>

#include "chat/CMsg.h"
#include "framework/core/CArchive.h"
#include "net/ReadShare.h"

class ReceivedRecord {
public:
    // Reads the next record; a reader's failure raises as CMsg::Serialize does.
    static std::shared_ptr<ReceivedRecord> Load(CArchive& ar) {
        auto pRecord = std::make_shared<ReceivedRecord>();
        pRecord->m_msg.Serialize(ar);
        return pRecord;
    }

    // Hands the texts on to handOn, head first, until none is left (true), or until the share's
    // time is spent while mayPause() holds (false: the rest waits here for the next turn). Without
    // a share it never pauses. With nKeepLast > 0, texts between the first and the newest
    // nKeepLast are dropped unseen: a log that keeps nKeepLast lines at most would drop them at
    // once, and the first still raises the notice of a line that arrived.
    template <class HandOn, class MayPause>
    bool HandTextsOn(const ReadShare* pShare, HandOn handOn, MayPause mayPause, int nKeepLast = 0) {
        CStringList& lines = m_msg.m_lines;
        while (!lines.IsEmpty()) {
            if (pShare != nullptr && pShare->TimeSpent() && mayPause()) return false;
            if (m_bFirstHandedOn && nKeepLast > 0 && lines.GetCount() > nKeepLast) {
                DropOldest(pShare, lines.GetCount() - nKeepLast);
                continue;
            }
            m_bFirstHandedOn = true;
            handOn(lines.RemoveHead());
        }
        return true;
    }

    CMsg m_msg;

private:
    // A slice of the drop: the share's clock is read once per thousands of texts.
    void DropOldest(const ReadShare* pShare, int nCount) {
        constexpr int kDropSlice = 16384;
        const int n = pShare != nullptr ? std::min(nCount, kDropSlice) : nCount;
        for (int i = 0; i < n; ++i) m_msg.m_lines.RemoveHead();
    }

    bool m_bFirstHandedOn{false};
};
