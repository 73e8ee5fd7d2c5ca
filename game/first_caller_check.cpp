/*
 * Rehearses the start of a visit and turns what it meets into a list of verdict lines, without
 * playing. CheckBeforeFirstCaller drives one Checks object, which collects a line for each finding
 * in call order and hands the list over at the end. The configuration file is read first because
 * it can supply the drop file's name and the bulletins' names to later checks. A RuntimeFailure
 * while reading becomes a failed line instead of ending the run, so one pass reports several
 * troubles. CheckLineText then words a line for the sysop, and CallerCanPlay reduces the list to
 * yes or no.
 */
#include "game/first_caller_check.h"

#include <algorithm>
#include <optional>

#include "door/command_line.h"
#include "door/failure_report.h"
#include "game/visit_log.h"
#include "platform/paths.h"
#include "scores/score_file.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

// As the start-up reads them.
constexpr std::size_t kConfigLinesNeeded = 6;
constexpr std::size_t kConfigLinesRead = 8;
constexpr std::size_t kDropLines = 81;
constexpr std::size_t kMostLineBytes = 4 * 1024;

// Holds references to the files and the base directory, so both must outlive it.
class Checks {
 public:
  Checks(Files& files, const std::string& base) : files_(files), base_(base) {}

  void Ok(std::string text) { lines_.push_back({CheckLine::Verdict::kOk, std::move(text)}); }
  void Note(std::string text) { lines_.push_back({CheckLine::Verdict::kNote, std::move(text)}); }
  void Failed(std::string text) {
    lines_.push_back({CheckLine::Verdict::kFailed, std::move(text)});
  }

  // The file's lines, or nothing once the failure has been said.
  std::optional<std::vector<std::string>> Lines(std::string_view what, std::string_view name,
                                                std::size_t count) {
    try {
      return files_.ReadLines(name, kNoLocation, count, kMostLineBytes);
    } catch (const RuntimeFailure& failure) {
      Failed(std::string(what) + " " + std::string(name) + " cannot be read (" +
             std::string(MeaningOf(failure.number)) + ")");
      return std::nullopt;
    }
  }

  // Both files are parsed as well as read, so a RuntimeFailure from either step ends in the same
  // failed line. Three rows with two pending read as "(3 rows, 2 pending)", and a single row with
  // none pending as "(1 row)".
  void ScoreFile() {
    try {
      const Files::WithPending read =
          files_.ReadWithPending(kScoreFileName, kPendingFileName, kNoLocation);
      const std::size_t rows = ParseScoreFile(read.bytes, kNoLocation).rows.size();
      const std::size_t pending = ParseScoreRows(read.pending, kNoLocation).size();
      std::string text = std::string("the score file ") + kScoreFileName + " can be read (" +
                         std::to_string(rows) + (rows == 1 ? " row" : " rows");
      if (pending > 0) text += ", " + std::to_string(pending) + " pending";
      Ok(text + ")");
    } catch (const RuntimeFailure& failure) {
      Failed(std::string("the score file ") + kScoreFileName + " cannot be read (" +
             std::string(MeaningOf(failure.number)) + ")");
    }
  }

  // Whether the file could be written as the game writes it, `role` naming its directory.
  void Writable(std::string_view what, std::string_view name, bool replace, std::string_view role) {
    const std::optional<Files::Unwritable> refused = files_.CheckWritable(name, replace);
    if (refused) {
      Failed(refused->Text(role));
    } else if (ResolveDosPath(name, base_).empty()) {
      Failed(std::string(what) + " " + std::string(name) + " is not a file name");
    } else {
      // The pending file is asked about with `replace` set, yet reported as "written", because
      // visits also append to it.
      Ok(std::string(what) + " " + std::string(name) + " can be " +
         (replace && name != kPendingFileName ? "replaced" : "written"));
    }
  }

  // The directory is tried before the file, because before the first call the file itself may
  // rightly be absent while its directory must already be readable.
  void DropFile(std::string_view name) {
    const std::string path = ResolveDosPath(name, base_);
    if (path.empty()) {
      Failed("the drop file's name \"" + std::string(name) + "\" is not a file name");
      return;
    }
    std::string directory = ParentPath(path);
    // A path with no directory part has an empty parent, which stands for the current directory.
    if (directory.empty()) directory = ".";
    directory = CanonicalPath(directory);
    if (!DirectoryEntries(directory)) {
      Failed("the drop file's directory " + directory + " does not exist or cannot be read");
      return;
    }
    Ok("the drop file's directory " + directory + " can be read");
    try {
      files_.ReadLines(name, kNoLocation, kDropLines, kMostLineBytes);
      Ok("the drop file " + std::string(name) + " can be read");
    } catch (const RuntimeFailure& failure) {
      // Only a missing file is a note. Any other failure to read would also meet the caller, so it
      // counts as failed.
      if (failure.number == kFileNotFound) {
        Note("the drop file " + std::string(name) +
             " is not there yet: the BBS writes it for each call");
      } else {
        Failed("the drop file " + std::string(name) + " cannot be read (" +
               std::string(MeaningOf(failure.number)) + ")");
      }
    }
  }

  // An empty name is a choice, not an error, so it earns a note and no write test.
  void Bulletin(std::string_view what, std::string_view name, int line,
                const std::vector<std::string>& gameFiles) {
    if (name.empty()) {
      Note("no " + std::string(what) + " is named (line " + std::to_string(line) +
           " of the configuration file): none is written");
      return;
    }
    // Files are compared, not spellings, since a bulletin is replaced whole and would wipe out a
    // game file reached under another name. Empty entries are skipped, as the drop file's name can
    // be blank.
    for (const std::string& file : gameFiles) {
      if (!file.empty() && files_.SameFile(name, file)) {
        Failed("the " + std::string(what) + " " + std::string(name) +
               " leads to the game's own file " + file);
        return;
      }
    }
    // The first word of `what` picks the role: "colour bulletin" gives "colour", hence "colour
    // bulletin's".
    const std::string kind(what.substr(0, what.find(' ')));
    Writable("the " + std::string(what), name, true, kind + " bulletin's");
  }

  // Moves the lines out, so it must be the last call on the object.
  std::vector<CheckLine> Take() { return std::move(lines_); }

 private:
  Files& files_;
  const std::string& base_;
  std::vector<CheckLine> lines_;
};

}  // namespace

std::vector<CheckLine> CheckBeforeFirstCaller(Files& files, const std::string& base,
                                              const StartOptions& options,
                                              std::string_view visitLog) {
  Checks checks(files, base);
  std::optional<std::vector<std::string>> config;
  std::string configName;
  // An argument of nothing but spaces counts as no name at all.
  if (IsLocalStart(options) || options.argument.find_first_not_of(' ') == std::string::npos) {
    checks.Note("no configuration file is named: checked as for ZQ-3 LOCAL");
  } else {
    const std::size_t first = options.argument.find_first_not_of(' ');
    configName = Capitals(options.argument.substr(first));
    config = checks.Lines("the configuration file", configName, kConfigLinesRead);
    if (config && config->size() < kConfigLinesNeeded) {
      checks.Failed("the configuration file " + configName + " has " +
                    std::to_string(config->size()) + " lines, fewer than six");
      // With the configuration dropped, the drop file and bulletin checks below are skipped, while
      // the others still run.
      config.reset();
    } else if (config) {
      checks.Ok("the configuration file " + configName + " can be read");
    }
  }
  std::string dropFile = options.dropFile;
  if (config) {
    // A drop file named in the options wins over the fifth line of the configuration file.
    if (dropFile.empty()) dropFile = (*config)[4];
    checks.DropFile(dropFile);
  }
  checks.ScoreFile();
  // The start-up's own check: the visit's result must be kept.
  checks.Writable(std::string("the score file"), kScoreFileName, true, "game");
  checks.Writable(std::string("the pending file"), kPendingFileName, true, "game");
  // One line is enough to show that the file opens and reads.
  const std::optional<std::vector<std::string>> instructions =
      checks.Lines("the instructions", "ZQ-3.TXT", 1);
  if (instructions) checks.Ok("the instructions ZQ-3.TXT can be read");
  if (config) {
    const std::vector<std::string> gameFiles = {kScoreFileName, kPendingFileName, "ZQ-3.CFG",
                                                configName,     "ZQ-3.TXT",       "DPERR.LOG",
                                                dropFile};
    // Pads a shorter file with empty names, so that indexes 6 and 7 exist. A file of six lines
    // then gets a note for each bulletin.
    config->resize(kConfigLinesRead);
    checks.Bulletin("colour bulletin", (*config)[6], 7, gameFiles);
    checks.Bulletin("plain bulletin", (*config)[7], 8, gameFiles);
  }
  checks.Writable(std::string("the error log"), "DPERR.LOG", false, "error log's");
  if (!visitLog.empty()) {
    // Asked before the write test: a log that leads to a game file must fail even though that file
    // can be written.
    const std::string damaged = GameFileNamedByLog(files, options, visitLog);
    if (!damaged.empty()) {
      checks.Failed("the visit log " + std::string(visitLog) + " leads to the game's own file " +
                    damaged);
    } else {
      checks.Writable(std::string("the visit log"), visitLog, false, "visit log's");
    }
  }
  return checks.Take();
}

// Each verdict word is padded to eight columns so that the texts line up.
std::string CheckLineText(const CheckLine& line) {
  switch (line.verdict) {
    case CheckLine::Verdict::kOk:
      return "ok      " + line.text;
    case CheckLine::Verdict::kNote:
      return "note    " + line.text;
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case CheckLine::Verdict::kFailed:
      break;
  }
  return "FAILED  " + line.text;
}

// Notes do not count against the caller, and an empty list passes.
bool CallerCanPlay(const std::vector<CheckLine>& lines) {
  return std::none_of(lines.begin(), lines.end(), [](const CheckLine& line) {
    return line.verdict == CheckLine::Verdict::kFailed;
  });
}

}  // namespace zq
