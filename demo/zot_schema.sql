-- ZOT demo database: the client and supplier master tables that the synchronisation
-- writes, and the users table of the administrator check.
--
-- Each master table has an identity key and a unique index on its code (the
-- synchronisation finds a record only by its code). Columns the transfer does not write
-- keep their defaults. Text columns compare without letter case, as SQL Server's default
-- collation does.
-- velk2zot-batch --demo runs this file on a new, empty database.

CREATE TABLE MA_Clientes (
  IdCliente        INTEGER       PRIMARY KEY AUTOINCREMENT,
  CODIGO           VARCHAR(15)   COLLATE NOCASE NOT NULL,
  razon_social     VARCHAR(100)  COLLATE NOCASE NULL,
  inactivo         BIT           NULL,
  Codigo_Velk      VARCHAR(15)   COLLATE NOCASE NULL,
  Domicilio        VARCHAR(200)  COLLATE NOCASE NULL,
  Localidad        VARCHAR(60)   COLLATE NOCASE NULL,
  Cod_Pos          VARCHAR(10)   COLLATE NOCASE NULL,
  Provincia        VARCHAR(40)   COLLATE NOCASE NULL,
  Telefono         VARCHAR(40)   COLLATE NOCASE NULL,
  Cuit             VARCHAR(20)   COLLATE NOCASE NULL,
  IvaCond          SMALLINT      NULL,
  TIPO_DOCUMENTO   SMALLINT      NULL,
  Limite_Credito   MONEY         NULL,
  Contacto         VARCHAR(60)   COLLATE NOCASE NULL,
  Cond_Venta       INTEGER       NULL,
  Bonificacion     DECIMAL(5,2)  NULL,
  Observaciones    VARCHAR(500)  COLLATE NOCASE NULL,
  Ruteo            VARCHAR(10)   COLLATE NOCASE NULL,
  Gran_contrib     SMALLINT      NOT NULL DEFAULT 0,
  Codigo_Sucursal  VARCHAR(10)   COLLATE NOCASE NULL,
  Clave            VARCHAR(20)   COLLATE NOCASE NULL,
  -- Not written by the synchronisation.
  Email            VARCHAR(100)  COLLATE NOCASE NULL,
  Tecnico_Asignado VARCHAR(30)   COLLATE NOCASE NULL,
  Saldo            MONEY         NOT NULL DEFAULT 0,
  Visitas          INTEGER       NOT NULL DEFAULT 0,
  Fecha_Alta       DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE UNIQUE INDEX IX_MA_Clientes_Codigo ON MA_Clientes (CODIGO);

CREATE TABLE MA_proveedores (
  IdProveedor      INTEGER       PRIMARY KEY AUTOINCREMENT,
  CODIGO           VARCHAR(15)   COLLATE NOCASE NOT NULL,
  razon_social     VARCHAR(100)  COLLATE NOCASE NULL,
  Domicilio        VARCHAR(200)  COLLATE NOCASE NULL,
  Localidad        VARCHAR(60)   COLLATE NOCASE NULL,
  Cp               VARCHAR(10)   COLLATE NOCASE NULL,
  Provincia        VARCHAR(40)   COLLATE NOCASE NULL,
  Telefono         VARCHAR(40)   COLLATE NOCASE NULL,
  Cuit             VARCHAR(20)   COLLATE NOCASE NULL,
  inactivo         BIT           NULL,
  IvaCond          SMALLINT      NULL,
  Responsable      VARCHAR(60)   COLLATE NOCASE NULL,
  -- Not written by the synchronisation.
  Rubro            VARCHAR(40)   COLLATE NOCASE NULL,
  Dias_Entrega     SMALLINT      NOT NULL DEFAULT 0,
  Fecha_Alta       DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE UNIQUE INDEX IX_MA_proveedores_Codigo ON MA_proveedores (CODIGO);

CREATE TABLE ta_usuarios (
  nombre         VARCHAR(30)  COLLATE NOCASE NOT NULL PRIMARY KEY,
  Administrador  SMALLINT     NOT NULL DEFAULT 0
);

INSERT INTO ta_usuarios (nombre, Administrador) VALUES ('zot', 1);
