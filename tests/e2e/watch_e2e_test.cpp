// The sysop's view on the watch socket: the built game runs in one tmux pane, its local
// console, while `ZQ-3 --watch` runs in another; the caller sits on a pseudo-terminal or on
// a connection to the BBS's port. The watcher's pane must show what the local console's
// shows, cell for cell and colour for colour, and its keys must be the sysop's.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/unique_fd.h"
#include "tests/support/bbs_port.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/game_process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

const std::string kGame = "'" ZQ_BINARY_DIR "/ZQ-3'";
const std::string kTerminal = "env TERM=screen LANG=C.UTF-8 ";

// A shell command run in `dir` that writes its process id to `pidFile` and becomes the
// program, followed by its exit status.
std::string Command(const TempDir& dir, const std::string& pidFile, const std::string& program) {
  return WithExitStatus("cd '" + dir.Path().string() + "' && sh -c 'echo $$ >" + pidFile +
                        "; exec " + kTerminal + program + "'");
}

pid_t PidIn(const TempDir& dir, const std::string& file) {
  return static_cast<pid_t>(std::stol(dir.Read(file)));
}

std::vector<std::string> Rows(const std::string& capture) {
  std::vector<std::string> rows;
  std::istringstream in(capture);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// Waits until the local console shows `text` and the watcher's pane equals it, rows and
// colours as tmux keeps them; then compares them row by row.
::testing::AssertionResult SameScreens(const Tmux& local, const Tmux& watcher,
                                       const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string mine;
  std::string theirs;
  do {
    if (local.Capture().find(text) != std::string::npos) {
      mine = local.Capture(true);
      theirs = watcher.Capture(true);
      if (mine == theirs) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  if (mine.empty())
    return ::testing::AssertionFailure() << "no \"" << text << "\" on\n" << local.Capture();
  const std::vector<std::string> a = Rows(mine);
  const std::vector<std::string> b = Rows(theirs);
  std::string differences;
  for (std::size_t row = 0; row < std::max(a.size(), b.size()); ++row) {
    const std::string left = row < a.size() ? a[row] : "(none)";
    const std::string right = row < b.size() ? b[row] : "(none)";
    if (left != right) {
      differences +=
          "row " + std::to_string(row + 1) + ":\n  local   " + left + "\n  watcher " + right + "\n";
    }
  }
  if (a.size() < 25)
    differences += "the local console shows " + std::to_string(a.size()) + " rows\n";
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

// The watch socket the game made in `watch`, once it is there (it is made once the
// caller's first page is out); empty after twenty seconds without.
std::filesystem::path SocketOf(const TempDir& dir) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "watch", error)) {
      if (entry.is_socket()) return entry.path();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < until);
  return {};
}

// A watcher of the test's own on the socket: it reads the hello and attaches, and then
// reads only when told.
class RawWatcher {
 public:
  explicit RawWatcher(const std::filesystem::path& socket) {
    fd_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    connected_ =
        ::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  bool Connected() const { return connected_; }
  // The first line, without its end.
  std::string FirstLine() {
    std::string line;
    char byte = 0;
    while (::recv(fd_.Get(), &byte, 1, 0) == 1 && byte != '\n') line += byte;
    return line;
  }
  void Attach() { ASSERT_EQ(::send(fd_.Get(), "A\x01", 2, MSG_NOSIGNAL), 2); }
  void Close() { fd_.Reset(); }

 private:
  UniqueFd fd_;
  bool connected_ = false;
};

enum class LineKind { kPty, kSocket };

// The game on node 3 with its local console in tmux and a caller at the main menu.
class WatchedGame : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override {
    ZQ_REQUIRE_PROGRAM("tmux");
    std::string arguments;
    if (GetParam() == LineKind::kPty) {
      caller = std::make_unique<CallerEnd>();
      InstallGame(
          dir, "DOOR.SYS",
          DoorSys{
              .port = caller->Path(), .rate = "19200", .name = "Dana Caller", .other = {{4, "3"}}}
              .Text());
      arguments = "ZQ-3.CFG";
    } else {
      InstallGame(dir, "DOOR32.SYS",
                  Door32Sys{.handle = "-1", .name = "Dana Caller", .node = "3"}.Text());
      arguments = bbs.Option() + " --dropfile DOOR32.SYS ZQ-3.CFG";
    }
    ASSERT_TRUE(local.Start(Command(dir, "zq.pid", kGame + " " + arguments)));
    if (GetParam() == LineKind::kSocket) {
      UniqueFd connection = bbs.Accept();
      ASSERT_TRUE(connection.Valid());
      caller = std::make_unique<CallerEnd>(std::move(connection));
    }
    ASSERT_TRUE(caller->WaitFor("to continue...")) << caller->received;
  }

  // The caller answers and waits for what the answer brings.
  void Answer(const std::string& keys, const std::string& then) {
    const std::size_t mark = caller->received.size();
    caller->Type(keys);
    ASSERT_TRUE(caller->WaitFor(then, mark)) << caller->received.substr(mark);
  }

  void StartWatcher(Tmux& pane, const std::string& which = "3") {
    ASSERT_TRUE(pane.Start(Command(
        dir, "watcher.pid", kGame + " --watch=" + which + " '" + dir.Path().string() + "'")));
  }

  TempDir dir;
  BbsPort bbs;
  std::unique_ptr<CallerEnd> caller;
  Tmux local{Tmux::Pane::kPlain};
};

TEST_P(WatchedGame, TheWatcherSeesWhatTheLocalConsoleShowsAndHasTheSysopsKeys) {
  Tmux watcher(Tmux::Pane::kPlain);
  StartWatcher(watcher);
  ASSERT_TRUE(SameScreens(local, watcher, "Press [ENTER] to continue..."));

  Answer("\r", "good luck playing Korvanth!");
  ASSERT_TRUE(SameScreens(local, watcher, "good luck playing Korvanth!"));
  Answer("\r", "Enter your selection ==> ");
  ASSERT_TRUE(SameScreens(local, watcher, "Enter your selection ==>"));
  Answer("2\r", "to continue...");
  ASSERT_TRUE(SameScreens(local, watcher, "Player Name"));
  Answer("\r", "Enter your selection ==> ");
  ASSERT_TRUE(SameScreens(local, watcher, "Enter your selection ==>"));

  // F7 from the watcher opens the chat on every side; the watcher's typing is the sysop's,
  // in the sysop's colour, and F8 ends it.
  std::size_t mark = caller->received.size();
  watcher.Keys({"F7"});
  const std::string opened = "\r\n\r\n" + kColour10 + "Sysop CHAT active...\r\n\r\n";
  ASSERT_TRUE(caller->WaitFor(opened, mark)) << caller->received.substr(mark);
  ASSERT_TRUE(SameScreens(local, watcher, "Sysop, press F8 to exit."));
  watcher.Type("hello ");
  std::string sysop;
  for (char c : std::string("hello ")) sysop += kColour9 + c;
  ASSERT_TRUE(caller->WaitFor(opened + sysop, mark)) << caller->received.substr(mark);
  caller->Type("world");
  ASSERT_TRUE(SameScreens(local, watcher, "hello world"));
  watcher.Keys({"F8"});
  ASSERT_TRUE(caller->WaitFor("Sysop CHAT Deactivated.  Press <ENTER> to continue...", mark));
  ASSERT_TRUE(SameScreens(local, watcher, "Sysop CHAT Deactivated."));

  // F10 from the watcher sends the caller back with the forced return's own lines.
  caller->Settle();
  mark = caller->received.size();
  watcher.Keys({"F10"});
  const std::string closing = "\xae Closing Door and Returning you to your BBS -- Please Wait \xaf";
  ASSERT_TRUE(caller->WaitFor(closing + "\r\n", mark)) << caller->received.substr(mark);
  EXPECT_EQ(caller->received.substr(mark),
            "\r\n\r\n" + kColour12 + "Sysop has requested that you return to " + kColour14 +
                "Test BBS\r\n\r\n\r\n" + kColour15 + closing + "\r\n");
  ASSERT_TRUE(local.WaitFor("exit status 0\n")) << local.Capture();
  ASSERT_TRUE(watcher.WaitFor("has ended.")) << watcher.Capture();
  EXPECT_NE(
      watcher.Capture().find("The game on node 3 (process " + std::to_string(PidIn(dir, "zq.pid")) +
                             ") has ended.\n"
                             "exit status 0\n"),
      std::string::npos)
      << watcher.Capture();
  EXPECT_FALSE(dir.Exists("DPERR.LOG"));
  // The game takes its socket with it, and, the last game gone, the directory.
  EXPECT_FALSE(dir.Exists("watch"));
}

INSTANTIATE_TEST_SUITE_P(Lines, WatchedGame, testing::Values(LineKind::kPty, LineKind::kSocket),
                         [](const testing::TestParamInfo<LineKind>& kind) {
                           return std::string(kind.param == LineKind::kPty ? "Pty" : "Socket");
                         });

class WatchedGameOnAPty : public WatchedGame {};

// A watcher that is stopped, one that never reads and one that is killed: the caller's
// echo goes on as ever, and the stopped one gets the whole screen once it goes on.
TEST_P(WatchedGameOnAPty, WatchersThatStopOrHangLeaveTheEchoAlone) {
  Answer("\r", "good luck playing Korvanth!");
  Answer("\r", "Enter your selection ==> ");
  Tmux stopped(Tmux::Pane::kPlain);
  StartWatcher(stopped);
  ASSERT_TRUE(SameScreens(local, stopped, "Enter your selection ==>"));
  const pid_t stoppedPid = PidIn(dir, "watcher.pid");
  ASSERT_EQ(::kill(stoppedPid, SIGSTOP), 0);
  RawWatcher neverReads(SocketOf(dir));
  ASSERT_TRUE(neverReads.Connected());
  EXPECT_TRUE(neverReads.FirstLine().starts_with("zq3-watch 1 3 "));
  neverReads.Attach();
  RawWatcher killed(SocketOf(dir));
  ASSERT_TRUE(killed.Connected());
  killed.Attach();
  killed.Close();

  // Every key a page of its own for the watchers: far more than either can hold.
  std::string typed;
  const std::size_t mark = caller->received.size();
  for (int i = 0; i < 120; ++i) {
    const std::string key(1, static_cast<char>('a' + i % 26));
    caller->Type(key);
    typed += key;
    ASSERT_TRUE(caller->WaitFor(typed, mark)) << caller->received.substr(mark);
  }
  caller->Settle();
  EXPECT_EQ(caller->received.substr(mark), typed);

  ASSERT_EQ(::kill(stoppedPid, SIGCONT), 0);
  ASSERT_TRUE(SameScreens(local, stopped, typed.substr(0, 40)));

  // Killed while attached, a watcher is gone and the game plays on.
  ASSERT_EQ(::kill(stoppedPid, SIGKILL), 0);
  ASSERT_TRUE(stopped.WaitFor("exit status 137")) << stopped.Capture();
  std::string erased;
  for (int i = 0; i < 120; ++i) erased += "\b \b";
  Answer(std::string(120, '\b'), erased);
  Answer("4\r", "Do you really want to quit ");
  Answer("y\r", "Closing Door and Returning to ");
  ASSERT_TRUE(local.WaitFor("exit status 0\n")) << local.Capture();
}

INSTANTIATE_TEST_SUITE_P(Line, WatchedGameOnAPty, testing::Values(LineKind::kPty),
                         [](const testing::TestParamInfo<LineKind>&) { return "Pty"; });

// The user the refusal tests watch as, made once if the system has none of that name.
const char* const kOtherUser = "zq-watch-test";

struct User {
  uid_t uid;
  gid_t gid;
};

User OtherUser() {
  if (::getpwnam(kOtherUser) == nullptr) {
    const std::string command = std::string(
                                    "useradd --system --user-group --no-create-home "
                                    "--shell /usr/sbin/nologin ") +
                                kOtherUser + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  const passwd* entry = ::getpwnam(kOtherUser);
  if (entry == nullptr) return {0, 0};
  return {entry->pw_uid, entry->pw_gid};
}

// `ZQ-3 --watch` as the other user, with its own groups, standard input not a terminal:
// what it says, and its exit status.
std::string WatchAs(const TempDir& dir, const std::string& arguments) {
  const std::string command = std::string("setpriv --reuid=") + kOtherUser +
                              " --regid=" + kOtherUser + " --init-groups " + kGame + " " +
                              arguments + " '" + dir.Path().string() + "' </dev/null >'" +
                              (dir.Path() / "said.txt").string() + "' 2>&1; echo $? >>'" +
                              (dir.Path() / "said.txt").string() + "'";
  std::system(command.c_str());
  return dir.Read("said.txt");
}

// Only the sysop watches: the directory keeps other users out, and a user who gets past a
// loosened directory is told "not allowed" by the game; the game directory's group is let in.
TEST_P(WatchedGameOnAPty, OnlyTheSysopWatches) {
  if (::geteuid() != 0) {
    // CI runs as root; a developer who is not cannot make the other user.
    ASSERT_EQ(std::getenv("CI"), nullptr) << "this test needs root under CI";
    GTEST_SKIP() << "making the other user needs root";
  }
  const User other = OtherUser();
  ASSERT_NE(other.uid, 0u);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::filesystem::path watch = dir.Path() / "watch";
  ASSERT_FALSE(SocketOf(dir).empty());
  struct stat made {};
  ASSERT_EQ(::stat(watch.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 02770u);
  ASSERT_EQ(::stat(SocketOf(dir).c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0660u);

  std::string said = WatchAs(dir, "--watch");
  EXPECT_NE(said.find("watch cannot be read: Permission denied.\n1\n"), std::string::npos) << said;

  // Opened to everyone by mistake, the socket is still the sysop's alone.
  ASSERT_EQ(::chmod(watch.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(SocketOf(dir).c_str(), 0666), 0);
  said = WatchAs(dir, "--watch=3");
  EXPECT_EQ(said, std::string("ZQ-3: not allowed: ") + kOtherUser + " (uid " +
                      std::to_string(other.uid) +
                      ") is neither root, the game's user nor in group root of the game "
                      "directory\n1\n")
      << said;
  ASSERT_EQ(::chmod(watch.c_str(), 02770), 0);
  ASSERT_EQ(::chmod(SocketOf(dir).c_str(), 0660), 0);

  // The caller played on meanwhile.
  Answer("\r", "good luck playing Korvanth!");
}

// A game directory of the other user's group, passing its group on (set-group-ID) or not,
// and the game run under a mask that keeps the group's bits or not: the watch directory
// and the socket come out the same, the group's, and its members watch.
struct GroupCase {
  mode_t gameDirectory;
  mode_t mask;
};

class WatchGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(WatchGroup, TheGameDirectorysGroupWatches) {
  ZQ_REQUIRE_PROGRAM("tmux");
  if (::geteuid() != 0) {
    ASSERT_EQ(std::getenv("CI"), nullptr) << "this test needs root under CI";
    GTEST_SKIP() << "making the other user needs root";
  }
  const User other = OtherUser();
  ASSERT_NE(other.uid, 0u);
  TempDir dir;
  ASSERT_EQ(::chown(dir.Path().c_str(), 0, other.gid), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), GetParam().gameDirectory), 0);
  CallerEnd caller;
  InstallGame(dir, "DOOR.SYS",
              DoorSys{.port = caller.Path(), .name = "Dana Caller", .other = {{4, "12"}}}.Text());
  const mode_t mask = GetParam().mask;
  GameProcess game(dir, {"ZQ-3.CFG"}, [mask] { ::umask(mask); });
  ASSERT_TRUE(caller.WaitFor("to continue...")) << caller.received;
  const std::filesystem::path socket = SocketOf(dir);
  ASSERT_FALSE(socket.empty());
  struct stat made {};
  ASSERT_EQ(::stat((dir.Path() / "watch").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 02770u);
  EXPECT_EQ(made.st_gid, other.gid);
  ASSERT_EQ(::stat(socket.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0660u);
  EXPECT_EQ(made.st_gid, other.gid);

  const std::string said = WatchAs(dir, "--watch");
  const std::string pid = std::to_string(game.Pid());
  EXPECT_NE(said.find("Games running in " + dir.Path().string() +
                      ":\n  Node  Process  Started           Caller\n    12  " +
                      std::string(7 - pid.size(), ' ') + pid + "  "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("  Dana Caller\n0\n"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Directories, WatchGroup,
                         testing::Values(GroupCase{0750, 022}, GroupCase{02750, 022},
                                         GroupCase{02750, 007}),
                         [](const testing::TestParamInfo<GroupCase>& named) {
                           const GroupCase& c = named.param;
                           std::ostringstream name;
                           name << ((c.gameDirectory & S_ISGID) ? "SetGroupId" : "Plain") << "Mask"
                                << std::oct << std::setfill('0') << std::setw(4) << c.mask;
                           return name.str();
                         });

// A watch directory there before the game: one that is safe is used as it is, whatever its
// mode and group, and one that others could enter, or another user's, is refused and said.
struct ExistingCase {
  const char* name;
  mode_t mode;
  bool otherGroup;
  bool otherOwner;
  // The sysop's line after "not offered for watching: DIR/watch" (and the other user's
  // name, for another user's directory), or empty when the socket is offered.
  std::string refusal;
};

class ExistingWatchDirectory : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(ExistingWatchDirectory, IsUsedAsItIsOrRefused) {
  if (::geteuid() != 0) {
    ASSERT_EQ(std::getenv("CI"), nullptr) << "this test needs root under CI";
    GTEST_SKIP() << "making the other user needs root";
  }
  const ExistingCase& c = GetParam();
  const User other = OtherUser();
  ASSERT_NE(other.uid, 0u);
  TempDir dir;
  const std::filesystem::path watch = dir.Path() / "watch";
  ASSERT_EQ(::mkdir(watch.c_str(), 0700), 0);
  ASSERT_EQ(::chown(watch.c_str(), c.otherOwner ? other.uid : 0, c.otherGroup ? other.gid : 0), 0);
  ASSERT_EQ(::chmod(watch.c_str(), c.mode), 0);
  auto caller = std::make_unique<CallerEnd>();
  InstallGame(dir, "DOOR.SYS",
              DoorSys{.port = caller->Path(), .name = "Dana Caller", .other = {{4, "5"}}}.Text());
  GameProcess game(dir, {"ZQ-3.CFG"});
  ASSERT_TRUE(caller->WaitFor("to continue...")) << caller->received;
  if (c.refusal.empty()) {
    EXPECT_FALSE(SocketOf(dir).empty());
    struct stat kept {};
    ASSERT_EQ(::stat(watch.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, c.mode);
    EXPECT_EQ(kept.st_gid, c.otherGroup ? other.gid : 0);
  }
  caller->HangUp();
  ASSERT_EQ(game.EndsWithin(std::chrono::seconds(10)), 0);
  std::string refusal;
  if (!c.refusal.empty()) {
    refusal = "ZQ-3: the sysop's view is not offered for watching: " +
              std::filesystem::canonical(watch).string() + " " + c.refusal;
    if (c.otherOwner)
      refusal += std::string(" ") + kOtherUser + " (uid " + std::to_string(other.uid) + ")";
    refusal += ".\n";
  }
  EXPECT_EQ(game.Errors(), refusal);
  // A directory the game did not use stays; a used one goes with the game's socket.
  EXPECT_EQ(dir.Exists("watch"), !c.refusal.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingWatchDirectory,
    testing::Values(ExistingCase{"TheGroups", 02770, false, false, ""},
                    ExistingCase{"ReadByTheGroup", 0750, false, false, ""},
                    ExistingCase{"ClosedToAnotherGroup", 0700, true, false, ""},
                    ExistingCase{"OpenToEveryUser", 0777, false, false, "is open to every user"},
                    ExistingCase{"OpenToAnotherGroup", 0770, true, false,
                                 std::string("is open to group ") + kOtherUser +
                                     ", not the game directory's"},
                    ExistingCase{"AnotherUsers", 0700, false, true, "belongs to"}),
    [](const testing::TestParamInfo<ExistingCase>& named) { return named.param.name; });

// A socket of the test's own in the watch directory that answers each connection with
// one line, as a game of another version would.
class FakeGame {
 public:
  FakeGame(const std::filesystem::path& path, std::string line) : line_(std::move(line)) {
    listener_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    EXPECT_EQ(::listen(listener_.Get(), 4), 0);
    thread_ = std::thread([this] {
      for (;;) {
        UniqueFd connection(::accept(listener_.Get(), nullptr, nullptr));
        if (!connection.Valid()) return;
        ::send(connection.Get(), line_.data(), line_.size(), MSG_NOSIGNAL);
      }
    });
  }
  ~FakeGame() {
    ::shutdown(listener_.Get(), SHUT_RDWR);
    thread_.join();
  }

 private:
  UniqueFd listener_;
  std::string line_;
  std::thread thread_;
};

// What the list says of sockets that are not a game of this version, and the messages of
// a watcher that cannot attach.
TEST(WatchList, SaysWhatItCannotWatchAndRemovesWhatIsGone) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  const std::filesystem::path watch = dir.Path() / "watch";
  std::filesystem::create_directory(watch);
  // A game that ended without removing its socket: nobody listens there.
  {
    UniqueFd gone(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (watch / "1-100").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(gone.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  FakeGame newer(watch / "2-200", "zq3-watch 2 2 200 1700000000 Some Caller\n");
  FakeGame current(watch / "4-400", "zq3-watch 1 4 400 1700000000 Ann \x1b[2JOther\x8e\n");

  Tmux pane(Tmux::Pane::kPlain);
  ASSERT_TRUE(pane.Start(WithExitStatus(
      "stty rows 24 cols 80; " + kTerminal + kGame + " --watch '" + dir.Path().string() +
      "' </dev/null; " + kTerminal + kGame + " --watch=2 '" + dir.Path().string() + "'; " +
      kTerminal + kGame + " --watch=4 '" + dir.Path().string() + "'")));
  ASSERT_TRUE(pane.WaitFor("exit status 1")) << pane.Capture();
  // The pane keeps no blank at the end of a row it wraps.
  std::string shown = pane.Capture();
  std::erase(shown, '\n');
  // The listing: the stale socket is gone, the newer game named with its version, the
  // caller's name shown without its escape sequence.
  EXPECT_NE(shown.find("     2      200  (it speaks watch protocol version 2 and this ZQ-3 "
                       "version 1: watch it with the ZQ-3 it was started from)     4      400  "
                       "2023-11-"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  Ann  [2JOtherÄZQ-3: "), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists(watch / "1-100"));
  EXPECT_NE(shown.find("ZQ-3: node 2 (process 200) cannot be watched: it speaks watch protocol "
                       "version 2"),
            std::string::npos)
      << shown;
  // The terminal of 80 x 24 is too small for the screen.
  EXPECT_NE(shown.find("ZQ-3: watching needs a terminal of at least 80 x 25, and the terminal "
                       "has 80 columns and 24 rows, and the screen needs 80 x 25"),
            std::string::npos)
      << shown;
}

}  // namespace
}  // namespace zq::test
