// The sysop's keys: F7 opens a chat with the caller (F8 ends it), F10 sends the caller back
// to the BBS. They are serviced at the polling points of the output operations, the line
// reader and the chat loop, and their handlers run nested in the interrupted operation.
// Other keys the sysop types wait in a queue of their own until a read takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/line_reader.h"
#include "door/page.h"
#include "door/time_limit.h"
#include "platform/console.h"
#include "platform/text_screen.h"

namespace zq {

// What the sysop's keys need of the rest of the door.
class SysopKeyServices {
 public:
  virtual ~SysopKeyServices() = default;
  virtual void CheckCarrier() = 0;
  // The sysop's view brought up to date.
  virtual void Refresh() = 0;
  // The caller's next byte, or nothing when none waits or there is no line.
  virtual std::optional<std::uint8_t> ByteFromCaller() = 0;
  // Sleeps until a key may be waiting from either side.
  virtual void WaitForAnyKey() = 0;
  virtual void WaitForClearToSend() = 0;
  // The caller's bytes; nothing in local mode.
  virtual void SendToCaller(std::string_view bytes) = 0;
  // The line released after the forced return's last words.
  virtual void ReleaseAfterForcedReturn() = 0;
};

class SysopKeys {
 public:
  SysopKeys(Console& console, TextScreen& screen, Page& page, LineReader& reader, TimeLimit& time,
            SysopKeyServices& services)
      : console_(console),
        screen_(screen),
        page_(page),
        reader_(reader),
        time_(time),
        services_(services) {}

  // From here on F10 returns the caller to `bbsName`, and F7 opens a chat where
  // `chatAllowed` (not in a local game); keys pressed before start nothing.
  void Arm(std::string_view bbsName, bool chatAllowed) {
    bbsName_ = bbsName;
    armed_ = true;
    chatAllowed_ = chatAllowed;
  }
  // Runs the handlers of F7 and F10 among the keys waiting at the keyboard, and queues
  // the others for the reads.
  void ServiceSysopKeys();
  // The next local key for the line reader, with F7 and F10 serviced on the way.
  std::optional<Key> TakeLocalKey();
  // The chat, until the sysop's Escape (F8). Its time is the caller's own: the deadline
  // moves by its length, and an interrupted answer starts again with four minutes.
  void SysopChat();
  // The caller sent back to the BBS: the last words, the line released, SessionEnd thrown.
  [[noreturn]] void ForcedReturn();

  // How many of the sysop's keys wait for a read.
  std::size_t QueuedKeys() const { return localKeys_.size() - firstQueued_; }

 private:
  // The console's next key that is not F7 or F10, running their handlers on the way.
  std::optional<Key> NextLocalKey();
  void EmitLine(std::string_view text = {}) { page_.Render(LineEnd{text}); }

  Console& console_;
  TextScreen& screen_;
  Page& page_;
  LineReader& reader_;
  TimeLimit& time_;
  SysopKeyServices& services_;
  std::string bbsName_;
  // The keys queued are those from firstQueued_ on: kept in a vector, which takes no heap
  // until a key is queued, where an empty deque holds a block of its own.
  std::vector<Key> localKeys_;
  std::size_t firstQueued_ = 0;
  bool armed_ = false;
  bool chatAllowed_ = false;
  bool chatActive_ = false;
  bool forcedReturnActive_ = false;
};

}  // namespace zq
