/*
 * Turns the program's command line into run settings and runs code at the top level.
 * ParseArguments takes out the application directory and joins the other arguments into one
 * parameter text. ParseConsulta reads the options of a single lookup run, which RunConsulta
 * performs after system start-up and reports through InformeConsulta. RunAtTopLevel turns a
 * ProgramEnd into its exit code, and any other exception into a message box built by
 * FatalErrorText and exit code 1.
 */
#include "app/window_program.h"

#include <string_view>

#include "lookup/lib_cls_cons3.h"
#include "platform/basic/error.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"
#include "startup/inicia_sistema.h"

namespace vz {

namespace {

constexpr std::string_view kAppDirOption = "--app-dir";
constexpr int kFatalExitCode = 1;

// "--name VALUE" or "--name=VALUE" at argv[i]; advances i past the value.
bool TakeValue(int argc, const char* const* argv, int& i, std::string_view name, std::string& value,
               std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    // A name given last with no value still counts as taken, with error set, so the caller stops
    // on the error instead of treating the name as a plain argument.
    if (i + 1 >= argc) {
      error = "Falta el valor de " + std::string(name);
      return true;
    }
    value = argv[++i];
    return true;
  }
  // The length test keeps arg[name.size()] in range and rejects longer names: for "--clave",
  // "--clave=7" gives "7" while "--claves" is not taken.
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

}  // namespace

ProgramArguments ParseArguments(int argc, const char* const* argv) {
  ProgramArguments out;
  // kept starts with the program name, so JoinArguments gets an argv-shaped array.
  std::vector<const char*> kept{argc > 0 ? argv[0] : ""};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kAppDirOption) {
      // A final "--app-dir" with no value after it is dropped, and appDir keeps its previous
      // value.
      if (i + 1 < argc) out.appDir = argv[++i];
      continue;
    }
    if (arg.size() > kAppDirOption.size() && arg.substr(0, kAppDirOption.size()) == kAppDirOption &&
        arg[kAppDirOption.size()] == '=') {
      out.appDir = std::string(arg.substr(kAppDirOption.size() + 1));
      continue;
    }
    kept.push_back(argv[i]);
  }
  out.parametros = JoinArguments(static_cast<int>(kept.size()), kept.data());
  return out;
}

std::string FatalErrorText(const std::exception_ptr& error) {
  const std::string closing = "\n\nEl programa se cerrar\xC3\xA1.";
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return "Se ha producido el error '" + std::to_string(e.Number()) + "' en tiempo de ejecuci\xC3\xB3n:\n\n" +
           e.Description() + closing;
  } catch (const std::exception& e) {
    return "Se ha producido un error inesperado:\n\n" + std::string(e.what()) + closing;
  } catch (...) {
    return "Se ha producido un error inesperado." + closing;
  }
}

std::optional<int> RunAtTopLevel(const std::function<void()>& body) {
  try {
    body();
    return std::nullopt;
  } catch (const ProgramEnd& end) {
    return end.Code();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // A failure while showing the report is swallowed, so the exit code is still returned.
    try {
      MsgBox(FatalErrorText(error), style::kOkOnly + style::kCritical, "");
    } catch (...) {
      // The report itself failed; the program ends all the same.
    }
    return kFatalExitCode;
  }
}

// Returns nothing both when an option lacks its value (error set) and when no "--consulta" was
// given (error empty). A repeated option keeps its last value, and unrecognised arguments go to
// rest in their order.
std::optional<ConsultaArguments> ParseConsulta(int argc, const char* const* argv, std::string& error) {
  error.clear();
  ConsultaArguments out;
  bool asked = false;
  out.rest.push_back(argc > 0 ? argv[0] : "");
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string value;
    if (TakeValue(argc, argv, i, "--consulta", value, error)) {
      asked = true;
      out.nombre = value;
    } else if (TakeValue(argc, argv, i, "--campo-devuelto", value, error)) {
      out.campoDevuelto = value;
    } else if (TakeValue(argc, argv, i, "--clave", value, error)) {
      out.clave = value;
    } else if (arg == "--checks") {
      out.checks = true;
    } else if (arg == "--cantidades") {
      out.cantidades = true;
    } else if (arg == "--arbol") {
      out.arbol = true;
    } else {
      out.rest.emplace_back(arg);
    }
    if (!error.empty()) return std::nullopt;
  }
  if (!asked) return std::nullopt;
  return out;
}

std::string InformeConsulta(const Variant& valorDevuelto, const ColeccionRef& valores) {
  auto text = [](const Variant& v) { return v.IsNull() ? std::string("Null") : v.ToText(); };
  std::string out = "ValorDevuelto: " + text(valorDevuelto) + "\n";
  if (!valores) return out + "Valores: ninguno\n";
  out += "Valores: " + std::to_string(valores->size()) + "\n";
  // Values are numbered from 1, so two values give the lines "Valores(1)" and "Valores(2)".
  for (std::size_t i = 0; i < valores->size(); ++i) {
    out += "Valores(" + std::to_string(i + 1) + "): " + text((*valores)[i]) + "\n";
  }
  return out;
}

std::string RunConsulta(const ConsultaArguments& consulta, const std::string& parametros) {
  std::string connString;
  // Start-up runs before the shared request is set up and asked; the connection text it fills is
  // not used here.
  IniciaSistema(parametros, connString);
  Lib_ClsCons3& req = SharedLookupRequest();
  req.Checks = consulta.checks;
  req.CampoDevuelto = consulta.campoDevuelto;
  req.UsaCantidades = consulta.cantidades;
  ColeccionRef cmps;
  std::string clave = consulta.clave, campoBusqueda, where, sentencia, valoresDefault;
  bool treeView = consulta.arbol;
  req.ConsultaSearch(consulta.nombre, cmps, clave, campoBusqueda, where, sentencia, treeView, valoresDefault);
  return InformeConsulta(req.ValorDevuelto, req.Valores);
}

}  // namespace vz
