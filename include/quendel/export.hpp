// QUENDEL_API marks the entities that leave the shared library. Everything else is built with
// hidden visibility and stays inside it.
#pragma once

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(QUENDEL_BUILDING)
#    define QUENDEL_API __declspec(dllexport)
#  else
#    define QUENDEL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define QUENDEL_API __attribute__((visibility("default")))
#else
#  define QUENDEL_API
#endif
