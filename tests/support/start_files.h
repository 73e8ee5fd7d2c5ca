// The files a session starts from, built from named fields: the configuration file and the
// drop files a BBS leaves (DOOR.SYS, CALLINFO.BBS, DOOR32.SYS). Every test, benchmark and
// fuzz target writes its start files through these, so that a change of layout is made once:
//
//   StartFiles{.config = {.lockedRate = "19200"}, .drop = {.name = "Joe Caller"}}.WriteInto(dir);
//
// Only the standard library: the fuzz targets use these without GoogleTest.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zq::test {

// Each line ended with `end`.
inline std::string EndedLines(const std::vector<std::string>& lines,
                              const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Lines 1 to `count` by number, each ended with `end`; missing lines are empty.
inline std::string NumberedLines(const std::map<int, std::string>& lines, int count,
                                 const std::string& end = "\r\n") {
  std::vector<std::string> all(static_cast<std::size_t>(count));
  for (const auto& [number, text] : lines) {
    if (static_cast<std::size_t>(number) > all.size()) all.resize(static_cast<std::size_t>(number));
    all[static_cast<std::size_t>(number - 1)] = text;
  }
  return EndedLines(all, end);
}

// ZQ-3.CFG, as the set-up program writes it.
struct ConfigFile {
  std::string dropKind = "2";  // 1 CALLINFO.BBS, 2 DOOR.SYS (or DOOR32.SYS by its name)
  std::string bbsName = "Test BBS";
  std::string sysopFirst = "Ann";
  std::string sysopLast = "Sysop";
  std::string dropPath = "DOOR.SYS";
  std::string lockedRate = "NO";
  // Lines 7 on: the colour and the plain bulletin and the closing empty line. Empty for a
  // short file of six lines.
  std::vector<std::string> bulletins = {"ZQ3.SCR", "ZQ3.BBS", ""};

  std::string Text() const {
    std::vector<std::string> lines = {dropKind,  bbsName,  sysopFirst,
                                      sysopLast, dropPath, lockedRate};
    lines.insert(lines.end(), bulletins.begin(), bulletins.end());
    return EndedLines(lines);
  }
};

// The bulletin lines of a configuration file that names none: three empty lines.
inline const std::vector<std::string> kNoBulletins = {"", "", ""};

// DOOR.SYS, by the lines the door reads; `other` sets any further line by its number.
struct DoorSys {
  std::string port = "COM1:";     // line 1
  std::string rate = "2400";      // line 2
  std::string dataBits = "8";     // line 3
  std::string name = "John Doe";  // line 10
  std::string minutes = "60";     // line 19
  std::string graphics = "GR";    // line 20
  std::string screenLength;       // line 21; empty means no page prompts
  std::map<int, std::string> other;
  int lineCount = 21;
  std::string end = "\r\n";

  std::map<int, std::string> Lines() const {
    std::map<int, std::string> lines = {{1, port},         {2, rate},     {3, dataBits},
                                        {10, name},        {19, minutes}, {20, graphics},
                                        {21, screenLength}};
    for (const auto& [number, text] : other) lines[number] = text;
    if (lineCount < 21) lines.erase(lines.upper_bound(lineCount), lines.end());
    return lines;
  }
  std::string Text() const { return NumberedLines(Lines(), lineCount, end); }
};

// CALLINFO.BBS, by the lines the door reads; `other` sets any further line by its number.
struct CallInfo {
  std::string name = "John Doe";   // line 1
  std::string rate = "0";          // line 2, an index into the rate list
  std::string minutes = "60";      // line 5
  std::string graphics = "COLOR";  // line 6
  std::string dataBits = "8";      // line 27
  std::string port = "COM1";       // line 29
  std::map<int, std::string> other;
  int lineCount = 30;

  std::string Text() const {
    std::map<int, std::string> lines = {{1, name},     {2, rate},      {5, minutes},
                                        {6, graphics}, {27, dataBits}, {29, port}};
    for (const auto& [number, text] : other) lines[number] = text;
    return NumberedLines(lines, lineCount);
  }
};

// DOOR32.SYS: eleven lines, each ended with `end`.
struct Door32Sys {
  std::string lineType = "2";  // 0 local, 1 serial, 2 telnet
  std::string handle = "5";
  std::string rate = "38400";
  std::string software = "Some BBS 3.20";
  std::string userNumber = "12";
  std::string name = "Robin Caller";
  std::string alias = "robin";
  std::string security = "50";
  std::string minutes = "60";
  std::string emulation = "1";  // 0 ASCII, 1 ANSI
  std::string node = "3";
  std::string end = "\n";

  std::string Text() const {
    return EndedLines({lineType, handle, rate, software, userNumber, name, alias, security, minutes,
                       emulation, node},
                      end);
  }
};

// A remote start: the configuration file as ZQ-3.CFG and DOOR.SYS at the path it names.
struct StartFiles {
  ConfigFile config;
  DoorSys drop;

  // `dir` is anything with Write(name, bytes): a test's TempDir, a fuzz target's files.
  template <typename Dir>
  void WriteInto(const Dir& dir) const {
    dir.Write("ZQ-3.CFG", config.Text());
    dir.Write(config.dropPath, drop.Text());
  }
};

}  // namespace zq::test
