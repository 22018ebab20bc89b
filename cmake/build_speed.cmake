# Settings that only make the build faster; what is built and how it behaves stay the same.

# A clean build links some fifty executables (tests, tools, benchmarks), mostly debug information:
# lld links each about three times faster than the default linker (scripts/build installs it).
find_program(FERRIN_LLD ld.lld)
if(FERRIN_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Line tables only: enough for a backtrace with files and lines (a sanitizer's report, a crash in
# the debugger), without the types and variables that make up most of the debug information.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(FERRIN_LINE_TABLES -gline-tables-only)
else()
  set(FERRIN_LINE_TABLES -g1)
endif()
# Tests and their support are compiled with line tables only: full debug information makes their
# batches (templates of GoogleTest and the framework, instantiated per test) about 40 % slower to
# compile and their executables slower to link. The product keeps its full debug information.
add_library(ferrin_test_code INTERFACE)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  target_compile_options(ferrin_test_code INTERFACE ${FERRIN_LINE_TABLES})
endif()

# With clang, the test executables share one precompiled header of the framework and GoogleTest,
# which every batch of them would otherwise parse again (a third of a batch's time). It is compiled
# once, by a target of its own with the same flags as theirs, which defines nothing of its own
# (clang refuses a header whose macros differ from the compiling target's). gcc gains little from
# it, its precompiled headers being a few hundred megabytes to load per batch.
function(ferrin_share_test_precompiled_header target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT TARGET ferrin_test_pch)
    add_library(ferrin_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/precompiled_header.cpp)
    target_link_libraries(ferrin_test_pch PRIVATE ferrin_test_main ferrin_test_code ferrin_warnings)
    # Compiled as a part of an executable, as the tests are (clang checks that the modes agree).
    set_target_properties(ferrin_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(ferrin_test_pch PRIVATE -fPIE)
    target_precompile_headers(ferrin_test_pch PRIVATE
      <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>
      <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h>
      <juce_audio_basics/juce_audio_basics.h> <juce_audio_devices/juce_audio_devices.h>
      <juce_audio_formats/juce_audio_formats.h> <spdlog/spdlog.h> <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM ferrin_test_pch)
endfunction()
