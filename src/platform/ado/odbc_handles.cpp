/*
 * Makes the process's ODBC environment once, in a function-local static, and hands out shared
 * owners of it. A failed allocation is kept as a null handle, so every later call raises again
 * rather than retrying.
 */
#include "platform/ado/odbc_handles.h"

#include "platform/ado/odbc_api.h"

#include "platform/ado/odbc_diagnostics.h"

namespace vz::ado::odbc {

std::shared_ptr<EnvHandle> SharedEnv() {
  static std::shared_ptr<EnvHandle> env = [] {
    auto e = std::make_shared<EnvHandle>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e->h))) {
      e->h = SQL_NULL_HENV;
      return e;
    }
    SQLSetEnvAttr(e->h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
  }();
  if (!env->h) throw MakePlainError(err::kUnspecified, "IM004", "No se pudo iniciar el administrador de controladores ODBC");
  return env;
}

}  // namespace vz::ado::odbc
