// The title page and the instructions viewer with its paging.
#include <gtest/gtest.h>

#include <fstream>

#include "game/screens.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/screen_runs.h"
#include "tests/support/sessions.h"
#include "text/text_helpers.h"

namespace zq::test {
namespace {

// The session is started once per row and its drop kind overwritten afterwards, so one kind of
// start-up serves every case. The kind line changes with the kind, while the blank line after it
// is expected in each case.
TEST(TitleScreenTest, ShowsTheBbsKindLineForKindsOneAndTwoOnly) {
  struct Case {
    DropKind kind;
    std::string line;  // the caller's bytes of the kind line, with its line end
  };
  const Case cases[] = {
      {DropKind::kCallInfo,
       kColour4 + CentreText("A door game for Wildcat Version 1.xx/2.xx") + "\r\n"},
      {DropKind::kDoorSys,
       kColour4 + CentreText("A door game for Wildcat Version 3.0 & Other BBS'") + "\r\n"},
      {DropKind::kDoor32,
       kColour4 + CentreText("A door game for Wildcat Version 3.0 & Other BBS'") + "\r\n"},
      {DropKind::kOther, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Visit visit;
    StartRemote(visit.machine, visit.door);
    visit.door.Session().dropKind = c.kind;
    // Forget what starting the session sent, so that the comparison below covers the title page
    // alone.
    visit.machine.Line().sent.clear();
    visit.machine.Line().Type("\r");

    EXPECT_TRUE(RunScreens(visit.game, {TitleScreen}, LoadScoreFile).stopped);

    // c.line carries its own line end, so for kOther nothing stands in its place and only the
    // blank line before the jump to row 22 remains. The second clear follows the answered prompt.
    EXPECT_CALLER_BYTES(
        visit.machine.Line().sent,
        ClearScreenBytes() + At(5, 1) + kColour9 + CentreText("Quillmere Systems International") +
            "\r\n\r\n" + kColour15 + CentreText("presents...") + "\r\n\r\n" + kColour10 +
            CentreText("KORVANTH") + "\r\n\r\n" + kColour9 + CentreText("Version 2.0") +
            "\r\n\r\n" + c.line + "\r\n" + At(22, 1) + kColour15 + "Press [" + kColour10 + "ENTER" +
            kColour15 + "] to continue..." + "\r\n" + ClearScreenBytes());
  }
}

// The sysop's view, watched after every change: for each page prompt, the file line shown
// just before it; the final Enter prompt is recorded as "ENTER at row N".
class WatchingConsole : public ScriptedConsole {
 public:
  // A prompt counts only when the cursor's whole row equals its text, so a half-drawn prompt is
  // passed over. The file line is read two rows above the cursor, as one row lies between it and
  // the prompt.
  void Show(const TextScreen& screen) override {
    const std::string row = Trimmed(screen.RowText(screen.CursorRow()));
    const bool more = row == "More: (Enter) or (C)ontinue, or (N)onstop?";
    const bool enter = row == "Press [ENTER] to continue...";
    if ((more || enter) && !inPrompt_) {
      seen.push_back(more ? Trimmed(screen.RowText(screen.CursorRow() - 2))
                          : "ENTER at row " + std::to_string(screen.CursorRow()));
    }
    // While the same prompt stays up, further calls add nothing; once the cursor's row reads
    // otherwise the flag falls, and the next prompt is recorded even if its words are the same.
    inPrompt_ = more || enter;
  }
  std::vector<std::string> seen;

 private:
  bool inPrompt_ = false;
};

// Members are built in the order declared, so the machine and the watching console exist before
// the door made from them, and the door before the game.
struct WatchedVisit {
  FakeMachine machine;
  WatchingConsole console;
  Door door{
      {machine.screen, console, machine.clock, machine.random, machine.files, machine.opener}};
  Game game{door};
};

// Each line carries its own number from 1, so the last line above a prompt tells how many were
// shown; a count of 0 gives an empty file.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(InstructionsTest, PagesByTheViewersCountOrByThePageLength) {
  struct Case {
    const char* what;
    int lines;
    const char* screenLength;  // nullptr: local play
    std::string typed;
    std::vector<std::string> seen;
  };
  // Thirty lines at 12 a page pause after 12 and 24, and the last 6 run on to the Enter prompt. A
  // file of exactly 12 still pauses once, though nothing follows.
  const Case cases[] = {
      {"local play prompts after every 12 lines",
       30,
       nullptr,
       "\r\r\r",
       {"Line 12", "Line 24", "ENTER at row 22"}},
      {"and again after non-stop was chosen",
       30,
       nullptr,
       "n\r\r\r",
       {"Line 12", "Line 24", "ENTER at row 22"}},
      {"a file of exactly 12 lines", 12, nullptr, "\r\r", {"Line 12", "ENTER at row 22"}},
      {"an empty file", 0, nullptr, "\r", {"ENTER at row 22"}},
      {"page length 22 prompts after every 11 lines",
       30,
       "24",
       "\r\r\r",
       {"Line 11", "Line 22", "ENTER at row 22"}},
      {"where non-stop holds", 30, "24", "n\r\r", {"Line 11", "ENTER at row 22"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedVisit visit;
    visit.machine.dir.Write("ZQ-3.TXT", NumberedLines(c.lines));
    if (c.screenLength) {
      StartRemote(visit.machine, visit.door, {.screenLength = c.screenLength});
    } else {
      StartLocal(visit.door);
    }
    // The keys go to the sysop's console in the remote rows as well, so the same watcher serves
    // both kinds of play.
    visit.console.Type(c.typed);

    EXPECT_TRUE(RunScreens(visit.game, {ShowInstructions}, MainMenu).stopped);

    EXPECT_EQ(visit.console.seen, c.seen);
    // No key may be left over: a prompt that failed to wait would leave one here.
    EXPECT_TRUE(visit.console.keys.empty());
  }
}

TEST(InstructionsTest, LinesAreShownAsStoredInColourFifteen) {
  Visit visit;
  visit.machine.dir.Write("ZQ-3.TXT", "  First, indented\r\n\r\nThird \xB2\r\n");
  StartRemote(visit.machine, visit.door);
  visit.machine.Line().sent.clear();
  visit.machine.Line().Type("\r");

  EXPECT_TRUE(RunScreens(visit.game, {ShowInstructions}, MainMenu).stopped);

  // The colour is sent again before each line, even the empty one. Three lines are too few for a
  // page prompt.
  EXPECT_CALLER_BYTES(visit.machine.Line().sent, ClearScreenBytes() + kColour15 +
                                                     "  First, indented\r\n" + kColour15 + "\r\n" +
                                                     kColour15 + "Third \xB2\r\n" + At(22, 1) +
                                                     kColour15 + "Press [" + kColour10 + "ENTER" +
                                                     kColour15 + "] to continue..." + "\r\n");
}

TEST(InstructionsTest, AMissingFileEndsThroughTheErrorTrap) {
  Visit visit;
  StartLocal(visit.door);

  EXPECT_EQ(RunScreens(visit.game, {ShowInstructions}, MainMenu).status, kExitErrorTrap);

  // The search stops before the date, so the clock's reading does not matter.
  EXPECT_NE(visit.machine.dir.Read("DPERR.LOG").find("Korvanth ERROR 53 at line 43 on "),
            std::string::npos);
}

TEST(InstructionsTest, TheShippedFileFitsTheScreenAndPages) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/ZQ-3.TXT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(text.ends_with("\r\n"));
  int lines = 0;
  std::size_t start = 0;
  // Each step moves start past one line end: for "ab\r\ncd\r\n" it goes 0, 4, 8, and 8 is the
  // size. Text after the last line end would leave start short of it.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    EXPECT_LT(line.size(), 80u) << line;
    // The split is at the first full line end, so what this can still find is a lone carriage
    // return or line feed.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    ++lines;
  }
  EXPECT_EQ(start, text.size());
  // At 12 lines a page, these bounds mean from two to five page prompts in local play.
  EXPECT_GE(lines, 30);
  EXPECT_LE(lines, 60);
}

}  // namespace
}  // namespace zq::test
