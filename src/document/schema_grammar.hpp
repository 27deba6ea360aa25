// The compiled schema that a Schema shares: the parsers of whole documents and of streams take its
// grammar pool. Internal to the library.
#pragma once

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>

#include <memory>
#include <string>

namespace quendel::detail {

// A locked grammar pool holding one compiled schema.
class SchemaGrammar {
 public:
  explicit SchemaGrammar(const std::string& path);
  xercesc::XMLGrammarPool* pool() const noexcept { return pool_.get(); }

 private:
  void buildLazyParts();

  std::unique_ptr<xercesc::XMLGrammarPoolImpl> pool_;
};

}  // namespace quendel::detail
