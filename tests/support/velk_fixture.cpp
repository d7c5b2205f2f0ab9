/*
 * Builds a test fixture that creates two SQLite database files in a temporary folder, one with the
 * VELK schema and one with the ZOT schema, and makes a scripted Ui current for as long as the
 * fixture lives. The constructor first resets the program's run-wide state, then creates both
 * schemas and writes configuration rows into velk.db. The destructor resets that state again and
 * restores whichever Ui was current before. The helper methods build SQL text with the local
 * quoting function and run it on velk.db. StartUp then drives the program's own start-up against
 * these files.
 */
#include "support/velk_fixture.h"

#include "app/velk_trans.h"
#include "data/shared_source.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/ui/write_failures.h"
#include "startup/globals.h"
#include "startup/inicia_sistema.h"

namespace vz::test {
namespace {

// The admin row in ta_usuarios is the user that Parametros names. The client and supplier tables
// start empty. Their column defaults fill every column a test leaves out of AddCliente or
// AddProveedor. For example, Provincia becomes 'BUENOS AIRES' for a client and 'CORDOBA' for a
// supplier.
const char* kVelkSchema = R"SQL(
CREATE TABLE ta_configuracion (Clave TEXT COLLATE NOCASE, Valor TEXT, ValorAux TEXT);
CREATE TABLE ta_usuarios (nombre TEXT COLLATE NOCASE, Administrador INTEGER, UNegocio TEXT);
INSERT INTO ta_usuarios VALUES ('admin', 1, '2');
CREATE TABLE clientes (
  CODIGO TEXT COLLATE NOCASE PRIMARY KEY, razon_social TEXT, Dada_De_Baja BIT DEFAULT 0,
  CodigoOpcional TEXT, Calle TEXT DEFAULT '', Numero TEXT DEFAULT '', Piso TEXT DEFAULT '',
  Departamento TEXT DEFAULT '', Localidad TEXT DEFAULT '', CPostal TEXT DEFAULT '',
  Provincia TEXT DEFAULT 'BUENOS AIRES', Telefono TEXT DEFAULT '', NUMERO_DOCUMENTO TEXT DEFAULT '',
  IVA TEXT DEFAULT 'RI', Documento_Tipo TEXT DEFAULT 'CUIT', Limite_Credito MONEY DEFAULT 0,
  Contacto TEXT DEFAULT '', IDCond_Cpra_Vta INTEGER DEFAULT 1, Descuento REAL DEFAULT 0,
  Observaciones TEXT DEFAULT '', Zona TEXT DEFAULT '');
CREATE VIEW vt_clientes AS SELECT * FROM clientes;
CREATE TABLE proveedores (
  CODIGO TEXT COLLATE NOCASE PRIMARY KEY, razon_social TEXT, Dada_De_Baja BIT DEFAULT 0,
  Calle TEXT DEFAULT '', Numero TEXT DEFAULT '', Piso TEXT DEFAULT '', Departamento TEXT DEFAULT '',
  Localidad TEXT DEFAULT '', CPostal TEXT DEFAULT '', Provincia TEXT DEFAULT 'CORDOBA',
  Telefono TEXT DEFAULT '', NUMERO_DOCUMENTO TEXT DEFAULT '', IVA TEXT DEFAULT 'RI', Contacto TEXT DEFAULT '');
CREATE VIEW vt_proveedores AS SELECT * FROM proveedores;
)SQL";

// Target rows are keyed by an AUTOINCREMENT ID, and CODIGO is only an indexed, case-insensitive
// column, so the schema itself allows two rows with the same code. The 'zot' user matches the
// ZOT_Usuario value that the constructor stores.
const char* kZotSchema = R"SQL(
CREATE TABLE ta_usuarios (nombre TEXT COLLATE NOCASE, Administrador INTEGER, UNegocio TEXT);
INSERT INTO ta_usuarios VALUES ('zot', 1, '1');
CREATE TABLE MA_Clientes (
  ID INTEGER PRIMARY KEY AUTOINCREMENT, CODIGO VARCHAR(40) COLLATE NOCASE, razon_social VARCHAR(100),
  inactivo BIT, Codigo_Velk VARCHAR(40), Domicilio VARCHAR(200), Localidad VARCHAR(60),
  Cod_Pos VARCHAR(10), Provincia VARCHAR(60), Telefono VARCHAR(60), Cuit VARCHAR(20),
  IvaCond VARCHAR(10), TIPO_DOCUMENTO VARCHAR(10), Limite_Credito MONEY, Contacto VARCHAR(60),
  Cond_Venta INTEGER, Bonificacion REAL, Observaciones TEXT, Ruteo VARCHAR(20),
  Gran_contrib SMALLINT, Codigo_Sucursal VARCHAR(10), Clave VARCHAR(20),
  Saldo MONEY DEFAULT 0, Notas TEXT DEFAULT 'sin notas');
CREATE INDEX ix_clientes_codigo ON MA_Clientes (CODIGO);
CREATE TABLE MA_proveedores (
  ID INTEGER PRIMARY KEY AUTOINCREMENT, CODIGO VARCHAR(40) COLLATE NOCASE, razon_social VARCHAR(100),
  Domicilio VARCHAR(200), Localidad VARCHAR(60), Cp VARCHAR(10), Provincia VARCHAR(60),
  Telefono VARCHAR(60), Cuit VARCHAR(20), inactivo BIT, IvaCond VARCHAR(10), Responsable VARCHAR(60),
  Rubro VARCHAR(20) DEFAULT 'GENERAL');
CREATE INDEX ix_proveedores_codigo ON MA_proveedores (CODIGO);
)SQL";

// Turns a value into an SQL string literal by doubling each single quote, so a'b becomes 'a''b'
// and an empty value becomes ''. Only the codes, names, keys and values are passed through this
// function. The extraCols and extraVals arguments are spliced in as they stand, so they must
// already be valid SQL.
std::string Q(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

// Resets each module the program keeps across a run and clears the command line, so connections,
// lookups or recorded write failures from one test do not reach the next. Both the fixture's
// constructor and its destructor call this.
void ResetProgramState() {
  ResetVelkTransForTests();
  ResetSharedLookupRequestForTests();
  ResetSharedSourceForTests();
  ResetStartupForTests();
  ResetWriteFailuresForTests();
  SetCommandLineText("");
}

// velk_ and zot_ are built from dir_, which is declared before them in the class, so dir_ already
// exists when these initialisers run.
VelkFixture::VelkFixture(bool withZot, const std::string& digitos)
    : velk_(dir_.File("velk.db")), zot_(dir_.File("zot.db")) {
  ResetProgramState();
  // Keeps the previously current Ui so that the destructor can put it back.
  previousUi_ = SetCurrentUi(&ui_);
  // Makes the temp folder the program folder. The scope ends when the fixture is destroyed.
  folder_ = std::make_unique<ProgramFolderScope>(dir_.Path());
  RunSqlite(velk_, kVelkSchema);
  RunSqlite(zot_, kZotSchema);
  // An empty digitos leaves DIGITOS_CUENTA absent from the table instead of storing an empty
  // value.
  if (!digitos.empty()) SetConfig("DIGITOS_CUENTA", digitos);
  if (withZot) {
    // These four keys point the program at zot.db. The server text "(sqlite)" is the same one
    // Parametros uses for velk.db.
    SetConfig("ZOT_Servidor", "(sqlite)");
    SetConfig("ZOT_BaseDeDatos", zot_);
    SetConfig("ZOT_Usuario", "zot");
    SetConfig("ZOT_Password", "secreto");
  }
}

// The body runs before any member is destroyed. Members then go in reverse order of declaration,
// so folder_ ends before dir_ does.
VelkFixture::~VelkFixture() {
  ResetProgramState();
  SetCurrentUi(previousUi_);
}

std::string VelkFixture::Parametros() const {
  return "@Server=(sqlite); @DbName=" + velk_ + "; @Usuario=admin; @Password=x;";
}

// Replaces the key instead of adding a second row: any existing row is deleted first, compared
// without case through the column's NOCASE collation. The table therefore holds at most one row
// per key, and ValorAux is always NULL.
void VelkFixture::SetConfig(const std::string& clave, const std::string& valor) {
  RunSqlite(velk_, "DELETE FROM ta_configuracion WHERE Clave = " + Q(clave) + "; INSERT INTO ta_configuracion VALUES (" +
                       Q(clave) + ", " + Q(valor) + ", NULL);");
}

// Deletes every row with this key in any letter case. If there is no such row, nothing changes.
void VelkFixture::RemoveConfig(const std::string& clave) {
  RunSqlite(velk_, "DELETE FROM ta_configuracion WHERE Clave = " + Q(clave) + ";");
}

void VelkFixture::AddCliente(const std::string& codigo, const std::string& nombre, const std::string& extraCols,
                             const std::string& extraVals) {
  // For example, AddCliente("C1", "Uno", "Zona", "'N'") runs INSERT INTO clientes (CODIGO,
  // razon_social, Zona) VALUES ('C1', 'Uno', 'N'). extraCols and extraVals must list the same
  // number of items. A code that is already present breaks the CODIGO primary key.
  RunSqlite(velk_, "INSERT INTO clientes (CODIGO, razon_social" + (extraCols.empty() ? "" : ", " + extraCols) +
                       ") VALUES (" + Q(codigo) + ", " + Q(nombre) + (extraVals.empty() ? "" : ", " + extraVals) + ");");
}

void VelkFixture::AddProveedor(const std::string& codigo, const std::string& nombre, const std::string& extraCols,
                               const std::string& extraVals) {
  // Works the same way as AddCliente, but on the proveedores table.
  RunSqlite(velk_, "INSERT INTO proveedores (CODIGO, razon_social" + (extraCols.empty() ? "" : ", " + extraCols) +
                       ") VALUES (" + Q(codigo) + ", " + Q(nombre) + (extraVals.empty() ? "" : ", " + extraVals) + ");");
}

// Runs IniciaSistema with the fixture's parameters. ConectarZot is called afterwards, and only
// when conectarZot is true.
void VelkFixture::StartUp(bool conectarZot) {
  std::string conn;
  IniciaSistema(Parametros(), conn);
  if (conectarZot) ConectarZot();
}

}  // namespace vz::test
