# The layers of src/ include only downward. Run as a script:
#   cmake -DSOURCE_DIR=<src> [-DSTAMP=<file>] -P KelvoLayerCheck.cmake
# It reads every .h and .cpp below SOURCE_DIR and fails, naming each offending line, when
#   - platform/ includes core/, desktop/ or host/; core/ includes desktop/ or host/; desktop/
#     includes host/;
#   - inside the core, a lower folder includes a higher one: models and theme stand alone,
#     services may use models, repositories may use models and services, providers use all;
#     models, services and repositories never reach the state layer (platform/state/): they
#     are given their collaborators, they do not look them up;
#   - the core names a Linux implementation (a platform/.../linux/ folder, a _linux or _x11
#     header): platform factories choose it;
#   - a header that the core includes, directly or through other headers of src/, includes
#     protobuf or gRPC (generated .pb.h files, <google/protobuf/...>, <grpcpp/...>).
# With STAMP it touches that file when everything holds (the build's check runs only again
# when a source changed).

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "KelvoLayerCheck: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# from-prefix | include pattern (a regular expression on the quoted path) | why
set(rules
  "platform/|^(core|desktop|host)/|the platform layer includes only platform/"
  "core/|^(desktop|host)/|the core includes only core/ and platform/"
  "desktop/|^host/|the desktop application does not include the host"
  "core/models/|^core/(services|repositories|providers|theme)/|records include only records"
  "core/theme/|^core/(models|services|repositories|providers)/|the theme stands alone"
  "core/services/|^core/(repositories|providers)/|services are given their collaborators and include no repository or state holder"
  "core/repositories/|^core/providers/|repositories are given their collaborators and include no state holder"
  "core/models/|^platform/state/|records do not use the state layer"
  "core/services/|^platform/state/|services do not reach state holders"
  "core/repositories/|^platform/state/|repositories do not reach state holders"
  "core/|(^platform/.*/linux/|_linux\\.h$|_x11\\.h$)|the core names no Linux implementation (a platform factory chooses it)")

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)

set(failures "")
foreach(file IN LISTS files)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(quoted "")
  set(system "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND quoted "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      list(APPEND system "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "kelvo_includes_${file}" "${quoted}")
  # Whether the file itself includes protobuf or gRPC.
  set(wire FALSE)
  foreach(include IN LISTS quoted system)
    if(include MATCHES "\\.pb\\.h$|^google/protobuf/|^grpcpp?/|^grpc/")
      set(wire TRUE)
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "kelvo_wire_${file}" ${wire})

  foreach(rule IN LISTS rules)
    # from|pattern|why; the pattern may itself hold "|".
    if(NOT rule MATCHES "^([^|]*)\\|(.*)\\|([^|]*)$")
      message(FATAL_ERROR "KelvoLayerCheck: a rule must read from|pattern|why: ${rule}")
    endif()
    set(from "${CMAKE_MATCH_1}")
    set(pattern "${CMAKE_MATCH_2}")
    set(why "${CMAKE_MATCH_3}")
    string(LENGTH "${from}" fromLength)
    string(SUBSTRING "${file}" 0 ${fromLength} head)
    if(NOT head STREQUAL from)
      continue()
    endif()
    foreach(include IN LISTS quoted)
      if(include MATCHES "${pattern}")
        string(APPEND failures "  ${file} includes \"${include}\": ${why}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Sets `result` to the chain of includes from `file` to a header of src/ that includes protobuf or
# gRPC, or to nothing when none can be reached.
function(kelvo_reaches_wire file result)
  get_property(known GLOBAL PROPERTY "kelvo_reach_${file}" SET)
  if(known)
    get_property(value GLOBAL PROPERTY "kelvo_reach_${file}")
    set(${result} "${value}" PARENT_SCOPE)
    return()
  endif()
  # Assume no while walking, so that a cycle of headers ends.
  set_property(GLOBAL PROPERTY "kelvo_reach_${file}" "")
  get_property(wire GLOBAL PROPERTY "kelvo_wire_${file}")
  if(wire)
    set_property(GLOBAL PROPERTY "kelvo_reach_${file}" "${file}")
    set(${result} "${file}" PARENT_SCOPE)
    return()
  endif()
  get_property(includes GLOBAL PROPERTY "kelvo_includes_${file}")
  foreach(include IN LISTS includes)
    if(EXISTS "${SOURCE_DIR}/${include}")
      kelvo_reaches_wire("${include}" through)
      if(through)
        set(path "${file} -> ${through}")
        set_property(GLOBAL PROPERTY "kelvo_reach_${file}" "${path}")
        set(${result} "${path}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS files)
  if(NOT file MATCHES "^core/")
    continue()
  endif()
  kelvo_reaches_wire("${file}" path)
  if(path)
    string(APPEND failures "  ${file} reaches protobuf or gRPC: ${path}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that break the layers of ${SOURCE_DIR}:\n${failures}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
