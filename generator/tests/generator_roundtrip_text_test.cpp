// The round-trip tests over the classes of `--values text --strings utf16`: every simple value
// but a boolean held as its text exactly, in UTF-16.
#define QUENDEL_TEXT_VALUES
#include "generator_roundtrip_test.cpp"
