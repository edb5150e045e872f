// The cost of one cell's number text: every value of a column is formatted
// once while the table is filled.
#include "common/number_text.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <random>
#include <vector>

namespace {

std::vector<double> Values(int kind) {
  std::mt19937_64 random(42);
  std::vector<double> values(1 << 16);
  for (double& v : values) {
    switch (kind) {
      case 0: v = static_cast<double>(random() % 1000000) / 1000000.0; break;  // measured values, 6 places
      case 1: v = static_cast<double>(random() % 100000); break;               // whole numbers
      default: v = std::uniform_real_distribution<double>(0, 1)(random); break;  // full 17-digit doubles
    }
  }
  return values;
}

void AppendNumberText(benchmark::State& state) {
  const std::vector<double> values = Values(static_cast<int>(state.range(0)));
  QString out;
  size_t i = 0;
  for (auto _ : state) {
    out.resize(0);  // keeps the capacity: the formatting alone is timed
    tabulon::common::AppendNumberText(out, values[i++ & (values.size() - 1)], u',');
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AppendNumberText)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
