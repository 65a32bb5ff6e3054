// One export macro for every symbol that crosses the library's interface,
// and the calling convention of its C functions. Plain preprocessor text:
// C and C++ hosts include it alike.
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

// The calling convention of the C interface (varez/varez_c.h): cdecl, spelled
// out on Windows, so that a host compiled with another default (/Gz, /Gr,
// /Gv) still calls the DLL as it was built. Elsewhere cdecl is the only
// convention.
#if defined(_WIN32) || defined(__CYGWIN__)
#define VAREZ_CALL __cdecl
#else
#define VAREZ_CALL
#endif

#endif  // VAREZ_EXPORT_H
