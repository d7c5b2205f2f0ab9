// Faults that end a call for the run rather than for the row in hand.
//
// A lost connection and a full database fail every later statement the same way, so an
// unattended run treats them once, for the whole run: a connection set to raise faults
// (Connection::SetRaiseFaults) turns such a failure into ConnectionFault, which is not a
// vz::Error and so passes every step handler (no error report per row); the run reopens
// the connection and does the row again, or stops with one message. A call that a run's
// watchdog gave up (a stop was requested, or it outlasted its time) raises it too.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/ado/engine.h"
#include "platform/basic/error.h"

namespace vz::ado {

class Connection;

enum class FaultKind {
  kNone,
  kLost,     // the link to the server is gone, or stopped answering
  kFull,     // the database has no room left (disk or file full)
  kStopped,  // given up because a stop was requested
};

// What an error says about its connection: kLost for SQLSTATE class 08, a server that
// ended the session (57P01 to 57P03) or a driver's own "connection lost"; kFull for SQLite's
// SQLITE_FULL, PostgreSQL's 53100, SQL Server's 1101, 1105 and 9002, MySQL's 1021 and 1114;
// else kNone.
FaultKind FaultOf(const Error& e, Dialect dialect);

class ConnectionFault : public std::runtime_error {
 public:
  // `reason`: why the call was given up, in the operator's words (empty: the cause says).
  ConnectionFault(FaultKind kind, Error cause, std::string reason, Connection* connection);

  FaultKind Kind() const { return kind_; }
  const Error& Cause() const { return cause_; }
  // The reason given, else the cause's description.
  const std::string& Reason() const { return reason_; }
  // The connection whose call failed.
  Connection* Where() const { return connection_; }

 private:
  FaultKind kind_;
  Error cause_;
  std::string reason_;
  Connection* connection_;
};

}  // namespace vz::ado
