/*
 * Measures how long a full ModelState takes to become a tree or XML text and to be read back, at
 * two feels. The write benchmarks convert the state in each iteration, while the read benchmarks
 * convert it once beforehand and time only the way back. Each read benchmark first tries its input
 * outside the loop and reports an error on rejection, so that a quick refusal does not pass for a
 * loading time.
 */
#include "pattern/ModelXml.h"
#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A full history of 8-bar Acid patterns; the argument is the feel (2 Balanced, 4 Rolling, the densest).
std::unique_ptr<kestovan::ModelState> fullModel (const benchmark::State& state)
{
    const kestovan::GenerationSettings settings {
        9, 1, kestovan::familyAcid, static_cast<int> (state.range (0)), 8, 0
    };

    auto model = std::make_unique<kestovan::ModelState>();
    // The first seed stays fixed and the second counts up from 0, so the entries come from
    // different seeds and each run builds the same history.
    for (std::uint32_t i = 0; i < kestovan::historySize; ++i)
        model->history.push (kestovan::generatePattern (settings, { 12345, i }));
    model->rng = { 0xda64be37bd9d5dc5ULL, 75 };
    return model;
}

juce::String toXmlText (const juce::ValueTree& tree)
{
    return tree.createXml()->toString();
}

// The text must be well-formed XML: parseXML returns null otherwise, and the result is
// dereferenced. Here it comes from toXmlText.
juce::ValueTree fromXmlText (const juce::String& text)
{
    const auto xml = juce::parseXML (text);
    return juce::ValueTree::fromXml (*xml);
}

void writeModelTree (benchmark::State& state)
{
    const auto model = fullModel (state);

    for (auto _ : state)
    {
        // The tree is local to the iteration, so freeing it is part of the measured time.
        auto tree = kestovan::modelToTree (*model);
        benchmark::DoNotOptimize (tree);
    }
}
BENCHMARK (writeModelTree)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);

void readModelTree (benchmark::State& state)
{
    const auto tree = kestovan::modelToTree (*fullModel (state));
    auto loaded = std::make_unique<kestovan::ModelState>();
    if (! kestovan::modelFromTree (tree, *loaded))
        state.SkipWithError ("the model was rejected");

    for (auto _ : state)
    {
        const bool accepted = kestovan::modelFromTree (tree, *loaded);
        benchmark::DoNotOptimize (accepted);
    }
}
BENCHMARK (readModelTree)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);

// What saving costs: the tree, its XML element and the text.
void writeModelXmlText (benchmark::State& state)
{
    const auto model = fullModel (state);
    std::size_t bytes = 0;

    for (auto _ : state)
    {
        const auto text = toXmlText (kestovan::modelToTree (*model));
        // Each iteration writes the same model, so keeping the last size is enough.
        bytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (text);
    }
    state.counters["bytes"] = static_cast<double> (bytes);
}
BENCHMARK (writeModelXmlText)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);

// What loading costs: parsing the text, the tree and the strict read.
void readModelXmlText (benchmark::State& state)
{
    const auto text = toXmlText (kestovan::modelToTree (*fullModel (state)));
    auto loaded = std::make_unique<kestovan::ModelState>();
    if (! kestovan::modelFromTree (fromXmlText (text), *loaded))
        state.SkipWithError ("the model was rejected");

    for (auto _ : state)
    {
        const bool accepted = kestovan::modelFromTree (fromXmlText (text), *loaded);
        benchmark::DoNotOptimize (accepted);
    }
}
BENCHMARK (readModelXmlText)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);
} // namespace
