/*
 * Builds vz::Error either from a full ErrorInfo or from a number, description and source, and
 * raises the runtime's standard errors with their usual descriptions.
 */
#include "platform/basic/error.h"

#include <utility>

namespace vz {

Error::Error(ErrorInfo info) : std::runtime_error(info.description), info_(std::move(info)) {}

Error::Error(int32_t number, std::string description, std::string source)
    : Error(ErrorInfo{number, std::move(description), std::move(source), {}, 0}) {}

namespace {

[[noreturn]] void Raise(int32_t number, const char* description, const std::string& source) {
  // An empty source becomes "velk2zot", the same default the constructor takes.
  throw Error(number, description, source.empty() ? std::string("velk2zot") : source);
}

}  // namespace

void RaiseInvalidCall(const std::string& what) {
  Raise(err::kInvalidCall, "Invalid procedure call or argument", what);
}

void RaiseOverflow() { Raise(err::kOverflow, "Overflow", {}); }

void RaiseTypeMismatch() { Raise(err::kTypeMismatch, "Type mismatch", {}); }

void RaiseInvalidUseOfNull() { Raise(err::kInvalidUseOfNull, "Invalid use of Null", {}); }

}  // namespace vz
