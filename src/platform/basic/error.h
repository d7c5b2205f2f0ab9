// Errors of the runtime and of the database engines, raised as exceptions.
//
// Every failure in the core is a vz::Error: the error number the system reacts to
// (runtime numbers such as 5, 6, 13, 94, 3021, 3265, 3704, or ADO's large negative
// provider numbers), the description, the source (component that raised it) and,
// when it came from a database engine, the SQLSTATE and the engine's native code.
// Routines that "handle their own errors" catch vz::Error (see steps.h).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vz {

struct ErrorInfo {
  int32_t number = 0;
  std::string description;
  std::string source;
  std::string sqlState;     // empty unless an engine raised it
  int32_t nativeError = 0;  // engine's own code, 0 when none
};

class Error : public std::runtime_error {
 public:
  explicit Error(ErrorInfo info);
  Error(int32_t number, std::string description, std::string source = "velk2zot");

  int32_t Number() const { return info_.number; }
  const std::string& Description() const { return info_.description; }
  const std::string& Source() const { return info_.source; }
  const std::string& SqlState() const { return info_.sqlState; }
  int32_t NativeError() const { return info_.nativeError; }
  const ErrorInfo& Info() const { return info_; }

 private:
  ErrorInfo info_;
};

// Error numbers of the runtime and of ADO that the system reacts to.
namespace err {
constexpr int32_t kInvalidCall = 5;          // invalid procedure call or argument
constexpr int32_t kOverflow = 6;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kTypeMismatch = 13;
constexpr int32_t kInvalidUseOfNull = 94;
constexpr int32_t kNoCurrentRecord = 3021;
constexpr int32_t kItemNotFound = 3265;      // item not in collection
constexpr int32_t kObjectClosed = 3704;
constexpr int32_t kFileError = 75;           // path/file access error
// Provider errors (ADO HRESULTs as signed 32-bit numbers).
constexpr int32_t kUnspecified = -2147467259;       // 80004005
constexpr int32_t kTableMissing = -2147217865;      // 80040E37
constexpr int32_t kSyntax = -2147217900;            // 80040E14
constexpr int32_t kIntegrity = -2147217873;         // 80040E2F
constexpr int32_t kRowChanged = -2147217864;        // 80040E38
constexpr int32_t kTimeout = -2147217871;           // 80040E31
constexpr int32_t kPermission = -2147217911;        // 80040E09
constexpr int32_t kConversion = -2147217913;        // 80040E07
constexpr int32_t kTruncation = -2147217833;        // 80040E57
constexpr int32_t kCancelled = -2147217842;         // 80040E4E, the operation was cancelled
}  // namespace err

// Raises the runtime's standard errors with their usual descriptions. The `what` of
// RaiseInvalidCall names the routine that refused the argument and becomes the source.
[[noreturn]] void RaiseInvalidCall(const std::string& what = "");
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseTypeMismatch();
[[noreturn]] void RaiseInvalidUseOfNull();

}  // namespace vz
