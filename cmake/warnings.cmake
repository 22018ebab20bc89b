# Warnings for the project's own code: every target of src, testing, tests, tools, bench and fuzz
# links ferrin_warnings. JUCE's sources (ferrin_juce) do not; its headers and those of the other
# libraries come in as system headers, so that their warnings stay out of the log.
add_library(ferrin_warnings INTERFACE)
target_compile_options(ferrin_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
  -Wmissing-declarations -Wcast-qual -Wundef)
# In a batched build each source is an included file, for which gcc warns that a test derives from
# a fixture in the anonymous namespace; the batch is still compiled as one unit, so nothing leaks.
target_compile_options(ferrin_warnings INTERFACE
  $<$<AND:$<BOOL:${FERRIN_UNITY_BUILD}>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
