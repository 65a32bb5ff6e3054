// A finer hash of a factory part's identity than the record's own hash, whose
// values are fixed by the binary interface and crowd realistic part names
// onto a few thousand values. The factory-part dictionary files keys by both,
// so lookups stay short however many factory parts share one hash value.
#ifndef VAREZ_RECORDS_FACTORY_PART_DIGEST_H
#define VAREZ_RECORDS_FACTORY_PART_DIGEST_H

#include "varez/outside/vorridezo.h"

namespace varez::records {

// `key` must be a QV_MapFPart. Factory parts equal by isEqual (same name and
// cell name, byte for byte) give the same digest. The digest is taken from
// the stored fields themselves, so a subclass that presents its name
// differently does not change where its key is filed; a subclass whose
// isEqual is looser than byte equality (case folding) therefore gets one
// entry per spelling.
unsigned FactoryPartDigest(const QVS_Obj* key);

// Makes `dictionary` (the document's factory-part dictionary) file its keys
// by FactoryPartDigest beside their hash. This is the one use of the
// collection stand-in's digest extension; without it lookups stay correct,
// only slower where many names share a hash value.
void IndexByFactoryPartDigest(QVS_Dictionary& dictionary);

}  // namespace varez::records

#endif  // VAREZ_RECORDS_FACTORY_PART_DIGEST_H
