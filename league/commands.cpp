/*
 * Carries out the league's commands: sending, tossing, making a key and showing the state. Sending
 * and tossing share one course: take the run lock, load the key, sweep leftovers, load the store,
 * change it in memory, save it, and after that attach files or remove packets. That order lets a
 * run that stops halfway be picked up by the next one from what the saved store says, above all
 * its `unsent`, `waiting` and `pending`. The hub turns scores into a signed table for its members;
 * a member sends its own scores and takes the hub's table. Both write bulletins from the store.
 */
#include "league/commands.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "league/checks.h"
#include "league/digest.h"
#include "league/failure.h"
#include "league/inbound.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/leftovers.h"
#include "league/outbound.h"
#include "league/ranking.h"
#include "league/run_lock.h"
#include "league/signing.h"
#include "league/store.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "scores/score_file.h"
#include "text/text_helpers.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

// The hub's store at the limits: 5,000 members, two months, each entry with its best
// rows at their longest.
constexpr std::size_t kMaxStoreBytes = 512 * 1024 * 1024;

fs::path StorePath(const LeagueConfig& config) {
  return config.store / kStoreFileName;
}

LeagueStore LoadStore(const LeagueConfig& config) {
  const fs::path path = StorePath(config);
  std::error_code error;
  if (!fs::exists(path, error)) {
    // Without a store file the run starts from an empty store that already bears the league's
    // name, so that the first save passes the league check of later loads.
    LeagueStore store;
    store.league = config.league;
    return store;
  }
  LeagueStore store;
  try {
    store = ParseStore(ReadFileBytes(path, kMaxStoreBytes));
  } catch (const LeagueFailure& failure) {
    throw LeagueFailure(path.string() + ": " + failure.what());
  }
  // A store directory left over from another league is refused, since its entries and sequences
  // would otherwise mix with this league's.
  if (store.league != config.league) {
    throw LeagueFailure(path.string() + ": the store is of the league \"" + store.league +
                        "\", not \"" + config.league + "\"");
  }
  return store;
}

void SaveStore(const LeagueConfig& config, const LeagueStore& store, Log& log) {
  // What ReplaceFile reports through the callback goes to the log as a warning and does not stop
  // the run.
  ReplaceFile(StorePath(config), StoreText(store),
              [&](const std::string& warning) { log.Line("warning: " + warning); });
}

std::string TodayMonth(const Moment& moment) {
  return MonthOfDate(moment.today);
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// YYYYMMDD of a MM-DD-YYYY date, for finding the latest.
std::string SortableDate(const std::string& date) {
  // 03-09-2024 becomes 20240309, so comparing the strings compares the dates. The date must have
  // passed IsDate first: substr throws when its start lies beyond the end of the string.
  return date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2);
}

// This BBS's game as a league entry: the score file read under the game's shared lock,
// rows that cannot travel left out with a log line each.
MemberEntry OwnScores(const LeagueConfig& config, const Moment& moment, Log& log) {
  ScoreTable table;
  // The name as the game finds it, whatever its case on the disk.
  std::string found = ResolveDosPath(kScoreFileName, config.gameDirectory.string());
  // When no file is found under any case, the plain name is used, so that the failure below can
  // still say which path was tried.
  const fs::path where = found.empty() ? config.gameDirectory / kScoreFileName : fs::path(found);
  try {
    // Whole, however large, as the game reads it, under the game's shared lock.
    table = ParseScoreFile(ReadSharedLocked(where, kBusyWait), kAtLoadScoreFile);
  } catch (const RuntimeFailure& failure) {
    // The game's reader throws RuntimeFailure; it is turned into the league's own failure here,
    // with the path in words.
    throw LeagueFailure(FileFailureText(where.string(), failure.number));
  }
  MemberEntry entry;
  entry.address = config.address;
  entry.bbsName = config.bbsName;
  std::string latest;
  for (const PlayerRecord& record : table.rows) {
    const std::string name = record.playerName.substr(0, kMaxNameBytes);
    const double total = record.totalScore;
    // The score file holds totals as floating point and a league row holds an unsigned integer.
    // Infinities, NaN, negative totals, totals above kMaxTotal and fractions such as 1250.5 fail
    // here, which keeps the cast further down exact and within range.
    const bool whole = std::isfinite(total) && total >= 0 &&
                       total <= static_cast<double>(kMaxTotal) && std::floor(total) == total;
    if (name.empty() || !whole || !IsDate(record.lastPlayed)) {
      log.Line(where.string() + ": a row the league cannot carry is left out (\"" +
               BlankControlBytes(record.playerName) + "\")");
      continue;
    }
    // Tested after the row itself was found good, so rows left out do not use up the limit, and
    // the log line appears only when a further good row really is dropped.
    if (entry.rows.size() == kMaxRows) {
      log.Line(where.string() + ": only the first " + std::to_string(kMaxRows) + " rows go");
      break;
    }
    if (name.size() < record.playerName.size()) {
      log.Line(where.string() + ": a name is cut to " + std::to_string(kMaxNameBytes) + " bytes");
    }
    entry.rows.push_back({name, static_cast<std::uint64_t>(total), record.lastPlayed});
    // Rows come in the score file's order, not by date, so the latest date is gathered along the
    // way.
    latest = std::max(latest, SortableDate(record.lastPlayed));
  }
  const std::string todayMonth = TodayMonth(moment);
  // The entry belongs to the month last played in, not to today's: a latest date of 20240309 gives
  // 2024-03. Without a usable row it counts for the current month.
  entry.month = latest.empty() ? todayMonth : latest.substr(0, 4) + "-" + latest.substr(4, 2);
  // The game starts such a table over at its next visit: nothing of it is in play.
  if (entry.month < PreviousMonth(todayMonth)) {
    // In 2024-05 a table of 2024-04 is still sent under its own month, while one of 2024-03 is
    // emptied here. The entry itself stays, with no rows, under the current month.
    log.Line(where.string() + ": the score file is of " + entry.month +
             ", long past; the league gets no rows for " + todayMonth);
    entry.rows.clear();
    entry.month = todayMonth;
  }
  return entry;
}

// A packet of this BBS's, of `kind`, for `month`: who sends it and the key it is signed by.
Packet OwnPacket(const LeagueConfig& config, const SecretKey& key, PacketKind kind,
                 std::string month) {
  Packet packet;
  packet.kind = kind;
  packet.league = config.league;
  packet.from = config.address;
  packet.key = key.Public();
  // The sequence and the rows or entries are left for the caller to fill in before signing.
  packet.month = std::move(month);
  return packet;
}

Packet TablePacket(const LeagueConfig& config, const LeagueStore& store, const SecretKey& key) {
  // The store must have a month by now; WriteOut sees to that before it calls.
  Packet packet = OwnPacket(config, key, PacketKind::kTable, store.month);
  packet.sequence = store.sequence;
  // Every entry's players and total; of the rows the store keeps, the month's best.
  std::set<std::tuple<std::string, FtnAddress, std::string, std::uint64_t, std::string>> best;
  for (const std::string& month : {store.month, LastMonth(store)}) {
    for (const RankedPlayer& player : RankMonth(store.entries, month).players) {
      // The month and address are part of the key because the same name, total and date may occur
      // on two systems; a row then goes out only for the entry that ranked.
      best.insert({month, player.address, player.name, player.total, player.date});
    }
  }
  packet.entries.reserve(store.entries.size());
  for (const MemberEntry& entry : store.entries) {
    // The rows start empty and get only the ranked ones, but players and total are copied from the
    // store, so a reader of the table still has the figures for the entry's whole game.
    MemberEntry sent{entry.month, entry.address, entry.bbsName, entry.sequence,
                     {},          entry.players, entry.total};
    for (const LeagueRow& row : entry.rows) {
      if (best.count({entry.month, entry.address, row.name, row.total, row.date}) != 0) {
        sent.rows.push_back(row);
      }
    }
    // An entry none of whose rows ranked is sent all the same, for its players and total.
    packet.entries.push_back(std::move(sent));
  }
  return packet;
}

std::string Signed(const Packet& packet, const SecretKey& key) {
  // The body is built once and the same string is signed and sent: the signature covers its exact
  // bytes.
  const std::string body = PacketBody(packet);
  return SignedPacketText(body, key.Sign(body));
}

void WriteBulletins(const LeagueConfig& config, const LeagueStore& store, Log& log) {
  const LeagueTable table = BuildLeagueTable(store);
  const auto warn = [&](const std::string& warning) { log.Line("warning: " + warning); };
  // An empty path means that this bulletin is not wanted; the two are independent of each other.
  if (!config.colourBulletin.empty()) {
    ReplaceFile(config.colourBulletin, ColourLeagueBulletin(table, config.league), warn);
  }
  if (!config.plainBulletin.empty()) {
    ReplaceFile(config.plainBulletin, PlainLeagueBulletin(table, config.league), warn);
  }
  log.Line("bulletins written for " +
           (store.month.empty() ? std::string("no month yet") : store.month));
}

// Attaches `bytes` for each of `to` (a name stem each); a node whose flag a live process
// holds is tried again until `wait` has passed, while the others go on. Returns the
// addresses still busy then.
std::vector<FtnAddress> AttachAll(
    Outbound& outbound, std::vector<std::pair<FtnAddress, std::string>> to, std::string_view bytes,
    const fs::path& source, std::chrono::milliseconds wait,
    const std::function<void(const FtnAddress&, const fs::path&)>& attached) {
  // The steady clock keeps the wait at its length when the system's time is set meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    std::vector<std::pair<FtnAddress, std::string>> busy;
    for (auto& [address, stem] : to) {
      if (const auto file = outbound.Attach(address, stem, bytes, source)) {
        attached(address, *file);
      } else {
        // The stem is moved along to the next round, so a later try for this node uses the same
        // name. `to` is replaced as a whole after the loop, which is why emptying its strings here
        // does no harm.
        busy.push_back({address, std::move(stem)});
      }
    }
    to = std::move(busy);
    // The deadline is tested after a full round, so with a wait of 0 each node is still tried
    // once.
    if (to.empty() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::vector<FtnAddress> left;
  for (const auto& [address, stem] : to) left.push_back(address);
  return left;
}

// A file a killed zqleague left is taken away once it is this old: by then no other
// zqleague can still be writing it.
constexpr std::chrono::seconds kLeftoverAge{10 * 60};

// What a killed run left in the store, beside the bulletins and in the outbound (and its
// points' directories).
void SweepAfterKills(const LeagueConfig& config, Log& log) {
  std::vector<fs::path> directories = {config.store, config.outbound};
  for (const fs::path& bulletin : {config.colourBulletin, config.plainBulletin}) {
    if (!bulletin.empty()) directories.push_back(bulletin.parent_path());
  }
  // With the error_code forms an outbound that does not exist yet simply ends the loop before its
  // first step, instead of throwing.
  std::error_code error;
  for (fs::directory_iterator it(config.outbound, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".pnt") directories.push_back(it->path());
  }
  std::size_t swept = 0;
  for (const fs::path& directory : directories) swept += SweepLeftovers(directory, kLeftoverAge);
  if (swept > 0) {
    log.Line("removed " + Counted(swept, "file", "files") +
             " that a zqleague stopped in the middle of its work had left");
  }
}

// Up to this many members, the log has a line for each member's table; above, one line
// for all.
constexpr std::size_t kMembersLoggedOneByOne = 50;

// A table waits for a member whose node was busy; after a day the log says so louder.
constexpr std::int64_t kWaitWarning = 24 * 60 * 60;

// The table to the members (on the hub) and the bulletins: every member when the league
// changed (`all`), else only those whose table still waits. The store's `unsent` is
// cleared by the caller once this has returned; `waiting` is set here.
void WriteOut(const LeagueConfig& config, LeagueStore& store, const SecretKey& key, Log& log,
              const CommandOptions& options, const Moment& moment, bool all) {
  // Before the league has its first month there is no table to send. A member's run skips this
  // part too and goes straight to the bulletins.
  if (config.IsHub() && !store.month.empty()) {
    const std::string table = Signed(TablePacket(config, store, key), key);
    // Maps each member still waiting to the moment its wait began.
    std::map<FtnAddress, std::int64_t> since(store.waiting.begin(), store.waiting.end());
    std::vector<std::pair<FtnAddress, std::string>> to;
    for (const MemberConfig& member : config.members) {
      // With `all` false, a member that already has the current table is passed over.
      if (!all && since.count(member.address) == 0) continue;
      // The address goes into the digest together with the table, so members get different stems
      // although the bytes they receive are the same.
      to.push_back(
          {member.address, Digest(FtnAddressText(member.address) + "\n" + table).substr(0, 8)});
    }
    // Written once; every member's file is a link to it.
    const fs::path source = config.outbound / ("zqleague-table" + Digest(table).substr(0, 8));
    if (!to.empty()) {
      std::error_code error;
      fs::create_directories(config.outbound, error);
      ReplaceFile(source, table);
    }
    Outbound outbound(config.outbound, config.address.zone);
    std::size_t count = 0;
    const auto left =
        AttachAll(outbound, std::move(to), table, source, options.busyWait,
                  [&](const FtnAddress& address, const fs::path& file) {
                    ++count;
                    // A member served is dropped from the map; the addresses in `left` keep their
                    // old moment, if they had one.
                    since.erase(address);
                    if (config.members.size() <= kMembersLoggedOneByOne) {
                      log.Line("table " + std::to_string(store.sequence) + " of " + store.month +
                               " attached for " + FtnAddressText(address) + " as " +
                               file.filename().string());
                    }
                  });
    ::unlink(source.c_str());
    if (count > 0) {
      log.Line("table " + std::to_string(store.sequence) + " (" + std::to_string(table.size()) +
               " bytes) attached for " + Counted(count, "member", "members"));
    }
    // The list is built anew from those still busy. An address that has since gone from the
    // configuration was never in `to`, and so drops out here.
    store.waiting.clear();
    for (const FtnAddress& address : left) {
      // A member that was waiting already keeps its first moment even when a newer table has
      // replaced the one it waited for; otherwise a league that changes daily would never reach
      // the warning.
      const std::int64_t first = since.count(address) != 0 ? since[address] : moment.now;
      store.waiting.push_back({address, first});
      // A wait of 90,000 seconds is over the day's 86,400 and is logged as a warning of 25 hours;
      // the division drops any part of an hour.
      const std::int64_t waited = moment.now - first;
      log.Line(waited > kWaitWarning
                   ? "warning: the table for " + FtnAddressText(address) + " has waited " +
                         std::to_string(waited / 3600) +
                         " hours: its node is busy every time (a mailer session, or a flag of "
                         "a process that lives); look at " +
                         BusyPath(config.outbound, config.address.zone, address).string()
                   : "the table for " + FtnAddressText(address) +
                         " waits: its node is busy (a mailer session); it goes with the next run");
    }
  }
  // A run that merely serves waiting members has nothing new to show, so the bulletins stay as
  // they are.
  if (all) WriteBulletins(config, store, log);
}

// The hub's own game enters the league as its members' games do.
bool TakeOwnGame(const LeagueConfig& config, const Moment& moment, LeagueStore& store, Log& log) {
  MemberEntry own = OwnScores(config, moment, log);
  const MemberEntry* kept = FindEntry(store, own.month, own.address);
  // The number continues from the entry kept for the same month and address, or from 0 when there
  // is none.
  own.sequence = NextSequence(kept != nullptr ? kept->sequence : 0, moment.now);
  // The month and the row count are noted before `own` is moved into the store, because the log
  // line needs them afterwards.
  const std::string month = own.month;
  const std::size_t rows = own.rows.size();
  if (!TakeOwnScores(store, std::move(own), moment.today)) return false;
  log.Line("own game taken: " + Counted(rows, "row", "rows") + " of " + month);
  return true;
}

// A packet of the inbound that passed every check, as far as its order needs: its file
// is read again, one at a time, when it is taken, so that a toss of thousands of
// members holds one packet at a time.
struct Inbound {
  fs::path path;
  // Digest of the bytes that passed the checks; the second reading must match it.
  std::string digest;
  FtnAddress from;
  std::uint64_t sequence = 0;
};

std::string TimeText(std::int64_t seconds) {
  // A time of 0 stands for something that has not happened, not for 1970.
  if (seconds == 0) return "never";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

Moment MomentNow() {
  // The clock is read once for both values, so the date and the seconds agree even at midnight.
  // The date has the MM-DD-YYYY form of the score file's dates.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", &local);
  return {static_cast<std::int64_t>(now), date};
}

int SendCommand(const LeagueConfig& config, const Moment& moment, Log& log,
                const CommandOptions& options) {
  // Held until the command returns, and taken before the store is loaded: two runs that loaded the
  // same store would each overwrite what the other saved.
  const RunLock lock(config.store, options.busyWait);
  const SecretKey key = SecretKey::Load(config.keyFile);
  SweepAfterKills(config, log);
  LeagueStore store = LoadStore(config);
  if (config.IsHub()) {
    const bool turned = FollowClock(store, moment.today);
    // TakeOwnGame stands on the left of the || on purpose: the other way round, a turn of the
    // month would keep the hub's own scores from being read in this run.
    const bool changed = TakeOwnGame(config, moment, store, log) || turned;
    if (changed) store.sequence = NextSequence(store.sequence, moment.now);
    // The test looks at `unsent` rather than at `changed`, so work that an earlier run saved but
    // did not finish writing is done now.
    if (!store.unsent && store.waiting.empty()) {
      log.Line("nothing new to send");
      return 0;
    }
    // Saved with `unsent` still set: if the run dies while attaching, the next one writes
    // everything again. The second save below records that it is done, and who still waits.
    SaveStore(config, store, log);
    WriteOut(config, store, key, log, options, moment, store.unsent);
    store.unsent = false;
    SaveStore(config, store, log);
    return 0;
  }

  const MemberEntry own = OwnScores(config, moment, log);
  Packet packet = OwnPacket(config, key, PacketKind::kScores, own.month);
  // The hub reads the version of the tables it sends; a hub not yet upgraded, version 1.
  const PeerState* hub = FindPeer(store, config.hub);
  packet.version = hub != nullptr ? hub->version : kFirstPacketVersion;
  packet.rows = own.rows;
  // The sequence is kept before the packet goes out: a crash in between only skips a
  // number, and no number is ever used twice.
  store.sequence = packet.sequence = NextSequence(store.sequence, moment.now);
  SaveStore(config, store, log);
  const std::string text = Signed(packet, key);
  Outbound outbound(config.outbound, config.address.zone);
  const std::string what = "scores " + std::to_string(packet.sequence) + " of " + packet.month +
                           " (" + Counted(packet.rows.size(), "row", "rows") + ")";
  // There is one receiver, so no shared source file is made and the source path is empty.
  const auto left =
      AttachAll(outbound, {{config.hub, Digest(text).substr(0, 8)}}, text, {}, options.busyWait,
                [&](const FtnAddress&, const fs::path& file) {
                  log.Line(what + " attached for the hub " + FtnAddressText(config.hub) + " as " +
                           file.filename().string());
                });
  // Nothing is noted in the store for a busy hub, and the command still returns 0. The next send
  // reads the score file afresh and uses a new sequence.
  if (!left.empty()) {
    log.Line(what + " not attached: the hub's node " + FtnAddressText(config.hub) +
             " is busy (a mailer session); the next send sends the scores");
  }
  return 0;
}

int TossCommand(const LeagueConfig& config, const Moment& moment, Log& log,
                const CommandOptions& options) {
  if (!config.IsHub() && !config.hubKey) {
    throw LeagueFailure(
        "hub_key in [league] is missing: a member takes only tables the hub signed");
  }
  const RunLock lock(config.store, options.busyWait);
  const SecretKey key = SecretKey::Load(config.keyFile);
  SweepAfterKills(config, log);
  // An untouched copy is kept, so that the store is written only when it differs from what was
  // loaded.
  const LeagueStore before = LoadStore(config);
  LeagueStore store = before;
  // Digests of packets whose contents an earlier toss had saved in the store, though it may have
  // stopped before it removed their files.
  const std::set<std::string> pending(before.pending.begin(), before.pending.end());
  // Only the hub turns the month by its clock; this command does not do so for a member.
  if (config.IsHub() && FollowClock(store, moment.today)) {
    log.Line("the month is " + store.month + " by this hub's clock; " + LastMonth(store) +
             " is last month's final table");
  }

  bool anyRejected = false;
  bool anyUnread = false;
  std::vector<fs::path> already;
  std::vector<std::pair<fs::path, std::string>> rejected;
  std::vector<Inbound> valid;
  for (const fs::path& path : InboundPackets(config.inbound)) {
    std::string bytes;
    try {
      bytes = ReadFileBytes(path, kMaxPacketBytes + 1);
    } catch (const LeagueFailure& failure) {
      log.Line(std::string(failure.what()) + "; left in the inbound");
      // A file that could not be read is not a reject: it stays for the next toss, but the
      // command's result becomes 1.
      anyUnread = true;
      continue;
    }
    const std::string digest = Digest(bytes);
    // The contents are in the store already, so taking the packet again would be wrong; its file
    // is merely removed later.
    if (pending.count(digest) != 0) {
      already.push_back(path);
      continue;
    }
    const ReadPacket read = ParsePacket(bytes);
    if (!read.packet) {
      rejected.push_back({path, std::string(RejectionText(read.rejection)) + ": " + read.detail});
      continue;
    }
    const Verdict verdict = JudgePacket(config, read);
    if (verdict.rejection) {
      rejected.push_back(
          {path, std::string(RejectionText(*verdict.rejection)) + ": " + verdict.detail});
      continue;
    }
    // Nothing is taken yet. This first pass keeps just enough to put the packets in order, and the
    // packet itself is let go.
    valid.push_back({path, digest, read.packet->from, read.packet->sequence});
  }
  // Packets are taken by sender and, of one sender, oldest first, so the newer is kept
  // and the older is no reject.
  std::stable_sort(valid.begin(), valid.end(), [](const Inbound& a, const Inbound& b) {
    // Of sequences 7 and 5 from one sender, 5 comes first and 7 then replaces it. The stable sort
    // leaves packets with equal sender and sequence in the order of the inbound.
    return std::tie(a.from, a.sequence) < std::tie(b.from, b.sequence);
  });

  std::vector<std::pair<fs::path, std::string>> taken;
  std::set<FtnAddress> oldVersion;
  // The earlier digests were copied into `pending` above; from here the store's list collects
  // those of this toss.
  store.pending.clear();
  for (Inbound& packet : valid) {
    // The bytes checked above, read again: a file changed since waits for the next toss.
    std::string bytes;
    try {
      bytes = ReadFileBytes(packet.path, kMaxPacketBytes + 1);
    } catch (const LeagueFailure& failure) {
      log.Line(std::string(failure.what()) + "; left in the inbound");
      anyUnread = true;
      continue;
    }
    if (Digest(bytes) != packet.digest) {
      log.Line(packet.path.filename().string() +
               " changed while it was tossed; left for the "
               "next toss");
      anyUnread = true;
      continue;
    }
    const ReadPacket read = ParsePacket(bytes);
    bytes.clear();
    // The digest shows that these are the bytes which parsed and were judged in the first pass, so
    // the packet is set, and on the hub its sender is a configured member. That is why neither
    // this line nor the use of Member() below tests for null.
    const Packet& p = *read.packet;
    std::optional<Rejection> rejection;
    if (config.IsHub()) {
      rejection = TakeScores(store, p, config.Member(p.from)->name, moment.today, moment.now);
    } else {
      rejection = TakeTable(store, p, moment.now);
    }
    const std::string what = std::string(p.kind == PacketKind::kScores ? "scores " : "table ") +
                             std::to_string(p.sequence) + " of " + p.month + " from " +
                             FtnAddressText(p.from);
    if (rejection) {
      // Looked up for the log, which shows the sequence kept for this sender beside the refused
      // one, or 0 if there is none.
      const PeerState* peer = FindPeer(store, p.from);
      rejected.push_back(
          {packet.path, std::string(RejectionText(*rejection)) + ": " + what + " (kept: " +
                            std::to_string(peer != nullptr ? peer->sequence : 0) + ")"});
      continue;
    }
    // A set, so a sender with several old packets gets one warning.
    if (config.IsHub() && p.version < kPacketVersion) oldVersion.insert(p.from);
    // Saved together with the contents: if the run stops before the file is removed, the next toss
    // knows the packet by this digest.
    store.pending.push_back(packet.digest);
    taken.push_back({packet.path, what});
  }
  // Work left unsent by an earlier run counts as a change even when no packet came in.
  bool changed = !taken.empty() || store.unsent;
  if (config.IsHub()) changed = TakeOwnGame(config, moment, store, log) || changed;
  // The hub numbers its tables with this sequence. In a member's store the same field numbers its
  // own score packets, as SendCommand uses it, so a toss does not advance it here.
  if (changed && config.IsHub()) store.sequence = NextSequence(store.sequence, moment.now);

  // The store first: until it is on the disk, every packet stays in the inbound.
  if (store != before) SaveStore(config, store, log);
  for (const fs::path& path : already) {
    RemovePacket(path);
    log.Line(path.filename().string() + ": taken by a toss that stopped before removing it");
  }
  for (const auto& [path, why] : rejected) {
    anyRejected = true;
    // Rejected files are moved rather than deleted, so the sysop can look at them; the log line
    // gives the reason and the new place.
    const fs::path moved = MoveToBad(path, config.bad);
    log.Line(path.filename().string() + " rejected, " + why + "; moved to " + moved.string());
  }
  for (const auto& [path, what] : taken) {
    RemovePacket(path);
    log.Line(path.filename().string() + ": took " + what);
  }
  for (const FtnAddress& address : oldVersion) {
    log.Line("warning: " + FtnAddressText(address) + " sends packets of version " +
             std::to_string(kFirstPacketVersion) +
             ": it runs an older zqleague, which refuses this hub's tables (version " +
             std::to_string(kPacketVersion) +
             "), or has not had one of them yet; every member upgrades before the hub");
  }
  // Members still waiting are tried again at each toss, even one that found no packets. Until the
  // save below, the store on disk keeps `unsent` set, so a run that stops in here is made up for
  // by the next.
  if (store.unsent || !store.waiting.empty()) {
    WriteOut(config, store, key, log, options, moment, store.unsent);
    store.unsent = false;
  }
  // The files of this toss are gone from the inbound by now, so their digests have served their
  // purpose.
  store.pending.clear();
  if (store != before) SaveStore(config, store, log);
  if (taken.empty() && rejected.empty() && already.empty() && !anyUnread) {
    log.Line("no packets in " + config.inbound.string());
  }
  // Rejected or unread packets give 1, so a calling script can notice them. Nodes that were busy
  // do not count.
  return anyRejected || anyUnread ? 1 : 0;
}

int KeygenCommand(const LeagueConfig& config, std::FILE* out) {
  const SecretKey key = SecretKey::Generate();
  std::error_code error;
  fs::create_directories(config.keyFile.parent_path(), error);
  // The key is saved before anything is printed, so that a save that throws leaves no public key
  // on the screen to be passed on.
  key.Save(config.keyFile);
  const std::string pub = HexText(key.Public());
  std::fprintf(out, "Secret key written to %s (mode 0600); keep it on this BBS only.\n",
               config.keyFile.string().c_str());
  std::fprintf(out, "Public key: %s\n\n", pub.c_str());
  if (config.IsHub()) {
    std::fprintf(out, "Each member puts this line in [league] of its zqleague.ini:\nhub_key = %s\n",
                 pub.c_str());
  } else {
    std::fprintf(
        out, "The hub puts this section in its zqleague.ini:\n[member %s]\nname = %s\nkey = %s\n",
        FtnAddressText(config.address).c_str(), config.bbsName.c_str(), pub.c_str());
  }
  return 0;
}

int StatusCommand(const LeagueConfig& config, std::FILE* out) {
  // Neither the run lock is taken nor anything written, so the status can be asked for while a
  // send or toss is at work; it shows the store as last saved.
  const LeagueStore store = LoadStore(config);
  std::fprintf(out, "League:     %s\n", config.league.c_str());
  std::fprintf(
      out, "This BBS:   %s %s (%s)\n", FtnAddressText(config.address).c_str(),
      config.bbsName.c_str(),
      config.IsHub() ? "the hub" : ("member of hub " + FtnAddressText(config.hub)).c_str());
  try {
    const SecretKey key = SecretKey::Load(config.keyFile);
    std::fprintf(out, "Public key: %s\n", HexText(key.Public()).c_str());
  } catch (const LeagueFailure& failure) {
    // A key that cannot be loaded is shown as a line of the status, and the rest still follows.
    std::fprintf(out, "Key:        %s\n", failure.what());
  }
  std::fprintf(out, "Month:      %s (last month %s)\n",
               store.month.empty() ? "none yet" : store.month.c_str(),
               store.month.empty() ? "none" : LastMonth(store).c_str());
  std::fprintf(out, "Sent:       sequence %llu%s\n",
               static_cast<unsigned long long>(store.sequence),
               store.unsent ? ", table or bulletins not yet written" : "");

  const auto peerLine = [&](const FtnAddress& address, const std::string& name) {
    const PeerState* peer = FindPeer(store, address);
    std::string rows = "-";
    // A dash means no entry for the current month, while 0 means an entry without rows.
    if (const MemberEntry* entry = FindEntry(store, store.month, address)) {
      rows = std::to_string(entry->rows.size());
    }
    // A peer may have a record without a packet taken from it; a sequence of 0 shows that.
    if (peer == nullptr || peer->sequence == 0) {
      std::fprintf(out, "  %-16s %-24s no packet yet\n", FtnAddressText(address).c_str(),
                   name.c_str());
      return;
    }
    std::fprintf(out, "  %-16s %-24s last %llu of %s at %s; %llu taken; rows this month %s\n",
                 FtnAddressText(address).c_str(), name.c_str(),
                 static_cast<unsigned long long>(peer->sequence), peer->month.c_str(),
                 TimeText(peer->received).c_str(), static_cast<unsigned long long>(peer->accepted),
                 rows.c_str());
  };
  if (config.IsHub()) {
    std::fprintf(out, "Members:\n");
    for (const MemberConfig& member : config.members) peerLine(member.address, member.name);
    for (const auto& [address, since] : store.waiting) {
      std::fprintf(out, "  %-16s table waiting since %s: its node was busy\n",
                   FtnAddressText(address).c_str(), TimeText(since).c_str());
    }
  } else {
    std::fprintf(out, "Hub:\n");
    peerLine(config.hub, "the hub");
    std::set<FtnAddress> seen;
    std::fprintf(out, "Members in the table:\n");
    for (const MemberEntry& entry : store.entries) {
      // The store holds entries of more than one month; those of the current one are listed, one
      // line to an address, because insert reports false for an address seen before.
      if (entry.month == store.month && seen.insert(entry.address).second) {
        std::fprintf(out, "  %-16s %-24s %zu rows\n", FtnAddressText(entry.address).c_str(),
                     entry.bbsName.c_str(), entry.rows.size());
      }
    }
  }

  std::size_t bad = 0;
  std::error_code error;
  // A directory that does not exist yet gives a count of 0.
  for (fs::directory_iterator it(config.bad, error), end; !error && it != end;
       it.increment(error)) {
    ++bad;
  }
  std::fprintf(out, "Rejected:   %zu packets in %s\n", bad, config.bad.string().c_str());
  // The reasons are in the log; the latest few are shown.
  std::vector<std::string> reasons;
  if (fs::exists(config.log, error)) {
    const std::string log = ReadFileBytes(config.log, 16 * 1024 * 1024);
    std::size_t start = 0;
    while (start < log.size()) {
      std::size_t end = log.find('\n', start);
      // A last line without a line end is still read; start then passes the size and the loop
      // stops.
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(start, end - start);
      // This looks for the wording that TossCommand logs for a rejected packet; change the two
      // together.
      if (line.find(" rejected, ") != std::string::npos) reasons.push_back(line);
      start = end + 1;
    }
  }
  const std::size_t shown = std::min<std::size_t>(reasons.size(), 10);
  // With 13 reasons, 10 are shown and i starts at 3, so the oldest three are passed over. `shown`
  // is at most the size, so the unsigned subtraction cannot wrap.
  for (std::size_t i = reasons.size() - shown; i < reasons.size(); ++i) {
    std::fprintf(out, "  %s\n", BlankControlBytes(reasons[i]).c_str());
  }
  return 0;
}

}  // namespace zq::league
