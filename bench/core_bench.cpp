// ns per call of the core's conversions, and the standard library's text conversions on the same
// inputs as the baselines of our two text operations.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/data_types.h"
#include "core/field_text.h"

namespace {

constexpr std::size_t kInputs = 4096;  // a power of two, so the index wraps with a mask

// Finite doubles of all magnitudes: random bit patterns.
const std::vector<double>& Doubles() {
    // Built once, on the first call, from a fixed seed, so every run times the same 4096 values;
    // patterns with an all-ones exponent (infinities and NaNs) are drawn again until the vector is
    // full.
    static const std::vector<double> values = [] {
        std::mt19937_64 random(1);
        std::vector<double> v;
        while (v.size() < kInputs) {
            const double d = std::bit_cast<double>(random());
            if (std::isfinite(d)) {
                v.push_back(d);
            }
        }
        return v;
    }();
    return values;
}

// The value texts that the window would show for them.
const std::vector<std::string>& Texts() {
    // Text i is ValueToText of double i, so BM_TextToValue and BM_FromChars parse exactly the same
    // strings.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (double d : Doubles()) {
            t.push_back(core::ValueToText(d));
        }
        return t;
    }();
    return texts;
}

const std::vector<core::TCodeBytes>& Codes() {
    static const std::vector<core::TCodeBytes> codes = [] {
        std::mt19937 random(2);
        std::vector<core::TCodeBytes> c;
        while (c.size() < kInputs) {
            const auto p = static_cast<std::uint32_t>(random());
            // The mask keeps the exponent and the top fraction bit; a match means all-ones
            // exponent with that bit clear, and the nonzero low bits exclude infinity: 0x7F800001
            // is skipped, while 0x7FC00001 and 0x7F800000 are kept.
            const bool signallingNaN = (p & 0x7FC00000) == 0x7F800000 && (p & 0x3FFFFF) != 0;
            if (!signallingNaN) {
                // Most significant byte first: p = 0x4049999A gives {0x40, 0x49, 0x99, 0x9A}.
                c.push_back({static_cast<std::uint8_t>(p >> 24), static_cast<std::uint8_t>(p >> 16),
                             static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
            }
        }
        return c;
    }();
    return codes;
}

void BM_CombineBytes(benchmark::State& state) {
    const auto& codes = Codes();
    std::size_t i = 0;
    for (auto _ : state) {
        // The unmasked counter rotates the type on each call, while the mask keeps the code index
        // below kInputs.
        const auto type = static_cast<core::TDataType>(i % core::kDataTypeCount);
        benchmark::DoNotOptimize(core::CombineBytes(type, codes[i++ & (kInputs - 1)]));
    }
}

void BM_SplitValue(benchmark::State& state) {
    // Values that every type can split: the decoded codes.
    std::vector<std::pair<core::TDataType, double>> inputs;
    // Built before the timed loop, so decoding costs nothing in the measurement; type and code are
    // paired by the same index i.
    for (std::size_t i = 0; i < kInputs; ++i) {
        const auto type = static_cast<core::TDataType>(i % core::kDataTypeCount);
        inputs.emplace_back(type, core::CombineBytes(type, Codes()[i]));
    }
    core::TCodeBytes bytes{};
    std::size_t i = 0;
    for (auto _ : state) {
        // A reference into inputs, so no pair is copied per iteration.
        const auto& [type, value] = inputs[i++ & (kInputs - 1)];
        core::SplitValue(type, value, bytes);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ValueToText(benchmark::State& state) {
    const auto& values = Doubles();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::ValueToText(values[i++ & (kInputs - 1)]));
    }
}

void BM_ToChars17(benchmark::State& state) {
    const auto& values = Doubles();
    // Scientific with 17 significant digits takes at most 24 characters (sign, 17 digits, point,
    // 'e', exponent sign, three exponent digits), so 32 always suffices.
    char buffer[32];
    std::size_t i = 0;
    for (auto _ : state) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & (kInputs - 1)],
                                     std::chars_format::scientific, 17);
        benchmark::DoNotOptimize(r.ptr);
        // Makes the characters written into buffer count as used, so the conversion is not
        // dropped.
        benchmark::ClobberMemory();
    }
}

void BM_TextToValue(benchmark::State& state) {
    const auto& texts = Texts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::TextToValue(texts[i++ & (kInputs - 1)]));
    }
}

void BM_FromChars(benchmark::State& state) {
    const auto& texts = Texts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& t = texts[i++ & (kInputs - 1)];
        // Reset on each call; the from_chars result is not checked, only the parsed value is kept
        // alive.
        double value = 0;
        std::from_chars(t.data(), t.data() + t.size(), value);
        benchmark::DoNotOptimize(value);
    }
}

BENCHMARK(BM_CombineBytes);
BENCHMARK(BM_SplitValue);
BENCHMARK(BM_ValueToText);
BENCHMARK(BM_ToChars17);
BENCHMARK(BM_TextToValue);
BENCHMARK(BM_FromChars);

// Prints as usual and keeps each benchmark's time per call for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only iteration runs are stored, not aggregates; with repetitions, a later run of the same
    // function overwrites an earlier one in times_.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Missing either time, for instance when a filter left one benchmark out, prints nothing.
    // Example: 90 ns over 50 ns is 1.80x, met against a target of 2.0.
    void PrintRatio(const char* ours, const char* baseline, double target) const {
        const auto a = times_.find(ours);
        const auto b = times_.find(baseline);
        if (a == times_.end() || b == times_.end()) {
            return;
        }
        const double ratio = a->second / b->second;
        std::printf("%-16s / %-14s = %.2fx (target at most %.1fx: %s)\n", ours, baseline, ratio,
                    target, ratio <= target ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Fills times_ through ReportRuns, so it must come before either PrintRatio.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("BM_ValueToText", "BM_ToChars17", 2.0);
    reporter.PrintRatio("BM_TextToValue", "BM_FromChars", 2.0);
    benchmark::Shutdown();
    return 0;
}
