#include "app/orphans.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "app/run_report.h"
#include "app/velk_trans.h"
#include "data/shared_source.h"
#include "platform/ado/recordset.h"
#include "platform/basic/durable_file.h"
#include "platform/basic/error.h"
#include "platform/basic/stop_request.h"
#include "platform/basic/text.h"
#include "utility/velk_util.h"

namespace vz {
namespace {

constexpr std::size_t kCodesPerQuery = 500;  // literals in one "in (...)" list (Oracle takes 1,000)
constexpr long kRowsBetweenStopChecks = 1024;

// Why the listing ends without a file.
struct Abandono {
  std::string razon;
};

// Codes held in one block of text (each with its length before it) and found by binary
// search over their positions once sorted: the code's bytes and 12 more per code.
class CodigosOrdenados {
 public:
  void Add(std::string_view code) {
    const auto n = static_cast<std::uint32_t>(code.size());
    posiciones_.push_back(block_.size());
    block_.append(reinterpret_cast<const char*>(&n), sizeof n);
    block_.append(code);
  }
  // Sorts, dropping repeated codes. REQUIRES: before Contains and ForEach.
  void Seal() {
    std::sort(posiciones_.begin(), posiciones_.end(), [this](std::uint64_t a, std::uint64_t b) { return At(a) < At(b); });
    posiciones_.erase(
        std::unique(posiciones_.begin(), posiciones_.end(), [this](std::uint64_t a, std::uint64_t b) { return At(a) == At(b); }),
        posiciones_.end());
    posiciones_.shrink_to_fit();
  }
  bool Contains(std::string_view code) const {
    const auto it = std::lower_bound(posiciones_.begin(), posiciones_.end(), code,
                                     [this](std::uint64_t a, std::string_view c) { return At(a) < c; });
    return it != posiciones_.end() && At(*it) == code;
  }
  template <typename F>
  void ForEach(F&& f) const {
    for (std::uint64_t at : posiciones_) f(At(at));
  }
  bool Empty() const { return posiciones_.empty(); }

 private:
  std::string_view At(std::uint64_t at) const {
    std::uint32_t n = 0;
    std::memcpy(&n, block_.data() + at, sizeof n);
    return std::string_view(block_).substr(at + sizeof n, n);
  }

  std::string block_;
  std::vector<std::uint64_t> posiciones_;
};

// The form of a code that an engine might take for another: letter case and trailing
// blanks aside (a case-insensitive collation, SQL Server's blank padding).
std::string Holgado(std::string_view code) {
  const std::size_t end = code.find_last_not_of(' ');
  return text::UCase(end == std::string_view::npos ? std::string_view() : code.substr(0, end + 1));
}

void CheckStop(long fila) {
  if (fila % kRowsBetweenStopChecks != 0 || !StopRequested()) return;
  const std::string signal = StopSignalName();
  throw Abandono{"interrumpida" + (signal.empty() ? std::string() : " (" + signal + ")")};
}

// DIGITOS_CUENTA as the transfers read it: the number at the start of the configured text,
// as a 16-bit count of characters. Nothing when it gives no target code.
int16_t DigitosCuenta() {
  std::string texto;
  int16_t digitos = 0;
  try {
    texto = SharedSource()
                .DatosTabla("ta_configuracion", "DIGITOS_CUENTA", "Valor", "Clave", Variant(int16_t{8}), "", true)
                .ToText();
    digitos = Variant(SharedVelkUtil().ValorNumerico(texto)).ToInteger();
  } catch (const Error&) {
    digitos = 0;
  }
  if (digitos <= 0) {
    throw Abandono{"DIGITOS_CUENTA (\"" + texto +
                   "\") no da un código de destino: ninguna fila del VELK tiene código en el ZOT y todos los "
                   "registros del ZOT parecerían huérfanos; no se escribe la lista"};
  }
  return digitos;
}

struct Tabla {
  const char* tabla;   // as the run names it
  const char* vista;   // the source view
  const char* destino; // the target table
};

// A target record whose code meets a target code only ignoring case or trailing blanks.
struct Dudoso {
  std::string codigo;
  std::string linea;
};

class Lister {
 public:
  Lister(DurableFile& file, int16_t digitos) : file_(file), digitos_(digitos) {}

  OrphanCount List(const Tabla& t) {
    OrphanCount count;
    count.tabla = t.tabla;
    ReadTargetCodes(t);
    ReadTargetRecords(t, count);
    Decide(t, count);
    return count;
  }

 private:
  void Write(const std::string& line) {
    if (!file_.Write(line)) throw Abandono{"no se pudo escribir \"" + file_.PartialPath() + "\": " + file_.Error()};
  }

  // The target code of every row of the view.
  void ReadTargetCodes(const Tabla& t) {
    codigos_ = CodigosOrdenados();
    holgados_ = CodigosOrdenados();
    ado::Recordset rs;
    SharedSource().OpenWithoutHandler(std::string("select codigo from ") + t.vista, rs);
    VelkUtil& util = SharedVelkUtil();
    long fila = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
      CheckStop(++fila);
      const std::string destino = text::Right(util.ValorCampo(rs.Fields(0)).ToText(), digitos_);
      if (destino.empty()) continue;
      codigos_.Add(destino);
      // Only codes whose loose form differs from themselves need it kept apart: for the
      // others the code itself is its loose form.
      if (std::string holgado = Holgado(destino); holgado != destino) holgados_.Add(holgado);
    }
    codigos_.Seal();
    holgados_.Seal();
  }

  bool LooseMatch(const std::string& holgado) const { return codigos_.Contains(holgado) || holgados_.Contains(holgado); }

  // Every target record: orphans written, undecided ones kept.
  void ReadTargetRecords(const Tabla& t, OrphanCount& count) {
    DB_Dll& zot = DBZot();
    const std::vector<std::string> clave = zot.gCnn.Guard([&] { return zot.gCnn.GetEngine().PrimaryKey(t.destino); });
    std::string columnas;
    for (const std::string& c : clave) columnas += c + ", ";
    ado::Recordset rs;
    zot.OpenWithoutHandler("select " + columnas + "CODIGO, razon_social from " + t.destino, rs);
    const int codigoAt = static_cast<int>(clave.size());
    const int tipo = rs.Column(codigoAt).type;
    // SQLite keeps a CHAR(n) value as it was written, unpadded, and compares it so.
    relleno_ = (tipo == ado::type::kChar || tipo == ado::type::kWChar) && zot.gCnn.SqlDialect() != ado::Dialect::SQLite;
    VelkUtil& util = SharedVelkUtil();
    dudosos_.clear();
    for (; !rs.Eof(); rs.MoveNext()) {
      CheckStop(++count.registros);
      const std::string guardado = util.ValorCampo(rs.Fields(codigoAt)).ToText();
      const std::string codigo = relleno_ ? text::RTrim(guardado) : guardado;
      if (!codigo.empty() && codigos_.Contains(codigo)) continue;
      std::string claveTexto;
      for (int i = 0; i < codigoAt; ++i) {
        if (i > 0) claveTexto += "; ";
        claveTexto += clave[static_cast<std::size_t>(i)] + "=" + util.ValorCampo(rs.Fields(i)).ToText();
      }
      std::string line = CsvReport::Field(t.tabla) + ',' + CsvReport::Field(codigo) + ',' +
                         CsvReport::Field(util.ValorCampo(rs.Fields(codigoAt + 1)).ToText()) + ',' +
                         CsvReport::Field(claveTexto) + "\r\n";
      if (!codigo.empty() && LooseMatch(Holgado(codigo))) {
        dudosos_.push_back({codigo, std::move(line)});
      } else {
        ++count.huerfanos;
        Write(line);
      }
    }
  }

  // The target itself compares the undecided records' codes with the target codes they
  // might be taken for.
  void Decide(const Tabla& t, OrphanCount& count) {
    if (dudosos_.empty()) return;
    std::unordered_set<std::string> formas;
    for (const Dudoso& d : dudosos_) formas.insert(Holgado(d.codigo));
    std::vector<std::string> candidatos;
    codigos_.ForEach([&](std::string_view c) {
      if (formas.count(Holgado(c)) > 0) candidatos.emplace_back(c);
    });
    std::unordered_set<std::string> hallados;
    DB_Dll& zot = DBZot();
    VelkUtil& util = SharedVelkUtil();
    for (std::size_t from = 0; from < candidatos.size(); from += kCodesPerQuery) {
      std::string lista;
      for (std::size_t i = from; i < candidatos.size() && i < from + kCodesPerQuery; ++i)
        lista += (i > from ? ", '" : "'") + text::QuoteSql(candidatos[i]) + "'";
      ado::Recordset rs;
      zot.OpenWithoutHandler(std::string("select CODIGO from ") + t.destino + " where CODIGO in (" + lista + ")", rs);
      for (; !rs.Eof(); rs.MoveNext()) {
        const std::string guardado = util.ValorCampo(rs.Fields(0)).ToText();
        hallados.insert(relleno_ ? text::RTrim(guardado) : guardado);
      }
      CheckStop(kRowsBetweenStopChecks);
    }
    for (const Dudoso& d : dudosos_) {
      if (hallados.count(d.codigo) > 0) continue;
      ++count.huerfanos;
      Write(d.linea);
    }
    dudosos_.clear();
  }

  DurableFile& file_;
  int16_t digitos_;
  CodigosOrdenados codigos_;   // the target codes of the view's rows
  CodigosOrdenados holgados_;  // their loose forms, where those differ from the code
  std::vector<Dudoso> dudosos_;
  bool relleno_ = false;  // the code column is fixed-length: its padding is no part of the code
};

}  // namespace

const char* OrphanList::Header() { return "tabla,codigo_destino,razon_social,clave_primaria"; }

bool OrphanList::Write(const std::string& path) {
  counts_.clear();
  error_.clear();
  const std::string titulo = "no se escribió la lista de huérfanos \"" + path + "\": ";
  try {
    const int16_t digitos = DigitosCuenta();
    DurableFile file;
    if (!file.Open(path) || !file.Write(std::string(Header()) + "\r\n")) {
      error_ = "no se pudo crear la lista de huérfanos \"" + file.PartialPath() + "\": " + file.Error();
      return false;
    }
    Lister lister(file, digitos);
    for (const Tabla& t : {Tabla{"clientes", "vt_clientes", "MA_Clientes"},
                           Tabla{"proveedores", "vt_proveedores", "MA_proveedores"}}) {
      counts_.push_back(lister.List(t));
    }
    if (!file.Commit()) {
      error_ = "no se pudo completar la lista de huérfanos \"" + path + "\" (queda \"" + file.PartialPath() +
               "\"): " + file.Error();
      return false;
    }
    return true;
  } catch (const Abandono& a) {
    error_ = titulo + a.razon;
  } catch (const vz::Error& e) {
    error_ = titulo + "Error " + std::to_string(e.Number()) + ": " + e.Description();
  }
  counts_.clear();
  return false;
}

}  // namespace vz
