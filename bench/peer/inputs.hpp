// The inputs of the peer benchmarks: catalogues of any size in the shape of
// examples/catalogue/make_large_catalogue.cmake, and the documents of the foomatic printer
// database, read once and kept for the whole run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quendel::peer {

// The text make_large_catalogue.cmake writes for `items` items, byte for byte.
std::string catalogueText(std::size_t items);

// A document and the name it is parsed under.
struct Document {
  std::string name;
  std::string bytes;
};

// The documents of db/source/<folder> under `root`, in file name order, leaving out the few that
// the schema in `schema` rejects (both sides would refuse them). Read on first use, kept until
// releaseInputs.
// REQUIRES: the parser is initialised.
const std::vector<Document>& foomaticDocuments(const std::string& root, const std::string& folder,
                                               const std::string& schema);

// Releases what the inputs keep. Call before the parser is terminated.
void releaseInputs();

}  // namespace quendel::peer
