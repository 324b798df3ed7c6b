# kelvo_firestore_proto: the C++ code generated from the Firestore v1 protocol definitions.
# scripts/setup fetches the .proto files into a cache outside the repository; google/protobuf/*
# comes from the system's protobuf. Generated code is built without our warning flags.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GRPCPP REQUIRED IMPORTED_TARGET grpc++ protobuf)
find_program(PROTOC_PROGRAM protoc REQUIRED)
find_program(GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)

set(KELVO_PROTO_DIR "/var/cache/kelvo/google-proto-files-5.0.3" CACHE PATH
    "Folder holding the google/firestore/v1 protocol definitions (scripts/setup fetches them)")

# The files the Firestore service needs; scripts/setup fetches the same list.
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/setup.d/firestore_protos.list kelvo_firestore_protos)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/setup.d/firestore_protos.list)

foreach(proto ${kelvo_firestore_protos})
  if(NOT EXISTS ${KELVO_PROTO_DIR}/${proto})
    message(FATAL_ERROR "${KELVO_PROTO_DIR}/${proto} is missing: run scripts/setup (it fetches google-proto-files)")
  endif()
endforeach()

set(gen_dir ${CMAKE_BINARY_DIR}/generated/proto)
set(gen_sources)
foreach(proto ${kelvo_firestore_protos})
  string(REGEX REPLACE "\\.proto$" "" base ${proto})
  set(outputs ${gen_dir}/${base}.pb.cc ${gen_dir}/${base}.pb.h)
  set(grpc_args)
  if(proto STREQUAL "google/firestore/v1/firestore.proto")
    list(APPEND outputs ${gen_dir}/${base}.grpc.pb.cc ${gen_dir}/${base}.grpc.pb.h)
    set(grpc_args --grpc_out=${gen_dir} --plugin=protoc-gen-grpc=${GRPC_CPP_PLUGIN})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen_dir}
    COMMAND ${PROTOC_PROGRAM} -I${KELVO_PROTO_DIR} -I/usr/include --cpp_out=${gen_dir} ${grpc_args} ${proto}
    DEPENDS ${KELVO_PROTO_DIR}/${proto}
    COMMENT "Generating C++ from ${proto}"
    VERBATIM)
  list(APPEND gen_sources ${outputs})
endforeach()

add_library(kelvo_firestore_proto STATIC ${gen_sources})
set_target_properties(kelvo_firestore_proto PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(kelvo_firestore_proto SYSTEM PUBLIC ${gen_dir})
target_link_libraries(kelvo_firestore_proto PUBLIC PkgConfig::GRPCPP)
