#include "platform/ado/odbc_engine.h"

#include "platform/basic/error.h"

namespace vz::ado {

std::shared_ptr<Engine> OpenOdbcEngine(const std::string&, const std::string&, const std::string&,
                                       std::string&) {
  ErrorInfo info;
  info.number = err::kUnspecified;
  info.description = "No hay un controlador ODBC para esta conexión";
  info.source = "ODBC";
  info.sqlState = "IM002";
  throw Error(std::move(info));
}

}  // namespace vz::ado
