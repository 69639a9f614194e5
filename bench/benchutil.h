// Timing helpers shared by the benchmarks.
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

// The middle value of `t` (the upper of the two middle ones for an even count).
inline double Middle(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Milliseconds one run of `step` takes.
inline double TimeMs(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Median time in milliseconds of `runs` runs of `step`; `before` runs untimed ahead of
// each step.
inline double MedianMs(int runs, const std::function<void()>& step,
                       const std::function<void()>& before = {}) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        t.push_back(TimeMs(step));
    }
    return Middle(std::move(t));
}

// As MedianMs, after one untimed warm-up run.
inline double WarmMedianMs(int runs, const std::function<void()>& step,
                           const std::function<void()>& before = {}) {
    if (before) before();
    step();
    return MedianMs(runs, step, before);
}

} // namespace bench
