-- VELK demo database: the master tables of clients and suppliers, the two views that the
-- synchronisation walks, the configuration table and the users table.
--
-- Types are written as SQL Server declares them; the embedded engine maps them to values
-- (BIT Boolean, SMALLINT 16-bit, MONEY currency, DECIMAL double). Text columns compare
-- without letter case, as SQL Server's default collation does.
-- velk2zot-batch --demo runs this file on a new, empty database, then fills the tables.

CREATE TABLE ta_provincias (
  IDProvincia   SMALLINT     NOT NULL PRIMARY KEY,
  Descripcion   VARCHAR(40)  COLLATE NOCASE NOT NULL
);

CREATE TABLE ma_clientes (
  CODIGO            VARCHAR(15)   COLLATE NOCASE NOT NULL PRIMARY KEY,
  razon_social      VARCHAR(100)  COLLATE NOCASE NOT NULL,
  Nombre_Fantasia   VARCHAR(100)  COLLATE NOCASE NULL,
  Dada_De_Baja      BIT           NULL,
  CodigoOpcional    VARCHAR(15)   COLLATE NOCASE NULL,
  Calle             VARCHAR(60)   COLLATE NOCASE NULL,
  Numero            VARCHAR(10)   COLLATE NOCASE NULL,
  Piso              VARCHAR(5)    COLLATE NOCASE NULL,
  Departamento      VARCHAR(5)    COLLATE NOCASE NULL,
  Localidad         VARCHAR(60)   COLLATE NOCASE NULL,
  CPostal           VARCHAR(10)   COLLATE NOCASE NULL,
  IDProvincia       SMALLINT      NULL REFERENCES ta_provincias (IDProvincia),
  Telefono          VARCHAR(40)   COLLATE NOCASE NULL,
  Email             VARCHAR(100)  COLLATE NOCASE NULL,
  NUMERO_DOCUMENTO  VARCHAR(20)   COLLATE NOCASE NULL,
  IVA               SMALLINT      NOT NULL DEFAULT 5,
  Documento_Tipo    SMALLINT      NOT NULL DEFAULT 80,
  Limite_Credito    MONEY         NOT NULL DEFAULT 0,
  Contacto          VARCHAR(60)   COLLATE NOCASE NULL,
  IDCond_Cpra_Vta   INTEGER       NOT NULL DEFAULT 1,
  Descuento         DECIMAL(5,2)  NOT NULL DEFAULT 0,
  Observaciones     VARCHAR(500)  COLLATE NOCASE NULL,
  Zona              VARCHAR(10)   COLLATE NOCASE NULL,
  Fecha_Alta        DATETIME      NULL
);

CREATE TABLE ma_proveedores (
  CODIGO            VARCHAR(15)   COLLATE NOCASE NOT NULL PRIMARY KEY,
  razon_social      VARCHAR(100)  COLLATE NOCASE NOT NULL,
  Dada_De_Baja      BIT           NULL,
  Calle             VARCHAR(60)   COLLATE NOCASE NULL,
  Numero            VARCHAR(10)   COLLATE NOCASE NULL,
  Piso              VARCHAR(5)    COLLATE NOCASE NULL,
  Departamento      VARCHAR(5)    COLLATE NOCASE NULL,
  Localidad         VARCHAR(60)   COLLATE NOCASE NULL,
  CPostal           VARCHAR(10)   COLLATE NOCASE NULL,
  IDProvincia       SMALLINT      NULL REFERENCES ta_provincias (IDProvincia),
  Telefono          VARCHAR(40)   COLLATE NOCASE NULL,
  NUMERO_DOCUMENTO  VARCHAR(20)   COLLATE NOCASE NULL,
  IVA               SMALLINT      NOT NULL DEFAULT 1,
  Contacto          VARCHAR(60)   COLLATE NOCASE NULL,
  Cuenta_Contable   VARCHAR(20)   COLLATE NOCASE NULL,
  Fecha_Alta        DATETIME      NULL
);

-- The views expose every field the transfers read, the province by its name.
CREATE VIEW vt_clientes AS
SELECT c.CODIGO, c.razon_social, c.Nombre_Fantasia, c.Dada_De_Baja, c.CodigoOpcional,
       c.Calle, c.Numero, c.Piso, c.Departamento, c.Localidad, c.CPostal,
       p.Descripcion AS Provincia, c.Telefono, c.Email, c.NUMERO_DOCUMENTO, c.IVA,
       c.Documento_Tipo, c.Limite_Credito, c.Contacto, c.IDCond_Cpra_Vta, c.Descuento,
       c.Observaciones, c.Zona, c.Fecha_Alta
FROM ma_clientes c
LEFT JOIN ta_provincias p ON p.IDProvincia = c.IDProvincia;

CREATE VIEW vt_proveedores AS
SELECT v.CODIGO, v.razon_social, v.Dada_De_Baja, v.Calle, v.Numero, v.Piso, v.Departamento,
       v.Localidad, v.CPostal, p.Descripcion AS Provincia, v.Telefono, v.NUMERO_DOCUMENTO,
       v.IVA, v.Contacto, v.Cuenta_Contable, v.Fecha_Alta
FROM ma_proveedores v
LEFT JOIN ta_provincias p ON p.IDProvincia = v.IDProvincia;

CREATE TABLE ta_configuracion (
  Clave     VARCHAR(50)   COLLATE NOCASE NOT NULL PRIMARY KEY,
  Valor     VARCHAR(255)  COLLATE NOCASE NULL,
  ValorAux  VARCHAR(255)  COLLATE NOCASE NULL
);
-- The settings lookup of every transferred row compares the trimmed key
-- ("WHERE LTRIM(RTRIM(Clave)) ='DIGITOS_CUENTA'"): an index on that expression serves it.
CREATE INDEX ix_configuracion_clave_recortada ON ta_configuracion (LTRIM(RTRIM(Clave)));

CREATE TABLE ta_usuarios (
  nombre         VARCHAR(30)  COLLATE NOCASE NOT NULL PRIMARY KEY,
  Administrador  SMALLINT     NOT NULL DEFAULT 0,
  UNegocio       VARCHAR(4)   COLLATE NOCASE NULL
);

INSERT INTO ta_provincias (IDProvincia, Descripcion) VALUES
  (1, 'Buenos Aires'), (2, 'Córdoba'), (3, 'Santa Fe'), (4, 'Entre Ríos'), (5, 'Mendoza'),
  (6, 'Tucumán'), (7, 'Neuquén'), (8, 'Río Negro'), (9, 'Salta'), (10, 'Chubut'),
  (11, 'Ciudad Autónoma de Buenos Aires'), (12, 'San Luis');

INSERT INTO ta_usuarios (nombre, Administrador, UNegocio) VALUES
  ('admin', 1, '1'), ('operador', 0, '2');

-- Global settings read at start-up. DIGITOS_CUENTA and the ZOT_ keys are written by the
-- program that fills the database (they depend on the code width and the ZOT file).
INSERT INTO ta_configuracion (Clave, Valor, ValorAux) VALUES
  ('TituloClientes', 'Clientes', NULL),
  ('TituloProveedores', 'Proveedores', NULL),
  ('CantidadDecimales', '2', NULL),
  ('UsaConsultaLike', 'SI', NULL),
  ('PERIODO', '2024', NULL),
  ('CFondo', '16777215', NULL),
  ('CLetra', '0', NULL),
  ('ModuloOrdenDeTrabajo', 'SI', NULL),
  ('MaxDto', '15', NULL),
  ('Top_Default', '1000', NULL);
