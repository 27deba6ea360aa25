// A program built outside the quendel tree with classes that quendel_generate made from note.xsd
// at build time: it reads a note, writes it back and prints the written document.
#include "note.hpp"

#include <quendel/xerces_initializer_guard.hpp>

#include <iostream>

int main() {
  quendel::XercesInitializerGuard guard;
  const note::Note value =
      note::parseNote("<note lang=\"en\"><to>you</to><urgent>true</urgent></note>", "note.xml");
  if (value.lang != "en" || value.to != "you" || !value.urgent) {
    std::cerr << "quendel-generated-consumer: the note was not read\n";
    return 1;
  }
  std::cout << note::serialiseNote(value, {false, false}) << "\n";
  return 0;
}
