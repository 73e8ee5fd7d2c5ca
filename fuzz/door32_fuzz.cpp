// DOOR32.SYS given on the command line, as the BBS programs of today pass it: its lines
// are mapped onto the DOOR.SYS lines and its handle onto the caller's line, through the
// whole start-up and a first page.
#include "fuzz/fuzz_door.h"

// Byte 0: bit 0 puts the caller on standard input and output as well. The rest is the
// drop file. Descriptors 3 to 9 count as inherited from the BBS.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  using namespace zq::fuzz;
  if (size == 0) return 0;
  FuzzDoor fuzz;
  fuzz.opener.openDescriptors = {3, 4, 5, 6, 7, 8, 9};
  fuzz.files.contents["ZQ-3.CFG"] = FuzzConfig("2", "DOOR.SYS").Text();
  fuzz.files.contents["door32.sys"] = Bytes(data + 1, size - 1);
  StartOptions options;
  options.argument = "ZQ-3.CFG";
  options.dropFile = "door32.sys";
  options.stdio = (data[0] & 1) != 0;
  RunFirstPage(fuzz, options);
  const DoorSession& session = fuzz.door.Session();
  Require(!session.start.lineDescriptor || *session.start.lineDescriptor >= -1,
          "a handle is a descriptor or -1");
  Require(!session.start.telnetLine || session.start.lineDescriptor.has_value(),
          "telnet only on an inherited descriptor");
  return 0;
}
