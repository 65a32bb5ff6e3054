// Exporting from the platform folder, which may not include the public
// headers: the default visibility that VAREZ_EXPORT gives on ELF systems.
#ifndef VAREZ_PLATFORM_EXPORT_COMPAT_H
#define VAREZ_PLATFORM_EXPORT_COMPAT_H

#define VAREZ_COMPAT_EXPORT __attribute__((visibility("default")))

#endif  // VAREZ_PLATFORM_EXPORT_COMPAT_H
