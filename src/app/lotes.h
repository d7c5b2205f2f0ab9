// The batched run of the synchronisation (velk2zot-batch --batch-size N): the main
// window's run (Form1::Command1_Click), every client and then every supplier, with few
// round trips to the target.
//
// Contract: for every source row the result is the one the row path (one AltaCliente /
// AltaProveedor per row) gives: the same target values, the same report line and the same
// counts. Around it:
// - each view is walked once, streamed; the walk's row is transferred when it is the row
//   the row path reads again by its code: one query per view first names the codes a
//   lookup by code might not find as one row (codes the view gives more than once, as
//   the database compares them; on SQLite codes kept as no text), and their rows go the
//   row path itself;
// - DIGITOS_CUENTA is read once per batch (the row path reads it per row), and the rows a
//   batch sends the row path use the batch's value; a value that gives no target code
//   sends the batch the row path, which asks about it once per run;
// - the target records of a batch are read with one query (codes bound as parameters) and
//   the batch's inserts and updates are sent as batched writes, in one transaction with one
//   commit per batch;
// - a target record that already holds every value the transfer would write, as the
//   target would store it, is not written at all (the row path rewrites it); the report
//   still says unchanged;
// - codes that meet in one target record resolve as in the row path: the later row wins;
// - a row whose transfer raises any error (a value over the value limit among them), and
//   every row of a batch whose writes fail, are transferred again by the row path itself,
//   after the rows before them are written, so a bad row fails alone with its own reports
//   and reason; the operator is told once per run and cause that rows went one by one;
// - a batch ends at `tamano` rows, or earlier once the values it holds pass
//   kBytesPorLote (velk_trans.h), and its target records are read fewer at a time when
//   they would hold more, so its memory stays bounded whatever the data;
// - a stop (Form1's: the window, a caller's reason such as a spent run budget, a signal)
//   is asked after every row, while the batch is gathered and while its rows are redone
//   one by one: the run ends after the row in hand (a batch's write in hand is finished,
//   never cut) and every row not tried is reported NotTried; a process killed mid-batch
//   leaves that batch's transaction uncommitted, and a new run writes it;
// - an error of the walk itself (a row's code or name that cannot be read) ends the run
//   as on the row path, after the rows before it are transferred;
// - a batch write whose rollback fails and leaves the target in its transaction stops the
//   run (nothing written after it could be committed).
// A dry run (`simular`) reads and compares every batch and writes nothing.
// The observer hears of each row, in row order, as soon as its result is final.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "app/velk_trans.h"
#include "platform/ado/recordset.h"

namespace vz {

class RunObserver;

// Walks the view open in `rs` from its current row in batches of `tamano` rows (clients
// when `clientes`, else suppliers). After every batch `etiqueta` is given the last row's
// code and name (Form1's Label1). `parada` is asked after every row; when it says stop,
// the rows taken and not tried are reported NotTried and the walk ends with `rs` on the
// first row not taken, returning false.
bool RecorrerEnLotes(ado::Recordset& rs, const char* tabla, bool clientes, std::size_t tamano, bool simular,
                     RunObserver* observer, const Parada& parada,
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
