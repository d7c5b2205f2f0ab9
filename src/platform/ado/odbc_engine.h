// The ODBC engine: SQL Server, Oracle and any data source through unixODBC.
//
// OpenOdbcEngine maps the system's connection strings to an ODBC connection string and
// connects. `catalog` receives the database name that schema restrictions match.
#pragma once

#include <memory>
#include <string>

#include "platform/ado/engine.h"

namespace vz::ado {

std::shared_ptr<Engine> OpenOdbcEngine(const std::string& connectionString, const std::string& user,
                                       const std::string& password, std::string& catalog);

}  // namespace vz::ado
