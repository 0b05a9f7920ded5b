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

# zmenu_layer(NAME LINKS ... TEST_LINKS ...)
# Builds one static library from the folder's *.cpp files and, when tests are
# on, one test executable from the folder's *_test.cpp files. A file named
# *_posix.cpp or *_posix_test.cpp is built only on POSIX systems, one named
# *_win.cpp or *_win_test.cpp only on Windows.
function(zmenu_layer name)
  cmake_parse_arguments(L "" "" "LINKS;TEST_LINKS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  zmenu_for_this_system(sources)
  foreach(excluded ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  if(ZMENU_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    zmenu_for_this_system(tests)
    if(tests)
      add_executable(${name}_test ${tests})
      target_link_libraries(${name}_test PRIVATE ${name} ${L_TEST_LINKS} zmenu_testing GTest::gtest_main GTest::gmock)
      target_compile_definitions(${name}_test PRIVATE ZMENU_SOURCE_DIR="${ZMENU_TEST_SOURCE_DIR}")
      # A cross build lists its tests when ctest runs (under the emulator), not while building.
      if(CMAKE_CROSSCOMPILING)
        gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
      else()
        gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60)
      endif()
    endif()
  endif()
endfunction()
