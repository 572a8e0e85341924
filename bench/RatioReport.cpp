/*
 * Collects each benchmark's times and counters while the library reports its runs, then prints the
 * requested figures once all runs are over. ReportRuns fills a map keyed by benchmark name,
 * Finalize looks the figures up in it, and runAll ties both to the library's own start and
 * shutdown. A figure is found only if its name matches the reported one exactly, suffixes
 * included.
 */
#include "RatioReport.h"

#include <cstdio>
#include <utility>

#include <unistd.h>

RatioReport::RatioReport(std::vector<Ratio> ratios)
    // Colours only on a terminal, as Google Benchmark's own default report does.
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    , m_ratios(std::move(ratios))
{
}

void RatioReport::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // A failed run leaves no entry, so the figures that need it come out as not measured.
        if (run.error_occurred)
            continue;
        // With repetitions the median stands for the benchmark; a single run is its own.
        std::string name = run.benchmark_name();
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name != "median")
                continue;
            // The run name lacks the aggregate's suffix, so a lookup needs no "_median" at its
            // end.
            name = run.run_name.str();
        } else if (run.repetitions > 1) {
            continue;
        }
        Result &r = m_results[name];
        // The adjusted time is in the benchmark's own unit, and the multiplier is units per
        // second: 12 ms / 1000 is stored as 0.012 s.
        r.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        r.cpuSeconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto &counter : run.counters)
            r.counters[counter.first] = counter.second.value;
    }
    // The base class gets all runs, including those skipped above, so the table stays complete.
    ConsoleReporter::ReportRuns(runs);
}

void RatioReport::Finalize()
{
    ConsoleReporter::Finalize();
    std::FILE *out = stdout;
    std::fflush(out);
    std::fprintf(out, "\nFigures of this run:\n");
    for (const Ratio &ratio : m_ratios) {
        const auto top = m_results.find(ratio.numerator);
        // Negative means no figure was found; times and ratios of times cannot go below zero.
        double value = -1;
        if (top != m_results.end()) {
            if (ratio.time != Ratio::Time::None) {
                value = 1000 * (ratio.time == Ratio::Time::CpuMs ? top->second.cpuSeconds : top->second.seconds);
            } else if (ratio.denominator.empty()) {
                const auto c = top->second.counters.find(ratio.counter);
                if (c != top->second.counters.end())
                    value = c->second;
            } else {
                const auto bottom = m_results.find(ratio.denominator);
                // A denominator of zero seconds would give no finite ratio, so it counts as not
                // measured.
                if (bottom != m_results.end() && bottom->second.seconds > 0)
                    value = top->second.seconds / bottom->second.seconds;
            }
        }
        if (value < 0) {
            std::fprintf(out, "  %-58s not measured (a benchmark was left out or failed)\n", ratio.label.c_str());
            continue;
        }
        const char *unit = ratio.time == Ratio::Time::None ? "" : " ms";
        if (ratio.target > 0) {
            std::fprintf(out, "  %-58s %6.2f%s  (target <= %.2f%s: %s)\n", ratio.label.c_str(), value, unit,
                         ratio.target, unit, value <= ratio.target ? "met" : "NOT met");
        } else {
            std::fprintf(out, "  %-58s %6.2f%s  (no target)\n", ratio.label.c_str(), value, unit);
        }
    }
    std::fflush(out);
}

int RatioReport::runAll(int argc, char **argv, std::vector<Ratio> ratios)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over ends the program with 1
    // before a benchmark runs. A missed target shows only in the printed text, not in the exit
    // code.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReport report(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
