// Reading a schema into the model.
#pragma once

#include "diagnostics.hpp"
#include "model.hpp"

#include <string>

namespace quendel::gen {

// Loads the schema in `path` (and what it includes and imports) and builds its model: what the
// schema says, with no C++ decided yet (analyse does that). Every refusal is added to
// `diagnostics`; the run stops (GeneratorError) when the schema cannot be read or is not valid,
// or after the whole model was built when something in it is not supported. `oneUnit` puts every
// class into the first unit, imported ones included.
// REQUIRES: Xerces-C is initialised.
Model loadSchema(const std::string& path, bool oneUnit, Diagnostics& diagnostics);

}  // namespace quendel::gen
