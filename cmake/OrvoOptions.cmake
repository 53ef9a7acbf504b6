# Compiler settings shared by every target of the project.
add_library(orvo_warnings INTERFACE)
target_compile_options(orvo_warnings INTERFACE -Wall -Wextra)
if(ORVO_WERROR)
  target_compile_options(orvo_warnings INTERFACE -Werror)
endif()
# g++ 12 reports -Wrestrict falsely inside libstdc++'s basic_string when
# optimising (GCC bug 105329); the warning says nothing about our code there.
target_compile_options(orvo_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# Platform classes register in the class table when their library loads, and many
# consumers reach them only by class identifier: keep every linked library.
add_link_options("LINKER:--no-as-needed")

if(ORVO_SANITIZE AND ORVO_SANITIZE_THREAD)
  message(FATAL_ERROR "ORVO_SANITIZE and ORVO_SANITIZE_THREAD cannot be combined")
endif()
if(ORVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVO_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Every library of the fuzz tree reports its coverage to libFuzzer, which only
# the fuzz targets link (tests/fuzz).
if(ORVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVO_FUZZ needs clang, whose libFuzzer the targets link")
  endif()
  if(ORVO_SANITIZE_THREAD)
    message(FATAL_ERROR "ORVO_FUZZ brings AddressSanitizer and cannot take ORVO_SANITIZE_THREAD")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# orvo_platform_library(<name> SOURCES ... [DEPS ...]): one shared library of a
# platform/ folder; process-wide state lives in exactly one of them.
function(orvo_platform_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()  # a folder whose sources are not written yet
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE orvo_warnings)
  # Nothing replaces a platform library's functions from outside it, so its
  # calls to its own exported functions may be bound and inlined at build time
  # (a VARIANT copy calls its type check directly, not through the PLT).
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
endfunction()

# orvo_test(<name> SOURCES ... DEPS ...): one GoogleTest executable per area.
function(orvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                                        orvo_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# orvo_bench(<name> SOURCES ... DEPS ...): one Google Benchmark program.
function(orvo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark orvo_warnings)
endfunction()

# Adds each listed subdirectory that has a CMakeLists.txt, so folders join the
# build as they are written.
function(orvo_add_existing)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
