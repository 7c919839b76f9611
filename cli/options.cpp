#include "cli/options.h"

#include <errno.h>
#include <getopt.h>
#include <string.h>

#include "cli/commands.h"
#include "cli/headless.h"
#include "platform/ascii.h"
#include "process/status.h"
#include "process/topology.h"
#include "rules/at_rule.h"
#include "rules/mydata.h"
#include "services/errors.h"
#include "services/folder.h"

namespace {

// For messages only: what was given, on one line.
std::string Shown(const char* text) { return OnOneLine(text ? text : ""); }

bool Refuse(const std::string& why) {
  fprintf(stderr, "%s: %s\nTry '%s --help'.\n", programName, why.c_str(), programName);
  fflush(stderr);
  return false;
}

bool SetAction(Options* options, Options::Action action, const char* given) {
  if (options->action != Options::kResident)
    return Refuse(std::string("'") + Shown(given) + "' cannot be combined with the option before it");
  options->action = action;
  return true;
}

bool SameSlashes(char a, char b) {
  if (a == '/') a = '\\';
  if (b == '/') b = '\\';
  return a == b;
}

// A full path as the system names its programs: one whose full form, made
// against the current folder, is itself. That is a path from the root on
// Linux, and a drive or UNC path on Windows; a path with "." or ".." parts,
// doubled separators, or (on Windows) only a drive or only a root is not.
bool FullPath(const char* path) {
  std::string full;
  if (!FullPathOf(path, &full) || full.size() != strlen(path)) return false;
  for (size_t i = 0; i < full.size(); i++)
    if (!SameSlashes(path[i], full[i])) return false;
  return true;
}

bool TakePath(const char* given, Options* options) {
  if (!HoldsAsRule(given))
    return Refuse(std::string("the path '") + Shown(given) + "' cannot be a rule: more than 259 bytes, or a line end");
  if (!FullPath(given)) return Refuse(std::string("the path '") + Shown(given) + "' is not a full path");
  options->given = given;
  options->path = given;
  options->path = FoldedAscii(options->path);
  return true;
}

enum OptionCode {
  kDir = 'd',
  kHelpOpt = 'h',
  kVersionOpt = 'V',
  kListOpt = 'l',
  kSetOpt = 's',
  kRemoveOpt = 'r',
  kHeadlessOpt = 'H',
  kMapOpt = 'm',
  kStatusOpt = 'S',
  kJsonOpt = 'J',
  kMetricsOpt = 'M'
};

const option kLong[] = {
    {"dir", required_argument, nullptr, kDir},
    {"list", no_argument, nullptr, kListOpt},
    {"map", no_argument, nullptr, kMapOpt},
    {"set", required_argument, nullptr, kSetOpt},
    {"remove", required_argument, nullptr, kRemoveOpt},
    {"headless", no_argument, nullptr, kHeadlessOpt},
    {"status", no_argument, nullptr, kStatusOpt},
    {"json", no_argument, nullptr, kJsonOpt},
    {"metrics", required_argument, nullptr, kMetricsOpt},
    {"help", no_argument, nullptr, kHelpOpt},
    {"version", no_argument, nullptr, kVersionOpt},
    {nullptr, 0, nullptr, 0},
};

// The options that are an action and nothing more.
struct PlainAction {
  int code;
  Options::Action action;
};
const PlainAction kPlain[] = {
    {kHelpOpt, Options::kHelp}, {kVersionOpt, Options::kVersion},   {kListOpt, Options::kList},
    {kMapOpt, Options::kMap},   {kHeadlessOpt, Options::kHeadless}, {kStatusOpt, Options::kStatus},
};

// --set PATH CPUS: CPUS is the operand after the option's own value: "all",
// processors (set words among them taken as this machine's now), or "@" and
// a text stored as written, which is only read here.
bool TakeSet(int argc, char** argv, const char* given, Options* options) {
  if (!SetAction(options, Options::kSet, given) || !TakePath(optarg, options)) return false;
  if (optind >= argc) return Refuse("--set needs a path and processors (a list like 0-3,8, @SET, or all)");
  const char* cpus = argv[optind++];
  if (strcmp(cpus, "all") == 0) {
    options->mask = 0;
    return true;
  }
  std::string why;
  if (cpus[0] == '@') {
    options->at = cpus + 1;
    // Only its form: which sets this machine has is told once it is stored.
    ResolvedSet form = ResolveAtText(options->at, Topology(), CpuSet());
    if (form.state == SetState::kBad || !HoldsAsAtText(options->at))
      return Refuse("bad set '" + Shown(cpus) +
                    "': " + (form.state == SetState::kBad ? form.why : "a line end or '|'") +
                    "; give set words (performance, efficiency, one-per-core, cache:N, node:N, package:N) and "
                    "processors like 0-3,8, joined by commas");
    return true;
  }
  Topology map;
  DWORD error = 0;
  bool words = false;
  for (const char* p = cpus; *p; ++p) words = words || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
  if (words && !ReadTopology(&map, &error)) map = Topology();
  if (!ParseProcessors(cpus, map, &options->processors, &why)) return Refuse(why);
  options->mask = options->processors.Low32();
  return true;
}

// One option as getopt_long gave it; given is the argument as written.
bool TakeOption(int c, int argc, char** argv, const char* given, Options* options) {
  for (const PlainAction& p : kPlain)
    if (p.code == c) return SetAction(options, p.action, given);
  switch (c) {
    case kDir:
      if (!*optarg) return Refuse("--dir needs a folder");
      options->dir = optarg;
      return true;
    case kJsonOpt:
      options->json = true;
      return true;
    case kMetricsOpt:
      if (!*optarg) return Refuse("--metrics needs a file");
      options->metrics = optarg;
      return true;
    case kRemoveOpt:
      return SetAction(options, Options::kRemove, given) && TakePath(optarg, options);
    case kSetOpt:
      return TakeSet(argc, argv, given, options);
    case ':':
      return Refuse(std::string("option '") + Shown(given) + "' needs a value");
    default:
      return Refuse(std::string("unknown option '") + Shown(given) + "'");
  }
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options) {
  *options = Options();
  // Short options are not offered: every option is spelt out. '+' stops at
  // the first operand and moves nothing in argv, so that --set may take its
  // second value from there.
  optind = 0;
  opterr = 0;
  for (;;) {
    int previous = optind ? optind : 1;
    int c = getopt_long(argc, argv, "+:", kLong, nullptr);
    if (c == -1) break;
    const char* given = previous < argc ? argv[previous] : "";
    if (!TakeOption(c, argc, argv, given, options)) return false;
  }
  if (optind < argc) return Refuse(std::string("unexpected argument '") + Shown(argv[optind]) + "'");
  if (options->json && options->action != Options::kStatus) return Refuse("--json goes with --status only");
  if (options->metrics && options->action != Options::kHeadless) return Refuse("--metrics goes with --headless only");
  return true;
}

bool programHasWindows = true;

bool PrintHelp(FILE* out) {
  fprintf(out,
          "Usage: %s [--dir FOLDER] [--list | --status [--json] | --set PATH CPUS |\n"
          "                --remove PATH | --headless [--metrics FILE] | --map]\n"
          "Keeps chosen programs on chosen processors, by the rules in FOLDER/data.txt.\n"
          "%s\n"
          "\n"
          "  --dir FOLDER     the working folder that holds data.txt (default: the current one)\n"
          "  --list           the rules: path, processors (like 0-3,8) and mask in hex, and\n"
          "                   the set the rule equals on this machine where it equals one\n"
          "  --status         each rule's running instances and threads, and whether\n"
          "                   they are on its processors (and if not, why); status 0\n"
          "                   when every instance this user may change is held, else 1\n"
          "  --json           with --status: one JSON object a line, one per rule\n"
          "  --set PATH CPUS  stores the rule for the program at the full PATH (for a\n"
          "                   link, the file it leads to) and gives its running\n"
          "                   instances the processors CPUS (a list like 0-3,8 with set\n"
          "                   words among its items, like performance,0-1; @ and set\n"
          "                   words, like @performance or @cache:2,0-1, keeps the words\n"
          "                   in the rule, for each machine to read as its own; all\n"
          "                   removes the rule and frees them)\n"
          "  --remove PATH    removes the rule and frees the program's running instances\n"
          "  --headless       enforces the rules with no dialog and no icon, until ended\n"
          "                   (SIGTERM or SIGINT; on Windows Ctrl+C); saves them then\n"
          "  --map            this machine's processors: package, core, thread, class,\n"
          "                   level-3 cache group and size, NUMA node\n"
          "  --help           this text\n"
          "  --version        the program's version\n"
          "\n"
          "Set words, for this machine's processors: performance and efficiency (all\n"
          "processors where cores do not differ), one-per-core (the first thread of each\n"
          "core), cache:N (a level-3 cache group, the largest first), node:N (a NUMA\n"
          "node) and package:N.\n"
          "\n"
          "Status: 0 done, 1 failed (the reason on standard error), 2 bad command line.\n",
          programName,
          programHasWindows ? "Started with no action it runs in the tray; its dialog sets the rules."
                            : "It has no windows: an action is needed (quorvane runs in the tray).");
  return fflush(out) == 0 && !ferror(out);
}

bool PrintVersion(FILE* out) {
  fprintf(out, "%s %s\n", programName, QV_VERSION);
  return fflush(out) == 0 && !ferror(out);
}

bool EnterFolder(const Options& options) {
  if (!options.dir || SetCurrentDirectoryA(options.dir)) return true;
  DWORD err = GetLastError();
  Complain(std::string("cannot work in the folder ") + options.dir + ": " + ErrorText(err));
  return false;
}

int RunOptions(const Options& options) {
  switch (options.action) {
    case Options::kHelp:
      if (PrintHelp(stdout)) return 0;
      Complain(std::string("could not write the help: ") + strerror(errno));
      return 1;
    case Options::kVersion:
      if (PrintVersion(stdout)) return 0;
      Complain(std::string("could not write the version: ") + strerror(errno));
      return 1;
    case Options::kList:
      return ListRules();
    case Options::kMap:
      return PrintMap();
    case Options::kSet:
    case Options::kRemove:
      return SetRule(options);
    case Options::kHeadless:
      return RunHeadless(options.metrics);
    case Options::kStatus:
      return ShowStatus(options);
    case Options::kResident:
      break;
  }
  Complain("nothing to run here: the plain start is the resident program's");
  return 2;
}
