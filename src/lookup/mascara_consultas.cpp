/*
 * Reads the whole lookup definitions file into memory, cuts it into fixed-length records and takes
 * three text fields from fixed offsets of each. An unreadable file or a partial last record adds
 * an operator message to the result.
 */
#include "lookup/mascara_consultas.h"

#include <cstdio>

#include "platform/basic/text.h"
#include "startup/definiciones_consulta.h"

namespace vz {
namespace {

std::string SinNulos(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    if (c != '\0' && c != '\xFF') out += c;
  }
  return text::Trim(text::FromCp1252(out));
}

}  // namespace

LecturaMascara LeeMascaraConsultas(const std::string& path) {
  LecturaMascara out;
  std::string bytes;
  bool read = false;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // Only a read that ended without a stream error counts. On an error `read` stays false, so a
    // half-read file yields no definitions.
    read = !std::ferror(f);
    std::fclose(f);
  }
  if (!read) {
    out.aviso = "No se pudo leer el archivo de consultas \"" + path + "\". Se usa la consulta general.";
    return out;
  }
  // Integer division keeps only the complete records. With 1202-byte records, a 2500-byte file
  // gives 2 records and its last 96 bytes are ignored.
  const std::size_t whole = bytes.size() / kLargoRegistroMascara;
  if (bytes.size() % kLargoRegistroMascara != 0) {
    out.aviso = "El archivo de consultas \"" + path + "\" está dañado: mide " + std::to_string(bytes.size()) +
                " bytes, que no son registros completos de " + std::to_string(kLargoRegistroMascara) +
                " bytes. Se usan sus " + std::to_string(whole) + " registros completos.";
  }
  for (std::size_t r = 0; r < whole; ++r) {
    const std::string rec = bytes.substr(r * kLargoRegistroMascara, kLargoRegistroMascara);
    DefinicionConsulta d;
    d.Vista = SinNulos(rec.substr(100, 100));
    d.Campos = text::FromCp1252(rec.substr(200, 500));
    d.Condicion = SinNulos(rec.substr(700, 500));
    out.definiciones.push_back(std::move(d));
  }
  return out;
}

}  // namespace vz
