#include "platform/linux_kernel/modules.h"

#include <string.h>
#include <strings.h>

#include <list>
#include <mutex>
#include <string>

#include "platform/win.h"

namespace qv {
namespace {

struct Module {
  std::string name;
  std::vector<QvExport> exports;
  bool standIn;
  int refs;
  bool retired = false;  // a stand-in replaced or cleared since it was loaded
};

struct Registry {
  std::mutex lock;
  std::list<Module> loaded;  // list: HMODULEs are addresses of its elements
  std::list<Module> standIns;
  std::vector<std::string> absent;
};

Registry& TheRegistry() {
  static Registry* r = new Registry;  // never destroyed: threads may outlive main
  return *r;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

const BuiltinModule* FindBuiltin(const char* name) {
  const BuiltinModule* all[] = {&PsapiModule(), &Kernel32Module()};
  for (const BuiltinModule* m : all)
    if (strcasecmp(m->name, name) == 0) return m;
  return nullptr;
}

// Accepts "psapi.dll" and "PSAPI" alike, as Windows appends ".dll".
std::string Normalise(const char* name) {
  std::string n(name);
  size_t slash = n.find_last_of("\\/");
  if (slash != std::string::npos) n.erase(0, slash + 1);
  if (n.find('.') == std::string::npos) n += ".dll";
  return n;
}

}  // namespace
}  // namespace qv

using namespace qv;

HMODULE LoadLibraryA(LPCSTR rawName) {
  if (!rawName || !*rawName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = Normalise(rawName);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);

  const Module* standIn = nullptr;
  for (const Module& m : r.standIns)
    if (SameName(m.name, name.c_str())) standIn = &m;
  if (!standIn) {
    for (const std::string& a : r.absent)
      if (SameName(a, name.c_str())) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
  }
  for (Module& m : r.loaded)
    if (SameName(m.name, name.c_str()) && m.standIn == (standIn != nullptr) && !m.retired) {
      ++m.refs;
      return reinterpret_cast<HMODULE>(&m);
    }
  if (standIn) {
    r.loaded.push_back(Module{standIn->name, standIn->exports, true, 1});
  } else {
    const BuiltinModule* b = FindBuiltin(name.c_str());
    if (!b) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    r.loaded.push_back(Module{b->name, b->exports, false, 1});
  }
  return reinterpret_cast<HMODULE>(&r.loaded.back());
}

namespace {
// Modules already handed out keep their exports; later loads get the new ones.
void RetireStandIns(Registry& r, const std::string& name) {
  for (Module& m : r.loaded)
    if (m.standIn && SameName(m.name, name.c_str())) m.retired = true;
}

Module* Resolve(Registry& r, HMODULE h) {
  for (Module& m : r.loaded)
    if (reinterpret_cast<HMODULE>(&m) == h) return &m;
  return nullptr;
}
}  // namespace

FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
  if (!name) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  Module* m = Resolve(r, h);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  for (const QvExport& e : m->exports)
    if (strcmp(e.name, name) == 0) return e.proc;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE h) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  for (auto it = r.loaded.begin(); it != r.loaded.end(); ++it)
    if (reinterpret_cast<HMODULE>(&*it) == h) {
      if (--it->refs == 0) r.loaded.erase(it);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

void QvSetModuleAbsent(const char* rawName, bool absent) {
  std::string name = Normalise(rawName);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  for (auto it = r.absent.begin(); it != r.absent.end();)
    it = SameName(*it, name.c_str()) ? r.absent.erase(it) : it + 1;
  if (absent) r.absent.push_back(name);
}

void QvStandInModule(const char* rawName, const QvExport* exports, size_t count) {
  std::string name = Normalise(rawName);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.standIns.remove_if([&](const Module& m) { return SameName(m.name, name.c_str()); });
  RetireStandIns(r, name);
  r.standIns.push_back(Module{name, std::vector<QvExport>(exports, exports + count), true, 0});
}

void QvClearStandIn(const char* rawName) {
  std::string name = Normalise(rawName);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.standIns.remove_if([&](const Module& m) { return SameName(m.name, name.c_str()); });
  RetireStandIns(r, name);
}

int QvModuleRefCount(const char* rawName) {
  std::string name = Normalise(rawName);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  int refs = 0;
  for (const Module& m : r.loaded)
    if (SameName(m.name, name.c_str())) refs += m.refs;
  return refs;
}
