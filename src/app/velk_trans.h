// The transfer module: the target (ZOT) database and the two transfers.
//
// ConectarZot opens DBZot from the four ZOT_ keys of the VELK configuration table and sets
// ZotConectado. AltaCliente and AltaProveedor copy one client or supplier from the source
// view into MA_Clientes / MA_proveedores: add the record when its code is missing, rewrite
// it when present, one commit per record, no transaction. Each handles its own errors
// through TratarError (4 retries the failed unit, 5 goes on with the next, any other answer
// leaves the row) and always returns normally.
//
// Rules of this module for bad data and unsafe input:
// - a target code that comes out empty (DIGITOS_CUENTA missing, blank, 0, negative, too
//   large or no number) is never written: the row is reported and left. When DIGITOS_CUENTA
//   is the cause, it is reported once per run and value: after an answer other than Retry
//   the rows with the same value are left without asking (their report message says so)
//   and counted (RowsLeftWithoutAsking), so a bad setting does not ask once per row;
// - a Null "Provincia" is written as an empty text;
// - supplier errors are reported under "AltaProveedor";
// - codes inside the SQL literals have their single quotes doubled;
// - an insert that a unique index refuses because another writer created the code since
//   the record was read reads the record again and rewrites it (once per row), so no row
//   fails for that reason.
// The returned TransferResult tells what happened to the row, for reports; the main
// window ignores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/db_dll.h"
#include "platform/ado/engine.h"
#include "platform/ado/types.h"
#include "lookup/lib_cls_cons3.h"

namespace vz {

enum class TransferOutcome {
  NotFound,   // the code is no longer in the source view: nothing written
  Inserted,   // a new target record
  Updated,    // an existing record rewritten with some value changed
  Unchanged,  // an existing record whose every mapped value was already equal
  Failed,     // an error report was answered and the record was not saved
  NotTried,   // the run stopped before this row: nothing was read or written for it
};

// A value the row's save wrote differently from what the target record held: the target
// column as the mapping names it, and both values as the target stores them
// (ado::StoredText; nothing for a NULL, and `antes` is nothing for a new record).
struct CambioValor {
  std::string columna;
  std::optional<std::string> antes;
  std::optional<std::string> despues;
};

struct TransferResult {
  TransferOutcome outcome = TransferOutcome::Failed;
  std::string codigoDestino;
  std::string mensaje;  // the last error reported for the row, if any
  // With RecordChanges(true): the values the row's save wrote (or, in a dry run, would
  // write) differently, in the mapping's order; every mapped column of a new record.
  std::vector<CambioValor> cambios;
};

// Module state, alive for the whole program.
DB_Dll& DBZot();
bool& ZotConectado();
Lib_ClsCons3& TransLookupRequest();
void ResetVelkTransForTests();

// A run starts: a DIGITOS_CUENTA that gives no target code is asked about again, and the
// count of rows left without asking starts at 0.
void StartTransferRun();
// The rows left without asking since the run started (see above).
long RowsLeftWithoutAsking();
// Whether the transfers fill TransferResult::cambios (off by default: it costs a copy of
// each value changed). Both paths give the same changes for the same row.
void RecordChanges(bool record);

void ConectarZot();
TransferResult AltaCliente(const std::string& codigo, const std::string& clave);
TransferResult AltaProveedor(const std::string& codigo);

// The batched path (see app/lotes.h): one source row as the view's walk read it.
struct FilaLote {
  std::string codigo;           // as the run hands it to AltaCliente / AltaProveedor
  std::vector<Variant> valores;  // the walk's row, one value per column of `columnas`
  // Its values over the value limit, never read (value_limits.h): reading one raises as
  // it does on the row path.
  std::vector<ado::RefusedValue> rechazados;
  // The row goes the row path: a lookup by its code might not find this row (CodigosAparte).
  bool aparte = false;
};

// The codes of the client (supplier) view that a lookup by code might not find as one row
// (codes it gives more than once, or keeps as something else than a text): their rows
// go the row path in a batched run. Nothing when the view could not be asked (the operator
// is told once): then every row goes the row path.
std::optional<std::unordered_set<std::string>> CodigosAparte(bool clientes);

// The values a batch may hold, in bytes (its source rows, and the target records it reads
// at a time), before it is written: a batch's memory stays bounded whatever the data.
constexpr int64_t kBytesPorLote = int64_t{32} * 1024 * 1024;

// How a batched run stops: `motivo` tells, after every row, whether the run must stop now
// and why ("" goes on); `pedir` asks the run to stop with a reason (a fault that leaves
// the target unusable for the rows after).
struct Parada {
  std::function<std::string()> motivo;
  std::function<void(const std::string&)> pedir;
};

// The rows of one batch of clients (suppliers), each transferred as AltaCliente (with an
// empty "Clave") / AltaProveedor would, with one read of their target records and one
// transaction of batched writes; rows that raise an error, rows marked `aparte`, and the
// rows of a write that fails, go AltaCliente / AltaProveedor itself, with the batch's
// DIGITOS_CUENTA. `simular`: nothing
// is written. Each row's result goes to `hecha` (its index in `filas`) in row order, as
// soon as it is final: the rows before a row that goes the row path are written and
// handed over before it runs. The stop is asked after every row: when it says stop, the
// rows not tried are handed over as NotTried with its reason and the call returns false.
using FilaHecha = std::function<void(std::size_t, const TransferResult&)>;
// `filas` are used up (their values move into the rows' source recordsets).
bool AltaClientesLote(const std::shared_ptr<const ado::ColumnLayout>& columnas, std::vector<FilaLote>& filas,
                      bool simular, const FilaHecha& hecha, const Parada& parada);
bool AltaProveedoresLote(const std::shared_ptr<const ado::ColumnLayout>& columnas, std::vector<FilaLote>& filas,
                         bool simular, const FilaHecha& hecha, const Parada& parada);

}  // namespace vz
