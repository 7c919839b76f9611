/*
 * Reads the command line into an Options value and acts on it. ParseOptions fills the value or
 * refuses with a message; it prints no help itself, so nothing is acted on until the whole line
 * has passed. RunOptions prints for help or version, and EnterFolder changes the working folder.
 * Options.dir points into argv, which must stay alive until then.
 */
#include "ui/options.h"

#include <getopt.h>
#include <string.h>

#include <string>

#include "ui/ui.h"

namespace {

const char kName[] = "quorvane";

// For the message only: what was given, on one line.
std::string Shown(const char* text) {
  std::string s = text ? text : "";
  // A newline in an argument would split the message; the cast keeps bytes from 0x80 up from
  // counting as negative.
  for (char& c : s)
    if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
  return s;
}

bool Refuse(const std::string& why) {
  fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kName, why.c_str(), kName);
  fflush(stderr);
  return false;
}

bool SetAction(Options* options, Options::Action action, const char* given) {
  // kResident doubles as nothing chosen yet, so --help given twice passes, while --help --version
  // is refused with '--version' named in the message.
  if (options->action != Options::kResident && options->action != action)
    return Refuse(std::string("'") + Shown(given) + "' cannot be combined with the option before it");
  options->action = action;
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options) {
  *options = Options();
  enum { kDir = 'd', kHelpOpt = 'h', kVersionOpt = 'V' };
  static const option kLong[] = {
      {"dir", required_argument, nullptr, kDir},
      {"help", no_argument, nullptr, kHelpOpt},
      {"version", no_argument, nullptr, kVersionOpt},
      {nullptr, 0, nullptr, 0},
  };
  // Short options are not offered: every option is spelt out. '+' stops at
  // the first operand, so that nothing is moved around in argv.
  optind = 0;
  opterr = 0;
  for (;;) {
    // The index before the call finds the word as typed: with --dir x --bad it is 1, then 3.
    // Before the first call optind is 0, which stands for 1.
    int previous = optind ? optind : 1;
    // The colon after '+' makes a missing value come back as ':' instead of '?'.
    int c = getopt_long(argc, argv, "+:", kLong, nullptr);
    if (c == -1) break;
    const char* given = previous < argc ? argv[previous] : "";
    switch (c) {
      case kDir:
        options->dir = optarg;
        break;
      case kHelpOpt:
        if (!SetAction(options, Options::kHelp, given)) return false;
        break;
      case kVersionOpt:
        if (!SetAction(options, Options::kVersion, given)) return false;
        break;
      case ':':
        return Refuse(std::string("option '") + Shown(given) + "' needs a value");
      default:
        return Refuse(std::string("unknown option '") + Shown(given) + "'");
    }
  }
  if (optind < argc) return Refuse(std::string("unexpected argument '") + Shown(argv[optind]) + "'");
  // Checked after the loop, so the last --dir counts; '--dir=' arrives as an empty string, not as
  // null.
  if (options->dir && !*options->dir) return Refuse("--dir needs a folder");
  return true;
}

void PrintHelp(FILE* out) {
  fprintf(out,
          "Usage: %s [--dir FOLDER]\n"
          "Keeps chosen programs on chosen processors, by the rules in FOLDER/data.txt.\n"
          "Started with no option it runs in the tray; its dialog sets the rules.\n"
          "\n"
          "  --dir FOLDER  the working folder that holds data.txt (default: the current one)\n"
          "  --help        this text\n"
          "  --version     the program's version\n"
          "\n"
          "Status: 0 done, 1 failed, 2 bad command line.\n",
          kName);
  fflush(out);
}

void PrintVersion(FILE* out) {
  fprintf(out, "%s %s\n", kName, QV_VERSION);
  fflush(out);
}

bool EnterFolder(const Options& options) {
  if (!options.dir || SetCurrentDirectoryA(options.dir)) return true;
  // Read at once, before another call can replace the error.
  DWORD err = GetLastError();
  fprintf(stderr, "%s: cannot work in the folder %s: %s\n", kName, Shown(options.dir).c_str(), ErrorText(err).c_str());
  fflush(stderr);
  return false;
}

int RunOptions(const Options& options) {
  switch (options.action) {
    case Options::kHelp:
      PrintHelp(stdout);
      return 0;
    case Options::kVersion:
      PrintVersion(stdout);
      return 0;
    case Options::kResident:
      break;
  }
  return -1;
}
