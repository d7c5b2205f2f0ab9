/*
 * Classifies a failed call's error as a lost connection, a full database or neither. It checks the
 * SQLSTATE first, then each dialect's native codes for a full database, and the wording of a
 * driver's message last. ConnectionFault carries that kind with its cause and its connection.
 */
#include "platform/ado/faults.h"

#include <utility>

#include "platform/basic/text.h"

namespace vz::ado {
namespace {

bool LostByText(const std::string& description) {
  for (const char* words : {"connection has been lost", "connection lost", "no connection to the server",
                            "server closed the connection", "could not receive data from server",
                            "could not send data to server", "communication link failure"}) {
    if (text::Contains(description, words)) return true;
  }
  return false;
}

}  // namespace

FaultKind FaultOf(const Error& e, Dialect dialect) {
  const std::string& state = e.SqlState();
  const int32_t native = e.NativeError();
  // HYT01 counts as lost, along with class 08 and the 57P01 to 57P03 session ends.
  if (state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03" || state == "HYT01")
    return FaultKind::kLost;
  if (state == "53100") return FaultKind::kFull;
  switch (dialect) {
    case Dialect::SQLite:
      // SQLite extended codes keep the primary code in the low byte, so every SQLITE_FULL variant
      // matches.
      if ((native & 0xff) == 13) return FaultKind::kFull;  // SQLITE_FULL
      break;
    case Dialect::SqlServer:
      if (native == 1101 || native == 1105 || native == 9002) return FaultKind::kFull;
      break;
    case Dialect::Other:
      if (state == "HY000" && (native == 1021 || native == 1114)) return FaultKind::kFull;  // MySQL, MariaDB
      break;
    default:
      break;
  }
  // Message wording is consulted only when the error carries an SQLSTATE.
  if (!state.empty() && LostByText(e.Description())) return FaultKind::kLost;
  return FaultKind::kNone;
}

// The base message reads cause before it is moved. reason_ then reads cause_, which the member
// order kind_, cause_, reason_ allows.
ConnectionFault::ConnectionFault(FaultKind kind, Error cause, std::string reason, Connection* connection)
    : std::runtime_error(reason.empty() ? cause.Description() : reason),
      kind_(kind),
      cause_(std::move(cause)),
      reason_(reason.empty() ? cause_.Description() : std::move(reason)),
      connection_(connection) {}

}  // namespace vz::ado
