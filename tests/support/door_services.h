// The door's services for its parts tested on their own (the page, the line reader, the
// time limit, the sysop's keys): each does nothing but keep what would reach the caller,
// and a test overrides what it watches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/line_reader.h"
#include "door/page.h"
#include "door/sysop_keys.h"
#include "door/time_limit.h"
#include "platform/console.h"

namespace zq::test {

struct QuietServices : PageServices, ReaderServices, TimeServices, SysopKeyServices {
  void ServiceSysopKeys() override {}
  void ShowMinutesLeft() override {}
  void ToCaller(std::string_view bytes) override { sent += bytes; }
  void CheckCarrier() override {}
  void Refresh() override {}
  double PageLimit() override { return -1; }
  void PageFull() override {}
  void AfterLineEnd() override {}
  void DrawStatusLine() override {}

  bool NextKey(Key&) override { return false; }
  void WaitForKeysUntil(long) override {}
  long Now() override { return 0; }
  void Echo(std::string_view, std::string_view) override {}
  void ReleaseAfterTimeOut() override {}

  void ReleaseAtTimeLimit(std::string_view) override {}

  std::optional<std::uint8_t> ByteFromCaller() override { return std::nullopt; }
  void WaitForAnyKey() override {}
  void WaitForClearToSend() override {}
  void SendToCaller(std::string_view bytes) override { sent += bytes; }
  void ReleaseAfterForcedReturn() override {}

  std::string sent;
};

}  // namespace zq::test
