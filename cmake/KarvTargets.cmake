# Shared build rules: warnings, sanitizers and the conventions that let each
# folder grow by adding files (sources are collected by glob).

add_library(karv_options INTERFACE)
target_compile_options(karv_options INTERFACE -Wall -Wextra)
if(KARV_SANITIZE STREQUAL "thread")
  target_compile_options(karv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -O1)
  target_link_options(karv_options INTERFACE -fsanitize=thread)
elseif(KARV_SANITIZE)
  target_compile_options(karv_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  target_link_options(karv_options INTERFACE -fsanitize=address,undefined)
endif()
if(KARV_FUZZ)
  # Coverage for libFuzzer in everything the fuzz targets reach.
  target_compile_options(karv_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

set(CMAKE_AUTOMOC ON)

# Unity builds: the sources of a target are compiled a few at a time in one
# translation unit, which saves parsing the same headers again and again.
# Names in anonymous namespaces must therefore be unique within a target; a
# file that cannot share its unit sets SKIP_UNITY_BUILD_INCLUSION.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# karv_sources(<var> <dir>): every .cpp/.h under dir, except those of a
# subfolder that builds a target of its own (has a CMakeLists.txt).
function(karv_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(sub ${list_file} DIRECTORY)
    list(FILTER found EXCLUDE REGEX "^${sub}/")
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# karv_library(<name> SHARED|STATIC LINKS <targets...>)
function(karv_library name kind)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  karv_sources(src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT src)
    set(src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} ${kind} ${src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE karv_options)
  if(kind STREQUAL "STATIC")
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()

# karv_program(<name> [STOP_SIGNALS_FIRST] LINKS <targets...>): main.cpp becomes
# the executable; every other source of the folder goes into the static library
# <name>_core, which the tests link as well.
# STOP_SIGNALS_FIRST, for a program that an operator's session ends: the
# executable is a launcher that links nothing but the stop signals' catcher
# (and a sanitizer build's runtime, which has to come first anyway). It
# catches them, then loads main.cpp, whose KarvProgramMain stands in for main,
# with everything under it from lib<name>.so beside it. Loading Qt, FFmpeg
# and the rest takes a good part of a second, during which a stop signal
# would otherwise kill the process.
function(karv_program name)
  cmake_parse_arguments(ARG "STOP_SIGNALS_FIRST" "" "LINKS" ${ARGN})
  karv_sources(src ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER src EXCLUDE REGEX "/main\\.cpp$")
  if(NOT src)
    set(src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name}_core STATIC ${src})
  set_target_properties(${name}_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC ${ARG_LINKS} PRIVATE karv_options)
  if(ARG_STOP_SIGNALS_FIRST)
    add_library(${name}_program SHARED ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    set_target_properties(${name}_program PROPERTIES OUTPUT_NAME ${name})
    target_link_libraries(${name}_program PRIVATE ${name}_core karv_options)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/platform/launcher/launcher.cpp)
    target_compile_definitions(${name} PRIVATE KARV_PROGRAM_LIBRARY="lib${name}.so")
    target_link_libraries(${name} PRIVATE karv_stop_signals ${CMAKE_DL_LIBS} karv_options)
    add_dependencies(${name} ${name}_program)
  else()
    add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${name} PRIVATE ${name}_core karv_options)
  endif()
endfunction()

# karv_program_data_file(<output>): marks a generated file of the program folder
# (its add_custom_command lives next to its generator).
function(karv_program_data_file output)
  set_property(GLOBAL APPEND PROPERTY KARV_PROGRAM_DATA ${output})
  # A custom command's rule is only generated in a folder where a target uses
  # its output; this target, in the generator's folder, provides it for
  # karv_program_data in tools/.
  file(RELATIVE_PATH rel ${KARV_PROGRAM_DIR} ${output})
  string(MAKE_C_IDENTIFIER "karv_data_${rel}" target)
  add_custom_target(${target} DEPENDS ${output})
endfunction()
