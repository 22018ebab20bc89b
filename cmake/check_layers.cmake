# The layers of src/ and what each may include: a folder may include its own headers and those of
# the folders listed after it, nothing else. Run as a test (ctest -R LayerCheck) or by hand:
#   cmake -DSOURCE_DIR=<repository> -P cmake/check_layers.cmake
# Fails listing every include that breaks the table, every include of testing/ or tests/, every
# include that climbs out with "../", and every folder of src/ the table does not know.
#
# From the bottom up: the log and the guards of outside text (a few files of services/, listed in
# FERRIN_LOG_FILES) serve every layer; the device link carries messages; the device API speaks to one device; the state keeps the
# tree and the registry; the other services (preferences, update check, usage ping, crash reports)
# use the thread helpers and addresses below them; jobs run device work in queues; the widgets (ui)
# sit beneath the explorers and pages; the application stands above all.
cmake_minimum_required(VERSION 3.22)

set(FERRIN_LAYERS
  "log:"
  "device_link: log"
  "device_api: log device_link"
  "state: log device_link device_api"
  "services: log device_link device_api state"
  "jobs: log services device_link device_api state"
  "ui: log services device_link device_api state jobs"
  "explorers: log services device_link device_api state jobs ui"
  "pages: log services device_link device_api state jobs ui explorers"
  "app: log services device_link device_api state jobs ui explorers pages")

# The log, and the guards every layer needs for outside text (valid UTF-8, bounded XML): the files of
# services/ that every layer may include; they include only one another.
set(FERRIN_LOG_FILES
  services/log.h services/juce_string_format.h services/norvane_logger.h services/norvane_logger.cpp
  services/global_preferences_folder.h services/global_preferences_folder.cpp
  services/utf8_text.h services/utf8_text.cpp services/bounded_xml.h services/bounded_xml.cpp services/repeated_line.h)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(known_layers "")
foreach(entry IN LISTS FERRIN_LAYERS)
  string(REGEX MATCH "^([a-z_]+):(.*)$" _ "${entry}")
  set(layer "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" below)
  separate_arguments(below UNIX_COMMAND "${below}")
  list(APPEND known_layers "${layer}")
  set(allowed_${layer} ${layer} ${below})
endforeach()

set(violations "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/src/${folder}")
    continue()
  endif()
  if(NOT folder IN_LIST known_layers)
    list(APPEND violations "src/${folder}/ is no layer of the table in cmake/check_layers.cmake")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    set(source_layer "${folder}")
    string(REGEX REPLACE "^src/" "" source_in_src "${source}")
    if(source_in_src IN_LIST FERRIN_LOG_FILES)
      set(source_layer "log")
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "include[ \t]*[\"<]([^\">]+)[\">]" _ "${line}")
      set(included "${CMAKE_MATCH_1}")
      if(included MATCHES "^\\.\\./" OR included MATCHES "/\\.\\./")
        list(APPEND violations "${source}: ${included} (climbs out of its folder)")
        continue()
      endif()
      if(NOT included MATCHES "/")
        continue() # a header beside it
      endif()
      string(REGEX MATCH "^[^/]+" top "${included}")
      if(included IN_LIST FERRIN_LOG_FILES)
        set(top "log")
      endif()
      if(top STREQUAL "testing" OR top STREQUAL "tests")
        list(APPEND violations "${source}: ${included} (the product never uses ${top}/)")
      elseif(top IN_LIST known_layers AND NOT top IN_LIST allowed_${source_layer})
        list(JOIN allowed_${source_layer} " " allowed)
        list(APPEND violations "${source}: ${included} (${source_layer} may include only ${allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "${count} include(s) break the layers:\n  ${text}")
endif()
message(STATUS "Layers hold: every include of src/ stays within its layer or below")
