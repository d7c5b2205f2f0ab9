// The ODBC API (sql.h, sqlext.h): unixODBC's on Linux, the Windows SDK's (odbc32) on
// Windows, whose headers need <windows.h> before them. Every ODBC source includes this
// instead of the API headers.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
