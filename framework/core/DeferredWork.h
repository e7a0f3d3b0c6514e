#pragma once
// Work that a handler cut short so that the event loop could run, left to go on from the loop (the
// rest of a link's records). Read in one pass it would all have been done before anything that
// follows, so an end that must come after it (a box's or a dialog's, a link's teardown) first runs
// what is left.
class DeferredWork {
public:
    // Whether a piece waits and may run now.
    virtual bool HasDeferred() const = 0;
    // Runs the waiting piece; it may leave another, and may delete this source.
    virtual void RunDeferred() = 0;

protected:
    DeferredWork();
    virtual ~DeferredWork();
    DeferredWork(const DeferredWork&) = delete;
    DeferredWork& operator=(const DeferredWork&) = delete;
};

// Runs waiting pieces in turn, of every source or of `only`, until none is left. A peer that keeps
// the work coming is cut off after kFinishLimitMs of the work's own time, its waits for the rest of
// a record included; the rest stays for the loop. Between pieces the pump (if set) lets the windows repaint.
inline constexpr int kFinishLimitMs = 2000;
void AfxFinishDeferredWork(const DeferredWork* only = nullptr);
void AfxSetDeferredWorkPump(void (*pump)());
