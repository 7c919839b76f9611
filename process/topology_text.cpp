// The map as text: the table that --map prints, and one processor's line
// for the tooltip of its box.
#include "process/topology.h"

namespace {

std::string Size(unsigned long long bytes, const char* sep) {
  if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + sep + "MB";
  return std::to_string(bytes >> 10) + sep + "KB";
}

const char* ClassWord(ProcessorClass c) {
  switch (c) {
    case kPerformance:
      return "performance";
    case kEfficiency:
      return "efficiency";
    case kMiddleClass:
      return "middle";
    case kNoClass:
      break;
  }
  return "-";
}

// "0-3,64-127", at any width.
std::string ListText(const std::vector<int>& cpus) {
  std::string out;
  for (size_t i = 0; i < cpus.size();) {
    size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
    out += (out.empty() ? "" : ",") + std::to_string(cpus[i]);
    if (j > i) out += "-" + std::to_string(cpus[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace

std::string ConfinementNote(const Topology& map) {
  if (map.confinedTo.empty()) return "";
  return "confined to CPU " + ListText(map.confinedTo) + " by its control group";
}

std::string MapText(const Topology& map) {
  // The processor group only where there are several: on one, every
  // processor is in group 0, and the table stays as it always was.
  const bool groups = map.groups > 1;
  std::string out = groups ? "cpu\tpackage\tcore\tthread\tclass\tcache\tsize\tnode\tgroup\n"
                           : "cpu\tpackage\tcore\tthread\tclass\tcache\tsize\tnode\n";
  for (const ProcessorPlace& p : map.cpus) {
    out += std::to_string(p.cpu) + "\t" + std::to_string(p.package) + "\t" + std::to_string(p.core) + "\t" +
           std::to_string(p.thread) + "\t" + ClassWord(p.cls) + "\t" +
           (p.cache < 0 ? std::string("-\t-") : std::to_string(p.cache) + "\t" + Size(p.cacheBytes, "")) + "\t" +
           (p.node < 0 ? std::string("-") : std::to_string(p.node)) +
           (groups ? "\t" + std::to_string(p.group) : std::string()) + "\n";
  }
  return out;
}

std::string DescribeProcessor(const Topology& map, int cpu) {
  static const char* const kOrdinal[] = {"first", "second", "third", "fourth"};
  for (const ProcessorPlace& p : map.cpus) {
    if (p.cpu != cpu) continue;
    std::string s = "CPU " + std::to_string(cpu) + ": ";
    if (p.cls != kNoClass) s += std::string(ClassWord(p.cls)) + " ";
    s += "core " + std::to_string(p.core);
    if (p.threads > 1)
      s += ", " + (p.thread < 4 ? std::string(kOrdinal[p.thread]) : "thread " + std::to_string(p.thread + 1)) +
           (p.thread < 4 ? " thread" : "");
    if (p.cache >= 0) s += "; cache group " + std::to_string(p.cache) + ", " + Size(p.cacheBytes, " ");
    if (map.packages > 1) s += "; package " + std::to_string(p.package);
    if (p.node >= 0) s += "; node " + std::to_string(p.node);
    return s;
  }
  return "CPU " + std::to_string(cpu);
}
