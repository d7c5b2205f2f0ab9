// The batched run of the synchronisation (velk2zot-batch --batch-size N): the main
// window's run (Form1::Command1_Click), every client and then every supplier, with few
// round trips to the target.
//
// Contract: for every source row the result is the one the row path (one AltaCliente /
// AltaProveedor per row) gives: the same target values, the same report line and the same
// counts. Around it:
// - each view is read once, streamed: the row the walk reads is the row transferred (the
//   row path reads it again by its code);
// - DIGITOS_CUENTA is read once per batch (the row path reads it per row); a value that
//   gives no target code sends the batch the row path, which asks about it once per run;
// - the target records of a batch are read with one query (codes bound as parameters) and
//   the batch's inserts and updates are sent as batched writes, in one transaction with one
//   commit per batch;
// - a target record that already holds every value the transfer would write is not
//   written at all (the row path rewrites it); the report still says unchanged;
// - codes that meet in one target record resolve as in the row path: the later row wins;
// - a row whose transfer raises any error, and every row of a batch whose writes fail, are
//   transferred again by the row path itself, after the rows before them are written, so a
//   bad row fails alone with its own reports and reason;
// - a stop (Form1's: the window, a caller's reason, a signal) is honoured after every
//   batch: the batch in hand is finished, never cut; a process killed mid-batch leaves
//   that batch's transaction uncommitted, and a new run writes it.
// A dry run (`simular`) reads and compares every batch and writes nothing.
// The observer hears of each row, in row order, as soon as its result is final.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/ado/recordset.h"

namespace vz {

class RunObserver;

// Walks the view open in `rs` from its current row in batches of `tamano` rows (clients
// when `clientes`, else suppliers). After every batch `etiqueta` is given the last row's
// code and name (Form1's Label1) and `detener` is asked; when it says stop, the walk ends
// with `rs` on the first row not tried and returns false.
bool RecorrerEnLotes(ado::Recordset& rs, const char* tabla, bool clientes, std::size_t tamano, bool simular,
                     RunObserver* observer, const std::function<bool()>& detener,
                     const std::function<void(const std::string&)>& etiqueta);

struct LoteOpciones {
  std::size_t tamano = 500;  // rows per batch
  bool simular = false;
};

// Form1's whole run in batches, ending with "finalizado" as Command1_Click does. Returns
// false when it stopped early. An error of the run itself (a view that cannot be opened)
// travels to the caller.
bool SincronizarPorLotes(const LoteOpciones& opciones, RunObserver* observer);

}  // namespace vz
