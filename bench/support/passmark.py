"""How the Python benchmarks report a figure over rounds, as bench/support/PassMark.h does for the
C++ ones: min / median / max, and a verdict on the median against the goal. The stated noise margin
lets a loaded machine's slower median pass a goal that is met; the median, not the best round,
decides."""

import statistics


def report(what, rounds, unit, target, better="lower", margin=0.05):
    """Prints the figure's spread and verdict; returns whether the median meets the goal."""
    rounds = sorted(rounds)
    median = statistics.median(rounds)
    if better == "higher":
        met, sign = median >= target * (1 - margin), ">="
    else:
        met, sign = median <= target * (1 + margin), "<="
    unit = f" {unit}" if unit else ""
    print(f"{what}: min {rounds[0]:.3g} / median {median:.3g} / max {rounds[-1]:.3g}{unit} over {len(rounds)} rounds"
          f" (goal {sign} {target:g}, noise margin {margin * 100:.0f}%): {'met' if met else 'missed'}")
    return met
