#include "inputs.hpp"

#include <quendel/document.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace quendel::peer {
namespace {

std::map<std::string, std::vector<Document>>& loaded() {
  static std::map<std::string, std::vector<Document>> documents;
  return documents;
}

}  // namespace

const std::vector<Document>& foomaticDocuments(const std::string& root, const std::string& folder,
                                               const std::string& schema) {
  auto& documents = loaded()[folder];
  if (!documents.empty()) return documents;
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(fs::path(root) / "db" / "source" / folder)) {
    if (entry.path().extension() == ".xml") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  quendel::ParseOptions validating;
  validating.schema = quendel::Schema(schema);
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
      quendel::parseDocument(bytes, path.string(), validating);
    } catch (const quendel::ParseError&) {
      continue;
    }
    documents.push_back(Document{path.filename().string(), std::move(bytes)});
  }
  if (documents.empty()) throw std::runtime_error("no foomatic documents under " + root);
  return documents;
}

void releaseInputs() { loaded().clear(); }

}  // namespace quendel::peer
