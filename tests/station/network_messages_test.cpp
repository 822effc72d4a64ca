// SPDX-License-Identifier: GPL-3.0-or-later
// The network messages on the station's side: which commands are taken,
// when a Status goes out, what a Replay sends, and how read lines become
// Decode reports. The bytes on the wire are checked against the message
// description by tests/platform/udp_messages_listener.py.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_udp_socket.h"
#include "station/network_messenger.h"
#include "station/network_reports.h"

namespace qvr {
namespace {

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;

// Datagrams as a server writes them, built by hand: big-endian words and
// length-prefixed UTF-8.
void Word(Bytes& b, uint32_t v) {
  // Most significant byte first, with shifts of 24, 16, 8 and 0, so 0xadbccbda goes out as ad bc
  // cb da. The counter must be signed: it reaches -8 to end the loop.
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}
// The prefix counts bytes, not characters, so a UTF-8 letter of two bytes adds two to it.
void Text(Bytes& b, const std::string& s) {
  Word(b, static_cast<uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// Lays out magic at bytes 0 to 3, schema at 4 to 7, type at 8 to 11, the id's length at 12 to 15
// and the id from 16 on. The offsets used further down rest on this order. The defaults are values
// the parser takes, so a test can spoil one field and leave the others right.
Bytes Message(uint32_t type, const std::string& id = "QuillonVR", uint32_t schema = 3, uint32_t magic = 0xadbccbda) {
  Bytes b;
  Word(b, magic);
  Word(b, schema);
  Word(b, type);
  Text(b, id);
  return b;
}
Bytes HaltTx(bool autoOnly = false) {
  Bytes b = Message(8);
  b.push_back(autoOnly ? 1 : 0);
  return b;
}
Bytes FreeText(const std::string& text, bool send) {
  Bytes b = Message(9);
  Text(b, text);
  b.push_back(send ? 1 : 0);
  return b;
}

// Reads the third header word. Each byte is widened before its shift, since a byte of 128 or more
// shifted by 24 as an int would run into the sign bit. A datagram under 12 bytes makes at() throw,
// which fails the test instead of reading past the end.
uint32_t TypeOf(const Bytes& datagram) {
  return (uint32_t{datagram.at(8)} << 24) | (uint32_t{datagram.at(9)} << 16) | (uint32_t{datagram.at(10)} << 8) |
         datagram.at(11);
}
// Reads just the low half of the schema word at bytes 4 to 7, which is enough for values up to
// 65535.
uint32_t SchemaOf(const Bytes& datagram) { return (uint32_t{datagram.at(6)} << 8) | datagram.at(7); }

TEST(NetworkCommands, AcceptsOurCommandsAndNothingElse) {
  const auto halt = ParseNetworkCommand(HaltTx(true));
  // The optional is tested before it is dereferenced, and ASSERT leaves the test here, so the
  // std::get below never meets an empty or different command.
  ASSERT_TRUE(halt && std::holds_alternative<HaltTxCommand>(*halt));
  EXPECT_TRUE(std::get<HaltTxCommand>(*halt).autoTxOnly);
  const auto text = ParseNetworkCommand(FreeText("TNX QSO", true));
  ASSERT_TRUE(text && std::holds_alternative<FreeTextCommand>(*text));
  EXPECT_EQ(std::get<FreeTextCommand>(*text).text, "TNX QSO");
  EXPECT_TRUE(std::get<FreeTextCommand>(*text).send);
  EXPECT_TRUE(ParseNetworkCommand(Message(7)));  // Replay

  Bytes nullText = Message(9);
  // A length of 0xffffffff stands for a null string and no text bytes follow it. The parser has to
  // take it as empty text, not as a length that runs past the end; the next byte is already the
  // send flag.
  Word(nullText, 0xffffffffu);
  nullText.push_back(0);
  const auto cleared = ParseNetworkCommand(nullText);
  ASSERT_TRUE(cleared && std::holds_alternative<FreeTextCommand>(*cleared));
  EXPECT_EQ(std::get<FreeTextCommand>(*cleared).text, "");

  Bytes haltTooLongId = Message(8);
  // Byte 15 is the low byte of the id's length, so the length becomes 200 while only the 9 bytes
  // of the id follow.
  haltTooLongId[15] = 200;  // the id's length runs past the end
  // The rows built by a lambda are complete halt commands with their flag byte, so the one altered
  // header field is the sole reason to refuse them.
  const struct {
    const char* what;
    Bytes datagram;
  } ignored[] = {
      {"empty", {}},
      {"another program's id",
       [] {
         Bytes b = Message(8, "WSJT-X");
         b.push_back(0);
         return b;
       }()},
      {"wrong magic",
       [] {
         Bytes b = Message(8, "QuillonVR", 3, 0xadbccbdb);
         b.push_back(0);
         return b;
       }()},
      {"schema 1",
       [] {
         Bytes b = Message(8, "QuillonVR", 1);
         b.push_back(0);
         return b;
       }()},
      {"schema 4",
       [] {
         Bytes b = Message(8, "QuillonVR", 4);
         b.push_back(0);
         return b;
       }()},
      {"id longer than the datagram", haltTooLongId},
      {"Close", Message(6)},
      {"Reply", Message(4)},
      {"Clear", Message(3)},
      {"unknown type", Message(4000)},
  };
  for (const auto& [what, datagram] : ignored) EXPECT_FALSE(ParseNetworkCommand(datagram)) << what;

  // Cut anywhere, a command is no command.
  const Bytes whole = FreeText("CQ", false);
  // The whole command has 12 + 4 + 9 + 4 + 2 + 1 = 32 bytes, so lengths 0 to 31 are tried. At 31
  // only the send flag is absent, and that must be refused too.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(ParseNetworkCommand(std::span(whole).first(length))) << length << " bytes";
  }
}

class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handlers only record what they get, so a test can tell which commands came through and
    // how often.
    messenger.SetCommands({[this] { ++halts; }, [this](const FreeTextCommand& c) { texts.push_back(c.text); }});
    std::string error;
    ASSERT_TRUE(messenger.Start(UdpTarget{}, error));
  }
  std::vector<uint32_t> SentTypes() const {
    std::vector<uint32_t> types;
    for (const Bytes& d : socket.sent) types.push_back(TypeOf(d));
    return types;
  }

  FakeUdpSocket socket;
  // Declared after the socket because it is built on it: members are made in the order written and
  // destroyed in reverse.
  NetworkMessenger messenger{socket, "1.0", ""};
  int halts = 0;
  std::vector<std::string> texts;
};

TEST_F(MessengerTest, SendsStatusOnChangeAndWithEachHeartbeat) {
  EXPECT_EQ(socket.opened.at(0), UdpTarget{});
  StationStatus status;
  status.ownCall = "KORVA";
  messenger.StatusIs(status);
  messenger.StatusIs(status);
  status.transmitting = true;
  messenger.StatusIs(status);
  messenger.Heartbeat();
  // The second StatusIs brings the same values and adds nothing; the changed transmitting flag
  // adds the second 1. Heartbeat then sends its own type 0 and repeats the Status although nothing
  // changed.
  EXPECT_EQ(SentTypes(), (std::vector<uint32_t>{0, 1, 1, 0, 1}));
  messenger.Stop();
  messenger.Heartbeat();
  EXPECT_EQ(SentTypes().back(), 6u) << "a Close at the end, nothing after";
  EXPECT_FALSE(socket.IsOpen());
}

TEST_F(MessengerTest, ReplaysTheNewestDecodesAsOldThenTheStatus) {
  messenger.StatusIs({});
  for (size_t i = 0; i < NetworkMessenger::kKeptDecodes + 5; ++i) {
    messenger.LineRead({.text = "LINE " + std::to_string(i)});
  }
  // Forgets what went out while the lines were read, so that the count below covers the replay
  // alone.
  socket.sent.clear();
  socket.incoming.push_back(Message(7));
  messenger.DatagramsWaiting();
  ASSERT_EQ(socket.sent.size(), NetworkMessenger::kKeptDecodes + 1);
  const Bytes& first = socket.sent.front();
  EXPECT_EQ(TypeOf(first), 2u);
  const size_t newFlag = 12 + 4 + 9;  // after the header and the id
  EXPECT_EQ(first.at(newFlag), 0) << "a replayed decode is not new";
  // The text is followed by two one-byte fields at the very end, so its 6 bytes stop 2 before the
  // end of the datagram.
  const std::string firstText(first.end() - 2 - 6, first.end() - 2);
  EXPECT_EQ(firstText, "LINE 5") << "the oldest ones are gone";
  EXPECT_EQ(TypeOf(socket.sent.back()), 1u);
}

TEST_F(MessengerTest, HandsOverCommandsAndFollowsAServerOnALowerSchema) {
  // Two of the four are for us. The lone byte and the foreign id stand before good commands, so a
  // refused datagram must not stop the reading of those behind it.
  socket.incoming = {{0xad}, FreeText("TNX", false), Message(8, "JTAlert"), HaltTx()};
  messenger.DatagramsWaiting();
  EXPECT_EQ(halts, 1);
  EXPECT_EQ(texts, (std::vector<std::string>{"TNX"}));

  // The server's heartbeat names schema 2 in its header and again as the word after the id.
  Bytes heartbeat = Message(0, "QuillonVR", 2);
  Word(heartbeat, 2);
  socket.incoming.push_back(heartbeat);
  messenger.DatagramsWaiting();
  // The schema shows only in a datagram made after the server was heard, so one more has to be
  // sent.
  messenger.Heartbeat();
  EXPECT_EQ(SchemaOf(socket.sent.back()), 2u);
}

TEST(Messenger, SendsNothingWhenTheSocketCannotOpen) {
  FakeUdpSocket socket;
  socket.failOpen = true;
  NetworkMessenger messenger(socket, "1.0", "");
  std::string error;
  EXPECT_FALSE(messenger.Start(UdpTarget{"239.255.0.1", 2237, 1}, error));
  EXPECT_FALSE(error.empty());
  // Callers need not check whether Start succeeded: status and lines are taken quietly and nothing
  // reaches the socket.
  messenger.StatusIs({});
  messenger.LineRead({});
  EXPECT_TRUE(socket.sent.empty());
  EXPECT_EQ(messenger.Descriptor(), -1);
}

constexpr UtcTime kNoon = sys_days{year{2026} / 12 / 16} + hours{12};

// The default confidence of 0.9 counts as sure; the cases below pass 0.3 to get a doubtful
// character.
ReadCharacter Char(char32_t c, float confidence = 0.9f) { return {c, confidence, 0, 700}; }

TEST(ReadTextReporter, ReportsEachLineOnceTrimmedAndFlagged) {
  ReadTextLog log;
  ReadTextReporter reporter;
  log.LineRead(TextLine{0, 0, 10, {Char(U' '), Char(U'C'), Char(U'Q'), Char(U' ')}}, kNoon, kNoon);
  log.LineRead(TextLine{1, 10, 20, {Char(U' '), Char(U' ')}}, kNoon + seconds{60}, kNoon);
  // The loudest value since the last report counts, not the latest. 100 is 40 dB and gives 13
  // after the bandwidth step; the closing 20 is 26 dB and would give about -1.
  reporter.SignalHeard(10.0f);
  reporter.SignalHeard(100.0f);
  reporter.SignalHeard(20.0f);
  const std::vector<ReadLineReport> first = reporter.NewLines(log, Speed::Cpm3, 1012.4f);
  ASSERT_EQ(first.size(), 1u) << "a line of spaces alone is no decode";
  EXPECT_EQ(first[0].text, "CQ");
  EXPECT_EQ(first[0].heard, kNoon);
  EXPECT_EQ(first[0].offsetHz, 1012u);
  EXPECT_FALSE(first[0].lowConfidence);
  // 40 dB over the noise in a pixel of 2048 samples (5.38 Hz): 13 dB in 2500 Hz.
  EXPECT_EQ(first[0].snrDb, 13);
  // The log still holds both lines, so the reporter itself has to remember how far it has
  // reported.
  EXPECT_TRUE(reporter.NewLines(log, Speed::Cpm3, 1000.0f).empty());

  // One doubtful character marks the whole line: either a low confidence, or the no-match mark
  // even at 0.9.
  const struct {
    std::vector<ReadCharacter> characters;
    bool low;
  } cases[] = {
      {{Char(U'D'), Char(U'E', 0.3f)}, true},
      {{Char(U'D'), Char(kNoMatchMark, 0.9f)}, true},
      {{Char(U'D'), Char(U'E')}, false},
  };
  for (const auto& c : cases) {
    // All three lines carry the number 2 and each must still be reported, so the line number
    // cannot be what tells new from old.
    log.LineRead(TextLine{2, 20, 30, c.characters}, kNoon, kNoon);
    const std::vector<ReadLineReport> next = reporter.NewLines(log, Speed::Cpm3, 1000.0f);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].lowConfidence, c.low) << next[0].text;
    // -60 is the value without any signal. It also shows that the earlier peak of 100 was dropped
    // once it had been reported.
    EXPECT_EQ(next[0].snrDb, -60) << "nothing heard since the last line";
  }
}

TEST(StationStatus, SaysWhatTheWindowShows) {
  StationView view;
  // The button names what a press would do, so a button showing off means that sending is switched
  // on.
  view.txButtonShowsOff = true;
  view.transmitting = false;  // switched on, not keyed yet
  view.receiver = ReceiverKind::Tracking;
  view.receiveStepsRunning = true;
  // Rounded to the nearest hertz, giving 1500 where cutting off would give 1499. Receive and
  // transmit offset both come from this one tuning.
  view.tuning.frequency = 1499.6f;
  StationSettings settings;
  settings.callsign = "KORVA";
  const StationStatus s = StatusOf(view, settings, "CQ CQ");
  EXPECT_TRUE(s.txEnabled);
  EXPECT_FALSE(s.transmitting);
  EXPECT_TRUE(s.decoding);
  EXPECT_EQ(s.rxOffsetHz, 1500u);
  EXPECT_EQ(s.txOffsetHz, 1500u);
  EXPECT_EQ(s.ownCall, "KORVA");
  EXPECT_EQ(s.txMessage, "CQ CQ");
  // The receive steps are still marked as running, so decoding depends on the kind of receiver as
  // well.
  view.receiver = ReceiverKind::PeakScan;
  EXPECT_FALSE(StatusOf(view, settings, "").decoding) << "the peak scan reads no text";
}

}  // namespace
}  // namespace qvr
