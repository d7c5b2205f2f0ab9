// The shared source instance of DB_Dll: opened on the VELK database at start-up and used
// by all framework code, including the error handling of every data-access operation
// (whichever instance failed). Created on first use; lives until the program ends.
#pragma once

#include "data/db_dll.h"

namespace vz {

DB_Dll& SharedSource();

// Destroys the shared instance (closing its connection) and creates a fresh one. For
// tests only: references obtained before the call dangle afterwards.
void ResetSharedSourceForTests();

}  // namespace vz
