# Helpers shared by every folder of the tree.

# Warnings of the project's own code (errors unless KBX_WERROR is off).
function(kbx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
                                           $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Wimplicit-fallthrough)
  if(KBX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KBX_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch every source but the first reads as a header to g++, which then warns of a class of a named
    # namespace that holds a type of that source's anonymous namespace; each is still used by one source only.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12's -O3 (the Release build) raises these falsely inside std::string and std::vector (GCC bug 105329
    # and its kin): there they stay warnings; every other warning stays an error.
    target_compile_options(${target} PRIVATE
                           $<$<CONFIG:Release>:-Wno-error=restrict -Wno-error=stringop-overflow
                           -Wno-error=array-bounds>)
  endif()
  if(KBX_SANITIZE)
    # g++ 12 reports false "maybe uninitialized" warnings inside the standard library under the sanitizers.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# Test and benchmark programs: g++ 12 at -O3 reports false overlaps and overreads inside std::string and
# std::vector comparisons (GCC bug 105329 and its kin). There they stay warnings; the system's own code keeps
# them as errors and is written around them.
function(kbx_test_warnings target)
  kbx_warnings(${target})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=stringop-overread
                                             -Wno-error=stringop-overflow)
  endif()
endfunction()

# Test and benchmark programs in the optimised test build: their own code is compiled at -O1, which costs a
# fifth less than -O2 and leaves what they test (the libraries and programs of the tree) as optimised as it is
# shipped; larger batches in a unity build, as each of their sources starts with the same heavy headers
# (GoogleTest, GoogleMock, Qt). The benchmarks' figures come from a Release build, where this does not apply.
function(kbx_test_build target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${KBX_TEST_UNITY_BATCH})
endfunction()

# kbx_library(name STATIC|SHARED|MODULE SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Include paths: the folder itself, and the source root so that headers are reached as "platform/x/Y.h".
# Shared libraries and modules export only their entry points: a layer's public header encloses its
# declarations in "#pragma GCC visibility push(default)" ... "pop"; C entry points are marked one by one.
function(kbx_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  kbx_warnings(${name})
  if(kind STREQUAL "SHARED" OR kind STREQUAL "MODULE")
    set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# kbx_version_record(target): the project's version as the target's version record (see
# platform/module/FileVersionRecord.h), for a module or program the Utility page or the support archive lists.
function(kbx_version_record target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/module/FileVersionRecord.cpp)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/module/FileVersionRecord.cpp TARGET_DIRECTORY ${target}
               APPEND PROPERTY COMPILE_DEFINITIONS KBX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
               KBX_VERSION_MINOR=${PROJECT_VERSION_MINOR} KBX_VERSION_PATCH=${PROJECT_VERSION_PATCH})
endfunction()

# kbx_program(name SOURCES ... [LIBS ...]). KBX_PROJECT_VERSION is the version text that --version prints.
function(kbx_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_definitions(${name} PRIVATE KBX_PROJECT_VERSION="${PROJECT_VERSION}")
  kbx_warnings(${name})
endfunction()

# kbx_gtest(name SOURCES ... [LIBS ...]): one GoogleTest program, its cases registered with ctest, each run
# in a network of its own with everything it starts ended when it ends.
function(kbx_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} kbx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  kbx_test_warnings(${name})
  kbx_test_build(${name})
  # Each run goes through the isolating launcher (tests/support/IsolatedTest.cpp); CMake before 3.28 takes it
  # as the emulator, later ones as the test launcher.
  set(launcher ${CMAKE_BINARY_DIR}/bin/kbx_isolated_test)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${launcher} TEST_LAUNCHER ${launcher})
  add_dependencies(${name} kbx_isolated_test)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "KBX_ROOT=${CMAKE_BINARY_DIR}/test-root")
endfunction()

# kbx_benchmark(name SOURCES ... [LIBS ...]): one Google Benchmark program (not run by ctest; the target
# "benchmarks" builds them all).
function(kbx_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  kbx_test_warnings(${name})
  kbx_test_build(${name})
  set_property(GLOBAL APPEND PROPERTY KBX_BENCHMARKS ${name})
endfunction()

# kbx_unity_prepare_all(dir): every target defined in dir and below it gets the code each source of a batch is
# preceded by in a unity build, and the sources of cmake/UnityAlone.cmake compile alone.
function(kbx_unity_prepare_all dir)
  if(dir STREQUAL CMAKE_SOURCE_DIR)
    include(UnityAlone)
    list(TRANSFORM KBX_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
  endif()
  if(KBX_UNITY_ALONE)
    set_property(SOURCE ${KBX_UNITY_ALONE} DIRECTORY ${dir} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      set_property(TARGET ${target} PROPERTY UNITY_BUILD_CODE_BEFORE_INCLUDE "#undef KBX_LOG_SOURCE")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kbx_unity_prepare_all(${sub})
  endforeach()
endfunction()

# kbx_load_on_first_use(target DEFINE name LIBRARY file [INCLUDES dir...]): target loads the shared library
# file when it first needs it (platform/module/SystemLibrary.h) instead of linking it: it gets the library's
# headers and the macro name set to the library's soname (its DT_SONAME, the name the dynamic loader looks
# up), and links only the module layer.
function(kbx_load_on_first_use target)
  cmake_parse_arguments(A "" "DEFINE;LIBRARY" "INCLUDES" ${ARGN})
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${A_LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "${A_LIBRARY} names no soname (objdump -p)")
  endif()
  target_compile_definitions(${target} PRIVATE ${A_DEFINE}="${CMAKE_MATCH_1}")
  if(A_INCLUDES)
    target_include_directories(${target} SYSTEM PRIVATE ${A_INCLUDES})
  endif()
  target_link_libraries(${target} PRIVATE kbxplat_module)
endfunction()
