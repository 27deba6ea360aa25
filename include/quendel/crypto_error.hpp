// CryptoUtilityError: the error of the crypto service and of the signature text encoder.
#pragma once

#include <quendel/export.hpp>

#include <stdexcept>
#include <string>

namespace quendel {

// Raised by the crypto service: for a signature text that cannot be decoded, when the crypto
// library fails, and when the signature text cannot be encoded. Its type information is
// exported, so callers catch it by type. Copies carry the same message.
class QUENDEL_API CryptoUtilityError : public std::runtime_error {
 public:
  // what() is a copy of `message`.
  explicit CryptoUtilityError(const std::string& message);
  CryptoUtilityError(const CryptoUtilityError&) = default;
  CryptoUtilityError& operator=(const CryptoUtilityError&) = default;
  ~CryptoUtilityError() override;
};

}  // namespace quendel
