// Where a lookup window's query splits for a server search.
//
// A server search puts its condition before the query's order clause. The clause is the
// window's own: the "order by" of the query the window was given, and after a search the
// place where the window put that clause back. The operator's text sits inside a quoted
// literal before the clause; an "order by" typed there never splits the query, so the
// next condition can never land outside the quotes.
#pragma once

#include <cstddef>
#include <string>

namespace vz {

class OrderClauseSplit {
 public:
  // Splits `sql` into `base` (before the window's own "order by") and `orden` (from it to
  // the end). Returns false, and changes neither, when the query has no clause of the
  // window's own. A query that extends the one the last search built splits where that
  // search put the clause; any other query at its first "order by" (ignoring case).
  bool Split(const std::string& sql, std::string& base, std::string& orden) const;

  // The query a server search built, whose order clause is its last `ordenLength` bytes
  // (0: no clause).
  void Built(const std::string& sql, std::size_t ordenLength);

 private:
  std::string built_;
  std::size_t orderAt_ = std::string::npos;
};

}  // namespace vz
