#!/usr/bin/env python3
"""Wake-ups per second and CPU of running processes over one window of time, side by side.

usage: measure.py SECONDS NAME=PID [NAME=PID ...]
A wake-up is a voluntary context switch of any of the process's threads (it slept, something woke
it); CPU is the time its threads ran, from the scheduler's own accounting."""
import os
import sys
import time


def sample(pid):
    """(voluntary switches, CPU ns) of each thread now."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = next(int(line.split()[1]) for line in f
                                if line.startswith("voluntary_ctxt_switches:"))
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu_ns = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue  # a thread that ended meanwhile
        threads[tid] = (switches, cpu_ns)
    return threads


def main():
    seconds = float(sys.argv[1])
    procs = [arg.split("=", 1) for arg in sys.argv[2:]]
    # Threads come and go (a pool thread ends after a while): each is followed from the first
    # sample it appears in (from zero if it was born later) to the last; sampling often keeps
    # what an ending thread did after its last sample small.
    first = {name: sample(pid) for name, pid in procs}
    last = {name: dict(first[name]) for name, _ in procs}
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        time.sleep(min(0.25, max(0.0, seconds - (time.monotonic() - start))))
        for name, pid in procs:
            last[name].update(sample(pid))
    elapsed = time.monotonic() - start
    for name, _ in procs:
        switches = cpu_ns = 0
        for tid, (s_now, c_now) in last[name].items():
            s_then, c_then = first[name].get(tid, (0, 0))
            switches += s_now - s_then
            cpu_ns += c_now - c_then
        print(f"{name} {switches / elapsed:.2f} {cpu_ns / 1e6:.1f}")


if __name__ == "__main__":
    main()
