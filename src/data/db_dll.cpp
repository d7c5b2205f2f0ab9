// Connection manager of DB_Dll: the open sequence, the login dialog round trip, the
// connection strings and the administrator check.
//
// The open runs as steps. A failure with provider errors in gCnn's Errors collection
// asks " Error de Conexion a Base de Datos" (Yes/No, critical): Yes clears the
// collection, shows the login dialog again with the values last used, rebuilds the
// connection string and reruns the failed step; No, or cancelling that dialog, leaves
// with gOpenFlag false. Any other failure shows its description in a plain box and
// leaves with gOpenFlag as it was. Messages carry what the engine reported; the password
// is never added to them.
#include "data/db_dll.h"

#include <fmt/format.h>

#include <vector>

#include "data/shared_source.h"
#include "data/sql_texts.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"

namespace vz {
namespace {

constexpr const char* kOracleProvider = "OraOLEDB.Oracle.1";
constexpr const char* kConnectionErrorTitle = " Error de Conexion a Base de Datos";

std::string ConnectionErrorText(const ado::ErrorItem& item) {
  return fmt::format(" Estado de Sql: {}\rNumero de Error: {}\rDescripcion: {}\rCodigo Nativo: {}\r"
                     " - Desea Intentarlo Nuevamente??? ",
                     item.SQLState, item.Number, item.Description, item.NativeError);
}

}  // namespace

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

VelkUtil& DB_Dll::Util() {
  if (!util_) util_ = std::make_unique<VelkUtil>();
  return *util_;
}

void DB_Dll::BuildConnectionString() {
  if (text::Contains(gServidor, "#")) {
    gConnString = sqltext::OracleConnectionString(gDBName, gUsuario, gUserPassWord);
  } else {
    gConnString = sqltext::SqlServerConnectionString(SharedSource().pSQLOLEDB(), gServidor, gDBName, gUsuario,
                                                     gUserPassWord, gExtended);
  }
}

void DB_Dll::AskOperator() {
  LoginData data;
  data.dbName = gDBName;
  data.servidor = gServidor;
  data.usuario = gUsuario;
  data.password = gUserPassWord;
  data.plataforma = 0;
  data.aceptar = false;
  CurrentUi().AskLogin(data);
  if (data.aceptar) {
    gOpenFlag = true;
    gDBName = data.dbName;
    gServidor = data.servidor;
    gUsuario = data.usuario;
    gUserPassWord = data.password;
    if (data.plataforma > 0) {
      gProveedor = kOracleProvider;
      if (!text::Contains(gServidor, "#")) gServidor = "#" + gServidor;
    } else {
      gProveedor = SharedSource().pSQLOLEDB();
    }
  } else {
    gOpenFlag = false;
  }
}

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, int32_t lCursor, std::string ConnString, bool ValidaAdmin) {
  const std::vector<Step> steps = {
      Do([&] { gOpenFlag = true; }),
      Do([&] {
        if (gProveedor.empty()) gProveedor = "SQLOLEDB";
      }),
      Do([&] {
        if (text::Trim(ConnString).empty()) {
          BuildConnectionString();
        } else {
          gConnString = ConnString;
        }
      }),
      [&] {
        if (!PideParametrosSQL) return StepResult::Next();
        AskOperator();
        if (!gOpenFlag) return StepResult::Return();
        BuildConnectionString();
        return StepResult::Next();
      },
      Do([&] { gCnn.CursorLocation = lCursor; }),
      Do([&] { gCnn.Open(gConnString, "", "", -1); }),
      Do([&] {
        if (!ValidaAdmin) {
          gEsAdmin = true;
          return;
        }
        const Variant admin = DatosTabla("ta_usuarios", gUsuario, "Administrador", "nombre", Variant(int16_t{8}), "", true);
        gEsAdmin = NumericPrefix(admin.IsNull() ? std::string() : admin.ToText()) == 1;
      }),
  };
  RunSteps(steps, [&](const Error& e) {
    ado::Errors& errors = gCnn.GetErrors();
    if (errors.Count() > 0) {
      const int answer = MsgBox(ConnectionErrorText(errors.Item(0)), style::kYesNo + style::kCritical,
                                kConnectionErrorTitle);
      if (answer != answer::kYes) {
        gOpenFlag = false;
        return answer;
      }
      errors.Clear();
      AskOperator();
      if (!gOpenFlag) return answer::kCancel;
      BuildConnectionString();
      return answer::kRetry;
    }
    MsgBox(e.Description(), style::kOkOnly, "");
    return answer::kOk;
  });
}

void DB_Dll::OpenLocalADODB(const std::string&, const std::string&, const std::string&) {}

}  // namespace vz
