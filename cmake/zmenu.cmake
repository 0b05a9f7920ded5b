# zmenu_for_this_system(LIST): drops from LIST the files of the other system.
macro(zmenu_for_this_system list)
  if(WIN32)
    list(FILTER ${list} EXCLUDE REGEX "_posix(_test)?\\.cpp$")
  else()
    list(FILTER ${list} EXCLUDE REGEX "_win(_test)?\\.cpp$")
  endif()
endmacro()

# The source tree as the tests see it: under wine, through its Z: drive.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(ZMENU_TEST_SOURCE_DIR "Z:${CMAKE_SOURCE_DIR}")
else()
  set(ZMENU_TEST_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
endif()

# zmenu_discover_tests(TARGET KIND): registers the GoogleTest cases of TARGET
# with the label KIND (unit: a layer's own code; forms: forms driven through
# the headless application), but for its Golden* cases, which compare a
# screen with its stored picture: those are labelled golden. None needs a
# terminal: a package build runs all three kinds.
function(zmenu_discover_tests target kind)
  set(mode)
  if(CMAKE_CROSSCOMPILING)
    # A cross build lists its tests when ctest runs (under the emulator), not while building.
    set(mode DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${mode} TEST_FILTER "-*.Golden*" PROPERTIES LABELS ${kind})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${mode} TEST_FILTER "*.Golden*" PROPERTIES LABELS golden)
endfunction()

# zmenu_layer(NAME LINKS ... TEST_LINKS ...)
# Builds one static library from the folder's *.cpp files and, when tests are
# on, one test executable from the folder's *_test.cpp files. A file named
# *_posix.cpp or *_posix_test.cpp is built only on POSIX systems, one named
# *_win.cpp or *_win_test.cpp only on Windows. The folder's headers are the
# library's sources too, so that the layer test (tests/layers) knows whose they are.
function(zmenu_layer name)
  cmake_parse_arguments(L "" "" "LINKS;TEST_LINKS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  zmenu_for_this_system(sources)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  foreach(excluded ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources} ${headers})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  if(ZMENU_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    zmenu_for_this_system(tests)
    if(tests)
      add_executable(${name}_test ${tests})
      target_link_libraries(${name}_test PRIVATE ${name} ${L_TEST_LINKS} zmenu_testing GTest::gtest_main GTest::gmock)
      target_compile_definitions(${name}_test PRIVATE ZMENU_SOURCE_DIR="${ZMENU_TEST_SOURCE_DIR}")
      set(kind unit)
      if(zmenu_form_harness IN_LIST L_TEST_LINKS)
        set(kind forms)
      endif()
      zmenu_discover_tests(${name}_test ${kind})
    endif()
  endif()
endfunction()

# zmenu_program_runtime(TARGET): links a program's C++ runtime in when
# ZMENU_STATIC_CXX_RUNTIME asks (never under the sanitizers, whose runtime
# needs the shared one).
function(zmenu_program_runtime target)
  if(ZMENU_STATIC_CXX_RUNTIME AND NOT ZMENU_SANITIZE AND NOT WIN32)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# zmenu_windows_version(TARGET DESCRIPTION [LICENCE]): the version
# information Windows shows in the file's properties, from the project's
# version (a program's unless the target is a library).
function(zmenu_windows_version target description)
  set(ZMENU_RC_LICENCE "MIT licence")
  if(ARGC GREATER 2)
    set(ZMENU_RC_LICENCE "${ARGV2}")
  endif()
  set(ZMENU_RC_DESCRIPTION "${description}")
  set(ZMENU_RC_NAME ${target})
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY")
    set(ZMENU_RC_TYPE VFT_DLL)
    set(ZMENU_RC_FILE ${target}.dll)
  else()
    set(ZMENU_RC_TYPE VFT_APP)
    set(ZMENU_RC_FILE ${target}.exe)
  endif()
  set(ZMENU_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  if(PROJECT_VERSION_PATCH)
    set(ZMENU_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()
