// A shared library that makes unlink fail as a failing disk does, for the
// tests of what a write does when it cannot remove a temporary file. A test
// links it before the C library, or puts it in front of a program it starts
// with LD_PRELOAD; with VAREZ_FAIL_UNLINK="N:TEXT" in the environment, the
// first N calls of unlink (every call, for N = -1) on a path that holds TEXT
// fail with EIO and remove nothing. A changed setting counts anew. Every other
// call goes to the C library. POSIX only.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

char g_setting[512];
long g_left = 0;

}  // namespace

extern "C" int unlink(const char* path) {
  using Unlink = int (*)(const char*);
  static const Unlink real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
  const char* setting = getenv("VAREZ_FAIL_UNLINK");
  if (setting != nullptr && *setting != '\0' && path != nullptr) {
    if (strncmp(setting, g_setting, sizeof g_setting) != 0) {
      strncpy(g_setting, setting, sizeof g_setting - 1);
      g_left = strtol(setting, nullptr, 10);
    }
    const char* text = strchr(setting, ':');
    if (text != nullptr && g_left != 0 && strstr(path, text + 1) != nullptr) {
      if (g_left > 0) --g_left;
      errno = EIO;
      return -1;
    }
  }
  return real(path);
}
