// Everything a host needs: the mapping document and its records, the
// result enumerations, the streams and file functions, keys, the reader's
// diagnostics and the writer's report. Each header beside this one can also
// be included on its own.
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
