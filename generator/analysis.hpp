// The passes between loading and printing: each computes into the model what the emitter would
// otherwise decide while printing, so that the emitter only prints.
#pragma once

#include "diagnostics.hpp"
#include "model.hpp"
#include "options.hpp"

namespace quendel::gen {

// The C++ spelling of every simple type, from the one table of cpp_spelling.cpp.
void spellSimpleTypes(Model& model, const Options& options);

// Runs every pass over a model fresh from loadSchema, in order: the units' files, namespaces and
// imports, the repeated members of roots that are streamed, names of declarations (names.cpp),
// C++ spellings and defaults, boxing, first sets and emptiness, the groups read inside a
// repetition, whether text between elements matters, the definition order of classes, then the
// names of each source's tables. Refusals (units that import each other) go to `diagnostics`, which
// is checked before the passes that need a sound model.
void analyse(Model& model, const Options& options, Diagnostics& diagnostics);

}  // namespace quendel::gen
