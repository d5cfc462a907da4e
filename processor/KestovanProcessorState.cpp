#include "KestovanProcessor.h"

#include "PluginState.h"
#include "StateText.h"

#include "pattern/ModelXml.h"

namespace kestovan
{
void KestovanProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock lock (modelLock);

    // The saved current pattern always belongs to the saved parameter values.
    auto savedParameters = parameters.copyState();
    adoptRequest (requestFromParameterTree (savedParameters));

    // The model is large; keep it off the host thread's stack.
    const auto model = std::make_unique<ModelState>();
    model->history = history;
    model->rng = rng;

    juce::ValueTree state (pluginState::stateType);
    state.setProperty (pluginState::schema, pluginState::currentSchema, nullptr);
    state.appendChild (savedParameters, nullptr);
    state.appendChild (modelToTree (*model), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void KestovanProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Everything is checked before anything changes; a state is taken whole or not at all.
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > pluginState::maxStateBytes
        || ! isParseableStateText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.hasType (pluginState::stateType)
        || state.getProperty (pluginState::schema).toString() != juce::String (pluginState::currentSchema)
        || state.getNumChildren() != 2)
        return;

    const auto savedParameters = state.getChildWithName (pluginState::parametersType);
    if (! isValidParameterTree (savedParameters, parameters))
        return;

    auto model = std::make_unique<ModelState>();
    if (! modelFromTree (state.getChildWithName (modelXml::modelType), *model))
        return;

    const auto request = requestFromParameterTree (savedParameters);
    const auto cursor = model->history.cursor;
    if (cursor < 0 || model->history.entries[static_cast<std::size_t> (cursor)].request != request)
        return;

    const juce::ScopedLock lock (modelLock);
    parameters.replaceState (savedParameters.createCopy());
    history = model->history;
    currentRequest = request;
    rng = model->rng;
    // A trigger saved high must fall and rise again before it rolls.
    lastRollTrigger = parameterCache.isOn (parameterIndex::rollTrigger);
    publishCurrentPattern();
    notify();
}
} // namespace kestovan
