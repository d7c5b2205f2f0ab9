// ODBC handles of the engine (internal): the process's environment, shared by every
// engine, and statement handles owned by std::unique_ptr.
#pragma once

#include "platform/ado/odbc_api.h"

#include <memory>

namespace vz::ado::odbc {

struct EnvHandle {
  SQLHENV h = SQL_NULL_HENV;
  ~EnvHandle() {
    if (h) SQLFreeHandle(SQL_HANDLE_ENV, h);
  }
};

// The process's ODBC 3 environment, made on first use. Raises vz::Error (IM004) when the
// driver manager cannot make one.
std::shared_ptr<EnvHandle> SharedEnv();

struct StmtDeleter {
  void operator()(void* h) const {
    if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};
using StmtHandle = std::unique_ptr<void, StmtDeleter>;

}  // namespace vz::ado::odbc
