#pragma once

// The figures a benchmark program exists for, printed by the program itself
// under Google Benchmark's table: ratios of two benchmarks' real times measured
// in the same run, counters that already are ratios, and times per iteration
// that have a limit of their own, each against its target.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReport : public benchmark::ConsoleReporter
{
public:
    struct Ratio
    {
        std::string label;
        std::string numerator;   // benchmark name as the table shows it, e.g. "BM_A/real_time"
        std::string denominator; // empty: numerator's counter `counter` is the ratio
        std::string counter;
        double target = 0; // at most this; 0: none
        // Not a ratio: the numerator's own time per iteration in milliseconds
        // (denominator and counter empty), its real or its CPU time.
        enum class Time { None, RealMs, CpuMs } time = Time::None;
    };

    explicit RatioReport(std::vector<Ratio> ratios);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    // Runs the benchmarks the command line selects with this report; a ratio
    // whose benchmarks were left out shows as not measured.
    static int runAll(int argc, char **argv, std::vector<Ratio> ratios);

private:
    struct Result
    {
        double seconds = 0;    // real time per iteration
        double cpuSeconds = 0; // CPU time per iteration
        std::map<std::string, double> counters;
    };

    std::vector<Ratio> m_ratios;
    std::map<std::string, Result> m_results; // by benchmark name
};
