// ZQ-3.CFG as the sysop may have left it, through the whole start-up and a first page;
// both drop files it may name are in place.
#include "fuzz/fuzz_door.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  using namespace zq::fuzz;
  FuzzDoor fuzz;
  fuzz.files.contents["ZQ-3.CFG"] = Bytes(data, size);
  fuzz.files.contents["DOOR.SYS"] = test::DoorSys{.lineCount = 20}.Text();
  fuzz.files.contents["CALLINFO.BBS"] = test::CallInfo{}.Text();
  StartOptions options;
  options.argument = "ZQ-3.CFG";
  RunFirstPage(fuzz, options);
  return 0;
}
