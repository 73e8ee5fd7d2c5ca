#include "os/tty_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "os/tcp_connect.h"
#include "os/tty_modes.h"
#include "platform/failures.h"

namespace zq {
namespace {

speed_t SpeedFor(int rate) {
  switch (rate) {
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

tcflag_t SizeFor(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

[[noreturn]] void CannotOpen() {
  throw RuntimeFailure{kCommPortError, kNoLocation};
}

}  // namespace

bool IsPseudoTerminal(dev_t device) {
  // Linux numbers them under majors 136 to 143, and the old BSD kind under 3. Serial ports
  // (4, ttyS), USB adapters (188, ttyUSB; 166, ttyACM) and every other tty have others.
  const unsigned int number = major(device);
  return number == 3 || (number >= 136 && number <= 143);
}

termios CallerTerminalSettings(const termios& current, std::optional<int> rate,
                               std::optional<Framing> framing) {
  termios settings = current;
  const tcflag_t frameBits = CSIZE | PARENB | PARODD | CSTOPB;
  ::cfmakeraw(&settings);
  // cfmakeraw sets 8 bits without parity; without a framing the device keeps its own.
  settings.c_cflag = (settings.c_cflag & ~frameBits) | (current.c_cflag & frameBits);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (rate) {
    ::cfsetispeed(&settings, SpeedFor(*rate));
    ::cfsetospeed(&settings, SpeedFor(*rate));
  }
  if (framing) {
    settings.c_cflag &= ~frameBits;
    settings.c_cflag |= SizeFor(framing->dataBits);
    if (framing->parity != Parity::kNone) settings.c_cflag |= PARENB;
    if (framing->parity == Parity::kOdd) settings.c_cflag |= PARODD;
    if (framing->stopBits == 2) settings.c_cflag |= CSTOPB;
  }
  return settings;
}

bool SetCallerTerminal(int fd, std::optional<int> rate, std::optional<Framing> framing) {
  termios current{};
  if (::tcgetattr(fd, &current) != 0) return false;
  return SetCallerTerminal(fd, current, rate, framing);
}

bool SetCallerTerminal(int fd, const termios& current, std::optional<int> rate,
                       std::optional<Framing> framing) {
  if (rate && SpeedFor(*rate) == B0) return false;
  const termios settings = CallerTerminalSettings(current, rate, framing);
  TtyModes modes;
  modes.iflag = settings.c_iflag;
  modes.oflag = settings.c_oflag;
  modes.cflag = settings.c_cflag;
  modes.lflag = settings.c_lflag;
  modes.line = settings.c_line;
  std::copy_n(settings.c_cc, std::min<std::size_t>(NCCS, modes.cc.size()), modes.cc.begin());
  TtyModes taken;
  if (!SetTtyModes(fd, modes, taken)) return false;
  // The set succeeds when any one change was made: look at what the device took. The
  // framing is not looked at, since a pseudo-terminal, which has none, keeps 8 bits.
  const tcflag_t watched = CLOCAL | CRTSCTS | HUPCL;
  if ((taken.cflag & watched) != (settings.c_cflag & watched)) return false;
  if ((taken.lflag & (ICANON | ECHO)) != 0) return false;
  const tcflag_t speed = CBAUD | CBAUDEX;
  return !rate || (taken.cflag & speed) == (settings.c_cflag & speed);
}

TtyLineOpener::TtyLineOpener(SignalWatch* signals, Sending sending)
    : signals_(signals), sending_(sending) {}

TtyLineOpener::~TtyLineOpener() = default;

FdLineOptions TtyLineOpener::Options() {
  FdLineOptions options;
  options.signals = signals_;
  options.gather = sending_ == Sending::kGathered;
  return options;
}

std::unique_ptr<CallerLine> TtyLineOpener::Open(std::string_view portName,
                                                std::string_view lockedRate,
                                                std::string_view lineFraming) {
  found_.reset();
  // &Exists, not a reference to the function: on 32-bit ARM a Thumb function's address is
  // odd, which UndefinedBehaviorSanitizer reports as a misaligned reference.
  const LineSettings line = ParseOpenText(portName, lockedRate, lineFraming, &Exists);
  // Not blocking in open: with the carrier down a modem line would wait for it.
  UniqueFd fd(::open(line.devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) CannotOpen();
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISCHR(info.st_mode)) CannotOpen();
  found_ = info;
  if (!SetCallerTerminal(fd.Get(), line.rate, line.framing)) CannotOpen();
  FdLineOptions options = Options();
  options.withoutModemLines = IsPseudoTerminal(info.st_rdev);
  options.ownNonBlocking = true;
  return std::make_unique<FdLine>(std::move(fd), options);
}

std::unique_ptr<CallerLine> TtyLineOpener::OpenStandardIo() {
  FdLineOptions options = Options();
  termios original{};
  // Standard input is a terminal exactly when its settings can be read (as isatty asks).
  if (::tcgetattr(STDIN_FILENO, &original) == 0) {
    // Without raw mode the line discipline would echo every key the door echoes too.
    if (!SetCallerTerminal(STDIN_FILENO, original, std::nullopt, std::nullopt)) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &original);
      CannotOpen();
    }
    options.restoreTerminal = original;
    options.withoutModemLines = standardInput_ && S_ISCHR(standardInput_->st_mode) &&
                                IsPseudoTerminal(standardInput_->st_rdev);
  } else {
    // Modem lines are a terminal's.
    options.withoutModemLines = true;
  }
  return std::make_unique<FdLine>(STDIN_FILENO, STDOUT_FILENO, options);
}

std::unique_ptr<CallerLine> TtyLineOpener::OpenDescriptor(int fd, bool telnet) {
  found_.reset();
  if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0) CannotOpen();
  found_ = info;
  FdLineOptions options = Options();
  options.telnet = telnet && S_ISSOCK(info.st_mode);
  options.withoutModemLines = !S_ISCHR(info.st_mode) || IsPseudoTerminal(info.st_rdev);
  // Only a character device can be a terminal; one is when its settings can be read.
  termios original{};
  if (S_ISCHR(info.st_mode) && ::tcgetattr(fd, &original) == 0) {
    if (!SetCallerTerminal(fd, original, std::nullopt, std::nullopt)) CannotOpen();
    // The BBS gets its terminal back as it was, but never with HUPCL: the close would
    // drop DTR and the call with it.
    original.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    options.restoreTerminal = original;
  }
  // The line closes its own descriptor; the BBS keeps whatever copy it holds.
  return std::make_unique<FdLine>(UniqueFd(fd), options);
}

std::unique_ptr<CallerLine> TtyLineOpener::Connect(std::string_view host, std::string_view port,
                                                   bool anyAddress, bool telnet) {
  FdLineOptions options = Options();
  options.telnet = telnet;
  options.withoutModemLines = true;
  options.ownNonBlocking = true;
  return std::make_unique<FdLine>(ConnectToHost(host, port, anyAddress, signals_), options);
}

}  // namespace zq
