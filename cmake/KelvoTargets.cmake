# Shared settings for the project's own targets (not for generated code).
function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 takes the std::optional<std::shared_ptr<...>> inside the state holders for maybe
  # uninitialized wherever they are inlined (a false positive of that compiler).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(KELVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kelvo_add_test(NAME name SOURCES a.cpp b.cpp LABELS unit [LIBS extra] [ENV VAR=value ...])
# One QtTest program, run through CTest with its labels. Unit and gui programs run on the
# offscreen platform; x11 and e2e programs start a display of their own (KELVO_X11_TEST_MAIN,
# tests/support/x11_display.h); audio programs use the DISPLAY that scripts/test starts.
function(kelvo_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LABELS;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE kelvo_app Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  kelvo_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # Each program gets a temporary folder of its own: programs that run at the same time must not
  # share files such as the recording folder.
  set(test_tmp ${CMAKE_BINARY_DIR}/test-tmp/${T_NAME})
  file(MAKE_DIRECTORY ${test_tmp})
  set(env "KELVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "KELVO_BINARY_DIR=${CMAKE_BINARY_DIR}" "TMPDIR=${test_tmp}" ${T_ENV})
  if(NOT ("x11" IN_LIST T_LABELS OR "e2e" IN_LIST T_LABELS OR "audio" IN_LIST T_LABELS))
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if("integration" IN_LIST T_LABELS)
    # Each integration program runs its own Firestore emulator (a JVM): count it as two
    # processors so that `ctest -j` does not start more of them than the machine can carry.
    set_tests_properties(${T_NAME} PROPERTIES PROCESSORS 2)
  endif()
  if("audio" IN_LIST T_LABELS)
    # Audio programs share one sound server whose null sink is the room: one at a time, or
    # one program's speech is heard by another's microphone.
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK sound_room)
  endif()
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt (tests/, bench/ and
# tools/ hold one program or a group of programs per such folder).
function(kelvo_add_subdirectories)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
