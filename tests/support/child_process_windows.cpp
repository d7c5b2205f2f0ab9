// The Windows side of child_process.h (CreateProcessW).
#include <gtest/gtest.h>

#include "platform/basic/windows_text.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace vz::test {

namespace {

std::wstring Wide(const std::string& text) { return os::ToWide(text); }

// One argument of a command line as the C runtime splits it again: quoted when it is empty
// or holds a blank or a quote; backslashes are doubled where they precede a quote.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
      backslashes = 0;
    } else {
      out.append(backslashes, L'\\');
      backslashes = 0;
    }
    if (c != L'\\') out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix) {
  return !prefix.empty() && text.size() >= prefix.size() &&
         CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& dropPrefix) {
  TempDir io;
  const std::string outPath = io.File("stdout"), errPath = io.File("stderr");

  std::wstring commandLine = QuoteArgument(Wide(program));
  for (const std::string& a : args) commandLine += L" " + QuoteArgument(Wide(a));

  // The environment block: NAME=value strings, each ended by a NUL, and one NUL more.
  std::wstring block;
  const std::wstring drop = Wide(dropPrefix);
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* e = strings; *e; e += wcslen(e) + 1) {
      if (!StartsWithIgnoringCase(e, drop)) block.append(e).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [k, v] : env) block.append(Wide(k + "=" + v)).push_back(L'\0');
  block.push_back(L'\0');

  ChildOutcome outcome;
  const HANDLE in = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = Inheritable(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = Inheritable(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &si, &pi);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start " << program << " (error " << GetLastError() << ")";
    return outcome;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  outcome.code = static_cast<int>(code);
  outcome.out = WithoutCarriageReturns(ReadFile(outPath));
  outcome.err = WithoutCarriageReturns(ReadFile(errPath));
  return outcome;
}

}  // namespace vz::test
