// SPDX-License-Identifier: GPL-3.0-or-later
// The contact log: the ADIF record of a contact, the log file it is appended
// to, read back by a reader of the format of its own, and appends that fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "adif_reader.h"
#include "harness/temp_folder.h"
#include "station/adif_record.h"
#include "station/contact_log_file.h"

namespace qvr {
namespace {

using namespace std::chrono;

// Both times have an hour, minute or second below ten, so a formatter that drops leading zeros is
// caught: 07:02:05 must come out as 070205 and 00:01:09 as 000109.
constexpr UtcTime kStart = sys_days{year{2026} / 12 / 16} + hours{7} + minutes{2} + seconds{5};
constexpr UtcTime kEnd = sys_days{year{2026} / 12 / 17} + minutes{1} + seconds{9};

// A contact with no field left empty, which AdifProblem accepts. Each test changes a copy of its
// own, so a failure points at the field changed. The two reports differ so that a swap of sent and
// received shows.
LoggedContact Contact() {
  LoggedContact c;
  c.start = kStart;
  c.end = kEnd;  // across midnight: the dates differ
  c.theirCall = "G4ABC/P";
  c.theirGrid = "IO91";
  c.ownCall = "PA3XYZ";
  c.reportSent = "559";
  c.reportReceived = "449";
  c.frequencyHz = 144'301'000;
  c.mode = kHellMode;
  c.submode = kSlowHellSubmode;
  c.comment = "AS via KLM1234";
  return c;
}

// Binary mode keeps each byte as it is on disk, which the before and after comparisons rely on. A
// file that cannot be opened gives an empty string, not an error.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(AdifRecord, HoldsEveryFieldOfTheContact) {
  // Compared as raw text because the reader ignores what lies between fields: only this test pins
  // the order of the fields, the single blanks between them and the newline at the end. The
  // numbers count the bytes of the value, so "AS via KLM1234" has 14.
  EXPECT_EQ(AdifRecord(Contact()),
            "<CALL:7>G4ABC/P <QSO_DATE:8>20261216 <TIME_ON:6>070205 <QSO_DATE_OFF:8>20261217 <TIME_OFF:6>000109 "
            "<BAND:2>2m <FREQ:7>144.301 <MODE:4>HELL <SUBMODE:8>SLOWHELL <RST_SENT:3>559 <RST_RCVD:3>449 "
            "<STATION_CALLSIGN:6>PA3XYZ <GRIDSQUARE:4>IO91 <COMMENT:14>AS via KLM1234 <EOR>\n");
}

TEST(AdifRecord, LeavesOutEmptyFieldsAndABandItCannotName) {
  LoggedContact c = Contact();
  c.theirGrid.clear();
  c.reportSent.clear();
  c.reportReceived.clear();
  c.comment.clear();
  c.frequencyHz = 0;  // unknown: no band, no frequency
  // A bare record starts with '<', so the reader takes it as a file without a header.
  const test::AdifFile unknown = test::ReadAdif(AdifRecord(c));
  ASSERT_EQ(unknown.records.size(), 1u);
  // Counting names tells a field left out from one written with length 0, which the reader would
  // keep as an empty value.
  for (const char* gone : {"GRIDSQUARE", "RST_SENT", "RST_RCVD", "COMMENT", "BAND", "FREQ"})
    EXPECT_EQ(unknown.records[0].count(gone), 0u) << gone;

  c.frequencyHz = 148'000'001;  // just above the 2 m band
  const test::AdifFile outside = test::ReadAdif(AdifRecord(c));
  // The band and the frequency are decided apart: a frequency in no band loses BAND but keeps
  // FREQ, exact to the last hertz.
  EXPECT_EQ(outside.records[0].count("BAND"), 0u);
  EXPECT_EQ(outside.records[0].at("FREQ"), "148.000001");
}

// The rows sit on band edges and just past them: 148'000'000 Hz still is 2m, and 143'999'999 Hz is
// in no band. Megahertz keep at least three decimals and up to six, with further zeros at the end
// dropped: 144'000'000 gives 144.000, 432'201'500 gives 432.2015.
TEST(AdifRecord, BandsAndMegahertzByTheTable) {
  const struct {
    // The largest rows, such as 250'000'000'001, do not fit in 32 bits.
    uint64_t hz;
    const char* band;  // nullptr: none
    const char* mhz;
  } cases[] = {
      {135'700, "2190m", "0.1357"},         {2'000'001, nullptr, "2.000001"},
      {50'200'000, "6m", "50.200"},         {70'200'000, "4m", "70.200"},
      {143'999'999, nullptr, "143.999999"}, {144'000'000, "2m", "144.000"},
      {148'000'000, "2m", "148.000"},       {222'100'000, "1.25m", "222.100"},
      {432'201'500, "70cm", "432.2015"},    {1'296'200'000, "23cm", "1296.200"},
      {10'368'100'000, "3cm", "10368.100"}, {250'000'000'001, nullptr, "250000.000001"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> band = AdifBandFor(c.hz);
    EXPECT_EQ(band.has_value(), c.band != nullptr) << c.hz;
    // EXPECT_EQ above does not stop the test, so both sides are checked again here: an unexpected
    // band must not be compared with a null pointer.
    if (band && c.band) {
      EXPECT_EQ(*band, c.band) << c.hz;
    }
    EXPECT_EQ(AdifMegahertz(c.hz), c.mhz);
  }
  EXPECT_FALSE(AdifBandFor(0).has_value());
}

// An empty answer means the contact can be written; otherwise the text has to name the field at
// fault. Two values are split into adjacent literals because a hex escape takes in every hex digit
// after it: "\x84" followed directly by "BC" would be read as one longer escape.
TEST(AdifRecord, RefusesWhatTheFormatCannotHold) {
  EXPECT_EQ(AdifProblem(Contact()), "");
  const struct {
    // A pointer to member lets each row pick the field it spoils.
    std::string LoggedContact::*field;
    std::string value;
    const char* named;
  } cases[] = {
      {&LoggedContact::theirCall, "", "their call is empty"},
      {&LoggedContact::ownCall, "", "own callsign is not set"},
      {&LoggedContact::theirCall,
       "G4\xC3\x84"
       "BC",
       "their call holds"},
      {&LoggedContact::comment, "tnx f\xC3\xBCr QSO", "the comment holds"},
      {&LoggedContact::comment, "two\nlines", "the comment holds"},
      {&LoggedContact::theirGrid, "IO91\t", "their locator holds"},
      {&LoggedContact::reportSent,
       "5\x7F"
       "9",
       "the report sent holds"},
  };
  for (const auto& c : cases) {
    // Made anew in each round, so that one row's bad value does not carry over into the next.
    LoggedContact contact = Contact();
    contact.*c.field = c.value;
    EXPECT_NE(AdifProblem(contact).find(c.named), std::string::npos) << AdifProblem(contact);
  }
}

class ContactLogFileTest : public ::testing::Test {
 protected:
  // Must stay declared above the log's path, which is built from it: members are initialised in
  // the order of declaration.
  test::TempFolder folder{"qvr-adif"};
  std::filesystem::path log = folder / "log/QuillonVR" / kContactLogFileName;  // folders made on the way
  std::string header = AdifHeader(kStart, "1.2.0");
};

TEST_F(ContactLogFileTest, HeaderOnceThenRecordsReadBackByAnotherReader) {
  ASSERT_EQ(AppendContactRecord(log, header, AdifRecord(Contact())), "");
  LoggedContact second = Contact();
  second.theirCall = "DL1ABC";
  second.frequencyHz = 432'100'900;
  // The header passed here differs in time and version from the first one, so the check below on
  // 1.2.0 and 070205 shows that an existing log keeps its own and gets no second.
  ASSERT_EQ(AppendContactRecord(log, AdifHeader(kEnd, "9.9.9"), AdifRecord(second)), "");

  const std::string text = Contents(log);
  ASSERT_NE(text.front(), '<');  // the header starts with text, as the format wants
  const test::AdifFile file = test::ReadAdif(text);
  ASSERT_TRUE(file.header.has_value());
  EXPECT_EQ(*file.header, (test::AdifFile::Fields{{"ADIF_VER", "3.1.0"},
                                                  {"PROGRAMID", "QuillonVR"},
                                                  {"PROGRAMVERSION", "1.2.0"},
                                                  {"CREATED_TIMESTAMP", "20261216 070205"}}));
  ASSERT_EQ(file.records.size(), 2u);
  const test::AdifFile::Fields& first = file.records[0];
  // Comparing the whole map also catches a field too many, which looking up single names would
  // miss.
  EXPECT_EQ(first, (test::AdifFile::Fields{{"CALL", "G4ABC/P"},
                                           {"QSO_DATE", "20261216"},
                                           {"TIME_ON", "070205"},
                                           {"QSO_DATE_OFF", "20261217"},
                                           {"TIME_OFF", "000109"},
                                           {"BAND", "2m"},
                                           {"FREQ", "144.301"},
                                           {"MODE", "HELL"},
                                           {"SUBMODE", "SLOWHELL"},
                                           {"RST_SENT", "559"},
                                           {"RST_RCVD", "449"},
                                           {"STATION_CALLSIGN", "PA3XYZ"},
                                           {"GRIDSQUARE", "IO91"},
                                           {"COMMENT", "AS via KLM1234"}}));
  EXPECT_EQ(file.records[1].at("CALL"), "DL1ABC");
  EXPECT_EQ(file.records[1].at("BAND"), "70cm");
  EXPECT_EQ(file.records[1].at("FREQ"), "432.1009");
}

// A write that fails part way, however it fails, leaves the log as it was.
TEST_F(ContactLogFileTest, AFailedAppendLeavesTheLogAsItWas) {
  ASSERT_EQ(AppendContactRecord(log, header, AdifRecord(Contact())), "");
  const std::string before = Contents(log);
  const struct {
    const char* name;
    FileWrite write;
    const char* reason;
  } cases[] = {
      {"half, then no space",
       [calls = 0](int fd, const void* bytes, size_t size) mutable -> ssize_t {
         // The first call really puts half of the bytes into the file and reports the short count;
         // the call for the rest then fails. The log can only match its earlier contents if that
         // half is taken out again.
         if (calls++ == 0) return ::write(fd, bytes, size / 2);
         errno = ENOSPC;
         return -1;
       },
       "No space left on device"},
      {"a write that takes nothing", [](int, const void*, size_t) -> ssize_t { return 0; }, "No space left on device"},
      {"an input/output error",
       [](int, const void*, size_t) -> ssize_t {
         errno = EIO;
         return -1;
       },
       "Input/output error"},
  };
  for (const auto& c : cases) {
    const std::string reason = AppendContactRecord(log, header, AdifRecord(Contact()), c.write);
    // The reason has to give both the log's path and the system's text for the error. A write that
    // returns 0 sets no errno here, yet must be reported as a full disk.
    EXPECT_NE(reason.find(log.string()), std::string::npos) << c.name << ": " << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(Contents(log), before) << c.name;
  }
  // And the next append goes on from there.
  ASSERT_EQ(AppendContactRecord(log, header, AdifRecord(Contact())), "");
  // The first record and the last one; the three failed appends between them add none.
  EXPECT_EQ(test::ReadAdif(Contents(log)).records.size(), 2u);
}

// A crash in the middle of an earlier write (or a power cut, which can leave
// zeros) leaves a tail that would swallow the next record; it is cut off.
TEST_F(ContactLogFileTest, ATornTailIsCutBeforeTheNextRecord) {
  // The first tail promises 6 bytes but holds 4. Left in place, it would take the "<C" of the next
  // record as the rest of its value, and the call would read back as "DL1A<C".
  for (const std::string& torn : {std::string("<CALL:6>DL1A"), std::string(40, '\0')}) {
    std::filesystem::remove(log);
    ASSERT_EQ(AppendContactRecord(log, header, AdifRecord(Contact())), "");
    // The temporary stream closes at the end of this statement, so the tail is on disk before the
    // next append looks at the file.
    std::ofstream(log, std::ios::app | std::ios::binary) << torn;
    LoggedContact next = Contact();
    next.theirCall = "OK1XYZ";
    ASSERT_EQ(AppendContactRecord(log, header, AdifRecord(next)), "");
    const test::AdifFile file = test::ReadAdif(Contents(log));
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[1].at("CALL"), "OK1XYZ");
    // Both records come from contacts with the same fields filled, so a differing count means that
    // some were lost or came in from the tail.
    EXPECT_EQ(file.records[1].size(), file.records[0].size());
  }
}

TEST_F(ContactLogFileTest, RefusesAPlaceItCannotWriteAndAFileThatIsNoLog) {
  // A file where the folder should be: no root rights help against that.
  std::ofstream(folder / "blocker") << "x";
  const std::filesystem::path blocked = folder / "blocker" / kContactLogFileName;
  const std::string reason = AppendContactRecord(blocked, header, AdifRecord(Contact()));
  EXPECT_NE(reason.find((folder / "blocker").string()), std::string::npos) << reason;
  EXPECT_NE(reason.find("Not a directory"), std::string::npos) << reason;

  // Made by hand because a stream creates the file but not the folders above it.
  std::filesystem::create_directories(log.parent_path());
  std::ofstream(log) << "shopping list: milk, bread";
  EXPECT_NE(AppendContactRecord(log, header, AdifRecord(Contact())).find("does not end with an ADIF record"),
            std::string::npos);
  // Cutting a torn tail must not go as far as emptying a file that holds no record at all: such a
  // file is refused and keeps its contents.
  EXPECT_EQ(Contents(log), "shopping list: milk, bread");
}

}  // namespace
}  // namespace qvr
