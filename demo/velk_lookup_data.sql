-- Lookup data for the VELK demo database: the tables and views that the built-in lookup
-- definitions name (articles, contacts, salesmen, technicians, maintenance jobs), the
-- shortage table, and the configuration keys of the list lookup window (stock-level
-- colours, stock display, price-list names).
--
-- Run it once on a demo VELK database made from velk_schema.sql, for example
--   sqlite3 velk2zot-demo/velk.db < demo/velk_lookup_data.sql
-- The rows are generated, so the same file always gives the same data: 320 articles with
-- accents and apostrophes in their descriptions and every stock level (reorder point 0
-- with stock, stock above, below and at the reorder point, a negative reorder point, no
-- stock), 210 contacts, a few salesmen, technicians and maintenance jobs.
--
-- Colours are Windows colour values (red in the low byte): level 1 dark green, level 2
-- blue, level 3 red, level 4 orange.

CREATE TABLE ma_articulos (
  IDARTICULO   VARCHAR(15)   COLLATE NOCASE NOT NULL PRIMARY KEY,
  DESCRIPCION  VARCHAR(100)  COLLATE NOCASE NOT NULL,
  SUSPENDIDO   BIT           NOT NULL DEFAULT 0,
  PUNTOPEDIDO  MONEY         NOT NULL DEFAULT 0,
  Stock        MONEY         NOT NULL DEFAULT 0,
  PRECIO1      MONEY         NULL,
  PRECIO2      MONEY         NULL,
  PRECIO3      MONEY         NULL
);

CREATE VIEW V_MA_ARTICULOS AS
  SELECT IDARTICULO, DESCRIPCION, SUSPENDIDO, PUNTOPEDIDO, Stock, PRECIO1, PRECIO2, PRECIO3 FROM ma_articulos;
CREATE VIEW VT_MA_ARTICULOS AS
  SELECT IDARTICULO, DESCRIPCION, SUSPENDIDO, PUNTOPEDIDO, Stock, PRECIO1, PRECIO2, PRECIO3 FROM ma_articulos;
CREATE VIEW STK_MA_ARTICULOS AS
  SELECT IDARTICULO, DESCRIPCION, SUSPENDIDO, PUNTOPEDIDO, Stock, PRECIO1, PRECIO2, PRECIO3 FROM ma_articulos;

WITH RECURSIVE
  n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 320),
  cosa(k, w) AS (VALUES (0, 'Tornillo'), (1, 'Tuerca'), (2, 'Arandela'), (3, 'Bujía'), (4, 'Válvula'),
                        (5, 'Caño'), (6, 'Llave'), (7, 'Codo'), (8, 'Niple'), (9, 'Abrazadera'),
                        (10, 'Junta tórica'), (11, 'Rulemán'), (12, 'Ménsula')),
  medida(k, w) AS (VALUES (0, '1/4"'), (1, '3/8"'), (2, '1/2"'), (3, 'M6'), (4, 'M8'), (5, 'M10'),
                          (6, '20 mm'), (7, '25 mm')),
  marca(k, w) AS (VALUES (0, 'Acindar'), (1, 'D''Angelo'), (2, 'Ñandú'), (3, 'O''Higgins'), (4, 'Fénix'),
                         (5, 'Güemes'), (6, 'Ferrum'))
INSERT INTO ma_articulos (IDARTICULO, DESCRIPCION, SUSPENDIDO, PUNTOPEDIDO, Stock, PRECIO1, PRECIO2, PRECIO3)
SELECT printf('A%05d', i),
       c.w || ' ' || m.w || ' ' || b.w,
       CASE WHEN i % 29 = 0 THEN 1 ELSE 0 END,
       CASE i % 7 WHEN 0 THEN 0 WHEN 1 THEN 0 WHEN 2 THEN 10 WHEN 3 THEN 10 WHEN 4 THEN 12 WHEN 5 THEN -1
                  ELSE 0 END,
       CASE i % 7 WHEN 0 THEN i % 40 + 1 WHEN 1 THEN 0 WHEN 2 THEN 25 WHEN 3 THEN 3 WHEN 4 THEN 12 WHEN 5 THEN 4
                  ELSE -2 END,
       round(10 + i * 1.37, 2),
       round((10 + i * 1.37) * 1.21, 2),
       round((10 + i * 1.37) * 0.9, 2)
FROM n
JOIN cosa c ON c.k = i % 13
JOIN medida m ON m.k = (i / 13) % 8
JOIN marca b ON b.k = (i / 5) % 7;

CREATE TABLE MA_CONTACTOS (
  IDCONTACTO         INTEGER      NOT NULL PRIMARY KEY,
  Nombre_y_Apellido  VARCHAR(60)  COLLATE NOCASE NOT NULL,
  Domicilio          VARCHAR(60)  COLLATE NOCASE NULL,
  Localidad          VARCHAR(40)  COLLATE NOCASE NULL,
  Telefono           VARCHAR(20)  COLLATE NOCASE NULL
);

WITH RECURSIVE
  n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 210),
  nombre(k, w) AS (VALUES (0, 'José'), (1, 'María'), (2, 'Martín'), (3, 'Lucía'), (4, 'Ramón'), (5, 'Inés'),
                          (6, 'Agustín'), (7, 'Begoña'), (8, 'Joaquín'), (9, 'Sofía')),
  apellido(k, w) AS (VALUES (0, 'Pérez'), (1, 'Núñez'), (2, 'O''Connor'), (3, 'D''Alessandro'), (4, 'Gómez'),
                            (5, 'Ibáñez'), (6, 'Müller'), (7, 'Fernández'), (8, 'Peña'), (9, 'Álvarez'),
                            (10, 'Suárez')),
  calle(k, w) AS (VALUES (0, 'Av. Colón'), (1, 'Belgrano'), (2, 'Güemes'), (3, 'Sarmiento'), (4, 'Moreno'),
                         (5, 'Mitre')),
  localidad(k, w) AS (VALUES (0, 'Tandil'), (1, 'Olavarría'), (2, 'Azul'), (3, 'Bahía Blanca'),
                             (4, 'San Nicolás'), (5, 'Junín'), (6, 'Río Cuarto'))
INSERT INTO MA_CONTACTOS (IDCONTACTO, Nombre_y_Apellido, Domicilio, Localidad, Telefono)
SELECT i, nm.w || ' ' || ap.w, ca.w || ' ' || (100 + i * 7), lo.w, printf('0249-44%05d', i * 37)
FROM n
JOIN nombre nm ON nm.k = i % 10
JOIN apellido ap ON ap.k = (i / 10) % 11
JOIN calle ca ON ca.k = i % 6
JOIN localidad lo ON lo.k = (i / 3) % 7;

CREATE TABLE ta_vendedores (
  IDVENDEDOR  INTEGER      NOT NULL PRIMARY KEY,
  NOMBRE      VARCHAR(50)  COLLATE NOCASE NOT NULL,
  Activo      BIT          NOT NULL DEFAULT 1
);
INSERT INTO ta_vendedores (IDVENDEDOR, NOMBRE) VALUES
  (1, 'Gutiérrez, Ramón'), (2, 'O''Brien, Patricio'), (3, 'Núñez, Lucía'), (4, 'Peña, Tomás'),
  (5, 'Ibarra, Sofía'), (6, 'D''Angelo, Marcos'), (7, 'Álvarez, Inés'), (8, 'Zúñiga, Joaquín');
CREATE VIEW V_TA_VENDEDORES AS SELECT IDVENDEDOR, NOMBRE, Activo FROM ta_vendedores;

CREATE TABLE ta_tecnicos (
  IDTECNICO  INTEGER      NOT NULL PRIMARY KEY,
  NOMBRE     VARCHAR(50)  COLLATE NOCASE NOT NULL
);
INSERT INTO ta_tecnicos (IDTECNICO, NOMBRE) VALUES
  (1, 'Benítez, Julián'), (2, 'Muñoz, Esteban'), (3, 'O''Neill, Carla'), (4, 'Quiñones, Raúl'),
  (5, 'Sáenz, Verónica'), (6, 'Ríos, Matías');
CREATE VIEW V_TA_TECNICOS AS SELECT IDTECNICO, NOMBRE FROM ta_tecnicos;

CREATE TABLE ma_mantenimientos (
  CODIGO       VARCHAR(10)   COLLATE NOCASE NOT NULL PRIMARY KEY,
  DESCRIPCION  VARCHAR(100)  COLLATE NOCASE NOT NULL
);
WITH RECURSIVE
  n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40),
  tarea(k, w) AS (VALUES (0, 'Revisión de caldera'), (1, 'Cambio de válvula'), (2, 'Limpieza de filtros'),
                         (3, 'Calibración de báscula'), (4, 'Lubricación de rulemanes'),
                         (5, 'Inspección eléctrica'), (6, 'Mantenimiento del compresor'), (7, 'Prueba de presión')),
  lugar(k, w) AS (VALUES (0, 'planta norte'), (1, 'depósito'), (2, 'oficina de Peña'), (3, 'taller O''Higgins'),
                         (4, 'sucursal Güemes'))
INSERT INTO ma_mantenimientos (CODIGO, DESCRIPCION)
SELECT printf('M%03d', i), t.w || ' - ' || l.w
FROM n JOIN tarea t ON t.k = i % 8 JOIN lugar l ON l.k = (i / 8) % 5;
CREATE VIEW V_MA_MANTENIMIENTOS AS SELECT CODIGO, DESCRIPCION FROM ma_mantenimientos;

CREATE TABLE V_MV_FALTANTES (
  FechaHora    VARCHAR(30)   NULL,
  IdArticulo   VARCHAR(25)   COLLATE NOCASE NULL,
  Descripcion  VARCHAR(100)  COLLATE NOCASE NULL,
  Usuario      VARCHAR(50)   COLLATE NOCASE NULL
);

INSERT OR REPLACE INTO ta_configuracion (Clave, Valor, ValorAux) VALUES
  ('Stk_Nivel1', '32768', NULL),
  ('Stk_Nivel2', '16711680', NULL),
  ('Stk_Nivel3', '255', NULL),
  ('Stk_Nivel4', '33023', NULL),
  ('MostrarStockenConsultas', 'SI', NULL),
  ('NOM_PCLASE1', 'Lista', NULL),
  ('NOM_PCLASE2', 'Mayorista', NULL),
  ('NOM_PCLASE3', 'Distribuidor', NULL);
