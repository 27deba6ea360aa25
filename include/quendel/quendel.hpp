// Every public family of quendel.
#pragma once

#include <quendel/readers.hpp>
#include <quendel/xerces_initializer_guard.hpp>
#include <quendel/xml_string.hpp>
