#pragma once

#include "editor/QoPluginAudioProcessorEditor.h"
#include "processor/QoPluginAudioProcessor.h"

#include <memory>

namespace test
{
/** An editor opened the way a host opens it, closed the way a host closes it. */
struct OpenEditor
{
    explicit OpenEditor (QoPluginAudioProcessor& p) : processor (p), editor (p.createEditorIfNeeded()) {}

    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    QoPluginAudioProcessorEditor& get() { return dynamic_cast<QoPluginAudioProcessorEditor&> (*editor); }

    QoPluginAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace test
