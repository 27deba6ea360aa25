// The version of quendel that these headers belong to, for code that must compile against more
// than one release. It is the version the library was built as (its SONAME and packages carry the
// same); before 1.0 only the same major.minor is compatible, from 1.0 on the same major.
#pragma once

#define QUENDEL_VERSION_MAJOR 0
#define QUENDEL_VERSION_MINOR 1
#define QUENDEL_VERSION_PATCH 0

// The three in one number that grows with every release: major * 10000 + minor * 100 + patch.
#define QUENDEL_VERSION \
  (QUENDEL_VERSION_MAJOR * 10000 + QUENDEL_VERSION_MINOR * 100 + QUENDEL_VERSION_PATCH)
