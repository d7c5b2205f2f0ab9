// A private ODBC configuration for the tests, and the test databases reached through it.
//
// UseOdbcConfig() writes odbcinst.ini (the SQLite, PostgreSQL and FreeTDS drivers that are
// installed) and odbc.ini (data sources "vzsqlite" and, when the PostgreSQL test server is
// configured, "vzpg") into a folder of its own, once per process, and points ODBCSYSINI and
// ODBCINI there. The driver manager reads those variables once, so every test program that
// touches ODBC calls this before its first ODBC call (the functions below do).
//
// The PostgreSQL test server (scripts/pg-test-server.sh start) is described by the
// environment: VZ_PG_HOST, VZ_PG_PORT, VZ_PG_DATABASE, VZ_PG_USER, VZ_PG_PASSWORD.
#pragma once

#include <string>

#include "support/engines.h"

namespace vz::test {

// The folder of the configuration files.
const std::string& UseOdbcConfig();

// Full path of an installed ODBC driver library ("libsqlite3odbc.so"); "" when missing.
// The folder is env VZ_ODBC_DRIVER_DIR, else /usr/lib/x86_64-linux-gnu/odbc.
std::string OdbcDriverPath(const std::string& file);

// The system's SQL Server connection string for the SQLite file `path` through the data
// source "vzsqlite". Empty (with the reason in `why`) when the SQLite ODBC driver is missing.
std::string SqliteOdbcConnString(const std::string& path, std::string* why = nullptr);

// The system's SQL Server connection string for the PostgreSQL test server through the data
// source "vzpg". Empty (with the reason in `why`) when the server is not configured or its
// driver is missing.
std::string PgOdbcConnString(std::string* why = nullptr);
// The password of the PostgreSQL test user.
std::string PgPassword();
// A data source like "vzpg" that reaches the server through 127.0.0.1:`port` (a proxy in
// front of it), added to the configuration; returns its name.
std::string PgDataSourceThrough(int port);

// The ODBC engines of the ADO contract suite (see engines.h).
// "SQLiteOdbc": a fresh SQLite file reached through the SQLite ODBC driver; set-up and
// checks go straight to the file with the SQLite library.
// "PostgreSQL": a fresh database on the PostgreSQL test server per test, reached through
// the PostgreSQL ODBC driver; set-up and checks run through psql, dropped afterwards.
EngineFixture SqliteOdbcEngineFixture();
EngineFixture PostgresEngineFixture();

}  // namespace vz::test
