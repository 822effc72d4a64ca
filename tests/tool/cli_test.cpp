// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/display_tables.h"
#include "tool/hell_encoder.h"
#include "tool_test_files.h"
#include "tx/cw_id.h"

namespace qvr {
namespace {

// Tests the command-line tool from outside: a test passes a line of arguments through the shell,
// then checks the exit status, the captured output and error text, and the files written. The
// fixture's scratch folder holds the inputs, the results and the two capture files, so each run
// overwrites the text of the run before, and its result is copied into a ToolRun first. Encoded
// sound is compared with a second run or with samples built directly from the encoder, and
// pictures by the size in their header.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error, so two missing files would compare equal; check the run's status before comparing
// contents.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CliTest : public ::testing::Test {
 protected:
  // Runs the built program with `args` (already quoted as needed).
  ToolRun Tool(const std::string& args) const {
    // The shell parses `args`, so spaces split words and '' passes an empty one. Standard input is
    // /dev/null, which means a run that tries to read it gets end of file instead of waiting.
    const std::string command = std::string("'") + QVR_TOOL_PATH + "' " + args + " >'" + (dir / "out").string() +
                                "' 2>'" + (dir / "err").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, hence the macros. -1 stands for a
    // shell that did not exit normally and matches no status expected here.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
  }
  // Quoted for the command line only; to open the same file from the test, use `dir / name`. A
  // name must not contain a single quote, which would end the quoting.
  std::string Path(const std::string& name) const { return "'" + (dir / name).string() + "'"; }

  // Tool() keeps its captures here as "out" and "err", so a test must not use those names for
  // files of its own.
  test::TempFolder dir = test::ScratchFolder();
};

// PNG width and height from the header.
std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& path) {
  const std::string bytes = Slurp(path);
  // The eight signature bytes, then the first chunk's length and type, put the width at byte 16
  // and the height at 20, so 24 bytes are needed before indexing. {0, 0} equals no expected size,
  // which makes a missing or foreign file fail the comparison.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    // Without the cast a signed char of 0x80 or more would be sign-extended and overwrite the
    // higher bytes. Bytes 00 00 02 00 give 512.
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST_F(CliTest, EncodeThenDecodeWritesBothPictures) {
  ToolRun r = Tool("encode --speed 12 --frequency 1000 --callsign PA3XYZ CQ CQ -o " + Path("a.wav"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::ofstream(dir / "text.txt") << "CQ CQ\n";
  // This run leaves out speed and frequency, so equal files also pin the defaults to 12 and 1000.
  // They show too that the text file's final newline adds no sound.
  r = Tool("encode --callsign=PA3XYZ --file " + Path("text.txt") + " -o " + Path("b.wav"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(dir / "a.wav"), Slurp(dir / "b.wav"));

  r = Tool("decode --speed 12 --column 187 --sensitivity 30 --threshold 5 " + Path("a.wav") + " --waterfall " +
           Path("w.png") + " --plot " + Path("p.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The length comes from the file because the identification adds to the text. Adding 4095 before
  // dividing rounds up: 4096 samples make one row, 4097 make two.
  const auto samples = AudioReader((dir / "a.wav").string()).SourceFrames();
  // One row per slot, the last one completed with silence.
  EXPECT_EQ(PngSize(dir / "w.png"), std::make_pair(512u, static_cast<uint32_t>((samples + 4095) / 4096)));
  // 56 rows are a single text line: at 12 char/min a line lasts 7280 frames of 256 samples, about
  // 169 s, and this recording ends sooner.
  EXPECT_EQ(PngSize(dir / "p.png"), std::make_pair(521u, 56u));
}

TEST_F(CliTest, HelpForEachCommand) {
  for (const std::string command : {"encode", "decode"}) {
    const ToolRun r = Tool(command + " --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: quillonvr-tool " + command), std::string::npos) << r.out;
  }
  EXPECT_EQ(Tool("--help").status, 0);
}

// Status 2 marks a mistake in the command line, 1 a file that cannot be used.
TEST_F(CliTest, BadInputsAndOptionsFailWithAMessage) {
  test::WriteWav(dir / "good.wav", std::vector<int16_t>(20000, 100));
  {
    // The header still promises all 20000 samples.
    const std::string whole = Slurp(dir / "good.wav");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool opens it.
    std::ofstream(dir / "cut.wav", std::ios::binary) << whole.substr(0, whole.size() / 2);
  }
  std::ofstream(dir / "notes.wav") << "this is not a sound file, only some text\n";
  test::WriteWav(dir / "empty.wav", {});
  std::filesystem::create_directory(dir / "folder");
  // Added to decode cases so that they do not stop at "nothing to write" before reaching the error
  // they are about.
  const std::string pictures = " --plot " + Path("p.png");
  std::string thirteen;  // "Ä" 13 times: 13 characters, 26 bytes
  for (int i = 0; i < 13; ++i) thirteen += "\xC3\x84";
  struct Case {
    std::string args;
    int status;
    // Any part of the error text; the full text may also hold the scratch folder's path.
    std::string message;
  };
  const Case cases[] = {
      {"decode " + Path("cut.wav") + pictures, 1, "truncated"},
      {"decode " + Path("notes.wav") + pictures, 1, "not a readable sound file"},
      {"decode " + Path("missing.wav") + pictures, 1, "No such file"},
      {"decode --speed 5 " + Path("good.wav") + pictures, 2, "--speed"},
      {"decode --sensitivity 0 " + Path("good.wav") + pictures, 2, "--sensitivity"},
      {"decode --column 512 --speed 12 " + Path("good.wav") + pictures, 2, "--column"},
      {"decode --tune 1000 --column 3 " + Path("good.wav") + pictures, 2, "either --tune or --column"},
      {"decode --threads 0 " + Path("good.wav") + pictures, 2, "--threads"},
      {"decode --track --capture 250 " + Path("good.wav") + pictures, 2,
       "--capture: '250' is not a number from 300 to 1000"},
      {"decode --track --capture 1001 " + Path("good.wav") + pictures, 2, "--capture"},
      {"decode " + Path("good.wav"), 2, "nothing to write"},
      {"decode --json " + Path("good.wav") + pictures, 2, "--json is the form of --text: give both"},
      // A recording without samples: the message names it, not a picture.
      {"decode " + Path("empty.wav") + " --waterfall " + Path("w.png") + pictures, 1,
       "empty.wav: nothing to draw (no sound was read)"},
      {"decode " + Path("empty.wav") + pictures, 1, "empty.wav: nothing to draw (no sound was read)"},
      {"encode --file " + Path("folder") + " -o " + Path("x.wav"), 1, "folder: cannot read: Is a directory"},
      {"encode --file " + Path("missing.txt") + " -o " + Path("x.wav"), 1,
       "missing.txt: cannot open: No such file or directory"},
      {"decode --bogus " + Path("good.wav") + pictures, 2, "unknown option '--bogus'"},
      {"encode --frequency 6000 HI -o " + Path("x.wav"), 2, "--frequency"},
      // Frequencies: open at both ends, the whole word a finite number.
      {"encode --frequency 0 HI -o " + Path("x.wav"), 2,
       "--frequency: '0' is not a frequency above 0 and below 5512.5 Hz"},
      {"decode --tune 5512.5 " + Path("good.wav") + pictures, 2,
       "--tune: '5512.5' is not a frequency above 0 and below 5512.5 Hz"},
      {"encode --frequency 1000Hz HI -o " + Path("x.wav"), 2, "'1000Hz' is not a frequency"},
      {"encode --frequency nan HI -o " + Path("x.wav"), 2, "'nan' is not a frequency"},
      {"simulate --snr 61 " + Path("good.wav") + " " + Path("x.wav"), 2, "--snr: '61' is not a number from -60 to 60"},
      {"simulate --snr '' " + Path("good.wav") + " " + Path("x.wav"), 2, "--snr: '' is not a number from -60 to 60"},
      {"simulate --pass 150 " + Path("good.wav") + " " + Path("x.wav"), 2, "--pass needs SWING:RATE"},
      {"simulate --reflection 0 " + Path("good.wav") + " " + Path("x.wav"), 2, "--reflection"},
      // The sender's clock error: within 1 % either way, the whole word a number.
      {"simulate --ppm 10000.5 " + Path("good.wav") + " " + Path("x.wav"), 2,
       "--ppm: '10000.5' is not a number from -10000 to 10000"},
      {"simulate --ppm=-20000 " + Path("good.wav") + " " + Path("x.wav"), 2,
       "--ppm: '-20000' is not a number from -10000 to 10000"},
      {"simulate --ppm 50ppm " + Path("good.wav") + " " + Path("x.wav"), 2, "--ppm: '50ppm' is not a number"},
      {"simulate --ppm inf " + Path("good.wav") + " " + Path("x.wav"), 2, "--ppm: 'inf' is not a number"},
      {"simulate --ppm '' " + Path("good.wav") + " " + Path("x.wav"), 2, "--ppm: '' is not a number"},
      {"simulate " + Path("good.wav") + " " + Path("x.wav") + " --ppm", 2, "option --ppm needs a value"},
      {"encode --callsign ABCDEFGHIJKLM HI -o " + Path("x.wav"), 2, "longer than 12 characters"},
      {"encode --callsign " + thirteen + " HI -o " + Path("x.wav"), 2, "longer than 12 characters"},
      {"encode --callsign PA\xE2\x82\xAC HI -o " + Path("x.wav"), 2, "only U+0000 to U+00FF"},
      {"encode --callsign PA\xC3 HI -o " + Path("x.wav"), 2, "only U+0000 to U+00FF"},
      {"encode HI", 2, "no output file"},
      {"encode HI -o", 2, "needs a value"},
      {"frobnicate", 2, "unknown command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Checked once after all cases, which share these output names, so a file left by any of them
  // shows up here. A new case with another output name needs its own check.
  EXPECT_FALSE(std::filesystem::exists(dir / "p.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "w.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.wav"));
}

// The callsign is counted and sent by characters, as the window stores one:
// twelve two-byte letters fit, and each is one 8-bit code.
TEST_F(CliTest, CallsignCountsCharactersNotBytes) {
  std::string twelve;  // "Ä" 12 times: 12 characters, 24 bytes
  for (int i = 0; i < 12; ++i) twelve += "\xC3\x84";
  // Twelve is the limit itself; the table above has the same letter thirteen times, refused.
  ToolRun r = Tool("encode --callsign " + twelve + " HI -o " + Path("twelve.wav"));
  EXPECT_EQ(r.status, 0) << r.err;

  r = Tool("encode --callsign \xC3\x84 HI -o " + Path("a.wav"));
  ASSERT_EQ(r.status, 0) << r.err;
  AudioReader wav((dir / "a.wav").string());
  std::vector<int16_t> samples(static_cast<size_t>(wav.SourceFrames()));
  // A short read would leave zeros at the end of the buffer, so the count has to match first.
  ASSERT_EQ(wav.Read(samples), samples.size());

  // "HI" and then the identification the window builds for a callsign
  // stored as the one Latin-1 byte 0xC4.
  std::vector<int16_t> expected = EncodeTextToSamples(U"HI", EncodeSettings{Speed::Cpm12, 1000.0f, std::nullopt});
  // Built from the single byte directly, so the expected sound does not depend on the UTF-8
  // conversion under test. The speed and frequency must be the tool's defaults, as the command
  // gives neither.
  CwId id;
  const RampTableType ramp = BuildRampTable();
  id.BuildCwId("\xC4", 1000.0f, ramp);
  expected.insert(expected.end(), id.BlockSamples().begin(), id.BlockSamples().end());
  EXPECT_EQ(samples.size(), expected.size());
  // Compared as a plain condition, so a mismatch does not print the samples; the size check before
  // it tells a wrong length from wrong contents.
  EXPECT_TRUE(samples == expected);
}

}  // namespace
}  // namespace qvr
