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

// On a private member of an exported class that only the library itself calls: kept out of the
// exports, so that the library's own calls of it are direct.
#if defined(__GNUC__) && !defined(_WIN32) && !defined(__CYGWIN__)
#  define QUENDEL_LOCAL __attribute__((visibility("hidden")))
#else
#  define QUENDEL_LOCAL
#endif
