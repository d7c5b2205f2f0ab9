// VelkUtil: the general class of the utility library, as the system calls it.
//
// Every operation is a pure function of its arguments except TratarError, which asks
// the current Ui and appends to the error log. The system keeps one shared object for
// module-level code (SharedVelkUtil()); other classes may own their own: objects hold
// no state.
//
// Contracts of the operations:
// - ValorCampo(value): a field's value made safe to use: Null and Empty give the empty
//   text ""; any other value is returned as it is (numbers stay numbers, dates dates).
//   ValorCampo(field) does the same with the field's Value().
// - ValorNumerico(text): the number at the start of the text (NumericPrefix: blanks
//   skipped, "." is the decimal point, a comma ends the number) as currency, rounded to
//   4 decimals, halves to even. "" and "abc" give 0. Beyond the currency range: error 6.
// - ValorEntero(text): the same prefix rounded to a whole number, halves to even;
//   beyond the 32-bit range: error 6.
// - CuentaPalabras(text): the number of words, a word being a run of characters other
//   than blanks (space, tab, CR, LF).
// - QuitarCaracteres(text, c1, c2, c3): the text with every occurrence of each given
//   character removed, letter case respected; an empty argument removes nothing.
// - Reemplazar / ReemplazarTexto(text, find, repl): every occurrence of `find`, letter
//   case ignored, replaced by `repl` (text::Replace); an empty `find` changes nothing.
// - AjustarTexto(text): the text trimmed of blanks. AjustarTexto(text, width): the
//   trimmed text right-aligned in `width` characters (blanks in front), cut to its first
//   `width` characters when longer. An empty trimmed text stays "" whatever the width:
//   callers test for "" and put their own default ("   1" for the business unit).
//   A negative width is error 5.
// - TratarError(error, buttons, rutina): shows "Error <number>: <description>", followed
//   by CR LF "Rutina: <rutina>" when a routine is named, in a message box titled
//   "Aviso al operador" with the style `buttons` (default 18: Abort/Retry/Ignore with the
//   critical icon); appends one line to QMERR.LOG in the program folder:
//     mm-dd-yyyy hh:mm:ss Rutina: <rutina> Mensaje Error <number>: <description>
//     Respondió : <word>
//   (one line; line breaks inside the description become " | "; the word is the one of
//   the data-access error log: Reintentar, Ignorar, Abortar, Cancelar, Sí, No, and empty
//   for OK). A log that cannot be written is skipped silently. Returns the answer.
//   Callers treat 4 as retry, 5 as ignore, anything else as abandon.
// - AgregarBarra(folder): the folder ending in exactly one separator (PathSeparator(): "/"
//   on Linux, where "\" is an ordinary character; "\" on Windows, where a trailing "/" or
//   "\" is dropped first); "" gives the separator alone.
// - PrepararVentana(window, flag): does nothing; windows here need no preparation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/basic/error.h"
#include "platform/basic/variant.h"

namespace vz::ado {
class Field;
}

namespace vz {

class VelkUtil {
 public:
  Variant ValorCampo(Variant value) const;
  // Defined apart (velk_util_field.cpp) so that only its users link the recordset layer.
  Variant ValorCampo(const ado::Field& field) const;

  Currency ValorNumerico(const std::string& text) const;
  int32_t ValorEntero(const std::string& text) const;
  int32_t CuentaPalabras(const std::string& text) const;
  std::string QuitarCaracteres(const std::string& text, const std::string& c1,
                               const std::string& c2 = "", const std::string& c3 = "") const;
  std::string Reemplazar(const std::string& text, const std::string& find,
                         const std::string& repl) const;
  std::string ReemplazarTexto(const std::string& text, const std::string& find,
                              const std::string& repl) const;
  std::string AjustarTexto(const std::string& text, std::optional<int> width = std::nullopt) const;
  int16_t TratarError(const Error& error, std::optional<int> buttons = std::nullopt,
                      const std::string& rutina = "") const;
  std::string AgregarBarra(const std::string& folder) const;
  void PrepararVentana(void* window, bool flag) const;
};

// The object that module-level code shares, created on first use.
VelkUtil& SharedVelkUtil();

// The log file of TratarError: AgregarBarra(ProgramFolder()) & "QMERR.LOG".
std::string ErrorLogPath();

// Appends one line to that log in TratarError's form, `respuesta` as the answer's word
// (empty for none); a log that cannot be written is reported as TratarError's is.
void LogErrorLine(const std::string& rutina, const std::string& mensaje, const std::string& respuesta = "");

}  // namespace vz
