// The caller hangs up at every prompt of a scripted visit: the built game, its caller on a
// pseudo-terminal named in DOOR.SYS, is played to the prompt and the line is closed. The
// game must be gone within a second, log nothing, and leave the score file as it was, or,
// once the game is saved, as the save wrote it (the bulletins too).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <string_view>

#include "tests/support/game_process.h"
#include "tests/support/pty_caller.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;

// Where the visit is stopped, and whether the game has been saved by then.
struct HangUpAt {
  const char* prompt;
  bool saved;
};

void PrintTo(const HangUpAt& at, std::ostream* out) {
  *out << at.prompt;
}

// One caller's visit along a fixed path: the score page and the instructions from the
// menu, the quit question declined, one mission to Baghdad, the scores at the end.
class ScriptedVisit {
 public:
  ScriptedVisit(CallerEnd& caller, std::string_view stop) : caller_(caller), stop_(stop) {}

  // Plays until the stop; false when the visit went past without meeting it (fighters
  // come only as the die falls).
  bool Play() {
    if (At("title page", {"KORVANTH", "] to continue..."})) return true;
    Answer("");
    if (At("new-player greeting", {"good luck playing Korvanth!", "] to continue..."})) {
      return true;
    }
    Answer("");
    if (At("main menu", {"Enter your selection ==> "})) return true;
    Answer("2");
    if (At("score page", {"Korvanth Scores", "] to continue..."})) return true;
    Answer("");
    At("", {"Enter your selection ==> "});
    Answer("3");
    if (At("instructions page", {")onstop? "})) return true;
    Answer("");
    // The viewer pauses after every page of the instructions.
    while (Next({")onstop? ", "] to continue..."}) == 0) Answer("");
    Answer("");
    At("", {"Enter your selection ==> "});
    Answer("4");
    if (At("quit question", {"Do you really want to quit ", "<Y/N>? "})) return true;
    Answer("N");
    At("", {"Enter your selection ==> "});
    Answer("1");

    if (At("country step", {"Select a country."})) return true;
    Answer("2");
    if (At("city step", {"Select a city."})) return true;
    Answer("1");
    if (At("target step", {"Select a target."})) return true;
    Answer("4");
    if (At("target chosen", {"] to continue..."})) return true;
    Answer("");
    if (At("confirmation", {"Target Value: ", "Is this the mission you want (", ")? "})) {
      return true;
    }
    Answer("y");

    if (At("ready to depart", {"Ready to depart, Sir!", "]eturn to Base). "})) return true;
    Answer("d");
    if (At("arming", {"Time to arms weapons, Sir!", "]eturn to Base). "})) return true;
    Answer("a");
    if (Next({"Incoming Fighters, Sir!", "Overhead target, Sir!"}) == 0) {
      if (At("fighters", {"] to fire missiles). "})) return true;
      Answer("m");
    }
    if (At("overhead target", {"Overhead target, Sir!", "]eturn to Base). "})) return true;
    Answer("b");
    if (At("homeward", {"Let's get home, Sir!", "]eturn to Base). "})) return true;
    Answer("r");
    if (Next({"Incoming Fighters, Sir!", "We've made it back, Sir!"}) == 0) {
      if (At("fighters", {"] to fire missiles). "})) return true;
      Answer("m");
    }
    if (stop_ == "fighters") return false;
    if (At("made it back", {"We've made it back, Sir!", "] to continue..."})) return true;
    Answer("");
    if (At("debriefing", {"MISSION DEBRIEFING", " Points.", "] to continue..."})) return true;
    Answer("");
    if (At("another mission question", {"Another mission (", ")? "})) return true;
    Answer("n");
    if (At("end-of-game question", {"Do you wish to see the scores (Y/N)? "})) return true;
    Answer("y");
    if (At("final score page", {"Korvanth Scores", "] to continue..."})) return true;
    Answer("");
    if (At("closing page", {"Returning to ", "] to continue..."})) return true;
    Answer("");
    return At("", {"Closing Door and Returning to "}) || stop_.empty();
  }

  // The points the debriefing gave, as the score file writes them.
  std::string Points() const { return DebriefingPoints(WithoutSequences(caller_.received)); }

  bool Lost() const { return lost_; }

 private:
  // Waits for the texts in order; true when this prompt is the stop.
  bool At(std::string_view prompt, std::initializer_list<std::string> texts) {
    if (lost_) return true;
    for (const std::string& text : texts) {
      std::size_t end = mark_;
      if (caller_.WaitForAny({text}, mark_, &end) != 0) {
        ADD_FAILURE() << "no \"" << text << "\" on the way to " << stop_ << "\n"
                      << WithoutSequences(caller_.received.substr(mark_));
        lost_ = true;
        return true;
      }
      mark_ = end;
    }
    return prompt == stop_;
  }
  // Which of the texts comes first from here, left unread.
  int Next(std::initializer_list<std::string> texts) {
    if (lost_) return -1;
    const int index = caller_.WaitForAny(texts, mark_);
    if (index < 0) {
      ADD_FAILURE() << "the visit stopped on the way to " << stop_ << "\n"
                    << WithoutSequences(caller_.received.substr(mark_));
      lost_ = true;
    }
    return index;
  }
  void Answer(std::string_view keys) {
    if (lost_) return;
    caller_.Type(std::string(keys) + "\r");
    mark_ = caller_.received.size();
  }

  CallerEnd& caller_;
  std::string_view stop_;
  std::size_t mark_ = 0;
  bool lost_ = false;
};

class HangUpAtEveryPrompt : public testing::TestWithParam<HangUpAt> {};

TEST_P(HangUpAtEveryPrompt, TheGameLeavesQuietlyAndKeepsTheFiles) {
  const HangUpAt& at = GetParam();
  // The fighters come on each leg as a coin falls; a visit without them is played again.
  for (int attempt = 1;; ++attempt) {
    TempDir dir;
    CallerEnd caller;
    InstallGame(dir, "DOOR.SYS",
                DoorSys{.port = caller.Path(), .rate = "19200", .name = "Dana Caller"}.Text());
    dir.Write("ZQ3.SCR", "old colour bulletin\r\n");
    dir.Write("ZQ3.BBS", "old plain bulletin\r\n");
    const std::string installed = dir.Read("ZQ-3.SCO");
    GameProcess game(dir, {"ZQ-3.CFG"});
    ScriptedVisit visit(caller, at.prompt);
    const bool reached = visit.Play();
    if (visit.Lost()) return;
    if (!reached) {
      ASSERT_LT(attempt, 10) << "no fighters came in nine visits";
      continue;
    }

    // The prompt is drawn whole before the caller goes.
    caller.Settle();
    const std::string scores = dir.Read("ZQ-3.SCO");
    const std::string colour = dir.Read("ZQ3.SCR");
    const std::string plain = dir.Read("ZQ3.BBS");
    caller.HangUp();
    EXPECT_EQ(game.EndsWithin(1000ms), std::optional<int>(0));

    EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
    EXPECT_EQ(game.Errors(), "");
    EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
    EXPECT_EQ(dir.Read("ZQ3.SCR"), colour);
    EXPECT_EQ(dir.Read("ZQ3.BBS"), plain);
    if (!at.saved) {
      EXPECT_EQ(scores, installed);
      EXPECT_EQ(colour, "old colour bulletin\r\n");
      EXPECT_EQ(plain, "old plain bulletin\r\n");
    } else {
      const std::string points = visit.Points();
      ASSERT_TRUE(points == "1000" || points == "250" || points == "0") << points;
      EXPECT_NE(scores.find("\"Dana Caller\"," + points + ",\""), std::string::npos) << scores;
    }
    // The bulletins are rewritten only after the end-of-game question.
    const bool bulletinsWritten = std::string_view(at.prompt) == "closing page";
    EXPECT_EQ(colour.find("Dana Caller") != std::string::npos, bulletinsWritten) << colour;
    EXPECT_EQ(plain.find("Dana Caller") != std::string::npos, bulletinsWritten) << plain;
    return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Visit, HangUpAtEveryPrompt,
    testing::Values(HangUpAt{"title page", false}, HangUpAt{"new-player greeting", false},
                    HangUpAt{"main menu", false}, HangUpAt{"score page", false},
                    HangUpAt{"instructions page", false}, HangUpAt{"quit question", false},
                    HangUpAt{"country step", false}, HangUpAt{"city step", false},
                    HangUpAt{"target step", false}, HangUpAt{"target chosen", false},
                    HangUpAt{"confirmation", false}, HangUpAt{"ready to depart", false},
                    HangUpAt{"arming", false}, HangUpAt{"fighters", false},
                    HangUpAt{"overhead target", false}, HangUpAt{"homeward", false},
                    HangUpAt{"made it back", false}, HangUpAt{"debriefing", false},
                    HangUpAt{"another mission question", false},
                    HangUpAt{"end-of-game question", true}, HangUpAt{"final score page", true},
                    HangUpAt{"closing page", true}),
    [](const testing::TestParamInfo<HangUpAt>& row) {
      std::string name;
      bool upper = true;
      for (const char c : std::string_view(row.param.prompt)) {
        if (c == ' ' || c == '-') {
          upper = true;
          continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
      }
      return name;
    });

// The same visit played to its end: the control for the table above.
TEST(HangUpAtEveryPrompt, TheWholeVisitEndsNormallyAndSaves) {
  TempDir dir;
  CallerEnd caller;
  InstallGame(dir, "DOOR.SYS",
              DoorSys{.port = caller.Path(), .rate = "19200", .name = "Dana Caller"}.Text());
  GameProcess game(dir, {"ZQ-3.CFG"});
  ScriptedVisit visit(caller, "");
  ASSERT_TRUE(visit.Play());
  ASSERT_FALSE(visit.Lost());
  EXPECT_EQ(game.EndsWithin(20s), std::optional<int>(0));
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
  EXPECT_EQ(game.Errors(), "");
  EXPECT_NE(dir.Read("ZQ-3.SCO").find("\"Dana Caller\"," + visit.Points() + ",\""),
            std::string::npos);
  EXPECT_NE(dir.Read("ZQ3.SCR").find("Dana Caller"), std::string::npos);
}

}  // namespace
}  // namespace zq::test
