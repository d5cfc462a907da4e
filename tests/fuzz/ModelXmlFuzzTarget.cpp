// Hands the model and pattern readers arbitrary XML text, read into a tree as a state load reads it.
// A reader refuses without touching the caller's model, or accepts something that keeps every
// invariant and reads back unchanged from what the writers make of it.
#include "FuzzCheck.h"
#include "ModelChecks.h"
#include "StateTextInput.h"

#include "pattern/ModelXml.h"
#include "pattern/PatternGenerator.h"

#include <memory>

namespace kestovan
{
namespace
{
    // What the caller held before a read: two generated patterns and a moved-on generator.
    std::unique_ptr<ModelState> callersModel()
    {
        auto model = std::make_unique<ModelState>();
        model->history.push (generatePattern ({ 4, 2, 1, 3, 4, -1 }, { 7, 8 }));
        model->history.push (generatePattern ({}, {}));
        model->rng = { 0x1234, 0x75 };
        return model;
    }

    void checkModelReader (const juce::ValueTree& tree)
    {
        static const auto before = callersModel();
        const auto model = callersModel();

        if (! modelFromTree (tree, *model))
        {
            fuzzCheck (sameModel (*model, *before), "a refused model leaves the caller's model untouched");
            return;
        }

        fuzzCheck (isSoundLoadedModel (*model), "an accepted model keeps every pattern invariant");
        const auto again = std::make_unique<ModelState>();
        fuzzCheck (modelFromTree (modelToTree (*model), *again) && sameModel (*again, *model),
                   "an accepted model reads back unchanged from its written tree");
    }

    void checkPatternReader (const juce::ValueTree& tree)
    {
        Pattern pattern;
        if (! patternFromTree (tree, pattern))
            return;

        fuzzCheck (isSoundLoadedPattern (pattern), "an accepted pattern keeps every invariant");
        Pattern again;
        fuzzCheck (patternFromTree (patternToTree (pattern), again) && again == pattern,
                   "an accepted pattern reads back unchanged from its written tree");
    }
} // namespace
} // namespace kestovan

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace kestovan;

    checkTreeAndChildren (data, size,
                          [] (const juce::ValueTree& tree)
                          {
                              checkModelReader (tree);
                              checkPatternReader (tree);
                          });
    return 0;
}
