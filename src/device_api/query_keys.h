#pragma once

#include <string>

// Keys of the device query command; each constant is its text with dots as underscores.
// Only the stereo-support and chunk-size keys are ever sent.
namespace IDs
{
inline const std::string sample_file_interleaved_stereo_support { "sample_file.interleaved_stereo_support" };
inline const std::string sample_file_mono_support { "sample_file.mono_support" };
inline const std::string sample_file_sample_rates { "sample_file.sample_rates" };
inline const std::string export_file_extension_swap { "export.file_extension_swap" };
inline const std::string export_preferred_project_file_extension { "export.preferred_project_file_extension" };
inline const std::string export_preferred_kit_file_extension { "export.preferred_kit_file_extension" };
inline const std::string export_preferred_preset_file_extension { "export.preferred_preset_file_extension" };
inline const std::string midi_sysex_size_max { "midi.sysex_size_max" };
inline const std::string midi_rpc_file_chunk_size_max { "midi.rpc_file_chunk_size_max" };
} // namespace IDs
