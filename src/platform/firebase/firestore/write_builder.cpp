/*
 * Builds Firestore v1 Write messages for a set, a merging set, an update and a delete. setWrite
 * and updateWrite walk the input map into the protobuf field map through addFields. On the way,
 * addTransform takes out server-time-stamp and array-union values as DocumentTransform entries,
 * and for merges and updates the field paths are gathered for the update mask. assemble then joins
 * the fields, the mask and the transforms into one Write, with the transforms as its
 * update_transforms.
 */
#include "platform/firebase/firestore/write_builder.h"

#include "platform/firebase/firestore/field_path.h"
#include "platform/firebase/firestore/firestore_exception.h"
#include "platform/firebase/firestore/value_codec.h"

namespace kelvo::firestore::detail {

namespace {

using Fields = google::protobuf::Map<std::string, v1::Value>;

// What a walk gathers besides the field values: the paths for the update mask and the transforms,
// both moved into the write by assemble.
struct WriteParts
{
    QList<FieldPath> mask;
    v1::DocumentTransform transform;
};

// A sentinel becomes a transform of `path`; returns false for plain values.
bool addTransform(const Value &value, const FieldPath &path, WriteParts &parts, const std::string &root)
{
    if (value.isServerTimestamp()) {
        auto *transform = parts.transform.add_field_transforms();
        transform->set_field_path(path.canonical().toStdString());
        transform->set_set_to_server_value(v1::DocumentTransform::FieldTransform::REQUEST_TIME);
        return true;
    }
    // Array-union elements go through encodeValue with the same root as plain values, so their
    // encoding matches that of ordinary fields.
    if (value.isArrayUnion()) {
        auto *transform = parts.transform.add_field_transforms();
        transform->set_field_path(path.canonical().toStdString());
        v1::ArrayValue *elements = transform->mutable_append_missing_elements();
        for (const Value &item : value.toArray())
            *elements->add_values() = encodeValue(item, root);
        return true;
    }
    // Every other value falls through, including maps that hold sentinels deeper down; addFields
    // finds those when it descends.
    return false;
}

// Writes `data` into `out` below `prefix`, collecting transforms and, when `maskLeaves`, the
// paths of the leaves (a non-empty map is descended into; an empty one is a leaf).
void addFields(const Map &data, const FieldPath &prefix, Fields &out, WriteParts &parts, bool maskLeaves,
               const std::string &root)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const FieldPath path = prefix.child(it.key());
        const Value &value = it.value();
        if (addTransform(value, path, parts, root))
            continue;
        const std::string key = it.key().toStdString();
        if (value.isMap() && !value.toMap().isEmpty()) {
            // out[key] creates the entry first, so the child map can be filled in place before the
            // emptiness check.
            Fields &child = *out[key].mutable_map_value()->mutable_fields();
            addFields(value.toMap(), path, child, parts, maskLeaves, root);
            // Example: {a: {t: serverTimestamp}} yields the transform "a.t" and leaves child
            // empty, so a is erased and no empty map value for a reaches the write.
            if (child.empty())
                out.erase(key); // only transforms below
            continue;
        }
        // Empty maps and all non-map values are leaves: they are encoded whole and masked only
        // when maskLeaves is set.
        out[key] = encodeValue(value, root);
        if (maskLeaves)
            parts.mask << path;
    }
}

// Takes fields and parts by value so callers can move them in; the mask is written only with
// withMask, so a plain set carries no update mask, and the transforms are moved in the order they
// were found.
v1::Write assemble(const std::string &name, Fields fields, WriteParts parts, bool withMask)
{
    v1::Write write;
    write.mutable_update()->set_name(name);
    *write.mutable_update()->mutable_fields() = std::move(fields);
    if (withMask) {
        auto *mask = write.mutable_update_mask();
        for (const FieldPath &path : parts.mask)
            mask->add_field_paths(path.canonical().toStdString());
    }
    for (auto &transform : *parts.transform.mutable_field_transforms())
        *write.add_update_transforms() = std::move(transform);
    return write;
}

} // namespace

// Without merge no mask is gathered or written; with merge only the leaves are masked, so a nested
// map merges key by key instead of replacing the stored map.
v1::Write setWrite(const std::string &name, const Map &data, bool merge, const std::string &root)
{
    Fields fields;
    WriteParts parts;
    addFields(data, FieldPath(), fields, parts, merge, root);
    return assemble(name, std::move(fields), std::move(parts), merge);
}

v1::Write updateWrite(const std::string &name, const Map &data, const std::string &root)
{
    // An empty update would have neither a mask nor a transform, so it is refused before any work.
    if (data.isEmpty())
        throw FirestoreException(ErrorCode::InvalidArgument, QStringLiteral("An update needs at least one field"));
    Fields fields;
    WriteParts parts;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // Each key is a dotted path: "a.b" names field b inside map a.
        const FieldPath path = FieldPath::fromDotted(it.key());
        if (addTransform(it.value(), path, parts, root))
            continue;
        // The whole key path is masked rather than its leaves, which is why addFields below runs
        // with maskLeaves false; a map value thus replaces the stored map at that path.
        parts.mask << path;
        // Find or make the maps that hold the field.
        Fields *parent = &fields;
        const QStringList &segments = path.segments();
        // Every segment but the last becomes a map value created on demand; for "a.b.c" the loop
        // walks a then b and leaves "c" as the last segment, and the keys "a.b" and "a.c" share
        // the parent map a.
        for (qsizetype i = 0; i + 1 < segments.size(); ++i)
            parent = (*parent)[segments[i].toStdString()].mutable_map_value()->mutable_fields();
        const std::string last = segments.last().toStdString();
        // A non-empty map is expanded through addFields so that sentinels inside it still become
        // transforms.
        if (it.value().isMap() && !it.value().toMap().isEmpty())
            addFields(it.value().toMap(), path, *(*parent)[last].mutable_map_value()->mutable_fields(), parts, false, root);
        else
            (*parent)[last] = encodeValue(it.value(), root);
    }
    v1::Write write = assemble(name, std::move(fields), std::move(parts), true);
    // The exists precondition makes the update fail when the document is missing.
    write.mutable_current_document()->set_exists(true);
    return write;
}

// Carries only the document name, with no precondition.
v1::Write deleteWrite(const std::string &name)
{
    v1::Write write;
    write.set_delete_(name);
    return write;
}

} // namespace kelvo::firestore::detail
