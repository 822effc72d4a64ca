// SPDX-License-Identifier: GPL-3.0-or-later
// What the contact log's dialog starts from: the callsigns read, when the
// contact began, the dial frequency, and the fresh start after logging.
#include "station/contact_prefill.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "adif_reader.h"
#include "harness/temp_folder.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_ptt_line.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/fake_utc_clock.h"
#include "platform/memory/pixel_surface.h"
#include "rx/read_text.h"
#include "station/contact_log_file.h"
#include "station/station.h"
#include "tx/send_boxes.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr UtcTime kMorning = sys_days{year{2026} / 12 / 16} + hours{7};

TEST(Callsign, PatternTakesCallsAndNotTheWordsAroundThem) {
  for (const char* call : {"G4ABC", "PA3XYZ", "2E0ABC", "3DA0RU", "K1A", "9A1AA", "S52AB", "OH2BH", "PA/G4ABC",
                           "G4ABC/P", "DL1ABC/MM", "PA/G4ABC/P"})
    EXPECT_TRUE(LooksLikeCallsign(call)) << call;
  for (const char* word : {"CQ", "DE", "599", "5NN", "73", "TEST", "JO22AB", "IO91", "G4", "4ABC", "/P", "G4ABC/",
                           "G4ABC/P/QRP/X", "123ABC", "AB12345", "G4ABCDE", ""})
    EXPECT_FALSE(LooksLikeCallsign(word)) << word;
}

TEST(Callsign, LastOneInTheTextThatIsNotTheOwn) {
  EXPECT_EQ(LastCallsignIn(U"CQ CQ DE G4ABC G4ABC K", "PA3XYZ"), "G4ABC");
  EXPECT_EQ(LastCallsignIn(U"G4ABC DE DL1ABC/P 559 PA3XYZ K", "PA3XYZ"), "DL1ABC/P");
  // The own call also when read with a portable part, and in lower case.
  EXPECT_EQ(LastCallsignIn(U"g4abc de pa3xyz/p k", "PA3XYZ"), "G4ABC");
  // A doubtful character splits a word.
  EXPECT_EQ(LastCallsignIn(std::u32string(U"DE G4") + kNoMatchMark + U"BC", "PA3XYZ"), "");
  EXPECT_EQ(LastCallsignIn(U"RRR TNX 73", "PA3XYZ"), "");
}

TEST(ContactPrefill, StartsAtTheFirstTransmissionOrCharacterAndForgetsWhenLogged) {
  ContactPrefill p;
  const auto read = [&p](std::u32string_view text, UtcTime from) {
    for (size_t i = 0; i < text.size(); ++i) p.CharacterRead(text[i], from + seconds{5 * i}, "PA3XYZ");
  };
  EXPECT_FALSE(p.Start().has_value());
  // Blanks and undecided marks of noise start nothing.
  p.CharacterRead(U' ', kMorning, "PA3XYZ");
  p.CharacterRead(kNoMatchMark, kMorning, "PA3XYZ");
  EXPECT_FALSE(p.Start().has_value());

  read(U"DE G4ABC K ", kMorning + minutes{1});
  EXPECT_EQ(p.Start(), kMorning + minutes{1});
  p.TransmitStarted(kMorning + minutes{3});  // later than the first character: the start stays
  EXPECT_EQ(p.Start(), kMorning + minutes{1});
  EXPECT_EQ(p.LastCallsign("PA3XYZ"), "G4ABC");
  // A call still being read counts; the own one does not replace it.
  read(U"PA3XYZ DE OK1A", kMorning + minutes{4});
  EXPECT_EQ(p.LastCallsign("PA3XYZ"), "OK1A");

  p.ContactLogged();
  EXPECT_FALSE(p.Start().has_value());
  EXPECT_EQ(p.LastCallsign("PA3XYZ"), "");
  p.TransmitStarted(kMorning + minutes{9});  // now the transmission comes first
  read(U"G4ABC", kMorning + minutes{10});
  EXPECT_EQ(p.Start(), kMorning + minutes{9});
}

struct NoBoxes final : SendBoxes {
  std::optional<char32_t> TakeFirstCharacter() override { return std::nullopt; }
  void InsertIntoSentBox(char32_t) override {}
  size_t CopyBeaconIntoSendBox() override { return 0; }
  void ClearSendBox() override {}
};

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The station's draft from its own state, and logging through it.
class StationContactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(work.Path());
    std::ofstream(kConfigFileName) << "PA3XYZ NONE NONE";
    clock.now = kMorning;
    station.SetClock(clock);
    station.SetPttLineMaker(rigs);
    ASSERT_TRUE(station.Activate(Speed::Cpm12, DisplaySizes{600, 81, 521, 433}));
  }
  void TearDown() override { std::filesystem::current_path(previous); }
  void UseCat() {
    PttSettings cat;
    cat.method = PttMethod::HamlibCat;
    ASSERT_TRUE(station.ChoosePttMethod(cat));
  }

  test::TempFolder work{"qvr-contact"};
  std::filesystem::path previous;
  FakeUtcClock clock;
  FakePttLineMaker rigs;
  FakeMessageBox messages;
  FakeSoundInput soundIn;
  FakeSoundOutput soundOut;
  FakeSerialLine serial;
  PixelSurface waterfall{600, 81};
  PixelSurface plot{521, 433};
  NoBoxes boxes;
  Station station{StationServices{messages, soundIn, soundOut, serial, waterfall, plot, boxes}};
};

TEST_F(StationContactTest, DraftFromTxOnTheRigsDialAndTheTone) {
  // Nothing sent or read: the contact starts when it is logged.
  clock.Advance(minutes{1});
  ContactDraft idle = station.DraftContact(U"", 144'300'000);
  EXPECT_EQ(idle.contact.start, clock.now);
  EXPECT_EQ(idle.dialHz, 144'300'000u);  // typed, no rig to ask
  EXPECT_FALSE(idle.dialFromRig);

  UseCat();
  rigs.log.dialHz = 432'200'000;
  station.TuneToFrequency(1234.4f);
  const UtcTime txOn = clock.now;
  station.ToggleTransmit();
  clock.Advance(minutes{4});
  station.ToggleTransmit();
  station.ToggleTransmit();  // a second transmission does not move the start
  clock.Advance(seconds{30});

  const ContactDraft d = station.DraftContact(U"", 144'300'000);
  EXPECT_EQ(d.contact.start, txOn);
  EXPECT_EQ(d.contact.end, clock.now);
  EXPECT_EQ(d.contact.ownCall, "PA3XYZ");
  EXPECT_EQ(d.contact.theirCall, "");  // nothing read
  EXPECT_EQ(d.contact.mode, "HELL");
  EXPECT_EQ(d.contact.submode, "SLOWHELL");
  EXPECT_TRUE(d.dialFromRig);
  EXPECT_EQ(d.dialHz, 432'200'000u);
  EXPECT_EQ(d.toneHz, static_cast<uint64_t>(std::lround(station.View().tuning.frequency)));
  EXPECT_EQ(d.contact.frequencyHz, 432'200'000u + d.toneHz);

  // A rig that cannot say gives way to the typed dial; none known, none given.
  rigs.log.dialHz.reset();
  EXPECT_EQ(station.DraftContact(U"", 144'300'000).contact.frequencyHz, 144'300'000u + d.toneHz);
  EXPECT_EQ(station.DraftContact(U"", std::nullopt).contact.frequencyHz, 0u);
}

TEST_F(StationContactTest, SelectedTextGivesTheirCall) {
  const struct {
    std::u32string selected;
    const char* call;
  } cases[] = {
      {U"  g4abc \n", "G4ABC"},
      {U"PA3XYZ DE DL1ABC/P K", "DL1ABC/P"},  // the selection's last call other than the own
      {U" strange ", "STRANGE"},              // no call in it: taken as it is
  };
  for (const auto& c : cases) EXPECT_EQ(station.DraftContact(c.selected, std::nullopt).contact.theirCall, c.call);
}

TEST_F(StationContactTest, LoggingWritesTellsAndStartsAfresh) {
  std::string told;
  station.SetContactLoggedListener(
      [&](const LoggedContact& c, std::string_view record) { told = c.theirCall + "|" + std::string(record); });
  station.ToggleTransmit();
  const UtcTime txOn = clock.now;
  clock.Advance(minutes{5});
  LoggedContact contact = station.DraftContact(U"G4ABC", 144'300'000).contact;

  // A place that cannot be written: the reason, nobody told, the draft kept.
  std::ofstream(work / "blocker") << "x";
  const std::string reason = station.LogContact(contact, (work / "blocker").string(), "1.2.0");
  EXPECT_NE(reason.find("Cannot log the contact"), std::string::npos);
  EXPECT_NE(reason.find((work / "blocker").string()), std::string::npos) << reason;
  EXPECT_EQ(told, "");
  EXPECT_EQ(station.DraftContact(U"", std::nullopt).contact.start, txOn);

  const std::filesystem::path folder = work / "log";
  ASSERT_EQ(station.LogContact(contact, folder.string(), "1.2.0"), "");
  const std::string text = Contents(folder / kContactLogFileName);
  const test::AdifFile file = test::ReadAdif(text);
  ASSERT_EQ(file.records.size(), 1u);
  EXPECT_EQ(file.records[0].at("CALL"), "G4ABC");
  EXPECT_EQ(file.records[0].at("STATION_CALLSIGN"), "PA3XYZ");
  EXPECT_EQ(file.header->at("PROGRAMVERSION"), "1.2.0");
  // Told with the record as written, which ends the file.
  ASSERT_EQ(told.substr(0, 6), "G4ABC|");
  EXPECT_EQ(text.substr(text.size() - (told.size() - 6)), told.substr(6));
  EXPECT_EQ(told.substr(told.size() - 6), "<EOR>\n");

  clock.Advance(minutes{1});
  EXPECT_EQ(station.DraftContact(U"", std::nullopt).contact.start, clock.now);
}

}  // namespace
}  // namespace qvr
