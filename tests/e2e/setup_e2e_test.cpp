// The built zqsetup for real: a sysop at a terminal (tmux), a script on standard input,
// and then the game started with the configuration file the set-up wrote.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSetup = ZQ_BINARY_DIR "/zqsetup";
const std::string kGame = ZQ_BINARY_DIR "/ZQ-3";

struct Finished {
  int status = -1;  // the exit status, or -1 when the program did not end in time
  std::string errors;
};

// Runs a program in `dir` with stdin from `input` and stdout and stderr into files; kills
// it when it has not ended within ten seconds.
Finished RunProgram(const std::vector<std::string>& arguments, const fs::path& dir,
                    const fs::path& input, const fs::path& outputs) {
  const fs::path out = outputs / "stdout.txt";
  const fs::path err = outputs / "stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    // No input file: standard input is closed.
    const int in = input.empty() ? -1 : open(input.c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if ((in < 0 && !input.empty()) || o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(126);
    if (in < 0) {
      close(STDIN_FILENO);
    } else {
      dup2(in, STDIN_FILENO);
    }
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Finished finished;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return finished;
    }
    std::this_thread::sleep_for(10ms);
  }
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream errors(err, std::ios::binary);
  finished.errors.assign(std::istreambuf_iterator<char>(errors), {});
  return finished;
}

// A sysop's terminal: `command` runs in `dir`, and what it prints when done stays in the pane.
bool StartAtTheTerminal(const Tmux& pane, const fs::path& dir, const std::string& command) {
  return pane.Start(command + "; sleep 600", dir);
}

// The directory as a sysop types it at a DOS prompt: a drive and backslashes.
std::string DosForm(const fs::path& dir) {
  std::string text = "c:" + dir.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string Capitals(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

const std::string kBatch =
    "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\ZQ-3\r\nZQ-3 ZQ-3.CFG\r\nC:\r\nCD\\WILDCAT\r\n\r\n";

TEST(SetupAtTheTerminal, WholeSetUpThenTheGameFindsItsDropFile) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  {
    Tmux pane(Tmux::Pane::kPlain);
    ASSERT_TRUE(StartAtTheTerminal(pane, dir.Path(), "'" + kSetup + "'; echo SETUP-EXIT=$?"));
    ASSERT_TRUE(pane.WaitFor("Set-up Program for Korvanth door game.")) << pane.Capture();
    pane.Type("x");
    ASSERT_TRUE(pane.WaitFor("Enter Your Choice:")) << pane.Capture();
    pane.Answer("2");
    const std::pair<std::string, std::string> bbsSteps[] = {
        {"BBS NAME", "Night owl bbs"},
        {"SYSOP'S FIRST NAME", "Erika"},
        {"SYSOP'S LAST NAME", "Tester"},
        {"PATH TO DOOR.SYS", DosForm(dir.Path())},
    };
    for (const auto& [label, answer] : bbsSteps) {
      ASSERT_TRUE(pane.WaitFor(label)) << pane.Capture();
      pane.Answer(answer);
    }
    ASSERT_TRUE(pane.WaitFor("LOCKED DTE (Y/N) ===>")) << pane.Capture();
    // Refused, then typed over in place; a slip taken back with backspace.
    pane.Answer("yes");
    pane.Type("nX");
    pane.Keys({"BSpace"});
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("PATH TO BULLETINS")) << pane.Capture();
    pane.Answer("d:\\bulletin");
    ASSERT_TRUE(pane.WaitFor("(Ex: BULL12) ===>")) << pane.Capture();
    pane.Answer("bull12");
    ASSERT_TRUE(pane.WaitFor("ARE THESE CORRECT (Y/N)?")) << pane.Capture();
    const std::string review = pane.Capture();
    EXPECT_NE(review.find("PATH TO DOOR.SYS ===> " + Capitals(DosForm(dir.Path())) + "\\DOOR.SYS"),
              std::string::npos)
        << review;
    EXPECT_NE(review.find("LOCKED DTE ===> NO"), std::string::npos) << review;
    pane.Answer("y");
    ASSERT_TRUE(pane.WaitFor("CREATING ZQ-3.CFG")) << pane.Capture();
    pane.Keys({"Space"});
    const std::pair<std::string, std::string> batchSteps[] = {
        {"DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)", "y"},
        {"WHAT NUMBER WILL THIS DOOR USE", "7"},
        {"ENTER THE DRIVE FOR ZQ-3.EXE", "c"},
        {"ENTER THE PATH TO ZQ-3.EXE", "wildcat\\doors\\zq-3"},
        {"ENTER THE DRIVE FOR THE BBS PROGRAM", "c"},
        {"ENTER PATH TO THE BBS PROGRAM", "wildcat"},
        {"INFORMATION FOR DOOR7.BAT", "Y"},
    };
    for (const auto& [label, answer] : batchSteps) {
      ASSERT_TRUE(pane.WaitFor(label)) << pane.Capture();
      pane.Answer(answer);
    }
    ASSERT_TRUE(pane.WaitFor("CREATING DOOR7.BAT")) << pane.Capture();
    pane.Keys({"Space"});
    ASSERT_TRUE(pane.WaitFor("Set up of ZQ-3.CFG and DOOR7.BAT files is complete."))
        << pane.Capture();
    pane.Keys({"Space"});
    ASSERT_TRUE(pane.WaitFor("Thank you for choosing a Quillmere Systems door product!"))
        << pane.Capture();
    pane.Keys({"Space"});
    ASSERT_TRUE(pane.WaitFor("SETUP-EXIT=")) << pane.Capture();
    EXPECT_NE(pane.Capture().find("SETUP-EXIT=0"), std::string::npos) << pane.Capture();
  }
  const std::string dropFile = Capitals(DosForm(dir.Path())) + "\\DOOR.SYS";
  EXPECT_EQ(dir.Read("ZQ-3.CFG"), "2\r\nNight owl bbs\r\nErika\r\nTester\r\n" + dropFile +
                                      "\r\nNO\r\nD:\\BULLETIN\\BULL12.SCR\r\n"
                                      "D:\\BULLETIN\\BULL12.BBS\r\n\r\n");
  EXPECT_EQ(dir.Read("DOOR7.BAT"), kBatch);

  // The BBS writes DOOR.SYS for a local call and starts the game as the batch file does.
  std::string doorSys;
  for (int line = 1; line <= 21; ++line) {
    const char* text = line == 1    ? "COM0:"
                       : line == 2  ? "2400"
                       : line == 3  ? "8"
                       : line == 10 ? "Erika Tester"
                       : line == 19 ? "45"
                       : line == 20 ? "GR"
                       : line == 21 ? "24"
                                    : "";
    doorSys += std::string(text) + "\r\n";
  }
  dir.Write("DOOR.SYS", doorSys);
  dir.Write("ZQ-3.SCO", ShippedFile("ZQ-3.SCO"));
  Tmux game(Tmux::Pane::kPlain);
  ASSERT_TRUE(StartAtTheTerminal(game, dir.Path(), "'" + kGame + "' ZQ-3.CFG; echo GAME-EXIT=$?"));
  // The game either stands at its first page, its status line naming the caller from the
  // drop file, or has ended; a drop file it cannot find ends it through its error trap.
  const bool settled = game.WaitForAny({"GAME-EXIT=", "Erika Tester"}) >= 0;
  const std::string shown = game.Capture();
  ASSERT_TRUE(settled) << shown;
  EXPECT_EQ(shown.find("File not found"), std::string::npos) << shown;
  if (shown.find("GAME-EXIT=") != std::string::npos) {
    EXPECT_NE(shown.find("GAME-EXIT=0"), std::string::npos) << shown;
  }
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
}

const std::string kScript =
    "\n2\nMy bbs\nJohn\nSmith\nd:\\wildcat\ny\n19200\nd:\\bulletin\nbull12\nY\n\n"
    "n\n3\nc\nwildcat\\doors\\zq-3\nc\nwildcat\nY\n\n\n\n";

std::string WithCrLf(const std::string& text) {
  std::string result;
  for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return result;
}

TEST(SetupFromAScript, AnswersOnStandardInput) {
  const std::string config =
      "2\r\nMy bbs\r\nJohn\r\nSmith\r\nD:\\WILDCAT\\DOOR.SYS\r\n19200\r\n"
      "D:\\BULLETIN\\BULL12.SCR\r\nD:\\BULLETIN\\BULL12.BBS\r\n\r\n";
  const std::pair<const char*, std::string> scripts[] = {
      {"LF line ends", kScript},
      {"CR LF line ends", WithCrLf(kScript)},
  };
  for (const auto& [name, script] : scripts) {
    SCOPED_TRACE(name);
    TempDir dir;
    TempDir io;
    io.Write("answers.txt", script);
    const Finished run = RunProgram({kSetup}, dir.Path(), io.Path() / "answers.txt", io.Path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // The screen is not drawn where standard output is no terminal.
    EXPECT_EQ(io.Read("stdout.txt"), "");
    EXPECT_EQ(dir.Read("ZQ-3.CFG"), config);
    EXPECT_EQ(dir.Read("LIVE3.BAT"), kBatch);
  }
}

TEST(SetupFromAScript, ScriptEndingEarlyOrAFileThatCannotBeWrittenFails) {
  {
    // The answers stop at the first review: nothing is written.
    TempDir dir;
    TempDir io;
    io.Write("answers.txt", kScript.substr(0, kScript.find("Y\n")));
    const Finished run = RunProgram({kSetup}, dir.Path(), io.Path() / "answers.txt", io.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "zqsetup: The answers ended before the set-up was done. Nothing was written.\n");
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
  {
    // Standard input closed altogether: no answers at all.
    TempDir dir;
    TempDir io;
    const Finished run = RunProgram({kSetup}, dir.Path(), {}, io.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "zqsetup: The answers ended before the set-up was done. Nothing was written.\n");
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
  {
    TempDir dir;
    TempDir io;
    fs::create_directory(dir.Path() / "ZQ-3.CFG");
    io.Write("answers.txt", kScript);
    const Finished run = RunProgram({kSetup}, dir.Path(), io.Path() / "answers.txt", io.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.rfind("zqsetup: ZQ-3.CFG could not be written: ", 0), 0u) << run.errors;
    EXPECT_FALSE(dir.Exists("LIVE3.BAT"));
  }
}

// The answers arriving through a FIFO, step by step as the test sends them; Close ends them.
class AnswerPipe {
 public:
  explicit AnswerPipe(const fs::path& path) {
    // Opened for reading too, so that the open does not wait for the program.
    if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~AnswerPipe() { Close(); }
  AnswerPipe(const AnswerPipe&) = delete;
  AnswerPipe& operator=(const AnswerPipe&) = delete;

  bool Valid() const { return fd_ >= 0; }
  bool Send(const std::string& bytes) const {
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The pane's shell runs the set-up with stdout the pane and stdin the FIFO io/answers, and
// notes the terminal's modes before and after it; Ctrl-C typed in the pane is left to the
// set-up.
std::string ScriptedInThePane(const fs::path& io) {
  const std::string at = "'" + io.string() + "/";
  return "trap : INT; stty -g > " + at + "before'; '" + kSetup + "' < " + at +
         "answers'; status=$?; stty -g > " + at + "after'; echo SETUP-EXIT=$status";
}

void ExpectTerminalPutBack(const Tmux& pane, const TempDir& io) {
  EXPECT_NE(io.Read("before"), "");
  EXPECT_EQ(io.Read("after"), io.Read("before"));
  // Off the alternate screen, the cursor shown.
  EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
}

TEST(SetupFromAScriptAtATerminal, ScreensAreDrawnAndTheFilesAreTheSameAsWithoutATerminal) {
  ZQ_REQUIRE_PROGRAM("tmux");
  // Refused once at LOCKED DTE, so that the bell rings.
  std::string script = kScript;
  script.insert(script.find("y\n19200"), "yes\n");
  TempDir plainDir;
  TempDir plainIo;
  plainIo.Write("answers.txt", script);
  const Finished plain =
      RunProgram({kSetup}, plainDir.Path(), plainIo.Path() / "answers.txt", plainIo.Path());
  ASSERT_EQ(plain.status, 0) << plain.errors;

  TempDir dir;
  TempDir io;
  AnswerPipe answers(io.Path() / "answers");
  ASSERT_TRUE(answers.Valid());
  Tmux pane(Tmux::Pane::kPlain);
  ASSERT_TRUE(StartAtTheTerminal(pane, dir.Path(), ScriptedInThePane(io.Path())));
  ASSERT_TRUE(pane.WaitFor("Set-up Program for Korvanth door game.")) << pane.Capture();
  pane.Record(io.Path() / "shown");
  // All but the last two keys: the program waits at the completion notes.
  ASSERT_TRUE(answers.Send(script.substr(0, script.size() - 2)));
  ASSERT_TRUE(pane.WaitFor("Set up of ZQ-3.CFG and LIVE3.BAT files is complete."))
      << pane.Capture();
  ASSERT_TRUE(answers.Send("\n"));
  ASSERT_TRUE(pane.WaitFor("Thank you for choosing a Quillmere Systems door product!"))
      << pane.Capture();
  ASSERT_TRUE(answers.Send("\n"));
  ASSERT_TRUE(pane.WaitFor("SETUP-EXIT=")) << pane.Capture();
  EXPECT_NE(pane.Capture().find("SETUP-EXIT=0"), std::string::npos) << pane.Capture();
  EXPECT_EQ(dir.Read("ZQ-3.CFG"), plainDir.Read("ZQ-3.CFG"));
  EXPECT_EQ(dir.Read("LIVE3.BAT"), plainDir.Read("LIVE3.BAT"));
  EXPECT_NE(io.Read("shown").find('\a'), std::string::npos);
  ExpectTerminalPutBack(pane, io);
}

TEST(SetupFromAScriptAtATerminal, EveryWayOutPutsTheTerminalBack) {
  ZQ_REQUIRE_PROGRAM("tmux");
  enum class Then { kAnswersEnd, kCtrlCAtTheTerminal, kOneMoreKey };
  struct Case {
    const char* name;
    bool configIsADirectory;
    std::string sent;
    const char* shown;  // on the pane once `sent` is taken
    Then then;
    int status;
    const char* report;  // how the report on stderr begins
  };
  const std::string toTheReview = kScript.substr(0, kScript.find("Y\n") + 2);
  const Case cases[] = {
      {"the answers end", false, "\n2\n", "BBS NAME", Then::kAnswersEnd, 2,
       "zqsetup: The answers ended before the set-up was done. Nothing was written."},
      {"Ctrl-C at the terminal", false, "\n", "Enter Your Choice:", Then::kCtrlCAtTheTerminal, 3,
       "zqsetup: Set-up cancelled. Nothing was written."},
      {"Ctrl-C in the answers", false, "\n2\nMy\x03", "SETUP-EXIT=", Then::kAnswersEnd, 3,
       "zqsetup: Set-up cancelled. Nothing was written."},
      {"a file that cannot be written", true, toTheReview, "could not be written",
       Then::kOneMoreKey, 1, "zqsetup: ZQ-3.CFG could not be written: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir io;
    if (c.configIsADirectory) fs::create_directory(dir.Path() / "ZQ-3.CFG");
    AnswerPipe answers(io.Path() / "answers");
    ASSERT_TRUE(answers.Valid());
    Tmux pane(Tmux::Pane::kPlain);
    ASSERT_TRUE(StartAtTheTerminal(pane, dir.Path(), ScriptedInThePane(io.Path())));
    ASSERT_TRUE(pane.WaitFor("Set-up Program for Korvanth door game.")) << pane.Capture();
    ASSERT_TRUE(answers.Send(c.sent));
    ASSERT_TRUE(pane.WaitFor(c.shown)) << pane.Capture();
    switch (c.then) {
      case Then::kAnswersEnd:
        answers.Close();
        break;
      case Then::kCtrlCAtTheTerminal:
        pane.Keys({"C-c"});
        break;
      case Then::kOneMoreKey:
        ASSERT_TRUE(answers.Send("\n"));
        break;
    }
    ASSERT_TRUE(pane.WaitFor("SETUP-EXIT=")) << pane.Capture();
    const std::string shown = pane.Capture();
    EXPECT_NE(shown.find("SETUP-EXIT=" + std::to_string(c.status)), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.report), std::string::npos) << shown;
    EXPECT_FALSE(dir.Exists("LIVE3.BAT"));
    ExpectTerminalPutBack(pane, io);
  }
}

}  // namespace
}  // namespace zq::test
