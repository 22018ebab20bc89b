# Sanitizers apply to everything, JUCE included, so that no uninstrumented code hides a race or a bad access.
# A sanitizer build only runs tests: its reports need function names and lines (inlined frames
# included), which line tables give at a fraction of the compile and link time of full debug info.
if(FERRIN_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer ${FERRIN_LINE_TABLES})
  add_link_options(-fsanitize=thread)
elseif(FERRIN_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    ${FERRIN_LINE_TABLES})
  add_link_options(-fsanitize=address,undefined)
elseif(NOT FERRIN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "FERRIN_SANITIZE must be empty, 'thread' or 'address'")
endif()
if(FERRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FERRIN_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
