// The sysop's keys and the chat (door/sysop_keys.h).
#include "door/sysop_keys.h"

#include <cstddef>
#include <string>

#include "door/session_end.h"
#include "text/control_bytes.h"
#include "text/glyphs.h"

namespace zq {

namespace {

constexpr int kChatWrapColumn = 72;
constexpr std::size_t kLongestMovedWord = 12;
// The caller's bytes come first in a chat; after this many in a row the sysop's keyboard
// and the carrier are looked at all the same, so that a caller who keeps typing cannot
// keep the sysop from ending the chat.
constexpr int kMostCallerKeysInARow = 64;
// Keys the sysop typed ahead of the game, kept until a read takes them; more wait in the
// keyboard.
constexpr std::size_t kMostQueuedLocalKeys = 256;

}  // namespace

void SysopKeys::ServiceSysopKeys() {
  // The chat loop reads the keyboard itself, and a forced return is already leaving.
  if (chatActive_ || forcedReturnActive_) return;
  while (QueuedKeys() < kMostQueuedLocalKeys) {
    const std::optional<Key> key = NextLocalKey();
    if (!key) break;
    localKeys_.push_back(*key);
  }
}

std::optional<Key> SysopKeys::TakeLocalKey() {
  if (QueuedKeys() == 0) return NextLocalKey();
  const Key key = localKeys_[firstQueued_++];
  // The keys taken go once none is left, or once as many were taken as may wait: the
  // vector never holds more than twice that.
  if (firstQueued_ == localKeys_.size() || firstQueued_ >= kMostQueuedLocalKeys) {
    localKeys_.erase(localKeys_.begin(),
                     localKeys_.begin() + static_cast<std::ptrdiff_t>(firstQueued_));
    firstQueued_ = 0;
  }
  return key;
}

std::optional<Key> SysopKeys::NextLocalKey() {
  while (auto key = console_.PollKey()) {
    // A key pressed before start-up armed the sysop's keys starts nothing.
    if (!armed_) continue;
    if (key->kind == Key::Kind::kF10) ForcedReturn();
    if (key->kind == Key::Kind::kF7) {
      if (chatAllowed_) SysopChat();
      continue;
    }
    return key;
  }
  return std::nullopt;
}

void SysopKeys::SysopChat() {
  chatActive_ = true;
  page_.HoldPaging();
  std::string chatWord;
  const std::optional<long> deadline = time_.Deadline();
  const long secondsLeftAtChat = deadline ? *deadline - time_.Now() : 0;
  // What was pending when the chat began (the echo of the caller's last key in an
  // answer) is shown once more after it.
  const std::string savedPendingText = page_.Pending().text;

  EmitLine();
  EmitLine();
  page_.SetPendingText("Sysop CHAT active...");
  page_.EmitInColour(Colour::kLightGreen);
  EmitLine();
  screen_.SetColour(screen_colour::kBrightWhite, screen_colour::kBlack);
  screen_.Write("Sysop, press F8 to exit.");
  screen_.LineEnd();
  EmitLine();
  screen_.SetColour(screen_colour::kYellow, screen_colour::kBlack);
  screen_.MoveCursor(screen_.CursorRow(), 1);
  services_.Refresh();
  services_.CheckCarrier();

  int callerKeysInARow = 0;
  for (;;) {
    std::optional<std::uint8_t> character;
    bool fromCaller = false;
    const bool keyboardsTurn = callerKeysInARow >= kMostCallerKeysInARow;
    if (auto byte = !keyboardsTurn ? services_.ByteFromCaller() : std::nullopt) {
      character = byte;
      fromCaller = true;
      ++callerKeysInARow;
    } else {
      callerKeysInARow = 0;
      services_.CheckCarrier();
      if (auto key = console_.PollKey()) {
        if (key->kind == Key::Kind::kF10) ForcedReturn();
        // A second F7 during a chat is ignored, as are the other special keys.
        if (key->kind == Key::Kind::kByte) character = key->byte;
      }
    }
    // The caller's next byte is still waiting.
    if (!character && keyboardsTurn) continue;
    if (!character) {
      // No deadline: a line whose hang-up wakes nothing is looked at every second.
      services_.WaitForAnyKey();
      continue;
    }
    if (*character == kDelete) character = kBackspace;
    const char c = static_cast<char>(*character);
    chatWord += c;
    if (c == ' ') chatWord.clear();
    if (!fromCaller && *character == kEscape) break;
    if (*character == kBackspace) {
      screen_.Write(kLocalErase);
      services_.WaitForClearToSend();
      services_.SendToCaller(kRemoteErase);
      chatWord.pop_back();
      if (!chatWord.empty()) chatWord.pop_back();
      services_.Refresh();
      continue;
    }
    page_.EmitInColour(fromCaller ? Colour::kLightRed : Colour::kLightBlue);
    screen_.Write(std::string(1, c));
    services_.WaitForClearToSend();
    services_.SendToCaller(std::string(1, c));
    services_.WaitForClearToSend();
    if (*character == kCarriageReturn) {
      services_.SendToCaller("\n");
      chatWord.clear();
    }
    if (screen_.CursorColumn() > kChatWrapColumn) {
      if (chatWord.size() < kLongestMovedWord) {
        for (std::size_t i = 0; i < chatWord.size(); ++i) {
          screen_.Write(kLocalErase);
          services_.WaitForClearToSend();
          services_.SendToCaller(kRemoteErase);
        }
      } else {
        chatWord.clear();
      }
      screen_.LineEnd();
      screen_.Write(chatWord);
      services_.WaitForClearToSend();
      services_.SendToCaller("\r\n" + chatWord);
      chatWord.clear();
    }
    services_.Refresh();
  }

  chatWord.clear();
  // The chat's time is the caller's own: the deadline moves by the length of the chat,
  // and an interrupted answer gets four minutes from now.
  if (deadline) time_.SetDeadline(time_.Now() + secondsLeftAtChat);
  reader_.MoveDeadline(time_.Now() + 240);
  chatActive_ = false;
  page_.ReleasePaging();

  EmitLine();
  reader_.StartAgain();
  page_.SetPendingText("Sysop CHAT Deactivated.  Press <ENTER> to continue...");
  page_.EmitInColour(Colour::kLightGreen);
  EmitLine();
  EmitLine();
  EmitLine(savedPendingText);
}

void SysopKeys::ForcedReturn() {
  forcedReturnActive_ = true;
  // The sysop sends the caller away: nothing may wait for the caller's Enter on the way.
  page_.SetNonStop(true);
  // First what was pending, with or without its line end (the echo of the caller's last
  // key in an answer leaves the line open).
  page_.EndPending();
  EmitLine();
  page_.SetPendingText("Sysop has requested that you return to ");
  page_.EmitInColour(Colour::kLightRed);
  page_.SetPendingText(bbsName_);
  page_.EmitInColour(Colour::kYellow);
  EmitLine();
  EmitLine();
  page_.SetLinesOnPage(1);
  EmitLine();
  page_.SetPendingText(Run(glyph::kOpenMark, 1) +
                       " Closing Door and Returning you to your BBS -- Please Wait " +
                       Run(glyph::kCloseMark, 1));
  page_.EmitInColour(Colour::kBrightWhite);
  EmitLine();
  services_.ReleaseAfterForcedReturn();
  throw SessionEnd{kExitNormal, VisitEnd::kForcedReturn};
}

}  // namespace zq
