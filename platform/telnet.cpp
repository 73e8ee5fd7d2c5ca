#include "platform/telnet.h"

#include "text/control_bytes.h"

namespace zq {
namespace {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kSuppressGoAhead = 3;
constexpr std::uint8_t kTerminalType = 24;
// TERMINAL-TYPE subnegotiation: the client's name IS, the door's SEND.
constexpr std::uint8_t kIs = 0;
constexpr std::uint8_t kSend = 1;
// RFC 1091 names are at most 40 characters; a longer subnegotiation is cut off here.
constexpr std::size_t kLongestSubnegotiation = 64;

// Options the door agrees to on its own side, and the client's options it accepts.
bool WeSupport(std::uint8_t option) {
  return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}
bool TheyMay(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead;
}

void Put(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::array<TelnetFilter::Option, 256> TelnetFilter::OpeningOurs() {
  std::array<Option, 256> ours{};
  ours[kEcho] = Option::kAsked;
  ours[kSuppressGoAhead] = Option::kAsked;
  return ours;
}

std::string TelnetFilter::OpeningRequests() {
  std::string out;
  Put(out, kWill, kEcho);
  Put(out, kWill, kSuppressGoAhead);
  return out;
}

std::string TelnetFilter::AskTerminalType() {
  std::string out;
  if (terminalType_.state != TerminalTypeAnswer::State::kNotAsked) return out;
  terminalType_.state = TerminalTypeAnswer::State::kWaiting;
  theirs_[kTerminalType] = Option::kAsked;
  Put(out, kDo, kTerminalType);
  return out;
}

std::string TelnetFilter::EscapeOutput(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    out += c;
    if (static_cast<std::uint8_t>(c) == kIac) out += c;
  }
  return out;
}

void TelnetFilter::Receive(std::string_view bytes, std::string& typed, std::string& replies) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kCommand;
          break;
        }
        // Clients end a line with CR LF or CR NUL; the line reader wants the CR alone.
        if (afterCr_ && (byte == 0 || byte == '\n')) {
          afterCr_ = false;
          break;
        }
        afterCr_ = c == kCarriageReturn;
        typed += c;
        break;
      case State::kCommand:
        if (byte == kIac) {
          afterCr_ = false;
          typed += c;
          state_ = State::kData;
        } else if (byte >= kWill && byte <= kDont) {
          verb_ = byte;
          state_ = State::kOption;
        } else if (byte == kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          // NOP, go-ahead, break, are-you-there and the rest carry nothing to type.
          state_ = State::kData;
        }
        break;
      case State::kOption:
        Negotiate(verb_, byte, replies);
        state_ = State::kData;
        break;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubCommand;
        } else if (sub_.size() < kLongestSubnegotiation) {
          sub_ += c;
        }
        break;
      case State::kSubCommand:
        if (byte == kSe) {
          Subnegotiated();
          state_ = State::kData;
          break;
        }
        // IAC IAC is a 255 of the subnegotiation's own.
        if (byte == kIac && sub_.size() < kLongestSubnegotiation) sub_ += c;
        state_ = State::kSub;
        break;
    }
  }
}

// Agreement is acknowledged only when it changes something, so that two sides
// answering each other never loop.
void TelnetFilter::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies) {
  Option& mine = ours_[option];
  Option& yours = theirs_[option];
  switch (verb) {
    case kDo:
      if (mine == Option::kYes) break;
      if (WeSupport(option)) {
        if (mine == Option::kNo) Put(replies, kWill, option);
        mine = Option::kYes;
      } else {
        Put(replies, kWont, option);
      }
      break;
    case kDont:
      if (mine == Option::kYes) Put(replies, kWont, option);
      mine = Option::kNo;
      break;
    case kWill:
      if (yours == Option::kYes) break;
      if (TheyMay(option) || (option == kTerminalType && Waiting())) {
        if (yours == Option::kNo) Put(replies, kDo, option);
        yours = Option::kYes;
        if (option == kTerminalType) {
          replies += static_cast<char>(kIac);
          replies += static_cast<char>(kSb);
          replies += static_cast<char>(kTerminalType);
          replies += static_cast<char>(kSend);
          replies += static_cast<char>(kIac);
          replies += static_cast<char>(kSe);
        }
      } else {
        Put(replies, kDont, option);
      }
      break;
    case kWont:
      if (yours == Option::kYes) Put(replies, kDont, option);
      yours = Option::kNo;
      // A client that will not tell its terminal type has answered all the same.
      if (option == kTerminalType && Waiting()) {
        terminalType_.state = TerminalTypeAnswer::State::kRefused;
      }
      break;
    default:
      break;
  }
}

bool TelnetFilter::Waiting() const {
  return terminalType_.state == TerminalTypeAnswer::State::kWaiting;
}

void TelnetFilter::Subnegotiated() {
  if (sub_.size() < 2 || static_cast<std::uint8_t>(sub_[0]) != kTerminalType ||
      static_cast<std::uint8_t>(sub_[1]) != kIs || !Waiting()) {
    return;
  }
  terminalType_.state = TerminalTypeAnswer::State::kNamed;
  terminalType_.name = sub_.substr(2);
}

}  // namespace zq
