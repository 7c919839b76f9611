#include "tests/support/process.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace qvtest {

namespace {

// Every child is in one job that ends its processes when the test process's
// handle to it goes, so that a test that dies leaves none behind.
HANDLE Job() {
  static HANDLE job = [] {
    HANDLE j = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (j) SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return j;
  }();
  return job;
}

std::map<DWORD, HANDLE>& Children() {
  static std::map<DWORD, HANDLE> children;
  return children;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// The build names the helper by its Unix path when it cross-builds; under
// Wine the kernel's own wine_get_dos_file_name gives the Windows one.
const char* SleeperPath() {
  static std::string path = [] {
    std::string built = QV_SLEEPER;
    if (built.empty() || built[0] != '/') return built;
    typedef WCHAR*(CDECL * ToDos)(const char*);
    ToDos toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    WCHAR* dos = toDos ? toDos(built.c_str()) : nullptr;
    if (!dos) return built;
    char narrow[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, dos, -1, narrow, sizeof narrow, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, dos);
    return std::string(narrow);
  }();
  return path.c_str();
}

bool CopyExecutable(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

DWORD StartReady(const std::string& exe, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 0;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::string line = Quoted(exe);
  for (const std::string& a : args) line += " " + Quoted(a);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back('\0');
  BOOL started = CreateProcessA(exe.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return 0;
  }
  if (Job()) AssignProcessToJobObject(Job(), pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  Children()[pi.dwProcessId] = pi.hProcess;

  // Read until "ready" or the pipe's end (the child gone); a child that says
  // nothing in time is ended, which ends the read as well.
  std::string got;
  std::atomic<bool> finished{false};
  std::thread reader([&got, &finished, readEnd] {
    char buf[64];
    DWORD n = 0;
    while (got.find("ready") == std::string::npos && ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n)
      got.append(buf, n);
    finished = true;
  });
  if (!PollUntil([&finished] { return finished.load(); }, 20000)) TerminateProcess(pi.hProcess, 1);
  reader.join();
  CloseHandle(readEnd);
  if (got.find("ready") == std::string::npos) {
    EndChild(pi.dwProcessId);
    return 0;
  }
  return pi.dwProcessId;
}

void EndChild(DWORD pid) {
  auto it = Children().find(pid);
  if (it == Children().end()) return;
  TerminateProcess(it->second, 0);
  WaitForSingleObject(it->second, 10000);
  CloseHandle(it->second);
  Children().erase(it);
}

DWORD ProcessMask(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!h) return 0;
  DWORD_PTR process = 0, system = 0;
  BOOL ok = GetProcessAffinityMask(h, &process, &system);
  CloseHandle(h);
  return ok ? static_cast<DWORD>(process) : 0;
}

DWORD SystemMask() {
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  return static_cast<DWORD>(system);
}

int SystemCount() {
  int n = 0;
  for (DWORD m = SystemMask(); m; m &= m - 1) ++n;
  return n;
}

}  // namespace qvtest
