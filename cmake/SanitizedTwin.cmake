# The test command runs every test twice: against the program as built, and
# against the same program built with AddressSanitizer and UndefinedBehavior-
# Sanitizer, any report failing the test. Both builds live in one tree: the
# program's own libraries are compiled once each way, the test cases once
# only (they are what takes longest to compile, and their own code is not
# what the sanitizers are there to check) and linked into two test programs.

option(BARRAS_SANITIZED_TWIN "Also build the program and its tests with ASan and UBSan" OFF)

set(BARRAS_SANITIZER_FLAGS
  -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# Calls `definer` (a function taking the suffix of the target names it
# defines) for the program as built and, in a tree with the twin, again
# with "_sanitized".
function(barras_variants definer)
  cmake_language(CALL ${definer} "")
  if(BARRAS_SANITIZED_TWIN)
    cmake_language(CALL ${definer} "_sanitized")
  endif()
endfunction()

# Builds `target` of the "_sanitized" variant with the sanitizers, with line
# tables for their reports; whatever links it is linked with their runtime.
# Unoptimised: -O1 would make the sanitized program faster, but the tests'
# time is the database's, and -O1 takes longer to compile.
function(barras_sanitize_variant target suffix)
  if(NOT suffix STREQUAL "_sanitized")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${BARRAS_SANITIZER_FLAGS} -O0 -g1)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE ${BARRAS_SANITIZER_FLAGS})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
  else()
    target_link_options(${target} INTERFACE ${BARRAS_SANITIZER_FLAGS})
  endif()
endfunction()
