/*
 * Carries out the league's four commands: send, toss, keygen and status. Send and toss take the
 * run lock, load the key and the store, work on that copy, and save it before packets go out or
 * leave the inbound. The store's unsent flag and pending digests carry unfinished work over to the
 * next run, so a stop between two steps can be picked up again. A hub merges its own game with its
 * members' scores and signs one table for them all; a member signs just its own rows. Keygen and
 * status take no lock and leave the store as it is.
 */
#include "league/commands.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <utility>

#include "league/checks.h"
#include "league/failure.h"
#include "league/league_bulletins.h"
#include "league/ranking.h"
#include "league/signing.h"
#include "league/store.h"
#include "platform/failures.h"
#include "scores/score_file.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

fs::path StorePath(const LeagueConfig& config) {
  return config.store / kStoreFileName;
}

// A store that is not there yet starts empty, with just the league's name filled in. One that
// cannot be read or parsed throws, with its path put in front of the reason.
LeagueStore LoadStore(const LeagueConfig& config) {
  const fs::path path = StorePath(config);
  std::error_code error;
  if (!fs::exists(path, error)) {
    LeagueStore store;
    store.league = config.league;
    return store;
  }
  LeagueStore store;
  try {
    store = ParseStore(ReadFileBytes(path, 64 * 1024 * 1024));
  } catch (const LeagueFailure& failure) {
    throw LeagueFailure(path.string() + ": " + failure.what());
  }
  if (store.league != config.league) {
    throw LeagueFailure(path.string() + ": the store is of the league \"" + store.league +
                        "\", not \"" + config.league + "\"");
  }
  return store;
}

void SaveStore(const LeagueConfig& config, const LeagueStore& store) {
  ReplaceFile(StorePath(config), StoreText(store));
}

std::string TodayMonth(const Moment& moment) {
  return MonthOfDate(moment.today);
}

// YYYYMMDD of a MM-DD-YYYY date, for finding the latest.
std::string SortableDate(const std::string& date) {
  // 03-15-2024 becomes 20240315, so comparing as text compares by date. The caller checks the form
  // first, as substr throws when its start lies past the end of the string.
  return date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2);
}

// This BBS's game as a league entry: the score file read under the game's shared lock,
// rows that cannot travel left out with a log line each.
MemberEntry OwnScores(const LeagueConfig& config, const Moment& moment, Log& log) {
  ScoreTable table;
  const fs::path where = config.gameDirectory / kScoreFileName;
  try {
    PosixFiles files(config.gameDirectory);
    table = ParseScoreFile(files.ReadAll(kScoreFileName, kAtLoadScoreFile, Files::kDefaultLimit),
                           kAtLoadScoreFile);
  } catch (const RuntimeFailure& failure) {
    throw LeagueFailure(FileFailureText(where.string(), failure.number));
  }
  MemberEntry entry;
  entry.address = config.address;
  entry.bbsName = config.bbsName;
  std::string latest;
  for (const PlayerRecord& record : table.rows) {
    const std::string name = record.playerName.substr(0, kMaxNameBytes);
    const double total = record.totalScore;
    // Infinity, NaN, negative totals and totals above kMaxTotal fail this test, and so do
    // fractions: 1200.5 fails because its floor is 1200.
    const bool whole =
        std::isfinite(total) && total >= 0 && total <= kMaxTotal && std::floor(total) == total;
    // The IsDate test also guards SortableDate below, which cuts the date at fixed positions.
    if (name.empty() || !whole || !IsDate(record.lastPlayed)) {
      log.Line(where.string() + ": a row the league cannot carry is left out (\"" +
               SafeText(record.playerName) + "\")");
      continue;
    }
    // Tested after the row has passed, so left-out rows do not use up the limit and the log line
    // appears only when a further good row exists.
    if (entry.rows.size() == kMaxRows) {
      log.Line(where.string() + ": only the first " + std::to_string(kMaxRows) + " rows go");
      break;
    }
    if (name.size() < record.playerName.size()) {
      log.Line(where.string() + ": a name is cut to " + std::to_string(kMaxNameBytes) + " bytes");
    }
    entry.rows.push_back({name, total, record.lastPlayed});
    latest = std::max(latest, SortableDate(record.lastPlayed));
  }
  const std::string todayMonth = TodayMonth(moment);
  // The newest date among the rows carried decides the month: 20240412 gives 2024-04. With today
  // in 2024-05 that still stands as the previous month, while 2024-03 would fall to the branch
  // below and be emptied. With no rows carried, today's month is used.
  entry.month = latest.empty() ? todayMonth : latest.substr(0, 4) + "-" + latest.substr(4, 2);
  // The game starts such a table over at its next visit: nothing of it is in play.
  if (entry.month < PreviousMonth(todayMonth)) {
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
  // Only the parts common to both kinds are set; the caller still has to add the sequence and the
  // rows or entries before signing.
  Packet packet;
  packet.kind = kind;
  packet.league = config.league;
  packet.from = config.address;
  packet.key = key.Public();
  packet.month = std::move(month);
  return packet;
}

Packet TablePacket(const LeagueConfig& config, const LeagueStore& store, const SecretKey& key) {
  Packet packet = OwnPacket(config, key, PacketKind::kTable, store.month);
  packet.sequence = store.sequence;
  packet.entries = store.entries;
  return packet;
}

// The body is built once and the same bytes are signed and sent, since a signature holds for those
// exact bytes only.
std::string Signed(const Packet& packet, const SecretKey& key) {
  const std::string body = PacketBody(packet);
  return SignedPacketText(body, key.Sign(body));
}

void WriteBulletins(const LeagueConfig& config, const LeagueStore& store, Log& log) {
  const LeagueTable table = BuildLeagueTable(store);
  if (!config.colourBulletin.empty()) {
    ReplaceFile(config.colourBulletin, ColourLeagueBulletin(table, config.league));
  }
  if (!config.plainBulletin.empty()) {
    ReplaceFile(config.plainBulletin, PlainLeagueBulletin(table, config.league));
  }
  log.Line("bulletins written for " +
           (store.month.empty() ? std::string("no month yet") : store.month));
}

// The table to every member (on the hub) and the bulletins; the store's `unsent` is
// cleared by the caller once this has returned.
void WriteOut(const LeagueConfig& config, const LeagueStore& store, const SecretKey& key, Log& log,
              const CommandOptions& options) {
  if (config.IsHub() && !store.month.empty()) {
    const std::string table = Signed(TablePacket(config, store, key), key);
    Outbound outbound(config.outbound, config.address.zone, options.busyWait);
    for (const MemberConfig& member : config.members) {
      // The member's address goes into the digest, so the same table gets a different input, and
      // thus in practice a different eight-character stem, for each member.
      const std::string stem = Digest(FtnAddressText(member.address) + "\n" + table).substr(0, 8);
      const fs::path file = outbound.Attach(member.address, stem, table);
      log.Line("table " + std::to_string(store.sequence) + " of " + store.month + " attached for " +
               FtnAddressText(member.address) + " as " + file.filename().string());
    }
  }
  WriteBulletins(config, store, log);
}

// The hub's own game enters the league as its members' games do.
bool TakeOwnGame(const LeagueConfig& config, const Moment& moment, LeagueStore& store, Log& log) {
  MemberEntry own = OwnScores(config, moment, log);
  // The entry already kept for this month and address supplies the last sequence used; with none,
  // NextSequence starts from 0.
  const MemberEntry* kept = FindEntry(store, own.month, own.address);
  own.sequence = NextSequence(kept != nullptr ? kept->sequence : 0, moment.now);
  const std::string month = own.month;
  const std::size_t rows = own.rows.size();
  if (!TakeOwnScores(store, std::move(own), TodayMonth(moment))) return false;
  log.Line("own game taken: " + std::to_string(rows) + " rows of " + month);
  return true;
}

// One inbound file on its way through a toss. The digest is of the raw bytes, so it recognises the
// same file at a later run; read.packet is set for those that reach the valid list.
struct Inbound {
  fs::path path;
  std::string bytes;
  std::string digest;
  ReadPacket read;
};

std::string TimeText(std::int64_t seconds) {
  if (seconds == 0) return "never";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

// Both fields come from one reading of the clock, so the seconds and the date cannot fall on
// either side of midnight. The date is local, in MM-DD-YYYY form.
Moment MomentNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", &local);
  return {static_cast<std::int64_t>(now), date};
}

int SendCommand(const LeagueConfig& config, const Moment& moment, Log& log,
                const CommandOptions& options) {
  // Taken before the store is read and held to the return, so two runs cannot load the same store
  // and use the same sequence twice.
  const RunLock lock(config.store, options.busyWait);
  const SecretKey key = SecretKey::Load(config.keyFile);
  LeagueStore store = LoadStore(config);
  if (config.IsHub()) {
    const bool changed = TakeOwnGame(config, moment, store, log);
    if (changed) store.sequence = NextSequence(store.sequence, moment.now);
    // The flag is tested, not `changed`: it may still be set from a run that stopped before its
    // output was done, and then the table goes out again even though the game has nothing new.
    if (!store.unsent) {
      log.Line("nothing new to send");
      return 0;
    }
    // Saved with unsent still set, so if WriteOut throws, the next send or toss on this store
    // repeats it. The flag is cleared on the disk only after WriteOut has returned.
    SaveStore(config, store);
    WriteOut(config, store, key, log, options);
    store.unsent = false;
    SaveStore(config, store);
    return 0;
  }

  // A member's send does not ask whether anything is new: each run attaches a packet, even one
  // with no rows.
  const MemberEntry own = OwnScores(config, moment, log);
  Packet packet = OwnPacket(config, key, PacketKind::kScores, own.month);
  packet.rows = own.rows;
  // The sequence is kept before the packet goes out: a crash in between only skips a
  // number, and no number is ever used twice.
  store.sequence = packet.sequence = NextSequence(store.sequence, moment.now);
  SaveStore(config, store);
  const std::string text = Signed(packet, key);
  Outbound outbound(config.outbound, config.address.zone, options.busyWait);
  const fs::path file = outbound.Attach(config.hub, Digest(text).substr(0, 8), text);
  log.Line("scores " + std::to_string(packet.sequence) + " of " + packet.month + " (" +
           std::to_string(packet.rows.size()) + " rows) attached for the hub " +
           FtnAddressText(config.hub) + " as " + file.filename().string());
  return 0;
}

int TossCommand(const LeagueConfig& config, const Moment& moment, Log& log,
                const CommandOptions& options) {
  // Checked before any packet is touched, because JudgePacket relies on hubKey being set on a
  // member.
  if (!config.IsHub() && !config.hubKey) {
    throw LeagueFailure(
        "hub_key in [league] is missing: a member takes only tables the hub signed");
  }
  const RunLock lock(config.store, options.busyWait);
  const SecretKey key = SecretKey::Load(config.keyFile);
  const LeagueStore before = LoadStore(config);
  LeagueStore store = before;
  const std::set<std::string> pending(before.pending.begin(), before.pending.end());

  bool anyRejected = false;
  bool anyUnread = false;
  std::vector<fs::path> already;
  std::vector<std::pair<fs::path, std::string>> rejected;
  std::vector<Inbound> valid;
  for (const fs::path& path : InboundPackets(config.inbound)) {
    Inbound packet{path, "", "", {}};
    try {
      packet.bytes = ReadFileBytes(path, kMaxPacketBytes);
    } catch (const LeagueFailure& failure) {
      log.Line(std::string(failure.what()) + "; left in the inbound");
      anyUnread = true;
      continue;
    }
    packet.digest = Digest(packet.bytes);
    // A digest on the pending list belongs to a packet whose contents an earlier toss saved in the
    // store, without getting as far as clearing the list. The packet is not judged again, just
    // removed later.
    if (pending.count(packet.digest) != 0) {
      already.push_back(path);
      continue;
    }
    packet.read = ParsePacket(packet.bytes);
    if (!packet.read.packet) {
      rejected.push_back(
          {path, std::string(RejectionText(packet.read.rejection)) + ": " + packet.read.detail});
      continue;
    }
    const Verdict verdict = JudgePacket(config, packet.read);
    if (verdict.rejection) {
      rejected.push_back(
          {path, std::string(RejectionText(*verdict.rejection)) + ": " + verdict.detail});
      continue;
    }
    valid.push_back(std::move(packet));
  }
  // Two packets of one member in one toss are taken oldest first, so the newer is kept
  // and the older is no reject.
  std::stable_sort(valid.begin(), valid.end(), [](const Inbound& a, const Inbound& b) {
    return std::tie(a.read.packet->from, a.read.packet->sequence) <
           std::tie(b.read.packet->from, b.read.packet->sequence);
  });

  std::vector<std::pair<fs::path, std::string>> taken;
  store.pending.clear();
  for (Inbound& packet : valid) {
    const Packet& p = *packet.read.packet;
    std::optional<Rejection> rejection;
    if (config.IsHub()) {
      // JudgePacket has already refused senders that are not members, so Member finds an entry
      // here.
      rejection = TakeScores(store, p, config.Member(p.from)->name, TodayMonth(moment), moment.now);
    } else {
      rejection = TakeTable(store, p, moment.now);
    }
    const std::string what = std::string(p.kind == PacketKind::kScores ? "scores " : "table ") +
                             std::to_string(p.sequence) + " of " + p.month + " from " +
                             FtnAddressText(p.from);
    if (rejection) {
      const PeerState* peer = FindPeer(store, p.from);
      rejected.push_back(
          {packet.path, std::string(RejectionText(*rejection)) + ": " + what + " (kept: " +
                            std::to_string(peer != nullptr ? peer->sequence : 0) + ")"});
      continue;
    }
    // Saved with the store before the file is removed; a toss that stops between the two leaves
    // this digest for the next one to find.
    store.pending.push_back(packet.digest);
    taken.push_back({packet.path, what});
  }
  bool changed = !taken.empty();
  // TakeOwnGame stands first because || would skip it once a packet had set changed, and the hub's
  // own scores would miss this toss.
  if (config.IsHub()) changed = TakeOwnGame(config, moment, store, log) || changed;
  // One step for the whole toss: three packets taken still give a single new table number.
  if (changed && config.IsHub()) store.sequence = NextSequence(store.sequence, moment.now);

  // The store first: until it is on the disk, every packet stays in the inbound.
  if (store != before) SaveStore(config, store);
  for (const fs::path& path : already) {
    RemovePacket(path);
    log.Line(path.filename().string() + ": taken by a toss that stopped before removing it");
  }
  for (const auto& [path, why] : rejected) {
    anyRejected = true;
    const fs::path moved = MoveToBad(path, config.bad);
    log.Line(path.filename().string() + " rejected, " + why + "; moved to " + moved.string());
  }
  for (const auto& [path, what] : taken) {
    RemovePacket(path);
    log.Line(path.filename().string() + ": took " + what);
  }
  // Also true when an earlier run left the flag set, so a toss with an empty inbound still
  // finishes that output.
  if (store.unsent) {
    WriteOut(config, store, key, log, options);
    store.unsent = false;
  }
  store.pending.clear();
  if (store != before) SaveStore(config, store);
  if (taken.empty() && rejected.empty() && already.empty() && !anyUnread) {
    log.Line("no packets in " + config.inbound.string());
  }
  return anyRejected || anyUnread ? 1 : 0;
}

// Of the key itself only the public half is printed, in the form the other side needs: the hub's
// as hub_key for its members, a member's as a section for the hub.
int KeygenCommand(const LeagueConfig& config, std::FILE* out) {
  const SecretKey key = SecretKey::Generate();
  std::error_code error;
  fs::create_directories(config.keyFile.parent_path(), error);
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
  const LeagueStore store = LoadStore(config);
  std::fprintf(out, "League:     %s\n", config.league.c_str());
  std::fprintf(
      out, "This BBS:   %s %s (%s)\n", FtnAddressText(config.address).c_str(),
      config.bbsName.c_str(),
      config.IsHub() ? "the hub" : ("member of hub " + FtnAddressText(config.hub)).c_str());
  // A key that fails to load is reported as a line of the status, and the rest still prints.
  try {
    const SecretKey key = SecretKey::Load(config.keyFile);
    std::fprintf(out, "Public key: %s\n", HexText(key.Public()).c_str());
  } catch (const LeagueFailure& failure) {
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
    // A dash means no entry for the store's month; 0 means an entry without rows.
    std::string rows = "-";
    if (const MemberEntry* entry = FindEntry(store, store.month, address)) {
      rows = std::to_string(entry->rows.size());
    }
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
  } else {
    std::fprintf(out, "Hub:\n");
    peerLine(config.hub, "the hub");
    std::set<FtnAddress> seen;
    std::fprintf(out, "Members in the table:\n");
    for (const MemberEntry& entry : store.entries) {
      if (entry.month == store.month && seen.insert(entry.address).second) {
        std::fprintf(out, "  %-16s %-24s %zu rows\n", FtnAddressText(entry.address).c_str(),
                     entry.bbsName.c_str(), entry.rows.size());
      }
    }
  }

  std::size_t bad = 0;
  std::error_code error;
  // With the error_code forms, a folder that does not exist ends the loop at once and counts 0,
  // where the plain forms would throw.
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
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(start, end - start);
      // Matches the wording TossCommand logs for a rejected packet; changing it there would leave
      // new rejections out of this list.
      if (line.find(" rejected, ") != std::string::npos) reasons.push_back(line);
      start = end + 1;
    }
  }
  // With 25 reasons, 10 are shown, from index 15 to 24, in log order; with 4, shown is 4 and the
  // loop starts at 0. The bound also keeps the unsigned subtraction from wrapping.
  const std::size_t shown = std::min<std::size_t>(reasons.size(), 10);
  for (std::size_t i = reasons.size() - shown; i < reasons.size(); ++i) {
    std::fprintf(out, "  %s\n", SafeText(reasons[i]).c_str());
  }
  return 0;
}

}  // namespace zq::league
