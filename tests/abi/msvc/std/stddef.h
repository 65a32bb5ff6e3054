// Stand-in for the MSVC layout check (see README.md).
#ifndef VAREZ_MSVC_STANDIN_STDDEF_H
#define VAREZ_MSVC_STANDIN_STDDEF_H
typedef unsigned int size_t;
typedef int ptrdiff_t;
#define NULL 0
#endif
