/* The start-up code of a console program whose only C runtime is
 * ucrtbase.dll, as Microsoft's static start-up library (which this machine
 * does not have) provides it to a C program: set up the arguments and the
 * environment, run main, and leave with its status, which also runs the
 * handlers registered with atexit and flushes the streams. */
#include <corecrt_startup.h>

/* Declared here, not through <stdlib.h>, whose declarations are for
 * programs linked with the static part of the runtime. */
_ACRTIMP int* __cdecl __p___argc(void);
_ACRTIMP char*** __cdecl __p___argv(void);
_ACRTIMP void __cdecl exit(int status);

/* The compiler refers to this symbol from any code that uses floating
 * point. */
int _fltused = 0;

int __cdecl main(int argc, char** argv);

void __cdecl mainCRTStartup(void) {
  _set_app_type(_crt_console_app);
  _configure_narrow_argv(_crt_argv_unexpanded_arguments);
  _initialize_narrow_environment();
  exit(main(*__p___argc(), *__p___argv()));
}
