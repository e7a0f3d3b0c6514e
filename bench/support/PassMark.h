#pragma once
// How every benchmark reports a figure taken over interleaved rounds: min / median / max, and a
// verdict on the median against the goal. The stated noise margin lets a loaded machine's slower
// median still pass a goal that is met; the median, not the best round, decides, so one lucky
// round does not hide a missed goal.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace passmark {

struct Spread {
    double min{0};
    double median{0};
    double max{0};
};

inline Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), median, v.back()};
}

enum class Better { Higher, Lower };

// A goal on one figure; margin is relative (0.03: the median may miss the goal by 3%).
struct Goal {
    double target;
    Better better;
    double margin;
    bool MetBy(double median) const {
        return better == Better::Higher ? median >= target * (1 - margin) : median <= target * (1 + margin);
    }
};

// Prints "<what>: min a / median b / max c <unit> (goal >= t, noise margin m%): met|missed" and
// returns whether the median meets the goal.
inline bool Report(const char* what, const std::vector<double>& rounds, const char* unit, const Goal& goal) {
    const Spread s = SpreadOf(rounds);
    const bool met = goal.MetBy(s.median);
    std::printf(
        "%s: min %.3g / median %.3g / max %.3g%s%s over %zu rounds (goal %s %.3g, noise margin %.0f%%): %s\n",
        what, s.min, s.median, s.max, *unit ? " " : "", unit, rounds.size(),
        goal.better == Better::Higher ? ">=" : "<=", goal.target, goal.margin * 100, met ? "met" : "missed");
    return met;
}

// Prints a figure without a goal of its own (the parts a ratio is made of).
inline void Print(const char* what, const std::vector<double>& rounds, const char* unit) {
    const Spread s = SpreadOf(rounds);
    std::printf("%s: min %.3g / median %.3g / max %.3g%s%s over %zu rounds\n", what, s.min, s.median, s.max,
                *unit ? " " : "", unit, rounds.size());
}

}  // namespace passmark
