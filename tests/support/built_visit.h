// A caller's visit to the built game on a pseudo-terminal, for the tests that run several
// nodes of a BBS as the real program: each node has its own drop file and line, all share
// the game's directory. The visit takes the shortest way to a saved game: one mission to
// Baghdad for its points, or none, quitting at the choice of a country; no score page.
#pragma once

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "scores/score_table.h"
#include "tests/support/game_process.h"
#include "tests/support/pty_caller.h"

namespace zq::test {

// A month of players as MonthOfPlayers makes it, dated this month, so that the built
// game, which reads the real clock, keeps them.
inline ScoreTable PlayersOfThisMonth(int count) {
  ScoreTable table{"BEST", 9, {}};
  for (int i = 0; i < count; ++i) {
    table.rows.push_back({"Player " + std::to_string(i), 30000.0 - i * 10, DateToday(1)});
  }
  return table;
}

class BuiltVisit {
 public:
  // Starts the game installed in `dir` (InstallGame) for this caller, whose own DOOR.SYS
  // goes into the directory `node` there; `beforeStart` runs once it is written.
  BuiltVisit(const TempDir& dir, const std::string& node, const std::string& name,
             const std::function<void()>& beforeStart = {})
      : drop_(Prepared(dir, node, name, caller_.Path(), beforeStart)),
        game_(dir, {"--dropfile", drop_, "ZQ-3.CFG"}) {}

  // Plays up to the answer that starts the save, false (with a failure added) when the
  // visit went astray. Flown: one mission, up to the question for another one. Not flown:
  // up to the choice of a country, where "Q" saves at once.
  bool PlayToTheSave(bool fly = true) {
    flown_ = fly;
    const bool ready = At({"KORVANTH", "] to continue..."}) && Answer("") &&
                       At({"good luck playing Korvanth!", "] to continue..."}) && Answer("") &&
                       At({"Enter your selection ==> "}) && Answer("1") &&
                       At({"Select a country."});
    if (!ready || !fly) return ready;
    return Answer("2") && At({"Select a city."}) && Answer("1") && At({"Select a target."}) &&
           Answer("4") && At({"] to continue..."}) && Answer("") &&
           At({"Is this the mission you want (", ")? "}) && Answer("y") &&
           At({"Ready to depart, Sir!", "]eturn to Base). "}) && Answer("d") &&
           At({"Time to arms weapons, Sir!", "]eturn to Base). "}) && Answer("a") &&
           Fighters("Overhead target, Sir!") &&
           At({"Overhead target, Sir!", "]eturn to Base). "}) && Answer("b") &&
           At({"Let's get home, Sir!", "]eturn to Base). "}) && Answer("r") &&
           Fighters("We've made it back, Sir!") &&
           At({"We've made it back, Sir!", "] to continue..."}) && Answer("") &&
           At({"MISSION DEBRIEFING", " Points.", "] to continue..."}) && Answer("") &&
           At({"Another mission (", ")? "});
  }
  // The debriefing's points, as the score file writes them; 0 when nothing was flown.
  double Points() const {
    return std::stod("0" + DebriefingPoints(WithoutSequences(caller_.received)));
  }
  // The answer that saves: the game clears the screen and saves.
  void StartTheSave() { Answer(flown_ ? "n" : "q"); }
  // After the save: "N" to the scores, Enter at the closing page; true when the door closed.
  bool FinishTheVisit() {
    return At({"Do you wish to see the scores (Y/N)? "}) && Answer("n") &&
           At({"Returning to ", "] to continue..."}) && Answer("") &&
           At({"Closing Door and Returning to "});
  }
  // Whether the game has shown this since the save began.
  bool Shows(const std::string& text) { return caller_.WaitFor(text, mark_); }

  std::optional<int> EndsWithin(std::chrono::milliseconds limit) { return game_.EndsWithin(limit); }
  void Signal(int signal) { ASSERT_EQ(::kill(game_.Pid(), signal), 0); }
  pid_t Pid() const { return game_.Pid(); }
  const std::string& Received() const { return caller_.received; }

  // Waits for the texts in order from the last answer on.
  bool At(std::initializer_list<std::string> texts) {
    for (const std::string& text : texts) {
      std::size_t end = mark_;
      if (caller_.WaitForAny({text}, mark_, &end) != 0) {
        ADD_FAILURE() << "no \"" << text << "\"\n"
                      << WithoutSequences(caller_.received.substr(mark_));
        return false;
      }
      mark_ = end;
    }
    return true;
  }
  bool Answer(const std::string& keys) {
    caller_.Type(keys + "\r");
    mark_ = caller_.received.size();
    return true;
  }

 private:
  static std::string Prepared(const TempDir& dir, const std::string& node, const std::string& name,
                              const std::string& line, const std::function<void()>& beforeStart) {
    std::filesystem::create_directories(dir.Path() / node);
    dir.Write(node + "/DOOR.SYS", DoorSys{.port = line, .rate = "19200", .name = name}.Text());
    if (beforeStart) beforeStart();
    return node + "/DOOR.SYS";
  }

  // The fighters come on a leg as a coin falls; they are met with missiles.
  bool Fighters(const std::string& otherwise) {
    const int next = caller_.WaitForAny({"Incoming Fighters, Sir!", otherwise}, mark_);
    if (next < 0) {
      ADD_FAILURE() << "neither fighters nor \"" << otherwise << "\"";
      return false;
    }
    return next == 1 || (At({"] to fire missiles). "}) && Answer("m"));
  }

  CallerEnd caller_;
  std::string drop_;
  GameProcess game_;
  std::size_t mark_ = 0;
  bool flown_ = true;
};

}  // namespace zq::test
