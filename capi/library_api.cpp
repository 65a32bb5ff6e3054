// The library as a whole: its version, the names of the statuses, the
// calling thread's last error.
#include "capi/boundary.h"
#include "varez/varez_c.h"
#include "varez/version.h"

extern "C" {

const char* VAREZ_CALL varez_version_string(void) { return varez::VersionString(); }

uint32_t VAREZ_CALL varez_c_abi_version(void) { return VAREZ_C_ABI_VERSION; }

const char* VAREZ_CALL varez_status_name(varez_status status) {
  switch (status) {
    case VAREZ_OK:
      return "VAREZ_OK";
    case VAREZ_ERR_INVALID_ARGUMENT:
      return "VAREZ_ERR_INVALID_ARGUMENT";
    case VAREZ_ERR_NOT_FOUND:
      return "VAREZ_ERR_NOT_FOUND";
    case VAREZ_ERR_EXISTS:
      return "VAREZ_ERR_EXISTS";
    case VAREZ_ERR_TOO_LONG:
      return "VAREZ_ERR_TOO_LONG";
    case VAREZ_ERR_BAD_VALUE:
      return "VAREZ_ERR_BAD_VALUE";
    case VAREZ_ERR_IO:
      return "VAREZ_ERR_IO";
    case VAREZ_ERR_NOT_MAPPING:
      return "VAREZ_ERR_NOT_MAPPING";
    case VAREZ_ERR_NO_KEY:
      return "VAREZ_ERR_NO_KEY";
    case VAREZ_ERR_WRONG_KEY:
      return "VAREZ_ERR_WRONG_KEY";
    case VAREZ_ERR_KEY_FILE:
      return "VAREZ_ERR_KEY_FILE";
    case VAREZ_ERR_NO_MEMORY:
      return "VAREZ_ERR_NO_MEMORY";
    case VAREZ_ERR_INTERNAL:
      return "VAREZ_ERR_INTERNAL";
  }
  return "unknown";
}

const char* VAREZ_CALL varez_last_error(void) { return varez::capi::LastError().message(); }

}  // extern "C"
