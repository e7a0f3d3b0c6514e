#pragma once
// A received record whose texts are handed on in slices, the event loop running between them, so
// that a record of a million entries leaves the window answering. Its texts go on head first, all
// of them before the next record is read (the link's reading waits for them).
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
    // a share it never pauses.
    template <class HandOn, class MayPause>
    bool HandTextsOn(const ReadShare* pShare, HandOn handOn, MayPause mayPause) {
        CStringList& lines = m_msg.m_lines;
        while (!lines.IsEmpty()) {
            if (pShare != nullptr && pShare->TimeSpent() && mayPause()) return false;
            handOn(lines.RemoveHead());
        }
        return true;
    }

    CMsg m_msg;
};
