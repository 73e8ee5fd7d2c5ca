// The sysop's console: shows the local screen and yields the local keyboard's keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/text_screen.h"

namespace zq {

struct Key {
  enum class Kind { kByte, kF7, kF10, kOther };
  Kind kind = Kind::kByte;
  // For kByte: the byte typed. F8 arrives as the byte 27.
  std::uint8_t byte = 0;

  static Key Byte(std::uint8_t b) { return {Kind::kByte, b}; }
  static Key F7() { return {Kind::kF7, 0}; }
  static Key F8() { return {Kind::kByte, 27}; }
  static Key F10() { return {Kind::kF10, 0}; }
  static Key Other() { return {Kind::kOther, 0}; }
  bool operator==(const Key&) const = default;
};

// The descriptors a wait for a console's keys watches, -1 for none: first the keyboard's,
// then those of whatever else the console takes keys from.
inline constexpr std::size_t kConsoleWaits = 3;
using ConsoleWaits = std::array<int, kConsoleWaits>;

// What start-up learns of the session that a console may tell others about.
struct ConsoleSession {
  // The BBS's node number (DOOR.SYS line 4, DOOR32.SYS line 11); 0 when none is given.
  long node = 0;
  std::string caller;
  bool localMode = false;
};

class Console {
 public:
  virtual ~Console() = default;
  // Brings the sysop's view up to date with the screen model. A console may hold what it
  // draws until Present.
  virtual void Show(const TextScreen& screen) = 0;
  // Puts what Show drew on the sysop's terminal: called before every wait and pause, so
  // the sysop sees each page as the caller gets it, in one go.
  virtual void Present() {}
  // The next key of the local keyboard, or nothing when none is waiting. Never blocks.
  virtual std::optional<Key> PollKey() = 0;
  // A descriptor that becomes readable when a key of the keyboard may be waiting; -1 when
  // there is none.
  virtual int WaitDescriptor() const = 0;
  // Told after a wait on WaitDescriptor whether the descriptor woke it. When it did not,
  // nothing it watches has come, and the console need not look until the next wait.
  virtual void Waited(bool /*woke*/) {}
  // Every descriptor a wait for keys must watch: WaitDescriptor's, and for a console that
  // takes keys from elsewhere too, the descriptors of those. The door waits on these.
  virtual ConsoleWaits WaitDescriptors() const { return {WaitDescriptor(), -1, -1}; }
  // Told after a wait on WaitDescriptors which of them woke it: bit i for descriptor i.
  // A console none of whose descriptors is valid is told nothing.
  virtual void WaitedOn(std::uint32_t woken) { Waited((woken & 1u) != 0); }
  // Whether keys can come from this console at all.
  virtual bool YieldsKeys() const { return true; }
  // Whether the program has been told to end from outside: the sysop's terminal hung up,
  // or the system is shutting down. Stays true once it is.
  virtual bool EndRequested() { return false; }
  // Told once, when start-up has read the drop file and armed the sysop's keys.
  virtual void SessionKnown(const ConsoleSession&) {}
};

}  // namespace zq
