// Every public family of quendel.
#pragma once

#include <quendel/attribute_reader.hpp>
#include <quendel/document.hpp>
#include <quendel/id_generator.hpp>
#include <quendel/readers.hpp>
#include <quendel/signing.hpp>
#include <quendel/stream.hpp>
#include <quendel/values.hpp>
#include <quendel/version.hpp>
#include <quendel/writers.hpp>
#include <quendel/xerces_initializer_guard.hpp>
#include <quendel/xml_string.hpp>
// The binding toolkit.
#include <quendel/members.hpp>
#include <quendel/optional_box.hpp>
#include <quendel/utf8.hpp>
// Typed simple values and their facets.
#include <quendel/datatypes.hpp>
#include <quendel/date_time.hpp>
#include <quendel/facets.hpp>
#include <quendel/qname.hpp>
