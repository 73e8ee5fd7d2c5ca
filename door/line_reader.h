// The caller's answer: one line at a time from the local keyboard and the caller at once,
// with the echo on both sides, the erase of a backspace, answers typed ahead after ";" and
// the five-minute time-out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "door/page.h"
#include "door/session_end.h"
#include "platform/console.h"

namespace zq {

// What the erase of one typed key shows on the sysop's screen and sends to the caller.
inline constexpr std::string_view kLocalErase = "\x1d \x1d";
inline constexpr std::string_view kRemoteErase = "\b \b";

// What the reader needs of the rest of the door.
class ReaderServices {
 public:
  virtual ~ReaderServices() = default;
  // After a carrier check, the next key from the sysop's keyboard or the caller into
  // `key`; false when none waits. (A key written in place: an optional returned through this call
  // costs the stores and loads of building it on the stack, at every key.)
  virtual bool NextKey(Key& key) = 0;
  // Sleeps until a key may be waiting, at most until the given moment.
  virtual void WaitForKeysUntil(long until) = 0;
  // The session's seconds (Door::Now).
  virtual long Now() = 0;
  // Shown on the sysop's screen, then sent to the caller after clear-to-send.
  virtual void Echo(std::string_view local, std::string_view remote) = 0;
  virtual void CheckCarrier() = 0;
  // The line released after the time-out's message.
  virtual void ReleaseAfterTimeOut() = 0;
};

class LineReader {
 public:
  LineReader(Page& page, ReaderServices& services) : page_(page), services_(services) {}

  // The caller's next answer, without its line end; answers typed ahead after ";" come
  // back from the following reads without a key. After five minutes without Enter the
  // line is released and SessionEnd thrown.
  std::string Read();
  // After a chat that interrupted an answer: the time-out counts from the given moment,
  // and the answer starts again.
  void MoveDeadline(long deadline) { deadline_ = deadline; }
  void StartAgain() { answer_.clear(); }
  // The answer the read under way returns, where a page prompt inside it answered first.
  void ReplaceAnswer(std::string answer) { answer_ = std::move(answer); }

  // The answer typed so far, the keys typed ahead, and when the time-out comes.
  const std::string& Answer() const { return answer_; }
  const std::string& TypedAhead() const { return typedAhead_; }
  std::optional<long> Deadline() const { return deadline_; }

 private:
  Page& page_;
  ReaderServices& services_;
  std::string answer_;
  std::string typedAhead_;
  std::optional<long> deadline_;
};

}  // namespace zq
