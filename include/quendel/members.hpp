// The element structure of binding classes, for generated code and hand-written classes alike:
// binding_types.hpp (what classes hold and users see: DocumentShapeError, Box, AnyElement,
// AnyAttribute), optional_box.hpp (OptionalBox, for optional members held out of line) and
// binding_support.hpp (what generated readers and writers call: XMLName, the
// Members cursor, content, attribute and document-element functions). Code written against
// members.hpp before the split compiles unchanged.
#pragma once

#include <quendel/binding_support.hpp>
#include <quendel/binding_types.hpp>
#include <quendel/optional_box.hpp>
