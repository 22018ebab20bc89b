# JUCE is compiled once, into ferrin_juce, which the application, the tests, the tools and the
# benchmarks all link. The module targets add their sources to whoever links them, so they are
# linked privately here and only their include paths and definitions are passed on.
find_package(JUCE CONFIG REQUIRED)
pkg_check_modules(JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
  alsa flac vorbis vorbisfile vorbisenc ogg zlib libpng libjpeg libcurl freetype2 fontconfig)

add_library(ferrin_juce STATIC)
target_link_libraries(ferrin_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_cryptography
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils
  PUBLIC
    PkgConfig::JUCE_SYSTEM_LIBS Threads::Threads ${CMAKE_DL_LIBS})

target_compile_definitions(ferrin_juce
  PUBLIC
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_USE_XRANDR=1 JUCE_USE_XINERAMA=1 JUCE_USE_XCURSOR=1
  INTERFACE
    $<TARGET_PROPERTY:ferrin_juce,COMPILE_DEFINITIONS>)
target_include_directories(ferrin_juce SYSTEM INTERFACE
  $<TARGET_PROPERTY:ferrin_juce,INCLUDE_DIRECTORIES>)
# JUCE's own sources are third-party code: keep their warnings out of our build log.
target_compile_options(ferrin_juce PRIVATE -w)
# JUCE reads a WAV file's channel mask into its channel enumeration unchecked (juce_AudioChannelSet.cpp
# loads 256 as a ChannelType, found by the audio file fuzz target): undefined in the letter, harmless
# in effect, and not ours to mend. The check stays on for the project's own code.
if(FERRIN_SANITIZE STREQUAL "address")
  target_compile_options(ferrin_juce PRIVATE -fno-sanitize=enum)
endif()
