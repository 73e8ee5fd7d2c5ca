// The drop file as the BBS wrote it, DOOR.SYS or CALLINFO.BBS (converted into DOOR.SYS
// order), through the whole start-up and a first page: whatever the file holds, the game
// starts or ends through one of its exits.
#include "fuzz/fuzz_door.h"

// Byte 0: bit 0 picks CALLINFO.BBS, bit 1 puts the caller on standard input and output.
// The rest is the drop file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  using namespace zq::fuzz;
  if (size == 0) return 0;
  const bool callInfo = (data[0] & 1) != 0;
  const char* dropName = callInfo ? "CALLINFO.BBS" : "DOOR.SYS";
  FuzzDoor fuzz;
  fuzz.files.contents["ZQ-3.CFG"] = FuzzConfig(callInfo ? "1" : "2", std::string(dropName)).Text();
  fuzz.files.contents[dropName] = Bytes(data + 1, size - 1);
  StartOptions options;
  options.argument = "ZQ-3.CFG";
  options.stdio = (data[0] & 2) != 0;
  RunFirstPage(fuzz, options);
  return 0;
}
