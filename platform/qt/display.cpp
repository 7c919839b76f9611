// The display probe: which of the platforms Qt would try can start here, so
// that the application is made only where it can be, in place of an abort.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/layer.h"

namespace qv::layer {
namespace {

// The platform plugins that Qt would try, in order: QT_QPA_PLATFORM's list
// as given, or else X and Wayland, the session's own kind first.
std::vector<std::string> PlatformCandidates() {
  std::vector<std::string> names;
  const char* env = getenv("QT_QPA_PLATFORM");
  if (env && *env) {
    std::string list = env;
    size_t at = 0;
    while (at <= list.size()) {
      size_t semi = list.find(';', at);
      if (semi == std::string::npos) semi = list.size();
      if (semi > at) names.push_back(list.substr(at, semi - at));
      at = semi + 1;
    }
    return names;
  }
  const char* session = getenv("XDG_SESSION_TYPE");
  const char* desktop = getenv("XDG_CURRENT_DESKTOP");
  bool wayland = getenv("WAYLAND_DISPLAY") && *getenv("WAYLAND_DISPLAY");
  // Qt itself keeps GNOME's Wayland sessions on X.
  bool waylandFirst = wayland && session && strcmp(session, "wayland") == 0 &&
                      !(desktop && QByteArray(desktop).toLower().contains("gnome"));
  if (waylandFirst) names.push_back("wayland");
  names.push_back("xcb");
  if (wayland && !waylandFirst) names.push_back("wayland");
  return names;
}

// Whether a platform plugin of that key is installed where Qt looks for one.
bool PluginInstalled(const QString& key) {
  QStringList dirs;
  if (const char* own = getenv("QT_QPA_PLATFORM_PLUGIN_PATH")) dirs << QString::fromLocal8Bit(own);
  for (const QString& dir : QCoreApplication::libraryPaths()) dirs << dir + QStringLiteral("/platforms");
  for (const QString& dir : dirs) {
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      QJsonArray keys = QPluginLoader(file.absoluteFilePath())
                            .metaData()
                            .value(QStringLiteral("MetaData"))
                            .toObject()
                            .value(QStringLiteral("Keys"))
                            .toArray();
      for (const QJsonValue& k : keys)
        if (k.toString().compare(key, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

// Tries the X display; the connection that proved it is returned in *probe,
// to be closed only once Qt has its own: an X server that loses its last
// client resets, and refuses connections for a moment while it does.
bool XReachable(std::string* why, xcb_connection_t** probe) {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) {
    *why = "no X display: DISPLAY is not set";
    return false;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    *why = std::string("no X display: cannot connect to \"") + display + "\"";
    return false;
  }
  *probe = c;
  return true;
}

// Tries the compositor's socket, found as the Wayland client library finds it.
bool WaylandReachable(std::string* why) {
  if (getenv("WAYLAND_SOCKET")) return true;  // handed over already connected
  const char* display = getenv("WAYLAND_DISPLAY");
  std::string path = display && *display ? display : "wayland-0";
  if (path[0] != '/') {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
      *why = "no Wayland display: XDG_RUNTIME_DIR is not set";
      return false;
    }
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  int fd = path.size() < sizeof addr.sun_path ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  bool ok = false;
  if (fd >= 0) {
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
  }
  if (!ok) *why = "no Wayland display: cannot connect to \"" + path + "\"";
  return ok;
}

// The platforms, of those that Qt would try, that can start here; Qt aborts
// the process when none of its list can. Each refusal is added to *why.
std::string StartablePlatforms(std::string* why, xcb_connection_t** probe) {
  *probe = nullptr;
  std::string usable;
  for (const std::string& name : PlatformCandidates()) {
    std::string key = name.substr(0, name.find(':'));  // "name:arguments"
    std::string refusal;
    bool ok;
    if (!PluginInstalled(QString::fromStdString(key))) {
      refusal = "the Qt platform plugin \"" + key + "\" is not installed";
      ok = false;
    } else if (key == "xcb") {
      ok = *probe || XReachable(&refusal, probe);
    } else if (key.compare(0, 7, "wayland") == 0) {
      ok = WaylandReachable(&refusal);
    } else {
      ok = true;  // offscreen and the like need nothing outside
    }
    if (ok) {
      usable += (usable.empty() ? "" : ";") + name;
    } else {
      *why += (why->empty() ? "" : "; ") + refusal;
    }
  }
  return usable;
}

}  // namespace

// The application, made on first need; false (with one line on stderr) when
// no platform can start, where Qt would abort the process.
bool EnsureApp() {
  if (qApp) {
    if (!S().pump) S().pump = MakePump();
    return true;
  }
  static bool failed = false;
  if (failed) return false;
  std::string why;
  xcb_connection_t* probe = nullptr;
  static std::string platforms = StartablePlatforms(&why, &probe);
  if (platforms.empty()) {
    fprintf(stderr, "%s: cannot show a window: %s\n", program_invocation_short_name, why.c_str());
    failed = true;
    return false;
  }
  // Only those that passed, so that Qt tries no other.
  static char platformFlag[] = "-platform";
  static int argc = 3;
  static char* argv[] = {program_invocation_short_name, platformFlag, &platforms[0], nullptr};
  auto* app = new QApplication(argc, argv);  // kept to the end of the process
  if (probe) xcb_disconnect(probe);
  app->setQuitOnLastWindowClosed(false);
  S().pump = MakePump();
  return true;
}

}  // namespace qv::layer

using namespace qv::layer;

int GetSystemMetrics(int index) {
  if (index != SM_CMONITORS || !EnsureApp()) return 0;
  // A compositor may announce its outputs late; a display that was reached
  // is one to show windows on all the same.
  return std::max(1, static_cast<int>(QGuiApplication::screens().size()));
}
