#pragma once

#include "platform/firebase/firestore/value.h"

#include <google/firestore/v1/write.pb.h>

#include <string>

namespace kelvo::firestore::detail {

namespace v1 = google::firestore::v1;

// The service's Write messages for our writes. Server time stamps and array unions anywhere in
// the data become field transforms of the same write.

// Replaces the document (creating it), or with `merge` changes only the given fields (a map
// value merges into the stored map) and creates a missing document.
v1::Write setWrite(const std::string &name, const Map &data, bool merge, const std::string &root);

// Changes the fields named by the keys ("a.b" reaches into a map); fails on a missing document.
v1::Write updateWrite(const std::string &name, const Map &data, const std::string &root);

v1::Write deleteWrite(const std::string &name);

} // namespace kelvo::firestore::detail
