// The airspace filter on large catalogues, up to what fits in the catalogue size limit:
// every name distinct, and every region given many dates.
#include "update/catalogues/AirspaceList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A valid date, later for a larger Index.
std::string Date(int Index) {
    const auto two = [](int Value) { return (Value < 10 ? "0" : "") + std::to_string(Value); };
    return std::to_string(2000 + Index / 336) + "-" + two(1 + Index / 28 % 12) + "-" +
           two(1 + Index % 28);
}

void DistinctRegions(benchmark::State& State) {
    std::vector<std::string> catalogue;
    for (int i = 0; i < State.range(0); ++i)
        catalogue.push_back("Region" + std::to_string(i) + "_" + Date(i % 5000) + ".cub");
    for (auto _ : State) {
        std::vector<std::string> list = catalogue;
        pelto::FilterAirspaceList(list);
        benchmark::DoNotOptimize(list.data());
    }
    State.SetComplexityN(State.range(0));
}

void ManyDatesPerRegion(benchmark::State& State) {
    std::vector<std::string> catalogue;
    for (int i = 0; i < State.range(0); ++i)
        catalogue.push_back("Region" + std::to_string(i % 100) + "_" + Date(i / 100) + ".cub");
    for (auto _ : State) {
        std::vector<std::string> list = catalogue;
        pelto::FilterAirspaceList(list);
        benchmark::DoNotOptimize(list.data());
    }
    State.SetComplexityN(State.range(0));
}

BENCHMARK(DistinctRegions)
    ->RangeMultiplier(5)
    ->Range(5000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(ManyDatesPerRegion)
    ->RangeMultiplier(5)
    ->Range(5000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
