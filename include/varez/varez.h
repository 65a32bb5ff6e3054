// Everything a host needs: the mapping document and its records, the
// result enumerations, the streams and file functions, keys, the reader's
// diagnostics and the writer's report. Each header beside this one can also
// be included on its own.
//
// Threads, in short (each header states its own rules): the library starts no
// threads. A document, its records and lists, and a stream are used by one
// thread at a time; distinct documents and streams may be used by as many
// threads at once. A key table and a key provider may be shared by threads
// that only look keys up; the key configuration (keys.h) and the functions of
// the infrastructure stand-in (outside/rirarav.h) may be called from any
// thread.
#ifndef VAREZ_VAREZ_H
#define VAREZ_VAREZ_H

#include "varez/diagnostics.h"
#include "varez/document.h"
#include "varez/export.h"
#include "varez/keys.h"
#include "varez/keytable.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/map_part.h"
#include "varez/outside/rirarav.h"
#include "varez/outside/vorridezo.h"
#include "varez/read_result.h"
#include "varez/streams.h"
#include "varez/version.h"
#include "varez/write_report.h"

#endif  // VAREZ_VAREZ_H
