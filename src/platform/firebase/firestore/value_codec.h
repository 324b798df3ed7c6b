#pragma once

#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/value.h"

#include <google/firestore/v1/document.pb.h>

#include <string>

namespace kelvo::firestore::detail {

namespace v1 = google::firestore::v1;

// Conversions between our values and the service's messages. `root` is the database's
// documents root ("projects/P/databases/D/documents"); paths on our side are relative to it.
// Decoding a message that is not what the service should send throws a FirestoreException
// (internal) rather than guessing.

std::string documentName(const QString &path, const std::string &root);
QString relativePath(const std::string &name, const std::string &root);

v1::Value encodeValue(const Value &value, const std::string &root);
Value decodeValue(const v1::Value &value, const std::string &root);
Map decodeFields(const google::protobuf::Map<std::string, v1::Value> &fields, const std::string &root);
DocumentSnapshot decodeDocument(const v1::Document &document, const std::string &root);

} // namespace kelvo::firestore::detail
