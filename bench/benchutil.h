// Timing helpers shared by the benchmarks, and the one row format every benchmark
// prints so that bench/run can gather them into one table.
//
// Row format (one line per measured path, on standard output):
//   ROW<TAB>path<TAB>ours seconds<TAB>bare seconds<TAB>goal ratio
// `path` is a short name of the work measured (no tabs); "ours" is the program's time,
// "bare" the baseline doing the same work with the bare libraries in the same run; the
// goal is the largest ratio ours / bare that is acceptable (0 when there is none).
// Any other line a benchmark prints is detail: bench/run keeps it in its log. A script
// benchmark (bench/*.sh) prints the same rows, e.g. with
//   printf 'ROW\t%s\t%.6f\t%.6f\t%s\n' "$path" "$ours" "$bare" "$goal"
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Prints one row of the table (times in seconds; goal 0 when the row has none).
inline void BenchRow(const std::string& path, double oursSeconds, double bareSeconds,
                     double goal = 0) {
    std::string name = path;
    std::replace(name.begin(), name.end(), '\t', ' ');
    std::printf("ROW\t%s\t%.6f\t%.6f\t%g\n", name.c_str(), oursSeconds, bareSeconds, goal);
    std::fflush(stdout);
}

// The same with times in milliseconds, as most benchmarks measure them.
inline void BenchRowMs(const std::string& path, double oursMs, double bareMs, double goal = 0) {
    BenchRow(path, oursMs / 1000.0, bareMs / 1000.0, goal);
}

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

// Medians of `runs` alternating runs of two steps (ours, then the bare one), so that the
// load of the machine falls on both alike; `before` runs untimed ahead of every step.
inline std::pair<double, double> PairedMs(int runs, const std::function<void()>& ours,
                                          const std::function<void()>& bare,
                                          const std::function<void()>& before = {}) {
    if (before) before();
    ours();
    if (before) before();
    bare();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        a.push_back(TimeMs(ours));
        if (before) before();
        b.push_back(TimeMs(bare));
    }
    return {Middle(std::move(a)), Middle(std::move(b))};
}

} // namespace bench
