// One export macro for every symbol that crosses the library's interface.
//
// Building the library defines VAREZ_BUILDING; a host that links the shared
// library defines nothing. A host that links a static build defines
// VAREZ_STATIC. Everything not marked VAREZ_EXPORT stays hidden.
#ifndef VAREZ_EXPORT_H
#define VAREZ_EXPORT_H

#if defined(VAREZ_STATIC)
#define VAREZ_EXPORT
#elif defined(_WIN32) || defined(__CYGWIN__)
#if defined(VAREZ_BUILDING)
#define VAREZ_EXPORT __declspec(dllexport)
#else
#define VAREZ_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define VAREZ_EXPORT __attribute__((visibility("default")))
#else
#define VAREZ_EXPORT
#endif

#endif  // VAREZ_EXPORT_H
