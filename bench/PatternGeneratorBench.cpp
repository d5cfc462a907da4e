#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
// One 8-bar Acid pattern; the argument is the feel (2 Balanced, 4 Rolling: 128 notes, the most there can be).
void generateEightBarAcidPattern (benchmark::State& state)
{
    const kestovan::GenerationSettings settings {
        9, 1, kestovan::familyAcid, static_cast<int> (state.range (0)), 8, 0
    };
    std::uint32_t variation = 1;

    for (auto _ : state)
    {
        auto pattern = kestovan::generatePattern (settings, { 12345, variation++ });
        benchmark::DoNotOptimize (pattern);
    }
}
BENCHMARK (generateEightBarAcidPattern)->Arg (2)->Arg (4);
} // namespace
