#include "lookup_consulta.h"

#include <QApplication>
#include <iostream>
#include <string_view>

#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"
#include "program.h"
#include "program_icon.h"
#include "qt_ui.h"
#include "startup/inicia_sistema.h"

namespace vz::gui {

namespace {

constexpr int kUsageExitCode = 2;

// "--name VALUE" or "--name=VALUE" at argv[i]; advances i past the value.
bool TakeValue(int argc, const char* const* argv, int& i, std::string_view name, std::string& value,
               std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) {
      error = "Falta el valor de " + std::string(name);
      return true;
    }
    value = argv[++i];
    return true;
  }
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

}  // namespace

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
  for (std::size_t i = 0; i < valores->size(); ++i) {
    out += "Valores(" + std::to_string(i + 1) + "): " + text((*valores)[i]) + "\n";
  }
  return out;
}

std::optional<int> RunConsultaIfAsked(int argc, char** argv) {
  std::string error;
  const std::optional<ConsultaArguments> consulta = ParseConsulta(argc, argv, error);
  if (!error.empty()) {
    std::cerr << "velk2zot: " << error << "\n";
    return kUsageExitCode;
  }
  if (!consulta) return std::nullopt;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("velk2zot"));
  InstallProgramIcon();
  std::vector<const char*> rest;
  for (const std::string& a : consulta->rest) rest.push_back(a.c_str());
  const ProgramArguments args = ParseArguments(static_cast<int>(rest.size()), rest.data());
  if (args.appDir) SetProgramFolder(*args.appDir);
  SetCommandLineText(args.parametros);

  QtUi ui;
  UiScope uiScope(ui);
  InstallTreeWindow();
  std::string informe;
  const std::optional<int> ended = RunAtTopLevel([&] {
    std::string connString;
    IniciaSistema(args.parametros, connString);
    Lib_ClsCons3& req = SharedLookupRequest();
    req.Checks = consulta->checks;
    req.CampoDevuelto = consulta->campoDevuelto;
    req.UsaCantidades = consulta->cantidades;
    ColeccionRef cmps;
    std::string clave = consulta->clave, campoBusqueda, where, sentencia, valoresDefault;
    bool treeView = consulta->arbol;
    req.ConsultaSearch(consulta->nombre, cmps, clave, campoBusqueda, where, sentencia, treeView, valoresDefault);
    informe = InformeConsulta(req.ValorDevuelto, req.Valores);
  });
  if (ended) return *ended;
  std::cout << informe << std::flush;
  return 0;
}

}  // namespace vz::gui
