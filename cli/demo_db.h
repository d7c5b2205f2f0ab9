// The demo databases: a VELK and a ZOT SQLite file made from the schemas of demo/ and
// filled with deterministic, realistic data (the same size always gives the same rows).
//
// The VELK data has accented names, values with blanks to trim, Null fields (a few Null
// provinces among many set ones), apostrophes in names and in one client and one supplier
// code, clients marked as removed, optional codes on some clients (a few blank or only
// blanks). Codes are CodeWidth() characters wide (clients all digits, suppliers "P" and
// digits) and DIGITOS_CUENTA is that width, so every target code is the whole source code.
// The ZOT_ keys point at the ZOT file, by the path given.
//
// Both files are created in WAL mode (the program never changes the journal mode of a
// file it opens, so the demo's own files choose it here) and appear under their final
// name only when complete.
#pragma once

#include <string>

namespace vz::cli {

extern const char* const kVelkSchemaSql;
extern const char* const kZotSchemaSql;

struct DemoSize {
  int clientes = 2000;
  int proveedores = 500;
};

// Characters of every code for `size` (at least 6).
int CodeWidth(const DemoSize& size);

// The code of client / supplier number n (1-based) as the demo data writes it.
std::string ClientCode(int n, int width);
std::string SupplierCode(int n, int width);

// REQUIRES: nothing at `path`. Raises std::runtime_error with SQLite's message on failure.
void CreateVelkDatabase(const std::string& path, const std::string& zotPath, const DemoSize& size);
void CreateZotDatabase(const std::string& path);

// Sets the ZOT_BaseDeDatos key of the VELK file at `velkPath` to `zotPath` when it differs
// (a demo folder that was moved). Raises std::runtime_error on failure.
void PointVelkAtZot(const std::string& velkPath, const std::string& zotPath);

}  // namespace vz::cli
