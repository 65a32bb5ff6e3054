// A finer hash of a factory part's identity than the record's own hash, whose
// values are fixed by the binary interface and crowd realistic part names
// onto a few thousand values. The factory-part dictionary files keys by both,
// so lookups stay short however many factory parts share one hash value.
#ifndef VAREZ_DOCUMENT_FACTORY_PART_DIGEST_H
#define VAREZ_DOCUMENT_FACTORY_PART_DIGEST_H

#include "varez/outside/vorridezo.h"

namespace varez {
namespace detail {

// `key` must be a QV_MapFPart. Factory parts equal by isEqual (same name and
// cell name) give the same digest.
unsigned FactoryPartDigest(const QVS_Obj* key);

}  // namespace detail
}  // namespace varez

#endif  // VAREZ_DOCUMENT_FACTORY_PART_DIGEST_H
