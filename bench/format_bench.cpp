// Cost of the formats run for every receipt line: the amount column and the
// page number, and the issue date.
#include <benchmark/benchmark.h>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "format/dates.h"
#include "format/number_format.h"

namespace {

void BM_FormatNumber(benchmark::State& state) {
    double value = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumber("ZZ,ZZZ,ZZ9.99", value));
        value = value < 1e6 ? value * 1.37 : 1;
    }
}
BENCHMARK(BM_FormatNumber);

void BM_FormatNumberPage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FormatNumber("PANTALLA ZZZ9", 12));
}
BENCHMARK(BM_FormatNumberPage);

// An exact half of a cent takes the slow, exactly rounded path.
void BM_FormatNumberHalf(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FormatNumber("ZZ,ZZZ,ZZ9.99", 1234.125));
}
BENCHMARK(BM_FormatNumberHalf);

void BM_FormatAmount(benchmark::State& state, const char* currency) {
    CurrencyCurrent = currency;
    double amount = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatAmount("ZZ,ZZZ,ZZ9", amount));
        amount = amount < 1e8 ? amount * 3 + 7 : 1;
    }
    CurrencyCurrent = "E";
}
BENCHMARK_CAPTURE(BM_FormatAmount, euros, "E");
BENCHMARK_CAPTURE(BM_FormatAmount, pesetas, "P");

void BM_FormatDateShort(benchmark::State& state) {
    const Text date = PackDigits("20010405");
    for (auto _ : state) benchmark::DoNotOptimize(FormatDate(date, 0, "dma"));
}
BENCHMARK(BM_FormatDateShort);

}  // namespace

BENCHMARK_MAIN();
