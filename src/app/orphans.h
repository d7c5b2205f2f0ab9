// The target records that no source row writes: the ZOT clients and suppliers whose code
// is the target code of no row of the VELK views (a client deleted in the VELK database,
// or whose code changed, leaves its old record behind). velk2zot-batch --orphans FILE.
//
// Read only: nothing is deleted or written on either database. Per table, one streamed
// query reads the codes of the source view ("select codigo from vt_clientes", through the
// shared source as the run reads it) and one streamed query reads the key, code and name of
// every target record (through DBZot, as the transfers read it). Each source code becomes
// its target code as the transfers make it: its last DIGITOS_CUENTA characters (the key is
// read once for the listing). A target record is an orphan when its code is none of those.
//
// Codes are matched as the transfers' lookup ("where codigo = 'X'") matches them on the
// target's engine: a code equal byte for byte is matched; one that is none of the target
// codes even ignoring letter case and trailing blanks is an orphan on every engine; the few
// in between (equal only ignoring case or trailing blanks: a case-insensitive collation or
// a blank-padding engine decides) are put to the target itself, with the candidate codes
// as literals in "where codigo in (...)" (500 a query), so its own comparison decides. A
// fixed-length text column's padding is no part of the code (taken off before the
// comparison and in the file), as the engines that pad such a column compare it
// blank-padded; SQLite neither pads nor compares so.
// Memory: the target codes of one view, sorted in one block of text (the code's bytes
// and a dozen more per row); the target records are streamed, each orphan written as it
// comes, but for the undecided ones, held until the target has decided.
//
// The file: a header "tabla,codigo_destino,razon_social,clave_primaria", then one line per
// orphan: the table as the run names it ("clientes", "proveedores"), the record's code and
// name as stored (a fixed-length column's padding aside), and its primary key as "column=value" ("IdCliente=17"; several columns
// joined by "; "; empty when the table has none). Fields are quoted and neutralised as the
// run's report does (CsvReport::Field), lines end with CR LF, UTF-8. Written to
// "FILE.partial" and renamed over FILE when the listing is complete.
//
// A DIGITOS_CUENTA that gives no target code (missing, 0, negative, no number, too large)
// means no source row has a target code: every target record would look orphaned, so no
// list is made and FILE is not touched; nor when a query fails or a stop is requested
// (a signal): the .partial is left with what was found so far.
#pragma once

#include <string>
#include <vector>

namespace vz {

struct OrphanCount {
  std::string tabla;     // "clientes", "proveedores"
  long registros = 0;    // target records read
  long huerfanos = 0;    // of them, orphans
};

class OrphanList {
 public:
  // Lists the orphans of both tables into `path`. False when no complete list was written;
  // Error() says why (a Spanish text for the operator).
  bool Write(const std::string& path);
  const std::vector<OrphanCount>& Counts() const { return counts_; }
  const std::string& Error() const { return error_; }

  // The CSV header line, without its CR LF.
  static const char* Header();

 private:
  std::vector<OrphanCount> counts_;
  std::string error_;
};

}  // namespace vz
