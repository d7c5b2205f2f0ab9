/*
 * Builds the lookup definitions file from fixed-width records. Each field is trimmed (except
 * Vista), converted to Windows-1252, padded or cut to its width, and the record is closed with CR
 * LF. CargaDefinicionesConsulta reads the file's current bytes, drops any trailing partial record,
 * appends the built-in records and hands the whole content to ReplaceFile. Read or replace
 * failures become one file error naming the path, and DecodificaRegistro reads the fields back by
 * fixed offsets.
 */
#include "startup/definiciones_consulta.h"

#include <fstream>

#include "lookup/lib_cls_cons3.h"
#include "platform/basic/file_replace.h"
#include "platform/basic/new_file.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz {
namespace {

// Cutting happens after conversion, so the width counts Windows-1252 bytes: "ÁBC" at width 2
// becomes the two bytes of "ÁB"; a shorter text is padded with blanks.
std::string Ajusta(const std::string& utf8, std::size_t width) {
  std::string bytes = text::ToCp1252(utf8);
  if (bytes.size() > width) bytes.resize(width);
  bytes.append(width - bytes.size(), ' ');
  return bytes;
}

[[noreturn]] void RaiseFile(const std::string& path, const std::string& why) {
  throw Error(err::kFileError, "No se pudo escribir el archivo de consultas \"" + path + "\": " + why, "velk2zot");
}

}  // namespace

const std::vector<RegistroMascara>& DefinicionesIncorporadas() {
  static const std::vector<RegistroMascara> kDefs = {
      {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", ""},
      {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|", ""},
      {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", ""},
      {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|", ""},
      {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|", ""},
      {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|", ""},
      {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|", ""},
      {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|", ""},
  };
  return kDefs;
}

std::string CodificaRegistro(const RegistroMascara& r) {
  std::string out;
  // 100 + 100 + 500 + 500 + 2 line-end bytes = 1202.
  out.reserve(kLargoRegistroMascara);
  out += Ajusta(text::Trim(r.Nombre), 100);
  // Vista alone is not trimmed before padding.
  out += Ajusta(r.Vista, 100);
  out += Ajusta(text::Trim(r.Campos), 500);
  out += Ajusta(text::Trim(r.Condicion), 500);
  out += "\r\n";
  return out;
}

RegistroMascara DecodificaRegistro(const std::string& bytes) {
  RegistroMascara r;
  auto field = [&](std::size_t off, std::size_t len) {
    // A field starting past the end gives ""; one starting inside a short buffer is cut by substr,
    // so a truncated record yields short fields.
    return off < bytes.size() ? text::FromCp1252(bytes.substr(off, len)) : std::string();
  };
  r.Nombre = field(0, 100);
  r.Vista = field(100, 100);
  r.Campos = field(200, 500);
  r.Condicion = field(700, 500);
  return r;
}

void CargaDefinicionesConsulta() {
  const std::string path = SharedLookupRequest().gRutaMascaraConsultas;
  // Start from the whole records already there (none in the usual case: the start-up
  // calls this only when the file is missing).
  // The file itself, never one a link at its name points to.
  std::string content;
  std::string why;
  // Any read failure ends here, with the error naming the path.
  if (!ReadOwnFile(path, content, why)) RaiseFile(path, why);
  // Keeps only whole records: 2500 bytes keep 2404 (two records) and drop 96.
  content.resize(content.size() / kLargoRegistroMascara * kLargoRegistroMascara);
  for (const RegistroMascara& r : DefinicionesIncorporadas()) content += CodificaRegistro(r);

  // Written whole beside it under a unique temporary name, then renamed into place.
  if (const auto failure = ReplaceFile(path, content, path + ".tmp")) {
    // The steps "crear" and "escribir" get fixed texts; any other step passes ReplaceFile's own
    // reason.
    if (failure->step == "crear") RaiseFile(path, "no se puede crear");
    if (failure->step == "escribir") RaiseFile(path, "error de escritura");
    RaiseFile(path, failure->reason);
  }
}

}  // namespace vz
