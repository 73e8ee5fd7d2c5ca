// The normal end of the session and the error trap, which logs a run-time failure to
// DPERR.LOG, tells both sides and hands the line back.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "platform/error_words.h"
#include "text/glyphs.h"

namespace zq {

namespace {

// A number as text the way the log and the messages have always shown it: a blank in
// front unless it is negative.
std::string SignedText(int number) {
  return number >= 0 ? " " + std::to_string(number) : std::to_string(number);
}

}  // namespace

void Door::CloseDoor(Parting parting) {
  page_.SetLinesOnPage(1);
  page_.EndPending();
  ShowInColour(Run(glyph::kOpenMark, 1) + " ", Colour::kBrightWhite);
  ShowInColour("Closing Door and Returning to ", Colour::kLightBlue);
  ShowInColour("BBS", Colour::kLightRed);
  ShowInColour(" ....", Colour::kLightBlue);
  ShowInColour(" " + Run(glyph::kCloseMark, 1), Colour::kBrightWhite);
  page_.EndPending();
  ReleaseLine(parting);
  throw SessionEnd{kExitNormal};
}

void Door::ErrorTrap(int errorNumber, int errorLocation) {
  DoorSession& s = session_;
  // The messages must go out even when clear-to-send never comes, and never wait at a
  // page prompt: the line may be gone, and the program must end.
  line_.StopWaitingForClearToSend();
  page_.SetNonStop(true);

  bool logWritten = true;
  try {
    const std::string record = s.gameTitle + " ERROR" + " " + std::to_string(errorNumber) + " " +
                               "at line" + " " + std::to_string(errorLocation) + " " + "on " +
                               platform_.clock.DateText() + " at " + platform_.clock.TimeText();
    platform_.files.Append("DPERR.LOG", record + "\r\n", kAtAppendErrorLog);
  } catch (const std::exception&) {
    logWritten = false;
  }

  std::vector<std::function<void()>> steps;
  if (const char* message = WordsOf(errorNumber).trapMessage; *message != '\0') {
    steps.push_back([this, message] {
      page_.SetPendingText(message);
      page_.EndPending();
    });
  }
  steps.push_back([this] {
    page_.SetPendingText("Please notify SYSOP: Pgm failure in " + session_.gameTitle);
    page_.EndPending();
  });
  steps.push_back([this, errorNumber, errorLocation] {
    page_.SetPendingText("Error " + SignedText(errorNumber) + " in line " +
                         SignedText(errorLocation));
    page_.EndPending();
  });
  steps.push_back([this] {
    page_.SetLinesOnPage(1);
    page_.EndPending();
  });
  steps.push_back([this] {
    page_.SetPendingText(Run(glyph::kOpenMark, 1) +
                         " Closing Door and Returning to your BBS -- Please Wait " +
                         Run(glyph::kCloseMark, 1));
    page_.EmitInColour(Colour::kBrightWhite);
    page_.EndPending();
  });

  // A failure inside the trap must not stop it: the line that failed is dropped and the
  // remaining messages go to the local screen alone. Another exit (carrier lost, time up)
  // has released the line already; the session still ends as a failure.
  const auto releaseQuietly = [this](Parting parting) {
    try {
      ReleaseLine(parting);
    } catch (const std::exception&) {
      // The line is gone either way; the failure being reported is the first one.
    }
  };
  bool ended = false;
  for (const auto& step : steps) {
    if (ended) break;
    try {
      step();
    } catch (const SessionEnd&) {
      ended = true;
    } catch (const std::exception&) {
      releaseQuietly(Parting::kAbrupt);
    }
    page_.DiscardPending();
  }

  errorLogWritten_ = logWritten;
  if (!logWritten) {
    SetLocalColour(screen_colour::kLightRed, screen_colour::kBlack);
    ShowLocal("DPERR.LOG could not be written.");
    LocalLineEnd();
    Refresh();
  }

  releaseQuietly(Parting::kUnanswered);
  throw SessionEnd{kExitErrorTrap, VisitEnd::kErrorTrap};
}

}  // namespace zq
