# Runs the layer check on small source trees: one that keeps the layers, and one per kind of
# upward include, which must fail and name the offending file.
#   cmake -DCHECK=<KelvoLayerCheck.cmake> -DWORK_DIR=<folder> -P layer_check_cases.cmake

# A tree that keeps the layers: desktop over core over platform, providers over repositories
# over services over models.
set(base
  "platform/state/state.h|"
  "platform/audio/audio_recorder.h|"
  "platform/audio/linux/qt_recorder.h|#include \"platform/audio/audio_recorder.h\""
  "core/models/patient.h|"
  "core/services/callable.h|#include \"core/models/patient.h\""
  "core/repositories/storage.h|#include \"core/services/callable.h\""
  "core/providers/lists.h|#include \"core/repositories/storage.h\"\n#include \"platform/state/state.h\""
  "desktop/app/entry.cpp|#include \"core/providers/lists.h\"")

# name | file | its text | what the failure must say
set(cases
  "platform includes core|platform/net/server.h|#include \"core/models/patient.h\"|platform/net/server.h includes \"core/models/patient.h\""
  "core includes desktop|core/providers/router.h|#include \"desktop/app/entry.h\"|core/providers/router.h includes \"desktop/app/entry.h\""
  "a repository includes a holder|core/repositories/tasks.cpp|#include \"core/providers/lists.h\"|core/repositories/tasks.cpp includes \"core/providers/lists.h\""
  "a service reaches the state layer|core/services/recorder.cpp|#include \"platform/state/state.h\"|core/services/recorder.cpp includes \"platform/state/state.h\""
  "the core names a Linux class|core/providers/recording.cpp|#include \"platform/audio/linux/qt_recorder.h\"|core/providers/recording.cpp includes \"platform/audio/linux/qt_recorder.h\""
  "protobuf reached through a header|core/providers/query.h|#include \"platform/firestore/query.h\"|core/providers/query.h reaches protobuf or gRPC")

function(write_tree dir entries)
  file(REMOVE_RECURSE "${dir}")
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE "${dir}/${path}" "#pragma once\n${text}\n")
  endforeach()
  # A header that hands protobuf on (used by the last case only).
  file(WRITE "${dir}/platform/firestore/query.h" "#pragma once\n#include <google/firestore/v1/query.pb.h>\n")
endfunction()

function(run_check dir result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -P ${CHECK}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failed "")
write_tree("${WORK_DIR}/good" "${base}")
run_check("${WORK_DIR}/good" code text)
if(NOT code EQUAL 0)
  string(APPEND failed "the layered tree was refused:\n${text}\n")
endif()

set(index 0)
foreach(case IN LISTS cases)
  if(NOT case MATCHES "^([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)$")
    message(FATAL_ERROR "a case reads name|file|text|expected: ${case}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_4}")
  set(entries ${base} "${CMAKE_MATCH_2}|${CMAKE_MATCH_3}")
  math(EXPR index "${index} + 1")
  set(dir "${WORK_DIR}/case${index}")
  write_tree("${dir}" "${entries}")
  run_check("${dir}" code text)
  if(code EQUAL 0)
    string(APPEND failed "${name}: the check passed\n")
  else()
    string(FIND "${text}" "${expected}" at)
    if(at LESS 0)
      string(APPEND failed "${name}: the failure does not say \"${expected}\":\n${text}\n")
    endif()
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${failed}")
endif()
message(STATUS "The layer check passed the layered tree and refused ${index} upward includes.")
