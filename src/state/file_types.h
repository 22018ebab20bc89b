#pragma once

#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

// The one device family whose file extensions carry a dash ("pt") cannot be told by a plain
// model-code-plus-token ending, so its extensions are listed whole.
inline const juce::StringArray presetFileExtensions { ".pt-pst", ".ptpst" };
inline const juce::StringArray soundFileExtensions { ".pt-snd" };

// (device family index, file kind) pairs offered by the computer-side file browser's wildcard;
// file kind 0 is a project, 3 a preset or sound.
inline const std::vector<std::pair<int, int>> browserFileTypes {
    { 0, 3 }, { 0, 0 }, { 1, 3 }, { 1, 0 }, { 2, 3 }, { 6, 0 }, { 5, 3 }, { 5, 0 }, { 3, 0 }, { 3, 3 }, { 4, 0 }, { 4, 3 }, { 7, 0 }, { 7, 3 }, { 9, 3 }, { 9, 0 }, { 10, 3 }, { 10, 0 }
};
